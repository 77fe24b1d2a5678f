/*
 * Test helpers for starting a MainWindow with a logging plug-in host, plus small set-up helpers.
 * RecordingHost wraps the real host, appends shutdown requests and four event kinds to a shared
 * string list, and forwards every call to the wrapped host. recordingHostMaker plugs that wrapper
 * into the window so a test can keep the list and check the order of events after the window has
 * run. The remaining functions write a file, give the program's settings identity to the test
 * process, and build start-up options that open files.
 */
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPluginHost.h"
#include "plugin/Events.h"
#include "pluginhost/IPluginHost.h"
#include "pluginhost/PluginHostFactory.h"

// The real plug-in host, with the events the window publishes and the
// shutdown written down in order.
class RecordingHost final : public ZOQ::plugin_host::IPluginHost {
public:
    // Owns the wrapped host; the journal is shared so the test still holds it after the window and
    // this host are destroyed.
    RecordingHost(std::unique_ptr<ZOQ::plugin_host::IPluginHost> host, std::shared_ptr<QStringList> log)
        : inner(std::move(host))
        , journal(std::move(log))
    {
    }

    void shutdownAll() override
    {
        *journal << "shutdownAll";
        inner->shutdownAll();
    }
    void publishRaw(std::type_index type, void const* event) override
    {
        namespace ev = ZOQ::plugin::events;
        // Only these four event types are logged, the document ones with their path or document
        // value, e.g. "DocumentOpened /tmp/a.txt" or "ActiveDocumentChanged 2"; the static_casts
        // rely on type naming the event's actual type. Every event is then forwarded unchanged.
        if (type == typeid(ev::AppAboutToQuit))
            *journal << "AppAboutToQuit";
        else if (type == typeid(ev::HostWindowShown))
            *journal << "HostWindowShown";
        else if (type == typeid(ev::DocumentOpened))
            *journal << "DocumentOpened " + QString::fromStdString(static_cast<ev::DocumentOpened const*>(event)->path);
        else if (type == typeid(ev::ActiveDocumentChanged))
            *journal << QStringLiteral("ActiveDocumentChanged %1")
                            .arg(static_cast<ev::ActiveDocumentChanged const*>(event)->doc);
        inner->publishRaw(type, event);
    }

