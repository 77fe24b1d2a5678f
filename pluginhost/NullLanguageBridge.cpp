/*
 * The bridge with no languages: queries return empty results and every change or registration is
 * refused.
 */
#include "pluginhost/NullLanguageBridge.h"

namespace ZOQ::plugin_host::detail {

std::vector<plugin::LanguageSummary> NullLanguageBridge::availableLanguages() const
{
    return {};
}

std::string NullLanguageBridge::languageFor(std::uint64_t) const
{
    return {};
}

bool NullLanguageBridge::setLanguageFor(std::uint64_t, std::string_view)
{
    return false;
}

bool NullLanguageBridge::autoDetectFor(std::uint64_t)
{
    return false;
}

bool NullLanguageBridge::onLanguageRegistered(std::uint64_t, plugin::LanguageDefinition const&)
{
    // Refusing makes LanguageRegistry log the definition as refused and return an empty token.
    return false;
}

void NullLanguageBridge::onLanguageUnregistered(std::uint64_t) {}

} // namespace ZOQ::plugin_host::detail
