#pragma once

#include <QString>

namespace ZOQ {

// Whether a plug-in library in the folder or one of its immediate subfolders sets
// "requiresSharedOpenGLContexts" in its metadata. Reads metadata only; loads nothing.
bool pluginsRequireSharedOpenGL(const QString& folder);

} // namespace ZOQ
