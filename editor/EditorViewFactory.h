#pragma once

#include <memory>

#include "editor/IEditorView.h"

namespace ZOQ {

// A new editor view with an empty document and no parent widget.
std::unique_ptr<IEditorView> createEditorView();

} // namespace ZOQ
