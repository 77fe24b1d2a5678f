/*
 * Registers one command and a View menu item pointing at it; the command shows a single non-modal
 * import dialog and reuses it while it exists. The plug-in keeps the services taken from the
 * context and owns the converter registry that the dialog borrows, so both must outlive the
 * dialog.
 */
#include "plugins/Calvenrook/Calvenrook.h"

#include <QApplication>

namespace ZOQ::themeimport {

namespace {

constexpr const char* kCommandId = "themeimport.open";

} // namespace

plugin::PluginInfo Calvenrook::info() const
{
    return {"org.zoq.themeimport",
            "Theme Import",
            "1.0.1",
            "ZOQ",
            "Import colour themes from Notepad++ (XML) and VS Code (JSON) theme files in a folder you choose, with a "
            "live preview.",
            1,
            0};
}

bool Calvenrook::initialize(plugin::IPluginContext& context)
{
    themeService = &context.themeService();
    promptService = &context.promptService();
    settings = &context.settings();
    logger = &context.logger();
    // Built before the command exists, because open hands it to the dialog.
    registry = makeDefaultRegistry();

    plugin::CommandDescriptor command;
    command.id = kCommandId;
    command.title = "Import Colour Theme";
    command.category = "View";
    commandToken = context.commandRegistry().registerCommand(command, [this] { open(); });
    menuToken = context.menuRegistry().addItem("View/Import Colour Theme...", kCommandId);
    logger->log(plugin::LogLevel::Info, "Theme Import plugin initialised.");
    return true;
}

void Calvenrook::shutdown()
{
    // The dialog ends its preview while the theme service is still there.
    delete dialog.data();
    menuToken.reset();
    commandToken.reset();
}

void Calvenrook::open()
{
    if (dialog) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    auto* created = new ThemeImportDialog(*themeService, *promptService, *settings, *logger, registry,
                                          QApplication::activeWindow());
    // Closing deletes the dialog, which nulls the QPointer and lets the next open build a fresh
    // one.
    created->setAttribute(Qt::WA_DeleteOnClose);
    dialog = created;
    created->setModal(false);
    created->show();
}

} // namespace ZOQ::themeimport

std::unique_ptr<ZOQ::plugin::IPlugin> ThemeImportFactory::create()
{
    return std::make_unique<ZOQ::themeimport::Calvenrook>();
}
