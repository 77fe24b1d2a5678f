/*
 * Maps find-and-replace options to and from the plug-in settings, and turns search outcomes into
 * status bar reports.
 */
#include "plugins/Jorvelline/FindReplaceState.h"

#include "plugin/ISettings.h"
#include "shared/search/SearchHistory.h"
#include "shared/search/SearchModeButtons.h"

namespace ZOQ::findreplace {

plugin::SearchOptions loadOptions(plugin::ISettings const& settings)
{
    plugin::SearchOptions options;
    options.matchCase = settings.getBool("options/matchCase", false);
    options.wholeWord = settings.getBool("options/wholeWord", false);
    options.wrapAround = settings.getBool("options/wrapAround", true);
    options.regexMatchesNewline = settings.getBool("options/regexDotAll", false);
    options.mode = search::searchModeFromSetting(settings.getInt("options/searchMode", 0));
    // Direction is not stored, so every load starts forward, and saveOptions writes no direction
    // key.
    options.direction = plugin::SearchDirection::Forward;
    return options;
}

void saveOptions(plugin::ISettings& settings, plugin::SearchOptions const& options)
{
    settings.setBool("options/matchCase", options.matchCase);
    settings.setBool("options/wholeWord", options.wholeWord);
    settings.setBool("options/wrapAround", options.wrapAround);
    settings.setBool("options/regexDotAll", options.regexMatchesNewline);
    // The mode is stored as its enum's integer value and read back through searchModeFromSetting,
    // with a default of 0.
    settings.setInt("options/searchMode", static_cast<std::int64_t>(options.mode));
}

plugin::SearchOptions withDirection(plugin::SearchOptions options, plugin::SearchDirection direction)
{
    return search::withDirection(options, direction);
}

Report reportFor(search::SearchOutcome outcome)
{
    switch (outcome) {
    case search::SearchOutcome::Found:
        // Found clears the status bar; Wrapped and NotFound show their message at Info and Warning
        // level respectively.
        return {true, false, {}, plugin::StatusLevel::Info};
    case search::SearchOutcome::Wrapped:
        return {false, true, "Search wrapped.", plugin::StatusLevel::Info};
    case search::SearchOutcome::NotFound:
        return {false, true, "No matches found.", plugin::StatusLevel::Warning};
    case search::SearchOutcome::NothingToSearch:
        // NothingToSearch falls through to a default Report, with clear and show both false, so
        // the status bar is left as it was.
        break;
    }
    return {};
}

std::string replacedMessage(std::int64_t count)
{
    return "Replaced " + std::to_string(count) + " occurrence(s).";
}

} // namespace ZOQ::findreplace
