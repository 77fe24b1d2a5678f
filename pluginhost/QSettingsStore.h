#pragma once

#include <string>

#include <QString>

#include "plugin/ISettings.h"

class QSettings;

namespace ZOQ::plugin_host::detail {

// A scope of the application's Qt settings object: every key is read and
// written under the scope's prefix.
class QSettingsStore final : public plugin::ISettings {
public:
    // The settings object is borrowed and must outlive the store. Trailing "/"
    // of the scope are dropped; an empty scope covers the whole object.
    QSettingsStore(QSettings& settings, std::string scope);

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

    std::string const& prefix() const { return prefix_; }
    // The key under which the settings object holds a key of this scope.
    QString fullKey(std::string_view key) const;

private:
    QSettings& settings_;
    std::string prefix_;
    bool formatErrorReported_ = false;
};

} // namespace ZOQ::plugin_host::detail
