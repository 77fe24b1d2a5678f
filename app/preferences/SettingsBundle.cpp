/*
 * Decides which settings keys travel in a bundle. A key is machine-local when it is a listed group
 * or inside one, starts with a listed prefix, equals a listed key, or ends in a listed last
 * segment. Export keeps every other key, and import drops the local ones and counts them as
 * skipped.
 */
#include "preferences/SettingsBundle.h"

#include <array>

namespace ZOQ::settings_bundle {

namespace {

// True for the group itself or a key below it: "window" matches "window" and "window/geometry" but
// not "windowState".
bool isGroupOrInside(std::string_view key, std::string_view group)
{
    return key == group || (key.size() > group.size() && key.starts_with(group) && key[group.size()] == '/');
}

bool lastSegmentIs(std::string_view key, std::string_view name)
{
    // "recent/dir" and "dir" match, "recent/subdir" doesn't, since the character before the name
    // must be a slash.
    if (key == name)
        return true;
    // "/dir" alone has nothing before the slash and is not matched.
    return key.size() > name.size() + 1 && key.ends_with(name) && key[key.size() - name.size() - 1] == '/';
}

// "app/settingsDialog" covers the dialog geometry key stored by SettingsDialog.
constexpr std::array<std::string_view, 6> localGroups{"window",         "palette",      "debug", "app/settingsDialog",
                                                      "ai/programPath", "pluginManager"};
// Prefixes match without a slash boundary, so any key beginning with this text counts.
constexpr std::array<std::string_view, 1> localPrefixes{"shortcuts/knownCommands"};
constexpr std::array<std::string_view, 7> localKeys{"app/rendering/mode",
                                                    "app/print/printerName",
                                                    "plugins/org.zoq.session/recent",
                                                    "plugins/org.zoq.session/session",
                                                    "plugins/org.zoq.session/pluginTabs",
                                                    "plugins/org.zoq.session/activeIndex",
                                                    "plugins/org.zoq.session/groupWeights"};
constexpr std::array<std::string_view, 5> localLastSegments{"path", "dir", "docRoot", "lastFolder", "previewByPath"};

} // namespace

bool isMachineLocalKey(std::string_view key)
{
    for (std::string_view group : localGroups) {
        if (isGroupOrInside(key, group))
            return true;
    }
    for (std::string_view prefix : localPrefixes) {
        if (key.starts_with(prefix))
            return true;
    }
    for (std::string_view exact : localKeys) {
        if (key == exact)
            return true;
    }
    for (std::string_view name : localLastSegments) {
        if (lastSegmentIs(key, name))
            return true;
    }
    return false;
}

bool isConsentKey(std::string_view key)
{
    return isGroupOrInside(key, "ai/serverUrl") || key == "ai/askBeforeSendingDocument" || key == "ai/allowFileEdits";
}

Bundle collectForExport(const Values& values)
{
    Bundle bundle;
    // Export always writes version 1.
    bundle.version = 1;
    for (const auto& [key, value] : values) {
        if (!isMachineLocalKey(key))
            bundle.values.emplace(key, value);
    }
    return bundle;
}

SanitizedBundle sanitizeForImport(const Bundle& bundle)
{
    SanitizedBundle result;
    for (const auto& [key, value] : bundle.values) {
        if (isMachineLocalKey(key))
            ++result.skipped;
        else
            result.values.emplace(key, value);
    }
    // Only a version above 1 is flagged; its values are still kept, filtered the same way.
    result.newerVersion = bundle.version > 1;
    return result;
}

} // namespace ZOQ::settings_bundle
