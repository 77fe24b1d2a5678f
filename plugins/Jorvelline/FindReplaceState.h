#pragma once

#include <cstdint>
#include <string>

#include <QStringList>

#include "plugin/IStatusBar.h"
#include "plugin/SearchOptions.h"
#include "shared/search/SearchHistory.h"
#include "shared/search/SearchController.h"

namespace ZOQ::plugin {
class ISettings;
}

// What the find-and-replace plug-in keeps in its settings and says on the
// status bar.
namespace ZOQ::findreplace {

// Histories are kept as every search dialog keeps them.
using search::loadHistory;
using search::saveHistory;
// The five option keys, the direction forward.
plugin::SearchOptions loadOptions(plugin::ISettings const& settings);
void saveOptions(plugin::ISettings& settings, plugin::SearchOptions const& options);

plugin::SearchOptions withDirection(plugin::SearchOptions options, plugin::SearchDirection direction);

// What the status bar does after a search.
struct Report {
    bool clear = false;
    bool show = false;
    std::string text;
    plugin::StatusLevel level = plugin::StatusLevel::Info;
};
Report reportFor(search::SearchOutcome outcome);
std::string replacedMessage(std::int64_t count);

} // namespace ZOQ::findreplace
