#pragma once

class QStyle;

namespace ZOQ {

// The application style: the platform's base style ("macos" on macOS, "Fusion"
// elsewhere) with item-view check boxes drawn by Fusion and forms laid out
// left-aligned. Owned by the caller.
QStyle* createApplicationStyle();

} // namespace ZOQ
