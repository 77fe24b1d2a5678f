#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QString>

#include "plugin/ILogger.h"
#include "plugin/IPluginContext.h"
#include "plugins/Ostrevane/discovery/ServerConfig.h"

// Reading the server definitions shipped with the program and the user's own.
namespace ZOQ::lsp {

// One language of the settings page: its name and the commands of its
// definitions, best first, joined by " / ".
struct LanguageOption {
    std::string language;
    std::string commands;
};

struct LoadedServerConfigs {
    std::vector<ServerConfig> definitions; // the user's merged into the shipped ones
    std::vector<LanguageOption> options;
};

// The resource directory's "lsp-servers" folder.
QString shippedServerDir();
// The "lsp-servers" folder of the plug-in's data directory; not created here.
std::filesystem::path userServerDir(const plugin::IPluginContext& context);

// The valid definitions of the folder's "*.json" files (any case, regular and
// not hidden), in case-sensitive name order. Every file that cannot be read
// or used, and every argument that looks like several, adds a warning.
std::vector<ServerConfig> loadConfigsFrom(const QString& folder, std::vector<std::string>& warnings);

// One option per language in order of first appearance.
std::vector<LanguageOption> languageOptionsFor(const std::vector<ServerConfig>& definitions);

// Both folders loaded and merged; each warning is logged, shipped ones first,
// as "LSP server definition: " and its text.
LoadedServerConfigs loadServerConfigs(const QString& shippedFolder, const QString& userFolder, plugin::ILogger& logger);

} // namespace ZOQ::lsp
