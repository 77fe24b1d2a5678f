/*
 * Keeps the registered colour categories in a vector, with the active variant and overrides beside
 * them, all under one mutex. resolveColor tries an override first, then the category's default for
 * the variant. Tokens find their entry by id; a re-registration replaces both the entry and its
 * token id. setActiveTheme copies the bus pointer and the event under the lock and publishes after
 * releasing it.
 */
#include "pluginhost/ThemePalette.h"

#include <algorithm>
#include <utility>

#include "plugin/Events.h"

namespace ZOQ::plugin_host::detail {

namespace {
// Only this exact variant picks the dark defaults; any other variant uses the light ones.
constexpr std::string_view kDarkVariant = "dark";
}

ThemePalette::ThemePalette() = default;

ThemePalette::~ThemePalette()
{
    // Tokens released while the palette goes are ignored.
    alive_.store(false);
}

plugin::ThemeCategoryToken ThemePalette::registerCategory(plugin::ThemeCategory category)
{
    // Token ids start at 1 and come from an atomic counter, so taking one needs no lock.
    std::uint64_t const tokenId = nextTokenId_.fetch_add(1);
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(categories_.begin(), categories_.end(),
                                  [&](Entry const& e) { return e.category.id == category.id; });
        // Replacing in place keeps the entry's position in categories() but swaps its token id, so
        // releasing the earlier token afterwards removes nothing.
        if (found != categories_.end())
            *found = Entry{tokenId, std::move(category)};
        else
            categories_.push_back(Entry{tokenId, std::move(category)});
    }
    return plugin::ThemeCategoryToken(this, tokenId);
}

std::vector<plugin::ThemeCategory> ThemePalette::categories() const
{
    std::lock_guard lock(mutex_);
    std::vector<plugin::ThemeCategory> result;
    result.reserve(categories_.size());
    for (auto const& entry : categories_)
        result.push_back(entry.category);
    return result;
}

std::uint32_t ThemePalette::resolveColor(std::string_view categoryId) const
{
    std::lock_guard lock(mutex_);
    // An override applies even to an id nobody registered.
    auto overridden = overrides_.find(std::string(categoryId));
    if (overridden != overrides_.end())
        return overridden->second;
    auto found = std::find_if(categories_.begin(), categories_.end(),
                              [&](Entry const& e) { return e.category.id == categoryId; });
    if (found == categories_.end())
        return 0;
    return variant_ == kDarkVariant ? found->category.defaultDark : found->category.defaultLight;
}

bool ThemePalette::hasOverride(std::string_view categoryId) const
{
    std::lock_guard lock(mutex_);
    return overrides_.count(std::string(categoryId)) != 0;
}

std::string ThemePalette::activeVariant() const
{
    std::lock_guard lock(mutex_);
    return variant_;
}

void ThemePalette::releaseToken(std::uint64_t tokenId)
{
    if (!alive_.load())
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(categories_, [tokenId](Entry const& e) { return e.tokenId == tokenId; });
}

void ThemePalette::setEventBus(plugin::IEventBus* bus)
{
    std::lock_guard lock(mutex_);
    bus_ = bus;
}

void ThemePalette::setActiveTheme(std::string variant, Overrides overrides)
{
    plugin::IEventBus* bus = nullptr;
    plugin::events::ThemeChanged changed;
    {
        std::lock_guard lock(mutex_);
        // Repeating the current theme publishes nothing.
        if (variant == variant_ && overrides == overrides_)
            return;
        variant_ = std::move(variant);
        overrides_ = std::move(overrides);
        bus = bus_;
        changed.variant = variant_;
    }
    if (bus != nullptr)
        bus->publish(changed);
}

} // namespace ZOQ::plugin_host::detail
