/*
 * Declares PluginContext, through which a loaded plug-in reaches editor services, registries, the
 * logger, its settings and its data and diagnostics folders. All getters are const and return what
 * the constructor was given, so the set of objects is fixed for the context's lifetime. Copying is
 * disabled because the object holds references and sole ownership of its settings objects.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "plugin/IPluginContext.h"

namespace ZOQ::plugin_host::detail {

// The host's context for one plug-in. The services are borrowed from the host;
// the plug-in's settings and document settings are owned, and the document
// settings, which refer to the settings, are destroyed first.
class PluginContext final : public plugin::IPluginContext {
public:
    // Takes 23 borrowed references, two owned settings objects, either of which may be null, and
    // two folder paths. dataDir and diagnosticsDir share a type, so swapping them still compiles.
    PluginContext(plugin::IEditorService& editor, plugin::ICompareService& compare,
                  plugin::IDiagnosticsSink& diagnostics, plugin::ILineMarkerService& lineMarkers,
                  plugin::ICommandRegistry& commands, plugin::IMenuRegistry& menus, plugin::IDockRegistry& docks,
                  plugin::IDocumentTypeRegistry& documentTypes, plugin::IEventBus& eventBus,
                  plugin::ICompletionRegistry& completion, plugin::IContextMenuRegistry& contextMenus,
                  plugin::IHoverRegistry& hover, plugin::ISignatureHelpRegistry& signatureHelp,
                  plugin::ISymbolRegistry& symbols, plugin::ILanguageRegistry& languages,
                  plugin::ISnippetSessionService& snippets, plugin::ILogger& logger, plugin::IStatusBar& statusBar,
                  plugin::ISettingsRegistry& settingsRegistry, plugin::IThemePalette& themePalette,
                  plugin::ISettings const& appSettings, std::unique_ptr<plugin::ISettings> settings,
                  std::unique_ptr<plugin::IDocumentSettings> documentSettings, std::filesystem::path dataDir,
                  std::filesystem::path diagnosticsDir, plugin::IPromptService& prompts, plugin::IThemeService& themes);
    // Defined in the source file, where it releases the document settings before the settings.
    ~PluginContext() override;

    // Moving is not available either, since a user-declared destructor and deleted copy operations
    // suppress the implicit move operations.
    PluginContext(PluginContext const&) = delete;
    PluginContext& operator=(PluginContext const&) = delete;

    plugin::IEditorService& editorService() const override;
    plugin::ICommandRegistry& commandRegistry() const override;
    plugin::IMenuRegistry& menuRegistry() const override;
    plugin::IDockRegistry& dockRegistry() const override;
    plugin::IDocumentTypeRegistry& documentTypeRegistry() const override;
    plugin::ICompareService& compareService() const override;
    plugin::IDiagnosticsSink& diagnosticsSink() const override;
    plugin::ILineMarkerService& lineMarkerService() const override;
    plugin::IEventBus& eventBus() const override;
    plugin::ILogger& logger() const override;
    plugin::ICompletionRegistry& completionRegistry() const override;
    plugin::IHoverRegistry& hoverRegistry() const override;
    plugin::ISignatureHelpRegistry& signatureHelpRegistry() const override;
    plugin::ISymbolRegistry& symbolRegistry() const override;
    plugin::ILanguageRegistry& languageRegistry() const override;
    plugin::IContextMenuRegistry& contextMenuRegistry() const override;
    plugin::ISnippetSessionService& snippetSessionService() const override;
    plugin::IStatusBar& statusBar() const override;
    // Both settings getters return a live object, since the constructor replaces a null argument
    // with a default.
    plugin::ISettings& settings() const override;
    plugin::IDocumentSettings& documentSettings() const override;
    plugin::ISettings const& appSettings() const override;
    plugin::ISettingsRegistry& settingsRegistry() const override;
    plugin::IThemePalette& themePalette() const override;
    std::filesystem::path dataDir() const override;
    std::filesystem::path diagnosticsDir() const override;
    plugin::IPromptService& promptService() const override;
    plugin::IThemeService& themeService() const override;

private:
    // Borrowed: the host owns these objects and must keep them alive while the context exists.
    plugin::IEditorService& editor_;
    plugin::ICompareService& compare_;
    plugin::IDiagnosticsSink& diagnostics_;
    plugin::ILineMarkerService& lineMarkers_;
    plugin::ICommandRegistry& commands_;
    plugin::IMenuRegistry& menus_;
    plugin::IDockRegistry& docks_;
    plugin::IDocumentTypeRegistry& documentTypes_;
    plugin::IEventBus& eventBus_;
    plugin::ICompletionRegistry& completion_;
    plugin::IContextMenuRegistry& contextMenus_;
    plugin::IHoverRegistry& hover_;
    plugin::ISignatureHelpRegistry& signatureHelp_;
    plugin::ISymbolRegistry& symbols_;
    plugin::ILanguageRegistry& languages_;
    plugin::ISnippetSessionService& snippets_;
    plugin::ILogger& logger_;
    plugin::IStatusBar& statusBar_;
    plugin::ISettingsRegistry& settingsRegistry_;
    plugin::IThemePalette& themePalette_;
    // A read-only view of the host's settings, unlike the plug-in's own settings_ below.
    plugin::ISettings const& appSettings_;
    std::unique_ptr<plugin::ISettings> settings_;
    // Declared after settings_, so implicit member destruction would also end it first; the
    // destructor resets both explicitly as well.
    std::unique_ptr<plugin::IDocumentSettings> documentSettings_;
    // Held by value, unlike the services.
    std::filesystem::path dataDir_;
    std::filesystem::path diagnosticsDir_;
    plugin::IPromptService& prompts_;
    plugin::IThemeService& themes_;
};

} // namespace ZOQ::plugin_host::detail