    using Path = std::filesystem::path;
    // From here on every override passes its arguments straight to the wrapped host and returns
    // its result without logging.
    void registerInProcessFactory(std::unique_ptr<ZOQ::plugin::IPluginFactory> factory) override
    {
        inner->registerInProcessFactory(std::move(factory));
    }
    int discoverPlugins(Path const& dir) override { return inner->discoverPlugins(dir); }
    void initializeAll() override { inner->initializeAll(); }
    std::vector<ZOQ::plugin_host::LoadedPluginInfo> loadedPlugins() const override { return inner->loadedPlugins(); }
    std::vector<ZOQ::plugin_host::DiscoveredPluginInfo> discoveredPlugins() const override
    {
        return inner->discoveredPlugins();
    }
    bool isPluginEnabled(std::string_view id) const override { return inner->isPluginEnabled(id); }
    void setPluginEnabled(std::string_view id, bool enabled) override { inner->setPluginEnabled(id, enabled); }
    void quarantinePlugin(std::string_view id, std::string_view reason) override
    {
        inner->quarantinePlugin(id, reason);
    }
    void clearQuarantine(std::string_view id) override { inner->clearQuarantine(id); }
    ZOQ::plugin_host::PluginInstallResult installPlugin(Path const& packagePath) override
    {
        return inner->installPlugin(packagePath);
    }
    ZOQ::plugin_host::PluginPackageInfo inspectPackage(Path const& packagePath) const override
    {
        return inner->inspectPackage(packagePath);
    }
    void requestUninstall(std::string_view id) override { inner->requestUninstall(id); }
    void cancelUninstall(std::string_view id) override { inner->cancelUninstall(id); }
    int processPendingUninstalls() override { return inner->processPendingUninstalls(); }
    int processPendingInstalls() override { return inner->processPendingInstalls(); }
    std::vector<ZOQ::plugin::ISettingsPage*> settingsPages() const override { return inner->settingsPages(); }
    void invokeCommand(std::string_view id) override { inner->invokeCommand(id); }
    std::string commandShortcut(std::string_view id) const override { return inner->commandShortcut(id); }
    std::string commandTitle(std::string_view id) const override { return inner->commandTitle(id); }
    std::string commandCategory(std::string_view id) const override { return inner->commandCategory(id); }
    std::vector<ZOQ::plugin_host::CommandInfo> commands() const override { return inner->commands(); }
    std::optional<ZOQ::plugin_host::CommandInfo> commandInfo(std::string_view id) const override
    {
        return inner->commandInfo(id);
    }
    void setEffectiveShortcutProvider(ShortcutProvider provider) override
    {
        inner->setEffectiveShortcutProvider(std::move(provider));
    }
    void setCommandObserver(CommandRegistered onRegistered, CommandWithdrawn onWithdrawn) override
    {
        inner->setCommandObserver(std::move(onRegistered), std::move(onWithdrawn));
    }
    std::vector<ZOQ::plugin::CompletionItem> gatherCompletions(
        ZOQ::plugin::CompletionRequest const& request) const override
    {
        return inner->gatherCompletions(request);
    }
    std::vector<ZOQ::plugin::ContextMenuItem> gatherContextMenuItems(
        ZOQ::plugin::ContextMenuRequest const& request) const override
    {
        return inner->gatherContextMenuItems(request);
    }
    void requestHover(ZOQ::plugin::HoverRequest const& request, std::function<void(std::string)> reply) override
    {
        inner->requestHover(request, std::move(reply));
    }
    void requestSignatureHelp(ZOQ::plugin::SignatureHelpRequest const& request,
                              std::function<void(ZOQ::plugin::SignatureHelp)> reply) override
    {
        inner->requestSignatureHelp(request, std::move(reply));
    }
    void requestDocumentSymbols(ZOQ::plugin::DocumentSymbolRequest const& request,
                                ZOQ::plugin::SymbolReply reply) override
    {
        inner->requestDocumentSymbols(request, std::move(reply));
    }
    void requestWorkspaceSymbols(ZOQ::plugin::WorkspaceSymbolRequest const& request,
                                 ZOQ::plugin::SymbolReply reply) override
    {
        inner->requestWorkspaceSymbols(request, std::move(reply));
    }
    ZOQ::plugin::IEventBus& eventBus() override { return inner->eventBus(); }
    ZOQ::plugin::IDocumentTypeRegistry& documentTypeRegistry() override { return inner->documentTypeRegistry(); }
    ZOQ::plugin::IThemePalette& themePalette() override { return inner->themePalette(); }
    void setActiveThemePalette(std::string variant, std::map<std::string, std::uint32_t> overrides) override
    {
        inner->setActiveThemePalette(std::move(variant), std::move(overrides));
    }

private:
    std::unique_ptr<ZOQ::plugin_host::IPluginHost> inner;
    std::shared_ptr<QStringList> journal;
};

// The maker ignores the window it is given and wraps a host built by the factory from the window's
// services; every host it makes writes to the same journal.
inline ZOQ::PluginHostMaker recordingHostMaker(std::shared_ptr<QStringList> journal)
{
    return [journal](ZOQ::MainWindow&, ZOQ::plugin_host::PluginHostServices services) {
        return std::make_unique<RecordingHost>(ZOQ::plugin_host::PluginHostFactory::create(std::move(services)),
                                               journal);
    };
}

// Replaces the file's contents; when the file cannot be opened nothing is written and nothing is
// reported.
inline void writeTextFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The settings identity the program has, in files a test's HOME holds.
inline void useProgramSettingsIdentity()
{
    // QSettings objects built without explicit names or format then use INI files found from these
    // two names under the test's home folder.
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// Start-up options that open these files, with no line or column asked for.
inline ZOQ::StartupOptions openingFiles(const QStringList& paths)
{
    // Paths keep the given order and are not checked for existence; -1 stands for both line and
    // column.
    ZOQ::StartupOptions options;
    for (const QString& path : paths)
        options.files.append({path, -1, -1});
    return options;
}
