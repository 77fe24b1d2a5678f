#pragma once

#include <map>
#include <string>
#include <variant>

#include "plugin/ISettings.h"

namespace ZOQ {

// A settings page's uncommitted edits over the real store: reads see the
// edits first, writes stay here until `commit`; `discard` drops them.
class DeclarativeSettingsBuffer final : public plugin::ISettings {
public:
    explicit DeclarativeSettingsBuffer(plugin::ISettings& store)
        : store(store)
    {
    }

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
    // Pending edits are committed by `commit`, never by `sync`.
    void sync() override {}

    void commit();
    void discard() { pending.clear(); }
    bool hasPendingEdits() const { return !pending.empty(); }

private:
    struct Removed {};
    using Value = std::variant<Removed, bool, std::int64_t, double, std::string, plugin::ByteList>;

    const Value* pendingValue(std::string_view key) const;

    plugin::ISettings& store;
    std::map<std::string, Value, std::less<>> pending;
};

} // namespace ZOQ
