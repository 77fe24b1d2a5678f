#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "plugin/ISettings.h"

namespace ZOQ::plugin_host::detail {

// A settings store that keeps its values for the life of the object only; the
// host uses it when the application gives it no settings backend. Keys are
// used exactly as passed.
class InMemorySettings final : public plugin::ISettings {
public:
    InMemorySettings() = default;

    bool contains(std::string_view key) const override;
    void remove(std::string_view key) override;
    bool getBool(std::string_view key, bool fallback) const override;
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const override;
    double getDouble(std::string_view key, double fallback) const override;
    std::string getString(std::string_view key, std::string_view fallback) const override;
    plugin::ByteList getBytes(std::string_view key) const override;
    void setBool(std::string_view key, bool value) override;
    void setInt(std::string_view key, std::int64_t value) override;
    void setDouble(std::string_view key, double value) override;
    void setString(std::string_view key, std::string_view value) override;
    void setBytes(std::string_view key, plugin::ByteList const& value) override;
    void sync() override;

private:
    using Value = std::variant<bool, std::int64_t, double, std::string, plugin::ByteList>;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };

    Value const* find(std::string_view key) const;
    void store(std::string_view key, Value value);

    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
};

} // namespace ZOQ::plugin_host::detail
