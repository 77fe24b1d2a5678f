#pragma once

#include <string_view>
#include <vector>

#include <QList>
#include <QString>

#include "commands/PaletteEntry.h"

class QMenuBar;

// The palette's model: menu walk, fuzzy score, ordering and the recent lists.
// Stateless free functions.
namespace ZOQ::palette {

// The command entries of the menu bar in menu order, labelled with their menu
// path joined by " › "; empty for a null menu bar.
std::vector<PaletteEntry> collectMenuActions(const QMenuBar* menuBar);
// The score of candidate for query (both UTF-8), or -1 when the query is no
// subsequence of it. Greedy, one pass, no allocation.
int fuzzyScore(std::string_view query, std::string_view candidate);
// Drops the entries that do not match and orders the rest: enabled first,
// better score first, then by label.
void filterAndSort(std::vector<PaletteEntry>& entries, const QString& query);
// The list with item at the front once, trimmed to max elements.
QList<QString> touchRecent(QList<QString> list, const QString& item, int max);
bool isCommandQuery(const QString& query);
QString stripCommandPrefix(const QString& query);

} // namespace ZOQ::palette
