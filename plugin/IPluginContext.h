#pragma once

#include <filesystem>

#include "plugin/ICommandRegistry.h"
#include "plugin/ICompareService.h"
#include "plugin/ICompletionRegistry.h"
#include "plugin/IContextMenuRegistry.h"
#include "plugin/IDiagnosticsSink.h"
#include "plugin/IDockRegistry.h"
#include "plugin/IDocumentSettings.h"
#include "plugin/IDocumentTypeRegistry.h"
#include "plugin/IEditorService.h"
#include "plugin/IEventBus.h"
#include "plugin/IHoverRegistry.h"
#include "plugin/ILanguageRegistry.h"
#include "plugin/ILineMarkerService.h"
#include "plugin/ILogger.h"
#include "plugin/IMenuRegistry.h"
#include "plugin/IPromptService.h"
#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"
#include "plugin/ISignatureHelpRegistry.h"
#include "plugin/ISnippetSessionService.h"
#include "plugin/IStatusBar.h"
#include "plugin/ISymbolRegistry.h"
#include "plugin/IThemePalette.h"
#include "plugin/IThemeService.h"

namespace ZOQ::plugin {

// The one object through which a plug-in reaches the application. Every
// accessor returns a working service (never absent) that stays valid until
// the plug-in object is destroyed. Plug-ins call the accessors by position,
// so this order is fixed; it is not grouped by kind.
class IPluginContext {
public:
    virtual ~IPluginContext() = default;
    virtual IEditorService& editorService() const = 0;
    virtual ICommandRegistry& commandRegistry() const = 0;
    virtual IMenuRegistry& menuRegistry() const = 0;
    virtual IDockRegistry& dockRegistry() const = 0;
    virtual IDocumentTypeRegistry& documentTypeRegistry() const = 0;
    virtual ICompareService& compareService() const = 0;
    virtual IDiagnosticsSink& diagnosticsSink() const = 0;
    virtual ILineMarkerService& lineMarkerService() const = 0;
    virtual IEventBus& eventBus() const = 0;
    virtual ILogger& logger() const = 0;
    virtual ICompletionRegistry& completionRegistry() const = 0;
    virtual IHoverRegistry& hoverRegistry() const = 0;
    virtual ISignatureHelpRegistry& signatureHelpRegistry() const = 0;
    virtual ISymbolRegistry& symbolRegistry() const = 0;
    virtual ILanguageRegistry& languageRegistry() const = 0;
    virtual IContextMenuRegistry& contextMenuRegistry() const = 0;
    virtual ISnippetSessionService& snippetSessionService() const = 0;
    virtual IStatusBar& statusBar() const = 0;
    // The plug-in's own settings, keys under "plugins/" followed by its id.
    virtual ISettings& settings() const = 0;
    virtual IDocumentSettings& documentSettings() const = 0;
    // Read-only view of the application's "app" keys.
    virtual ISettings const& appSettings() const = 0;
    virtual ISettingsRegistry& settingsRegistry() const = 0;
    virtual IThemePalette& themePalette() const = 0;
    // The plug-in data root followed by the plug-in id; created before initialize.
    virtual std::filesystem::path dataDir() const = 0;
    // Empty when the application gave none.
    virtual std::filesystem::path diagnosticsDir() const = 0;
    virtual IPromptService& promptService() const = 0;
    virtual IThemeService& themeService() const = 0;
};

} // namespace ZOQ::plugin
