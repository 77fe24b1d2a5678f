#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "plugin/ILogger.h"
#include "pluginhost/ILanguageBridge.h"
#include "syntax/ColorizerDefinition.h"

namespace ZOQ {

class ITabAccess;
class SyntaxController;

// Plug-in languages in the syntax catalogue. Contributions of one id form a
// chain in registration order: the newest is in the catalogue, and each one
// remembers what it covered, so that withdrawing any of them hands the id back.
class MainWindowLanguageBridge final : public plugin_host::ILanguageBridge {
public:
    struct Callbacks {
        std::function<void(std::uint64_t, const QString&)> applyLanguage;
        std::function<void(std::uint64_t)> autoDetect;
        std::function<void(const QString&)> catalogChanged;
    };

    struct Contribution {
        QString languageId;
        syntax::ColorizerDefinition definition;
        std::optional<syntax::ColorizerDefinition> replaced;
    };

    MainWindowLanguageBridge(SyntaxController& controller, ITabAccess& tabs, plugin::ILogger& logger);

    std::vector<plugin::LanguageSummary> availableLanguages() const override;
    std::string languageFor(std::uint64_t doc) const override;
    bool setLanguageFor(std::uint64_t doc, std::string_view languageId) override;
    bool autoDetectFor(std::uint64_t doc) override;
    bool onLanguageRegistered(std::uint64_t registration, plugin::LanguageDefinition const& definition) override;
    void onLanguageUnregistered(std::uint64_t registration) override;

    // File names and extensions are matched as shipped definitions store
    // them: lower case, without one leading dot, no empty entries.
    static syntax::ColorizerDefinition toColorizerDefinition(const plugin::LanguageDefinition& definition);
    // Puts every contribution back after the catalogue was reloaded.
    void reapplyContributions();
    std::uint64_t ownerOf(const QString& languageId) const;
    Contribution* successorFor(std::uint64_t registration, const QString& languageId);
    const std::map<std::uint64_t, Contribution>& contributions() const { return contributions_; }

    Callbacks documentOps;

private:
    SyntaxController& controller_;
    ITabAccess& tabs_;
    plugin::ILogger& logger_;
    std::map<std::uint64_t, Contribution> contributions_;
};

} // namespace ZOQ
