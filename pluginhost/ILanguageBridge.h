#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/ILanguageRegistry.h"

namespace ZOQ::plugin_host {

// The main window's side of the language registry, over its syntax catalogue.
class ILanguageBridge {
public:
    virtual ~ILanguageBridge() = default;
    virtual std::vector<plugin::LanguageSummary> availableLanguages() const = 0;
    // The document's language id, or the empty string.
    virtual std::string languageFor(std::uint64_t doc) const = 0;
    virtual bool setLanguageFor(std::uint64_t doc, std::string_view languageId) = 0;
    // Runs language detection for the document again.
    virtual bool autoDetectFor(std::uint64_t doc) = 0;
    // Adds the language to the catalogue, or returns false when it cannot.
    virtual bool onLanguageRegistered(std::uint64_t tokenId, plugin::LanguageDefinition const& definition) = 0;
    // Withdraws that registration; an earlier definition of the same id takes over again.
    virtual void onLanguageUnregistered(std::uint64_t tokenId) = 0;
};

} // namespace ZOQ::plugin_host
