/*
 * Passes document language queries straight to the ILanguageBridge and keeps in accepted_ the
 * token ids of definitions the bridge accepted. A LanguageToken from registerLanguage carries this
 * registry and its id, and releaseToken is the way back that tells the bridge to drop it.
 */
#include "pluginhost/LanguageRegistry.h"

#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

LanguageRegistry::LanguageRegistry(plugin::ILogger& logger, ILanguageBridge& bridge)
    : logger_(logger)
    , bridge_(bridge)
{
}

// Accepted languages are forgotten without telling the bridge.
LanguageRegistry::~LanguageRegistry() = default;

std::vector<plugin::LanguageSummary> LanguageRegistry::availableLanguages() const
{
    return bridge_.availableLanguages();
}

std::string LanguageRegistry::languageFor(std::uint64_t doc) const
{
    return bridge_.languageFor(doc);
}

bool LanguageRegistry::setLanguageFor(std::uint64_t doc, std::string_view languageId)
{
    // Document id 0 is refused here without asking the bridge; autoDetectFor does the same.
    return doc != 0 && bridge_.setLanguageFor(doc, languageId);
}

bool LanguageRegistry::autoDetectFor(std::uint64_t doc)
{
    return doc != 0 && bridge_.autoDetectFor(doc);
}

plugin::LanguageToken LanguageRegistry::registerLanguage(plugin::LanguageDefinition const& definition)
{
    if (definition.id.empty() || definition.lexer.empty()) {
        logger_.log(plugin::LogLevel::Error,
                    "LanguageRegistry: language definition needs both an id and a lexer; ignoring "
                        + singleQuoted(definition.id) + ".");
        return {};
    }
    // The id is taken before the bridge is asked, so a refused definition still uses up a number;
    // ids start at 1 and are never reused.
    std::uint64_t const tokenId = nextTokenId_.fetch_add(1);
    if (!bridge_.onLanguageRegistered(tokenId, definition)) {
        logger_.log(plugin::LogLevel::Error,
                    "LanguageRegistry: host refused language " + singleQuoted(definition.id) + ".");
        return {};
    }
    accepted_.insert(tokenId);
    return plugin::LanguageToken(this, tokenId);
}

void LanguageRegistry::releaseToken(std::uint64_t tokenId)
{
    // Unknown or already released ids are ignored, so releasing twice tells the bridge only once.
    if (accepted_.erase(tokenId) == 0)
        return;
    bridge_.onLanguageUnregistered(tokenId);
}

} // namespace ZOQ::plugin_host::detail
