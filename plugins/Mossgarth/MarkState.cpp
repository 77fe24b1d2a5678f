#include "plugins/Mossgarth/MarkState.h"

#include "plugin/ISettings.h"
#include "shared/search/SearchHistory.h"

namespace ZOQ::mark {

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
    options.matchCase = settings.getBool("options/matchCase", true);
    options.wholeWord = settings.getBool("options/wholeWord", false);
    const std::int64_t mode = settings.getInt("options/searchMode", 0);
    options.mode = mode == 1 ? plugin::SearchMode::Extended
                 : mode == 2 ? plugin::SearchMode::Regex
                             : plugin::SearchMode::Normal;
    options.direction = plugin::SearchDirection::Forward;
    options.wrapAround = true;
    options.regexMatchesNewline = false;
    return options;
}

void saveOptions(plugin::ISettings& settings, plugin::SearchOptions const& options)
{
    settings.setBool("options/matchCase", options.matchCase);
    settings.setBool("options/wholeWord", options.wholeWord);
    settings.setInt("options/searchMode", static_cast<std::int64_t>(options.mode));
}

plugin::SearchOptions selectionMarkOptions()
{
    plugin::SearchOptions options;
    options.mode = plugin::SearchMode::Normal;
    options.direction = plugin::SearchDirection::Forward;
    options.matchCase = true;
    options.wholeWord = false;
    options.wrapAround = true;
    options.regexMatchesNewline = false;
    return options;
}

Message markedMessage(std::int64_t count)
{
    if (count == 0)
        return {"No occurrences to mark.", plugin::StatusLevel::Warning};
    return {"Marked " + std::to_string(count) + " occurrence(s).", plugin::StatusLevel::Info};
}

} // namespace ZOQ::mark
