#pragma once

#include "pluginhost/ILanguageBridge.h"

namespace ZOQ::plugin_host::detail {

// The host's bridge when the application has no syntax catalogue: no
// languages, and every plug-in language refused.
class NullLanguageBridge final : public ILanguageBridge {
public:
    std::vector<plugin::LanguageSummary> availableLanguages() const override;
    std::string languageFor(std::uint64_t doc) const override;
    bool setLanguageFor(std::uint64_t doc, std::string_view languageId) override;
    bool autoDetectFor(std::uint64_t doc) override;
    bool onLanguageRegistered(std::uint64_t tokenId, plugin::LanguageDefinition const& definition) override;
    void onLanguageUnregistered(std::uint64_t tokenId) override;
};

} // namespace ZOQ::plugin_host::detail
