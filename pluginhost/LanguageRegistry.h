#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "plugin/ILanguageRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/ILanguageBridge.h"

namespace ZOQ::plugin_host::detail {

// Forwards language questions to the bridge and keeps the token ids of the
// languages plug-ins registered; the bridge decides what a second definition
// of the same id means.
class LanguageRegistry final : public plugin::ILanguageRegistry, public plugin::detail::ITokenSink {
public:
    LanguageRegistry(plugin::ILogger& logger, ILanguageBridge& bridge);
    ~LanguageRegistry() override;
    LanguageRegistry(LanguageRegistry const&) = delete;
    LanguageRegistry& operator=(LanguageRegistry const&) = delete;

    std::vector<plugin::LanguageSummary> availableLanguages() const override;
    std::string languageFor(std::uint64_t doc) const override;
    bool setLanguageFor(std::uint64_t doc, std::string_view languageId) override;
    bool autoDetectFor(std::uint64_t doc) override;
    plugin::LanguageToken registerLanguage(plugin::LanguageDefinition const& definition) override;

    void releaseToken(std::uint64_t tokenId) override;

private:
    plugin::ILogger& logger_;
    ILanguageBridge& bridge_;
    std::atomic<std::uint64_t> nextTokenId_{1};
    std::unordered_set<std::uint64_t> accepted_;
};

} // namespace ZOQ::plugin_host::detail
