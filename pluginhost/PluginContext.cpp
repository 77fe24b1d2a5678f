/*
 * Implements the per-plug-in context. The constructor stores references to host services, takes
 * ownership of the plug-in's settings and document settings, and fills in defaults when either is
 * null. Every accessor hands back the stored object. Because settings_ is guaranteed before
 * documentSettings_ is defaulted, the fallback document settings can wrap it, and the destructor
 * releases the two in the reverse order.
 */
#include "pluginhost/PluginContext.h"

#include "pluginhost/DocumentSettings.h"
#include "pluginhost/InMemorySettings.h"

namespace ZOQ::plugin_host::detail {

// Every reference argument is kept as given, so each service must outlive this context. Only the
// two settings objects and the two paths are moved in.
PluginContext::PluginContext(
    plugin::IEditorService& editor, plugin::ICompareService& compare, plugin::IDiagnosticsSink& diagnostics,
    plugin::ILineMarkerService& lineMarkers, plugin::ICommandRegistry& commands, plugin::IMenuRegistry& menus,
    plugin::IDockRegistry& docks, plugin::IDocumentTypeRegistry& documentTypes, plugin::IEventBus& eventBus,
    plugin::ICompletionRegistry& completion, plugin::IContextMenuRegistry& contextMenus, plugin::IHoverRegistry& hover,
    plugin::ISignatureHelpRegistry& signatureHelp, plugin::ISymbolRegistry& symbols,
    plugin::ILanguageRegistry& languages, plugin::ISnippetSessionService& snippets, plugin::ILogger& logger,
    plugin::IStatusBar& statusBar, plugin::ISettingsRegistry& settingsRegistry, plugin::IThemePalette& themePalette,
    plugin::ISettings const& appSettings, std::unique_ptr<plugin::ISettings> settings,
    std::unique_ptr<plugin::IDocumentSettings> documentSettings, std::filesystem::path dataDir,
    std::filesystem::path diagnosticsDir, plugin::IPromptService& prompts, plugin::IThemeService& themes)
    : editor_(editor)
    , compare_(compare)
    , diagnostics_(diagnostics)
    , lineMarkers_(lineMarkers)
    , commands_(commands)
    , menus_(menus)
    , docks_(docks)
    , documentTypes_(documentTypes)
    , eventBus_(eventBus)
    , completion_(completion)
    , contextMenus_(contextMenus)
    , hover_(hover)
    , signatureHelp_(signatureHelp)
    , symbols_(symbols)
    , languages_(languages)
    , snippets_(snippets)
    , logger_(logger)
    , statusBar_(statusBar)
    , settingsRegistry_(settingsRegistry)
    , themePalette_(themePalette)
    , appSettings_(appSettings)
    , settings_(std::move(settings))
    , documentSettings_(std::move(documentSettings))
    , dataDir_(std::move(dataDir))
    , diagnosticsDir_(std::move(diagnosticsDir))
    , prompts_(prompts)
    , themes_(themes)
{
    // Never hand a plug-in a missing settings object.
    if (!settings_)
        settings_ = std::make_unique<InMemorySettings>();
    // Built only after settings_ is guaranteed, since the default document settings wrap
    // *settings_ with an empty string and an empty DocumentOverlay.
    if (!documentSettings_)
        documentSettings_ = std::make_unique<DocumentSettings>(*settings_, std::string(), DocumentOverlay());
}

// The explicit resets fix the release order in the destructor body, before members are destroyed,
// so it does not depend on the order in which the members are declared.
PluginContext::~PluginContext()
{
    // The document settings read the plug-in settings, so they go first.
    documentSettings_.reset();
    settings_.reset();
}

// The accessors are const yet return non-const references, since the context only refers to the
// services and does not own them.
plugin::IEditorService& PluginContext::editorService() const
{
    return editor_;
}
plugin::ICommandRegistry& PluginContext::commandRegistry() const
{
    return commands_;
}
plugin::IMenuRegistry& PluginContext::menuRegistry() const
{
    return menus_;
}
plugin::IDockRegistry& PluginContext::dockRegistry() const
{
    return docks_;
}
plugin::IDocumentTypeRegistry& PluginContext::documentTypeRegistry() const
{
    return documentTypes_;
}
plugin::ICompareService& PluginContext::compareService() const
{
    return compare_;
}
plugin::IDiagnosticsSink& PluginContext::diagnosticsSink() const
{
    return diagnostics_;
}
plugin::ILineMarkerService& PluginContext::lineMarkerService() const
{
    return lineMarkers_;
}
plugin::IEventBus& PluginContext::eventBus() const
{
    return eventBus_;
}
plugin::ILogger& PluginContext::logger() const
{
    return logger_;
}
plugin::ICompletionRegistry& PluginContext::completionRegistry() const
{
    return completion_;
}
plugin::IHoverRegistry& PluginContext::hoverRegistry() const
{
    return hover_;
}
plugin::ISignatureHelpRegistry& PluginContext::signatureHelpRegistry() const
{
    return signatureHelp_;
}
plugin::ISymbolRegistry& PluginContext::symbolRegistry() const
{
    return symbols_;
}
plugin::ILanguageRegistry& PluginContext::languageRegistry() const
{
    return languages_;
}
plugin::IContextMenuRegistry& PluginContext::contextMenuRegistry() const
{
    return contextMenus_;
}
plugin::ISnippetSessionService& PluginContext::snippetSessionService() const
{
    return snippets_;
}
plugin::IStatusBar& PluginContext::statusBar() const
{
    return statusBar_;
}
// Never null after construction, since the constructor supplies a default.
plugin::ISettings& PluginContext::settings() const
{
    return *settings_;
}
// Same guarantee as settings(); the reference stays valid until this context is destroyed.
plugin::IDocumentSettings& PluginContext::documentSettings() const
{
    return *documentSettings_;
}
// The host's settings are read-only here, held by const reference.
plugin::ISettings const& PluginContext::appSettings() const
{
    return appSettings_;
}
plugin::ISettingsRegistry& PluginContext::settingsRegistry() const
{
    return settingsRegistry_;
}
plugin::IThemePalette& PluginContext::themePalette() const
{
    return themePalette_;
}
// Returned by value, so the caller gets its own copy of the path.
std::filesystem::path PluginContext::dataDir() const
{
    return dataDir_;
}
// As dataDir(): a copy of the path given at construction.
std::filesystem::path PluginContext::diagnosticsDir() const
{
    return diagnosticsDir_;
}
plugin::IPromptService& PluginContext::promptService() const
{
    return prompts_;
}
plugin::IThemeService& PluginContext::themeService() const
{
    return themes_;
}

} // namespace ZOQ::plugin_host::detail
