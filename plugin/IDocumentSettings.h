#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ZOQ::plugin {

// A plug-in's settings as seen for one document: EditorConfig properties named
// zoq.<plug-in id>.<key> override the plug-in's own setting <key>.
class IDocumentSettings {
public:
    virtual ~IDocumentSettings() = default;
    virtual bool getBool(std::uint64_t doc, std::string_view key, bool fallback) const = 0;
    virtual std::int64_t getInt(std::uint64_t doc, std::string_view key, std::int64_t fallback) const = 0;
    virtual double getDouble(std::uint64_t doc, std::string_view key, double fallback) const = 0;
    virtual std::string getString(std::uint64_t doc, std::string_view key, std::string_view fallback) const = 0;
    virtual bool contains(std::uint64_t doc, std::string_view key) const = 0;
};

} // namespace ZOQ::plugin
