/*
 * Reads server definitions from two folders of JSON files, the shipped one and the user's, keeping
 * each file that opens and parses as a ServerConfig. Every file that cannot be used, and every
 * argument that suspiciousArgs flags, adds a warning text. loadServerConfigs loads the shipped
 * folder before the user's so that mergeServerConfigs lets user definitions replace or extend
 * shipped ones. It logs the gathered warnings only after both loads, then derives the
 * settings-page language options from the merged list.
 */
#include "plugins/Ostrevane/discovery/ServerConfigLoading.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "shared/ResourceDir.h"

namespace ZOQ::lsp {

QString shippedServerDir()
{
    return resourceDir() + QStringLiteral("/lsp-servers");
}

std::filesystem::path userServerDir(const plugin::IPluginContext& context)
{
    return context.dataDir() / "lsp-servers";
}

std::vector<ServerConfig> loadConfigsFrom(const QString& folder, std::vector<std::string>& warnings)
{
    std::vector<ServerConfig> configs;
    const QDir dir(folder);
    if (!dir.exists())
        return configs;
    // Qt is asked for no order and std::sort then compares QStrings by UTF-16 code units, so
    // "B.json" precedes "a.json". The order matters because merging replaces the first matching
    // definition, and equal priorities keep file order.
    QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::NoSort);
    std::sort(names.begin(), names.end());

    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const std::string shownPath = path.toStdString();
        QFile file(path);
        // An unreadable file only adds a warning; the remaining files still load.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            warnings.push_back(shownPath + " could not be read.");
            continue;
        }
        const QByteArray text = file.readAll();
        std::optional<ServerConfig> config = parseServerConfig(
            std::string_view(text.constData(), std::size_t(text.size())));
        if (!config) {
            warnings.push_back(shownPath
                               + " is not a valid server definition (it must be a JSON object with at least "
                                 "\"language\" and \"command\").");
            continue;
        }
        // With this test, an argument containing " -" that names an existing path on disk is not
        // reported.
        const auto pathExists = [](const std::string& candidate) {
            return QFileInfo::exists(QString::fromStdString(candidate));
        };
        for (const std::string& arg : suspiciousArgs(*config, pathExists)) {
            warnings.push_back(
                shownPath + ": the argument \"" + arg
                + "\" contains a space and looks like several arguments in one. Each argument is its own array element"
                  " -- did you mean separate entries?");
        }
        // Argument warnings do not drop the definition; it is kept exactly as parsed.
        configs.push_back(std::move(*config));
    }
    return configs;
}

std::vector<LanguageOption> languageOptionsFor(const std::vector<ServerConfig>& definitions)
{
    std::vector<LanguageOption> options;
    // First pass: one option per language, in order of first appearance, found by linear search.
    for (const ServerConfig& config : definitions) {
        const bool known = std::any_of(options.begin(), options.end(), [&](const LanguageOption& option) {
            return option.language == config.language;
        });
        if (!known)
            options.push_back({config.language, {}});
    }
    // Second pass: commands are joined in configsForLanguage order, so command "b" with priority 0
    // and "a" with priority 1 give "b / a".
    for (LanguageOption& option : options) {
        for (const ServerConfig* config : configsForLanguage(definitions, option.language)) {
            if (!option.commands.empty())
                option.commands += " / ";
            option.commands += config->command;
        }
    }
    return options;
}

LoadedServerConfigs loadServerConfigs(const QString& shippedFolder, const QString& userFolder, plugin::ILogger& logger)
{
    std::vector<std::string> warnings;
    std::vector<ServerConfig> shipped = loadConfigsFrom(shippedFolder, warnings);
    std::vector<ServerConfig> user = loadConfigsFrom(userFolder, warnings);
    LoadedServerConfigs loaded;
    // Shipped definitions are the base and user ones the overrides, so a user file with the same
    // language and command takes the shipped entry's place.
    loaded.definitions = mergeServerConfigs(std::move(shipped), std::move(user));
    for (const std::string& warning : warnings)
        logger.log(plugin::LogLevel::Warning, "LSP server definition: " + warning);
    // Options come from the merged list, so a language defined only by the user appears too.
    loaded.options = languageOptionsFor(loaded.definitions);
    return loaded;
}

} // namespace ZOQ::lsp
