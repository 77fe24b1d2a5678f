#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace ZOQ {

// Developer switches stored under the settings group "debug", read once at start.
class DebugFlags {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    struct KnownFlag {
        std::string_view name;
        std::string_view description;
    };

    explicit DebugFlags(Map flags = {});
    static DebugFlags fromSettings(QSettings& settings);

    const std::string* find(std::string_view name) const;
    bool is(std::string_view name, bool defaultValue) const;
    int asInt(std::string_view name, int defaultValue) const;
    std::string asString(std::string_view name, std::string_view defaultValue) const;

    static const std::vector<KnownFlag>& knownFlags();

private:
    Map m_flags;
};

// The listing printed for --list-debug-flags: each known flag with its current
// value ("(unset)" when absent) and its description on the next line.
std::string renderDebugFlagList(const DebugFlags& flags);

} // namespace ZOQ
