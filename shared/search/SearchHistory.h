#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;

namespace ZOQ::plugin {
class ISettings;
}

// The query and replacement histories of the search dialogs: how they are
// kept in a plug-in's settings and how their combo boxes keep them.
namespace ZOQ::search {

// Longest history a box keeps once an entry has been promoted.
inline constexpr int kHistoryLimit = 20;

// Entries, most recent first, joined with U+001F; empty entries are dropped
// when reading, and an empty or missing value is an empty history.
QStringList loadHistory(plugin::ISettings const& settings, std::string_view key);
void saveHistory(plugin::ISettings& settings, std::string_view key, QStringList const& history);

// At a plug-in's shutdown: saves the dialog's state, writes the settings
// file and deletes the dialog at once, not later, since the host may unload
// the plug-in's library before the event loop would get to it. Does nothing
// without a dialog.
void finishDialog(QDialog* dialog, plugin::ISettings* settings, std::function<void()> const& saveState);

// An editable box that adds items only when told to and completes nothing,
// so that what was typed is what is searched for.
void makeHistoryBox(QComboBox& box);
// The box's item texts in order.
QStringList comboItems(QComboBox const& box);
// Fills the box with the non-empty entries it does not hold yet, in order, and
// puts its edit text back.
void populateCombo(QComboBox& box, QStringList const& entries);
// Makes text the first item (dropping a duplicate and items beyond the limit)
// and the current one; an empty text does nothing.
void promoteToTop(QComboBox& box, QString const& text);
// Makes an existing item with exactly that text current, or inserts it first;
// then selects the box's text. An empty text does nothing.
void setCurrentQuery(QComboBox& box, QString const& text);

} // namespace ZOQ::search
