#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/IEventBus.h"
#include "plugin/IThemePalette.h"
#include "plugin/ITokenSink.h"

namespace ZOQ::plugin_host::detail {

// The plug-ins' colour categories resolved against the active theme's
// variant and overrides. May be called from any thread; ThemeChanged is
// published outside the lock, so that handlers may read the palette.
class ThemePalette final : public plugin::IThemePalette, public plugin::detail::ITokenSink {
public:
    using Overrides = std::map<std::string, std::uint32_t>; // category id to 0xRRGGBB

    ThemePalette();
    ~ThemePalette() override;
    ThemePalette(ThemePalette const&) = delete;
    ThemePalette& operator=(ThemePalette const&) = delete;

    // A second registration of an id takes the entry over in place.
    plugin::ThemeCategoryToken registerCategory(plugin::ThemeCategory category) override;
    std::vector<plugin::ThemeCategory> categories() const override;
    std::uint32_t resolveColor(std::string_view categoryId) const override;
    bool hasOverride(std::string_view categoryId) const override;
    std::string activeVariant() const override;

    void releaseToken(std::uint64_t tokenId) override;

    // Null disables publishing.
    void setEventBus(plugin::IEventBus* bus);
    // Publishes ThemeChanged when the variant or the overrides differ from the current ones.
    void setActiveTheme(std::string variant, Overrides overrides);

private:
    struct Entry {
        std::uint64_t tokenId = 0;
        plugin::ThemeCategory category;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> categories_;
    std::string variant_;
    Overrides overrides_;
    plugin::IEventBus* bus_ = nullptr;

    std::atomic<std::uint64_t> nextTokenId_{1};
    std::atomic<bool> alive_{true};
};

} // namespace ZOQ::plugin_host::detail
