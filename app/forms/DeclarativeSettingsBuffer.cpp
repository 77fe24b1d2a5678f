/*
 * Keeps a key-to-value overlay on top of the store: each key holds at most one pending entry,
 * either a typed value or a Removed marker, and that entry masks the store's value for the key.
 * Reads check the pending map first and fall back to the store only for keys never edited. A
 * pending value of another type gives the caller's fallback, although an int64 can also be read as
 * a bool or a double. Setters and remove only record into the map; commit replays every entry onto
 * the store in key order and then empties the map.
 */
#include "forms/DeclarativeSettingsBuffer.h"

namespace ZOQ {

const DeclarativeSettingsBuffer::Value* DeclarativeSettingsBuffer::pendingValue(std::string_view key) const
{
    // The map's transparent comparator lets a string_view key be looked up without building a
    // std::string.
    const auto found = pending.find(key);
    return found == pending.end() ? nullptr : &found->second;
}

bool DeclarativeSettingsBuffer::contains(std::string_view key) const
{
    // A pending Removed hides the key even when the store still has it; any other pending value
    // counts as present.
    if (const Value* value = pendingValue(key))
        return !std::holds_alternative<Removed>(*value);
    return store.contains(key);
}

void DeclarativeSettingsBuffer::remove(std::string_view key)
{
    // Records a marker instead of erasing the entry, so later reads do not fall through to the
    // store's old value.
    pending[std::string(key)] = Removed{};
}

bool DeclarativeSettingsBuffer::getBool(std::string_view key, bool fallback) const
{
    if (const Value* value = pendingValue(key)) {
        if (const bool* b = std::get_if<bool>(value))
            return *b;
        // An int64 edit also reads as a bool: 0 gives false, and 5 gives true.
        if (const std::int64_t* i = std::get_if<std::int64_t>(value))
            return *i != 0;
        // A key that was removed, or edited with another type, returns the fallback and never
        // consults the store.
        return fallback;
    }
    return store.getBool(key, fallback);
}

std::int64_t DeclarativeSettingsBuffer::getInt(std::string_view key, std::int64_t fallback) const
{
    if (const Value* value = pendingValue(key)) {
        if (const std::int64_t* i = std::get_if<std::int64_t>(value))
            return *i;
        return fallback;
    }
    return store.getInt(key, fallback);
}

double DeclarativeSettingsBuffer::getDouble(std::string_view key, double fallback) const
{
    if (const Value* value = pendingValue(key)) {
        if (const double* d = std::get_if<double>(value))
            return *d;
        if (const std::int64_t* i = std::get_if<std::int64_t>(value))
            return static_cast<double>(*i);
        return fallback;
    }
    return store.getDouble(key, fallback);
}

std::string DeclarativeSettingsBuffer::getString(std::string_view key, std::string_view fallback) const
{
    if (const Value* value = pendingValue(key)) {
        if (const std::string* s = std::get_if<std::string>(value))
            return *s;
        return std::string(fallback);
    }
    return store.getString(key, fallback);
}

plugin::ByteList DeclarativeSettingsBuffer::getBytes(std::string_view key) const
{
    if (const Value* value = pendingValue(key)) {
        if (const plugin::ByteList* bytes = std::get_if<plugin::ByteList>(value))
            return *bytes;
        return {};
    }
    return store.getBytes(key);
}

void DeclarativeSettingsBuffer::setBool(std::string_view key, bool value)
{
    pending[std::string(key)] = value;
}

void DeclarativeSettingsBuffer::setInt(std::string_view key, std::int64_t value)
{
    pending[std::string(key)] = value;
}

void DeclarativeSettingsBuffer::setDouble(std::string_view key, double value)
{
    pending[std::string(key)] = value;
}

void DeclarativeSettingsBuffer::setString(std::string_view key, std::string_view value)
{
    pending[std::string(key)] = std::string(value);
}

void DeclarativeSettingsBuffer::setBytes(std::string_view key, plugin::ByteList const& value)
{
    pending[std::string(key)] = value;
}

void DeclarativeSettingsBuffer::commit()
{
    for (const auto& [key, value] : pending) {
        std::visit(
            [this, &key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Removed>)
                    store.remove(key);
                else if constexpr (std::is_same_v<T, bool>)
                    store.setBool(key, v);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    store.setInt(key, v);
                else if constexpr (std::is_same_v<T, double>)
                    store.setDouble(key, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    store.setString(key, v);
                else
                    store.setBytes(key, v);
            },
            value);
    }
    // Clearing after the loop makes hasPendingEdits false and sends reads back to the store.
    pending.clear();
}

} // namespace ZOQ
