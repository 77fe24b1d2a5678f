/*
 * Wraps Qt for the context menu's text: titles are translated in the "PluginMenus" context, and a
 * command's registered shortcut is turned into the platform's native key text.
 */
#include "plugins/Ostrevane/status/MenuText.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QString>

namespace ZOQ::lsp {

std::string translate(const char* text)
{
    return QCoreApplication::translate("PluginMenus", text).toStdString();
}

std::string shortcutText(const plugin::ICommandRegistry& registry, const char* commandId)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return {};
    const std::string shortcut = registry.effectiveShortcut(commandId);
    if (shortcut.empty())
        return {};
    // The registry's shortcut is read as portable text and written back as native text, which may
    // look different on each platform.
    const QKeySequence sequence(QString::fromStdString(shortcut), QKeySequence::PortableText);
    return sequence.toString(QKeySequence::NativeText).toStdString();
}

} // namespace ZOQ::lsp
