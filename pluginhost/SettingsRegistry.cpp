/*
 * Keeps the plug-ins' preferences pages alive, each under a token id taken from an atomic counter;
 * releasing a token destroys its page, and pages() hands out plain pointers in registration order.
 */
#include "pluginhost/SettingsRegistry.h"

#include <algorithm>
#include <utility>

namespace ZOQ::plugin_host::detail {

SettingsRegistry::SettingsRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

SettingsRegistry::~SettingsRegistry() = default;

plugin::SettingsPageToken SettingsRegistry::registerPage(std::unique_ptr<plugin::ISettingsPage> page)
{
    // A null page gets a default-constructed token, and nothing is stored for it.
    if (!page) {
        logger_.log(plugin::LogLevel::Error, "SettingsRegistry: refusing null page.");
        return {};
    }
    std::uint64_t const tokenId = nextTokenId_.fetch_add(1);
    pages_.push_back(Entry{tokenId, std::move(page)});
    return plugin::SettingsPageToken(this, tokenId);
}

void SettingsRegistry::releaseToken(std::uint64_t tokenId)
{
    auto found = std::find_if(pages_.begin(), pages_.end(), [tokenId](Entry const& e) { return e.tokenId == tokenId; });
    // An unknown or already released id is ignored, so a second release has no effect.
    if (found == pages_.end())
        return;
    // Out of the list before the page's destructor runs, which may be plug-in code.
    std::unique_ptr<plugin::ISettingsPage> page = std::move(found->page);
    pages_.erase(found);
}

std::vector<plugin::ISettingsPage*> SettingsRegistry::pages() const
{
    std::vector<plugin::ISettingsPage*> result;
    result.reserve(pages_.size());
    for (auto const& entry : pages_)
        result.push_back(entry.page.get());
    return result;
}

} // namespace ZOQ::plugin_host::detail
