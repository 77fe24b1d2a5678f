#include "commands/BuiltinMenus.h"

#include <algorithm>
#include <iterator>

#include <QAction>
#include <QMenu>

namespace ZOQ {
namespace {

bool notBuiltYet(const QString& name)
{
    return !name.isEmpty()
           && std::any_of(
               std::begin(kCommandsNotBuiltYet), std::end(kCommandsNotBuiltYet),
               [&name](std::string_view id) { return name == QLatin1String(id.data(), qsizetype(id.size())); });
}

// Whatever enables the action later (the window's own state updates) is undone at once.
void holdDisabled(QAction* action)
{
    action->setEnabled(false);
    QObject::connect(action, &QAction::changed, action, [action] {
        if (action->isEnabled())
            action->setEnabled(false);
    });
}

} // namespace

void holdCommandsNotBuiltYet(QWidget* root)
{
    if (!root)
        return;
    for (QAction* action : root->findChildren<QAction*>()) {
        if (notBuiltYet(action->objectName()))
            holdDisabled(action);
    }
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        if (notBuiltYet(menu->objectName()))
            holdDisabled(menu->menuAction());
    }
}

} // namespace ZOQ
