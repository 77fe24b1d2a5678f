/*
 * Reads a plug-in's settings for one document. overlayFor fetches the document's overlay pairs,
 * keeps those whose key starts with the prefix, strips the prefix and caches the result for that
 * document. Each getter looks the key up there and asks the plug-in's own settings when it is
 * absent. Overlay values are text, so the getters parse them with locale-independent helpers and
 * return the fallback when parsing fails.
 */
#include "pluginhost/DocumentSettings.h"

#include "shared/AsciiCase.h"

#include <charconv>
#include <limits>
#include <optional>
#include <system_error>

namespace ZOQ::plugin_host::detail {

namespace {

bool isCSpace(char c)
{
    // The same characters isspace accepts in the C locale, tested directly so that the process
    // locale plays no part.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number part of a value as the standard string-to-number conversions read
// it: leading white space and one sign allowed. std::from_chars is used because
// it ignores the process locale, which a Qt application sets from the user's.
std::string_view numberPart(std::string_view text, bool& negative, bool& ok)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    negative = false;
    ok = true;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);
    // A second sign, as in "+-5", or nothing after the sign makes the text invalid. For doubles,
    // std::from_chars would otherwise accept a leading '-' itself.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-')
        ok = false;
    return rest;
}

std::optional<std::int64_t> parseInt(std::string_view text)
{
    bool negative = false;
    bool ok = false;
    std::string_view digits = numberPart(text, negative, ok);
    if (!ok)
        return std::nullopt;
    // Parse as unsigned to reach the magnitude of the most negative value.
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 10);
    // The whole rest must be consumed, so trailing text such as "5 " or "5px" is rejected.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    constexpr std::uint64_t maxPositive = 9223372036854775807ULL;
    if (negative) {
        // Example: "-9223372036854775808" gives a magnitude equal to maxPositive + 1, so the
        // minimum is returned directly, since negating that magnitude as int64 would overflow. One
        // more than that is rejected.
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseDouble(std::string_view text)
{
    bool negative = false;
    bool ok = false;
    std::string_view digits = numberPart(text, negative, ok);
    if (!ok)
        return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

// The plug-in id is lowered, so ids that differ only in ASCII case share one prefix.
DocumentSettings::DocumentSettings(plugin::ISettings const& pluginSettings, std::string const& pluginId,
                                   DocumentOverlay overlay)
    : pluginSettings_(pluginSettings)
    , prefix_("zoq." + asciiLower(pluginId) + ".")
    , overlay_(std::move(overlay))
{
}

DocumentSettings::Overlay const& DocumentSettings::overlayFor(std::uint64_t doc) const
{
    // Repeated reads for the same document reuse the cache without calling the overlay again; a
    // read for another document rebuilds it.
    if (hasCache_ && cachedDoc_ == doc)
        return cache_;
    cache_.clear();
    cachedDoc_ = doc;
    hasCache_ = true;
    // Doc 0, or no overlay function, caches an empty overlay, so every key falls through to the
    // plug-in's settings.
    if (doc == 0 || !overlay_)
        return cache_;
    for (auto const& [key, value] : overlay_(doc)) {
        // Example: with prefix "zoq.foo.", the key "zoq.foo.indent" is stored as "indent", while
        // "zoq.foobar.x" fails the compare.
        if (key.size() < prefix_.size() || key.compare(0, prefix_.size(), prefix_) != 0)
            continue;
        // The first pair with a key wins.
        cache_.emplace(key.substr(prefix_.size()), value);
    }
    return cache_;
}

std::string const* DocumentSettings::lookup(std::uint64_t doc, std::string_view key) const
{
    Overlay const& overlay = overlayFor(doc);
    auto found = overlay.find(key);
    // The pointer points into the cache and stays valid only until a read for another document
    // rebuilds it.
    return found == overlay.end() ? nullptr : &found->second;
}

bool DocumentSettings::getBool(std::uint64_t doc, std::string_view key, bool fallback) const
{
    std::string const* value = lookup(doc, key);
    if (value == nullptr)
        return pluginSettings_.getBool(key, fallback);
    // Matching ignores ASCII case, so "Yes" and "TRUE" give true. Any other text, such as "2",
    // gives the fallback, not the plug-in's own setting.
    std::string const lower = asciiLower(*value);
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true")
        return true;
    if (lower == "0" || lower == "off" || lower == "no" || lower == "false")
        return false;
    return fallback;
}

std::int64_t DocumentSettings::getInt(std::uint64_t doc, std::string_view key, std::int64_t fallback) const
{
    std::string const* value = lookup(doc, key);
    if (value == nullptr)
        return pluginSettings_.getInt(key, fallback);
    return parseInt(*value).value_or(fallback);
}

double DocumentSettings::getDouble(std::uint64_t doc, std::string_view key, double fallback) const
{
    std::string const* value = lookup(doc, key);
    if (value == nullptr)
        return pluginSettings_.getDouble(key, fallback);
    return parseDouble(*value).value_or(fallback);
}

std::string DocumentSettings::getString(std::uint64_t doc, std::string_view key, std::string_view fallback) const
{
    std::string const* value = lookup(doc, key);
    if (value == nullptr)
        return pluginSettings_.getString(key, fallback);
    // No parsing is done; the overlay text is returned as is, even when it is empty.
    return *value;
}

bool DocumentSettings::contains(std::uint64_t doc, std::string_view key) const
{
    if (lookup(doc, key) != nullptr)
        return true;
    // True when either source has the key, whatever its value.
    return pluginSettings_.contains(key);
}

} // namespace ZOQ::plugin_host::detail
