#include "plugins/Jorvelline/FindReplaceState.h"

#include "plugin/ISettings.h"
#include "shared/search/SearchHistory.h"

namespace ZOQ::findreplace {

QStringList loadHistory(plugin::ISettings const& settings, std::string_view key)
{
    return search::loadHistory(settings, key);
}

void saveHistory(plugin::ISettings& settings, std::string_view key, QStringList const& history)
{
    search::saveHistory(settings, key, history);
}

plugin::SearchOptions loadOptions(plugin::ISettings const& settings)
{
    plugin::SearchOptions options;
    options.matchCase = settings.getBool("options/matchCase", false);
    options.wholeWord = settings.getBool("options/wholeWord", false);
    options.wrapAround = settings.getBool("options/wrapAround", true);
    options.regexMatchesNewline = settings.getBool("options/regexDotAll", false);
    const std::int64_t mode = settings.getInt("options/searchMode", 0);
    // An unknown stored mode searches normally.
    options.mode = mode == 1 ? plugin::SearchMode::Extended
                 : mode == 2 ? plugin::SearchMode::Regex
                             : plugin::SearchMode::Normal;
    options.direction = plugin::SearchDirection::Forward;
    return options;
}

void saveOptions(plugin::ISettings& settings, plugin::SearchOptions const& options)
{
    settings.setBool("options/matchCase", options.matchCase);
    settings.setBool("options/wholeWord", options.wholeWord);
    settings.setBool("options/wrapAround", options.wrapAround);
    settings.setBool("options/regexDotAll", options.regexMatchesNewline);
    settings.setInt("options/searchMode", static_cast<std::int64_t>(options.mode));
}

plugin::SearchOptions withDirection(plugin::SearchOptions options, plugin::SearchDirection direction)
{
    return search::withDirection(options, direction);
}

Report reportFor(search::SearchOutcome outcome)
{
    switch (outcome) {
    case search::SearchOutcome::Found: return {true, false, {}, plugin::StatusLevel::Info};
    case search::SearchOutcome::Wrapped: return {false, true, "Search wrapped.", plugin::StatusLevel::Info};
    case search::SearchOutcome::NotFound: return {false, true, "No matches found.", plugin::StatusLevel::Warning};
    case search::SearchOutcome::NothingToSearch: break;
    }
    return {};
}

std::string replacedMessage(std::int64_t count)
{
    return "Replaced " + std::to_string(count) + " occurrence(s).";
}

} // namespace ZOQ::findreplace
