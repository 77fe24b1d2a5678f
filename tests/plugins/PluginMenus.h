#pragma once

// Finding a plug-in's entries in the real main window's menus.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "services/MainWindowMenuBridge.h"

namespace plugintest {

// The entry with the text (mnemonics aside) in the top-level menu with the
// logical key ("File", "View", ...), or null.
inline QAction* menuItem(const QMenuBar* bar, const QString& menuKey, const QString& text)
{
    for (QAction* top : bar->actions()) {
        if (!top->menu() || ZOQ::MainWindowMenuBridge::logicalKeyOf(top) != menuKey)
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (ZOQ::MainWindowMenuBridge::stripMnemonic(action->text()) == text)
                return action;
        }
    }
    return nullptr;
}

} // namespace plugintest
