/*
 * Builds the command palette's entries from the menu bar and ranks them against a typed query.
 * collectMenuActions walks every menu and submenu into flat entries whose label is the menu path.
 * filterAndSort then scores each label with fuzzyScore, drops non-matches and orders what is left.
 * touchRecent keeps a most-recent-first list, and the two prefix helpers treat a leading '>' as a
 * command query.
 */
#include "app/PaletteMatching.h"

#include <algorithm>
#include <cstddef>

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QMenuBar>

namespace ZOQ::palette {
namespace {

// Placed between menu titles in a label, e.g. "File › Open".
const QString kPathSeparator = QStringLiteral(" \u203A ");

// Submenu actions add no entry of their own; they only extend the prefix for their children.
void collectFrom(const QList<QAction*>& actions, const QString& prefix, std::vector<PaletteEntry>& out)
{
    for (QAction* action : actions) {
        if (!action || action->isSeparator())
            continue;
        QString text = action->text();
        // Removes mnemonic markers, so "&Open" is listed and matched as "Open".
        text.remove(QLatin1Char('&'));
        // A submenu whose title is empty after this is skipped together with all its children.
        if (text.isEmpty())
            continue;
        const QString path = prefix.isEmpty() ? text : prefix + kPathSeparator + text;
        if (QMenu* menu = action->menu()) {
            collectFrom(menu->actions(), path, out);
            continue;
        }
        PaletteEntry entry;
        entry.label = path;
        entry.detail = action->shortcut().toString(QKeySequence::NativeText);
        entry.action = action;
        entry.enabled = action->isEnabled();
        out.push_back(std::move(entry));
    }
}

// Folds ASCII letters only; bytes of non-ASCII UTF-8 text must match exactly.
constexpr char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isWordSeparator(char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '(':
    case ')':
    case '-':
    case '.':
    case '/':
    case ':':
    case '\\':
    case '_':
        return true;
    default:
        return false;
    }
}

constexpr bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

constexpr bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

std::vector<PaletteEntry> collectMenuActions(const QMenuBar* menuBar)
{
    std::vector<PaletteEntry> entries;
    if (menuBar)
        collectFrom(menuBar->actions(), QString(), entries);
    return entries;
}

// Matches the query's characters in order, each at the first place after the previous match, and
// returns -1 when one is missing. A hit scores 1, or 4 right after the previous hit, plus 2 at a
// word start. E.g. "of" on "Open File": 'o' at 0 is a word start for 3, 'f' at 5 follows a space
// for 3, total 6.
int fuzzyScore(std::string_view query, std::string_view candidate)
{
    int score = 0;
    std::size_t next = 0; // first candidate index after the previous match
    bool havePrevious = false;
    for (const char q : query) {
        const char wanted = foldAscii(q);
        std::size_t i = next;
        while (i < candidate.size() && foldAscii(candidate[i]) != wanted)
            ++i;
        if (i >= candidate.size())
            return -1;
        const bool consecutive = havePrevious && i == next;
        const char before = i > 0 ? candidate[i - 1] : '\0';
        // Word starts are index 0, after a separator, or an upper-case letter after a lower-case
        // one, as the 'A' in "saveAs".
        const bool wordStart = i == 0 || isWordSeparator(before) || (isUpper(candidate[i]) && isLower(before));
        // The first hit is never counted as consecutive, since havePrevious is false until one
        // match is made.
        int points = consecutive ? 4 : 1;
        if (wordStart)
            points += 2;
        score += points;
        next = i + 1;
        havePrevious = true;
    }
    return score;
}

void filterAndSort(std::vector<PaletteEntry>& entries, const QString& query)
{
    const QByteArray needle = query.trimmed().toUtf8();
    // With a blank query nothing is dropped and no scores are set; enabled entries move ahead of
    // disabled ones and the menu order is otherwise kept.
    if (needle.isEmpty()) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const PaletteEntry& a, const PaletteEntry& b) { return a.enabled && !b.enabled; });
        return;
    }
    const std::string_view q(needle.constData(), static_cast<std::size_t>(needle.size()));
    for (PaletteEntry& entry : entries) {
        const QByteArray label = entry.label.toUtf8();
        entry.score = fuzzyScore(q, std::string_view(label.constData(), static_cast<std::size_t>(label.size())));
    }
    // Entries that do not match are removed here.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const PaletteEntry& e) { return e.score < 0; }),
                  entries.end());
    // Order: enabled first, then higher score, then label compared case-sensitively; stable_sort
    // keeps menu order for any remaining ties.
    std::stable_sort(entries.begin(), entries.end(), [](const PaletteEntry& a, const PaletteEntry& b) {
        if (a.enabled != b.enabled)
            return a.enabled;
        if (a.score != b.score)
            return a.score > b.score;
        return QString::compare(a.label, b.label, Qt::CaseSensitive) < 0;
    });
}

// Moves item to the front, dropping older copies, then trims to max; a negative max gives an empty
// list. E.g. ["a","b","c"] with "c" and max 2 gives ["c","a"].
QList<QString> touchRecent(QList<QString> list, const QString& item, int max)
{
    list.removeAll(item);
    list.prepend(item);
    while (list.size() > std::max(max, 0))
        list.removeLast();
    return list;
}

bool isCommandQuery(const QString& query)
{
    return query.startsWith(QLatin1Char('>'));
}

QString stripCommandPrefix(const QString& query)
{
    // Removes only the '>', so "> open" leaves " open"; any space is left in place.
    return isCommandQuery(query) ? query.mid(1) : query;
}

} // namespace ZOQ::palette
