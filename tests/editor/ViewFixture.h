#pragma once

// Shared helpers of the editor view tests: a real view and its widget.
#include <QWidget>

#include <memory>
#include <string>

#include "ScintillaEditBase.h"
#include "editor/EditorViewFactory.h"
#include "editor/ScintillaEditorView.h"

namespace ZOQ::test {

inline std::unique_ptr<ScintillaEditorView> makeView(std::string_view text = {})
{
    auto view = std::make_unique<ScintillaEditorView>();
    if (!text.empty())
        view->setText(text);
    return view;
}

inline ScintillaEditBase* widgetOf(IEditorView& view)
{
    return static_cast<ScintillaEditBase*>(view.nativeHost());
}

inline std::intptr_t sci(IEditorView& view, unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
{
    return widgetOf(view)->send(message, wParam, lParam);
}

} // namespace ZOQ::test
