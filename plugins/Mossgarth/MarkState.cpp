/*
 * Maps the mark options to and from the settings keys under options/, builds the fixed options for
 * marking a selection, and turns a mark count into a status-bar message.
 */
#include "plugins/Mossgarth/MarkState.h"

#include "plugin/ISettings.h"
#include "shared/search/SearchHistory.h"
#include "shared/search/SearchModeButtons.h"

namespace ZOQ::mark {

plugin::SearchOptions loadOptions(plugin::ISettings const& settings)
{
    plugin::SearchOptions options;
    options.matchCase = settings.getBool("options/matchCase", true);
    options.wholeWord = settings.getBool("options/wholeWord", false);
    // The stored integer goes back through searchModeFromSetting; saveOptions writes the mode's
    // enum value.
    options.mode = search::searchModeFromSetting(settings.getInt("options/searchMode", 0));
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
    // All other fields keep the SearchOptions defaults.
    plugin::SearchOptions options; // normal, forward, no whole word, no dot-all
    options.matchCase = true;
    options.wrapAround = true;
    return options;
}

Message markedMessage(std::int64_t count)
{
    // A count of 0 gives a warning. Any other count gives an info message, for example 3 gives
    // "Marked 3 occurrence(s).".
    if (count == 0)
        return {"No occurrences to mark.", plugin::StatusLevel::Warning};
    return {"Marked " + std::to_string(count) + " occurrence(s).", plugin::StatusLevel::Info};
}

} // namespace ZOQ::mark
