#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QStringList>

#include "plugin/IStatusBar.h"
#include "plugin/SearchOptions.h"
#include "shared/search/SearchHistory.h"

namespace ZOQ::plugin {
class ISettings;
}

// What the mark plug-in keeps in its settings and says on the status bar.
namespace ZOQ::mark {

// Histories are kept as every search dialog keeps them.
using search::loadHistory;
using search::saveHistory;
// Match case (default on), whole word and the mode; forward, wrapping, no dot-all.
plugin::SearchOptions loadOptions(plugin::ISettings const& settings);
void saveOptions(plugin::ISettings& settings, plugin::SearchOptions const& options);

// "Mark All Selection" marks the selected text exactly as it is.
plugin::SearchOptions selectionMarkOptions();

struct Message {
    std::string text;
    plugin::StatusLevel level = plugin::StatusLevel::Info;
};
Message markedMessage(std::int64_t count);

} // namespace ZOQ::mark
