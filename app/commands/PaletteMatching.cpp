#include "commands/PaletteMatching.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QMenuBar>

namespace ZOQ::palette {
namespace {

const QString kPathSeparator = QStringLiteral(" \u203A ");

void collectFrom(const QList<QAction*>& actions, const QString& prefix, std::vector<PaletteEntry>& out)
{
    for (QAction* action : actions) {
        if (!action || action->isSeparator())
            continue;
        QString text = action->text();
        text.remove(QLatin1Char('&'));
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

// UTF-16 to UTF-8 into a buffer that keeps its capacity between labels, so
// that scoring a long list allocates almost nothing; returns the bytes.
std::string_view toUtf8(const QString& text, std::string& buffer)
{
    const qsizetype size = text.size();
    if (buffer.size() < static_cast<std::size_t>(size) * 3)
        buffer.resize(static_cast<std::size_t>(size) * 3);
    char* out = buffer.data();
    const QChar* chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = chars[i].unicode();
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), chars[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate, as QString::toUtf8 writes it
        }
        if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            // Four bytes from a surrogate pair, which took two code units.
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}

// The first four UTF-16 code units of a label, so that comparing two of
// these numbers orders labels as their code units do, unless they are equal.
std::uint64_t labelPrefix(const QString& label)
{
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < label.size() ? label.at(i).unicode() : 0u);
    return prefix;
}

} // namespace

std::vector<PaletteEntry> collectMenuActions(const QMenuBar* menuBar)
{
    std::vector<PaletteEntry> entries;
    if (menuBar)
        collectFrom(menuBar->actions(), QString(), entries);
    return entries;
}

int fuzzyScore(std::string_view query, std::string_view candidate)
{
    int score = 0;
    std::size_t next = 0; // first candidate index after the previous match
    bool havePrevious = false;
    for (const char q : query) {
        const char wanted = asciiLower(q);
        std::size_t i = next;
        while (i < candidate.size() && asciiLower(candidate[i]) != wanted)
            ++i;
        if (i >= candidate.size())
            return -1;
        const bool consecutive = havePrevious && i == next;
        const char before = i > 0 ? candidate[i - 1] : '\0';
        const bool wordStart = i == 0 || isWordSeparator(before) || (isUpper(candidate[i]) && isLower(before));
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
    if (needle.isEmpty()) {
        std::stable_partition(entries.begin(), entries.end(), [](const PaletteEntry& e) { return e.enabled; });
        return;
    }
    const std::string_view q(needle.constData(), static_cast<std::size_t>(needle.size()));
    // The order is worked out on small keys rather than whole records: enabled
    // and score packed in one number, then the first label code units, and the
    // full label only where those are equal.
    struct Key {
        std::uint32_t rank;
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::string label;
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PaletteEntry& entry = entries[i];
        entry.score = fuzzyScore(q, toUtf8(entry.label, label));
        if (entry.score < 0)
            continue;
        // Enabled first, then higher scores: a smaller rank sorts first.
        const std::uint32_t rank = (entry.enabled ? 0u : 0x80000000u)
                                   | (0x7FFFFFFFu - static_cast<std::uint32_t>(entry.score));
        keys.push_back({rank, labelPrefix(entry.label), static_cast<std::uint32_t>(i)});
    }
    std::stable_sort(keys.begin(), keys.end(), [&entries](const Key& a, const Key& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return QString::compare(entries[a.index].label, entries[b.index].label, Qt::CaseSensitive) < 0;
    });
    std::vector<std::uint32_t> order;
    order.reserve(entries.size());
    for (const Key& key : keys)
        order.push_back(key.index);
    keys = {};

    // Apply the order in place, following the permutation's cycles; the
    // entries that did not match end up behind and are cut off. No second
    // array of entries is allocated for a long list.
    const std::size_t kept = order.size();
    std::vector<bool> placed(entries.size(), false);
    for (const std::uint32_t i : order)
        placed[i] = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!placed[i])
            order.push_back(static_cast<std::uint32_t>(i));
        placed[i] = false;
    }
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == start)
            continue;
        PaletteEntry held = std::move(entries[start]);
        std::size_t at = start;
        while (true) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                entries[at] = std::move(held);
                break;
            }
            entries[at] = std::move(entries[from]);
            at = from;
        }
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
}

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
    return isCommandQuery(query) ? query.mid(1) : query;
}

} // namespace ZOQ::palette
