/*
 * Keeps settings in a hash map from key strings to a variant of bool, 64-bit integer, double,
 * string or byte list. find and store look keys up through the map's transparent hash and
 * std::equal_to<>, so a string_view key is looked up without building a std::string; only a new
 * key is copied in. A getter returns the stored value when its type fits, converts between bool,
 * integer and double as each method allows, and otherwise returns its fallback. A setter replaces
 * any old value, whatever its type.
 */
#include "pluginhost/InMemorySettings.h"

#include <cmath>

namespace ZOQ::plugin_host::detail {

InMemorySettings::Value const* InMemorySettings::find(std::string_view key) const
{
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

void InMemorySettings::store(std::string_view key, Value value)
{
    // An existing entry is assigned rather than emplaced, so each key keeps one entry even when
    // its type changes, for example setInt and then setString.
    auto found = values_.find(key);
    if (found != values_.end())
        found->second = std::move(value);
    else
        values_.emplace(std::string(key), std::move(value));
}

bool InMemorySettings::contains(std::string_view key) const
{
    return find(key) != nullptr;
}

// Removing a missing key does nothing.
void InMemorySettings::remove(std::string_view key)
{
    auto found = values_.find(key);
    if (found != values_.end())
        values_.erase(found);
}

bool InMemorySettings::getBool(std::string_view key, bool fallback) const
{
    Value const* value = find(key);
    if (value == nullptr)
        return fallback;
    if (auto const* b = std::get_if<bool>(value))
        return *b;
    // Any non-zero integer reads as true; a double such as 2.0 gives the fallback.
    if (auto const* i = std::get_if<std::int64_t>(value))
        return *i != 0;
    return fallback;
}

std::int64_t InMemorySettings::getInt(std::string_view key, std::int64_t fallback) const
{
    Value const* value = find(key);
    if (value == nullptr)
        return fallback;
    if (auto const* i = std::get_if<std::int64_t>(value))
        return *i;
    // A bool reads as 1 or 0.
    if (auto const* b = std::get_if<bool>(value))
        return *b ? 1 : 0;
    if (auto const* d = std::get_if<double>(value)) {
        // Rounds toward zero: 2.9 gives 2 and -2.9 gives -2.
        double const truncated = std::trunc(*d);
        // Not a number, infinite or beyond the 64-bit range has no integer value.
        if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
            return fallback;
        // -2^63 and 2^63 are exact in a double, so the cast only sees values inside the int64
        // range.
        return static_cast<std::int64_t>(truncated);
    }
    return fallback;
}

double InMemorySettings::getDouble(std::string_view key, double fallback) const
{
    Value const* value = find(key);
    if (value == nullptr)
        return fallback;
    if (auto const* d = std::get_if<double>(value))
        return *d;
    // Integers above 2^53 in magnitude may come back rounded.
    if (auto const* i = std::get_if<std::int64_t>(value))
        return static_cast<double>(*i);
    return fallback;
}

std::string InMemorySettings::getString(std::string_view key, std::string_view fallback) const
{
    Value const* value = find(key);
    if (value != nullptr) {
        // Numbers are never turned into text; a stored number gives the fallback.
        if (auto const* s = std::get_if<std::string>(value))
            return *s;
    }
    return std::string(fallback);
}

plugin::ByteList InMemorySettings::getBytes(std::string_view key) const
{
    Value const* value = find(key);
    if (value != nullptr) {
        if (auto const* bytes = std::get_if<plugin::ByteList>(value))
            return *bytes;
    }
    // A missing key or a value of another type gives an empty list, since there is no fallback
    // parameter.
    return {};
}

void InMemorySettings::setBool(std::string_view key, bool value)
{
    store(key, Value(std::in_place_type<bool>, value));
}

void InMemorySettings::setInt(std::string_view key, std::int64_t value)
{
    store(key, Value(std::in_place_type<std::int64_t>, value));
}

void InMemorySettings::setDouble(std::string_view key, double value)
{
    store(key, Value(std::in_place_type<double>, value));
}

void InMemorySettings::setString(std::string_view key, std::string_view value)
{
    store(key, Value(std::in_place_type<std::string>, value));
}

void InMemorySettings::setBytes(std::string_view key, plugin::ByteList const& value)
{
    store(key, Value(std::in_place_type<plugin::ByteList>, value));
}

// Nothing to flush; the values go with the object.
void InMemorySettings::sync() {}

} // namespace ZOQ::plugin_host::detail
