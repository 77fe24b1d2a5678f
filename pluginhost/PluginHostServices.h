#pragma once

#include <filesystem>
#include <functional>

#include "plugin/ICompareService.h"
#include "plugin/IDiagnosticsSink.h"
#include "plugin/IEditorService.h"
#include "plugin/ILineMarkerService.h"
#include "plugin/ILogger.h"
#include "plugin/IPromptService.h"
#include "plugin/ISnippetSessionService.h"
#include "plugin/IStatusBar.h"
#include "plugin/IThemeService.h"
#include "pluginhost/DocumentSettings.h"
#include "pluginhost/IDeclarativeUiBridge.h"
#include "pluginhost/IDockBridge.h"
#include "pluginhost/IDocumentTabBridge.h"
#include "pluginhost/ILanguageBridge.h"
#include "pluginhost/IMenuBridge.h"
#include "pluginhost/ISettingsBackend.h"

namespace ZOQ::plugin_host {

// Runs the callback once after the delay in milliseconds.
using TimerScheduler = std::function<void(int, std::function<void()>)>;

// What the application lends the plug-in host. Every pointer is borrowed and
// must outlive the host: plug-ins still call menus, docks and tabs while they
// shut down. The first five are required; a null optional service is
// replaced by the host's do-nothing service.
struct PluginHostServices {
    plugin::IEditorService* editor = nullptr;
    plugin::ILogger* logger = nullptr;
    IMenuBridge* menuBridge = nullptr;
    IDockBridge* dockBridge = nullptr;
    IDocumentTabBridge* documentTabBridge = nullptr;
    ILanguageBridge* languageBridge = nullptr;
    // Without one, every scope is an in-memory store lost at exit.
    ISettingsBackend* settingsBackend = nullptr;
    plugin::IStatusBar* statusBar = nullptr;
    plugin::ICompareService* compare = nullptr;
    plugin::IDiagnosticsSink* diagnostics = nullptr;
    plugin::ILineMarkerService* lineMarkers = nullptr;
    plugin::ISnippetSessionService* snippets = nullptr;
    // Each plug-in's data directory is this joined with its id.
    std::filesystem::path pluginDataRoot;
    std::filesystem::path diagnosticsDir;
    // Plug-ins below it count as installed by the user; empty: all built in.
    std::filesystem::path userPluginsDir;
    // The Python worker script; empty: no Python plug-ins, without a message.
    std::filesystem::path pythonHostScript;
    std::filesystem::path pythonVenvRoot;
    IDeclarativeUiBridge* declarativeUi = nullptr;
    DocumentOverlay documentOverlay;
    TimerScheduler timerScheduler;
    plugin::IPromptService* promptService = nullptr;
    plugin::IThemeService* themeService = nullptr;
};

} // namespace ZOQ::plugin_host
