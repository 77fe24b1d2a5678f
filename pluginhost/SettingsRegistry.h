#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/ILogger.h"
#include "plugin/ISettingsRegistry.h"
#include "plugin/ITokenSink.h"

namespace ZOQ::plugin_host::detail {

// Owns the plug-ins' preferences pages, in registration order.
class SettingsRegistry final : public plugin::ISettingsRegistry, public plugin::detail::ITokenSink {
public:
    explicit SettingsRegistry(plugin::ILogger& logger);
    ~SettingsRegistry() override;
    SettingsRegistry(SettingsRegistry const&) = delete;
    SettingsRegistry& operator=(SettingsRegistry const&) = delete;

    plugin::SettingsPageToken registerPage(std::unique_ptr<plugin::ISettingsPage> page) override;
    // Destroys the page.
    void releaseToken(std::uint64_t tokenId) override;

    // Borrowed; each pointer is valid only until its page's token is released.
    std::vector<plugin::ISettingsPage*> pages() const;

private:
    struct Entry {
        std::uint64_t tokenId = 0;
        std::unique_ptr<plugin::ISettingsPage> page;
    };

    plugin::ILogger& logger_;
    std::atomic<std::uint64_t> nextTokenId_{1};
    std::vector<Entry> pages_;
};

} // namespace ZOQ::plugin_host::detail
