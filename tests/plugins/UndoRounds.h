#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "editor/IEditorView.h"
#include "plugins/PluginWindow.h"

namespace plugintest {

// Undoes the edits that led from the first of `states` to the last, one at a
// time, then redoes them, twice over: the text must be each state byte for
// byte on the way, with nothing more to undo or redo at either end. Empty when
// so; otherwise the step where it was not.
inline QString undoAndRedoThrough(ZOQ::IEditorView& view, const std::vector<QByteArray>& states)
{
    for (int round = 0; round < 2; ++round) {
        for (std::size_t at = states.size() - 1; at > 0; --at) {
            view.undo();
            if (textOf(view) != states[at - 1])
                return QStringLiteral("round %1: the undo back to state %2").arg(round).arg(at - 1);
        }
        if (view.canUndo())
            return QStringLiteral("round %1: more to undo").arg(round);
        for (std::size_t at = 1; at < states.size(); ++at) {
            view.redo();
            if (textOf(view) != states[at])
                return QStringLiteral("round %1: the redo to state %2").arg(round).arg(at);
        }
        if (view.canRedo())
            return QStringLiteral("round %1: more to redo").arg(round);
    }
    return {};
}

} // namespace plugintest
