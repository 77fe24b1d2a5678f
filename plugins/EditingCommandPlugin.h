#pragma once

// What the editing-command plug-ins (comment, lines, convert case, line
// endings, encoding, indentation, column editor) share: the
// services they take from their context, their commands with menu entries
// under one menu, the registrations released in order, and the status-bar
// warnings in the plug-in's own translation context. Compiled into each.

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "plugin/Events.h"
#include "plugin/IEventBus.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"

namespace zoq::editing {

class EditingCommandPlugin : public ZOQ::plugin::IPlugin {
public:
    ~EditingCommandPlugin() override { releaseTokens(); }

    void shutdown() override
    {
        releaseTokens();
        editor = nullptr;
        logger = nullptr;
        statusBar = nullptr;
    }

protected:
    // translationContext is the plug-in's class name; category and menu are
    // those of its commands ("Lines", "Edit/Lines").
    EditingCommandPlugin(const char* translationContext, const char* category, const char* menu)
        : context_(translationContext)
        , category_(category)
        , menu_(menu)
    {
    }

    void takeServices(ZOQ::plugin::IPluginContext& context)
    {
        editor = &context.editorService();
        logger = &context.logger();
        statusBar = &context.statusBar();
    }

    // One 32-bit value from the system's random device.
    static void seed(std::mt19937& engine)
    {
        std::random_device device("/dev/urandom");
        engine.seed(device());
    }

    // A command that needs a writable editor, with its entry menu/title;
    // returns the id of the menu entry.
    std::uint64_t addCommand(ZOQ::plugin::ICommandRegistry& commands, ZOQ::plugin::IMenuRegistry& menus,
                             std::string const& id, std::string const& title, std::string const& shortcut,
                             std::map<std::string, std::string> platformShortcuts, std::function<void()> callback)
    {
        return addCommandAt(commands, menus, id, title, menu_ + "/" + title, shortcut, std::move(platformShortcuts),
                            std::move(callback));
    }

    // The same with the entry at a menu path of its own.
    std::uint64_t addCommandAt(ZOQ::plugin::ICommandRegistry& commands, ZOQ::plugin::IMenuRegistry& menus,
                               std::string const& id, std::string const& title, std::string const& menuPath,
                               std::string const& shortcut, std::map<std::string, std::string> platformShortcuts,
                               std::function<void()> callback)
    {
        ZOQ::plugin::CommandDescriptor descriptor;
        descriptor.id = id;
        descriptor.title = title;
        descriptor.shortcut = shortcut;
        descriptor.category = category_;
        descriptor.platformShortcuts = std::move(platformShortcuts);
        descriptor.requiresEditor = true;
        descriptor.requiresWritableEditor = true;
        commandTokens.push_back(commands.registerCommand(std::move(descriptor), std::move(callback)));
        menuItemTokens.push_back(menus.addItem(menuPath, id));
        return menuItemTokens.back().id();
    }

    void addSeparator(ZOQ::plugin::IMenuRegistry& menus) { separatorTokens.push_back(menus.addSeparator(menu_)); }

    void logInitialised(const char* line) const
    {
        if (logger)
            logger->log(ZOQ::plugin::LogLevel::Info, line);
    }

    // A warning in the status bar for the default time; the text is translated
    // in the plug-in's context unless asked otherwise.
    void warn(const char* text, bool translated = true) const
    {
        if (statusBar)
            statusBar->showMessage(translated ? QCoreApplication::translate(context_, text).toStdString()
                                              : std::string(text),
                                   0, ZOQ::plugin::StatusLevel::Warning);
    }

    // The active document, or 0 after showing noDocument.
    std::uint64_t activeDocumentOr(const char* noDocument) const
    {
        const std::uint64_t doc = editor ? editor->activeDocument() : 0;
        if (doc == 0)
            warn(noDocument);
        return doc;
    }

    // Literal replacements: the text goes in as it is.
    static ZOQ::plugin::SearchOptions literal()
    {
        ZOQ::plugin::SearchOptions options;
        options.wrapAround = true;
        return options;
    }

    // Follows the active document: `activated` runs for each document that
    // becomes active, `touched` for a document that opens or for which
    // `Changed` is published (the plug-in checks whether it is the active one).
    template <typename Changed>
    void followActiveDocument(ZOQ::plugin::IEventBus& bus, std::function<void(std::uint64_t)> activated,
                              std::function<void(std::uint64_t)> touched)
    {
        followTokens.clear();
        followTokens.push_back(bus.subscribe<ZOQ::plugin::events::ActiveDocumentChanged>(
            [activated](auto const& event) { activated(event.doc); }));
        followTokens.push_back(bus.subscribe<Changed>([touched](auto const& event) { touched(event.doc); }));
        followTokens.push_back(
            bus.subscribe<ZOQ::plugin::events::DocumentOpened>([touched](auto const& event) { touched(event.doc); }));
    }

    ZOQ::plugin::IEditorService* editor = nullptr;
    ZOQ::plugin::ILogger* logger = nullptr;
    ZOQ::plugin::IStatusBar* statusBar = nullptr;

private:
    // Separators, then menu entries, then commands, each from the last to the first.
    void releaseTokens()
    {
        followTokens.clear();
        while (!separatorTokens.empty())
            separatorTokens.pop_back();
        while (!menuItemTokens.empty())
            menuItemTokens.pop_back();
        while (!commandTokens.empty())
            commandTokens.pop_back();
    }

    std::vector<ZOQ::plugin::SubscriptionToken> followTokens;
    const char* context_;
    std::string category_;
    std::string menu_;
    std::vector<ZOQ::plugin::CommandToken> commandTokens;
    std::vector<ZOQ::plugin::MenuToken> menuItemTokens;
    std::vector<ZOQ::plugin::MenuToken> separatorTokens;
};

} // namespace zoq::editing
