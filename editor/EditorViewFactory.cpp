/*
 * Creates Scintilla-backed editor views that the caller then owns.
 */
#include "editor/EditorViewFactory.h"

#include "editor/ScintillaEditorView.h"

namespace ZOQ {

std::unique_ptr<IEditorView> createEditorView()
{
    return std::make_unique<ScintillaEditorView>();
}

} // namespace ZOQ
