#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::plugin {

using ByteList = std::vector<std::uint8_t>;

// A small key-value store. Keys are UTF-8; "/" separates groups. Reads take a
// fallback that is returned for a missing key or a value that does not convert.
class ISettings {
public:
    virtual ~ISettings() = default;
    virtual bool contains(std::string_view key) const = 0;
    virtual void remove(std::string_view key) = 0;
    virtual bool getBool(std::string_view key, bool fallback) const = 0;
    virtual std::int64_t getInt(std::string_view key, std::int64_t fallback) const = 0;
    virtual double getDouble(std::string_view key, double fallback) const = 0;
    virtual std::string getString(std::string_view key, std::string_view fallback) const = 0;
    virtual ByteList getBytes(std::string_view key) const = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setInt(std::string_view key, std::int64_t value) = 0;
    virtual void setDouble(std::string_view key, double value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void setBytes(std::string_view key, ByteList const& value) = 0;
    virtual void sync() = 0;
};

} // namespace ZOQ::plugin
