/*
 * Keeps named menu commands visibly disabled: every action and submenu below a root widget whose
 * object name is in the list is disabled and re-disabled on each change.
 */
#include "commands/BuiltinMenus.h"

#include <algorithm>

#include <QAction>
#include <QMenu>

namespace ZOQ {
namespace {

bool named(const QString& name, std::span<const std::string_view> ids)
{
    // An empty object name never matches, even if the list held an empty id.
    return !name.isEmpty() && std::any_of(ids.begin(), ids.end(), [&name](std::string_view id) {
        return name == QLatin1String(id.data(), qsizetype(id.size()));
    });
}

// Whatever enables the action later (the window's own state updates) is undone at once.
void holdDisabled(QAction* action)
{
    action->setEnabled(false);
    // changed also fires when the enabled state changes; the handler turns it straight back off.
    // The action is the context object, so the connection ends with it.
    QObject::connect(action, &QAction::changed, action, [action] {
        if (action->isEnabled())
            action->setEnabled(false);
    });
}

} // namespace

void holdCommandsNotBuiltYet(QWidget* root, std::span<const std::string_view> ids)
{
    if (!root)
        return;
    for (QAction* action : root->findChildren<QAction*>()) {
        if (named(action->objectName(), ids))
            holdDisabled(action);
    }
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        if (named(menu->objectName(), ids))
            holdDisabled(menu->menuAction());
    }
}

} // namespace ZOQ
