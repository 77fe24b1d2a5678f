/*
 * Holds the "debug" settings group as a map from names to text values, read once through
 * fromSettings. Typed lookups fall back to a caller-supplied default whenever a flag is absent or
 * its value does not parse. knownFlags lists the documented flags, and renderDebugFlagList prints
 * them with their current values.
 */
#include "shell/DebugFlags.h"

#include <charconv>
#include <utility>

#include <QSettings>
#include <QStringList>

#include "shared/AsciiCase.h"

namespace ZOQ {

DebugFlags::DebugFlags(Map flags)
    : m_flags(std::move(flags))
{
}

DebugFlags DebugFlags::fromSettings(QSettings& settings)
{
    Map flags;
    settings.beginGroup(QStringLiteral("debug"));
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        const QVariant value = settings.value(key);
        // A list (an INI value with commas) is not one text and reads as empty.
        const bool single = value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList
                            && value.typeId() != QMetaType::QVariantMap;
        flags.emplace(key.toStdString(), single ? value.toString().toStdString() : std::string());
    }
    settings.endGroup();
    return DebugFlags(std::move(flags));
}

const std::string* DebugFlags::find(std::string_view name) const
{
    // The transparent std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    const auto it = m_flags.find(name);
    return it == m_flags.end() ? nullptr : &it->second;
}

bool DebugFlags::is(std::string_view name, bool defaultValue) const
{
    const std::string* value = find(name);
    if (value == nullptr)
        return defaultValue;
    // The comparison ignores ASCII case, so "TRUE" and "On" count as true. Other text, such as
    // "2", gives the default rather than true.
    const std::string lower = asciiLower(*value);
    if (lower == "1" || lower == "true" || lower == "on" || lower == "yes")
        return true;
    if (lower == "0" || lower == "false" || lower == "no" || lower == "off")
        return false;
    return defaultValue;
}

int DebugFlags::asInt(std::string_view name, int defaultValue) const
{
    const std::string* value = find(name);
    // An empty value is treated like a missing one.
    if (value == nullptr || value->empty())
        return defaultValue;
    int result = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    const auto [ptr, ec] = std::from_chars(begin, end, result, 10);
    // The whole text must be a base-10 int: "12abc", " 12" or an out-of-range "99999999999" give
    // the default. from_chars accepts a leading minus but not a plus.
    if (ec != std::errc() || ptr != end)
        return defaultValue;
    return result;
}

std::string DebugFlags::asString(std::string_view name, std::string_view defaultValue) const
{
    const std::string* value = find(name);
    // A flag that is present but empty returns an empty string, not the default.
    return value == nullptr ? std::string(defaultValue) : *value;
}

const std::vector<DebugFlags::KnownFlag>& DebugFlags::knownFlags()
{
    // A function-local static, built on the first call and shared after that.
    static const std::vector<KnownFlag> flags{
        {"pluginLoadTiming", "Log the aggregate plugin initialization time at startup."},
        {"fileWatchVerbose", "Log every raw filesystem change signal from the file watcher."},
        {"openFileTiming",
         "Log how long each stage of opening a file took (read+decode, setText, syntax, DocumentOpened "
         "fan-out, indent, activate)."},
    };
    return flags;
}

std::string renderDebugFlagList(const DebugFlags& flags)
{
    std::string out;
    for (const DebugFlags::KnownFlag& flag : DebugFlags::knownFlags()) {
        out += "debug/";
        out += flag.name;
        out += " = ";
        out += flags.asString(flag.name, "(unset)");
        out += '\n';
        out += "    ";
        out += flag.description;
        out += '\n';
    }
    return out;
}

} // namespace ZOQ
