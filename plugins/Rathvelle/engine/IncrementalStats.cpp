/*
 * Keeps a document's counts as a list of stretches, each either counted, with its own TextStats,
 * or pending. Only pending text is ever counted again. apply merges the stretches an edit touches,
 * and any pending neighbours, into one pending stretch, and takes their counts out of counted_.
 * count is given text from the start of the first pending stretch, which firstPending reports. It
 * cuts that text into counted pieces at safe places and folds small counted neighbours in. locate
 * walks from a remembered cursor, so every call that erases or inserts stretches sets cursor_ and
 * cursorStart_ to a stretch whose start stays valid.
 */
#include "plugins/Rathvelle/engine/IncrementalStats.h"

#include <algorithm>

namespace ZOQ::docstats {

namespace {

// Whether the text may be cut after this byte: nothing that the counts see
// runs on past an ASCII byte that is not a word character and not a carriage
// return (a line feed after it would make a pair).
bool endsRun(char byte)
{
    // A byte from 0x80 up may belong to a UTF-8 sequence or a non-ASCII word, so no cut follows
    // it.
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 || c == '\r')
        return false;
    return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// A place to cut `text` between `low` and `high` (both exclusive), as near to
// `target` as possible and preferably before it; `high` when there is none.
std::size_t cutNear(std::string_view text, std::size_t target, std::size_t low, std::size_t high)
{
    // A cut at c lies after byte c−1. For target 100 and low 50, bytes 99 down to 50 are tried,
    // then bytes from 100 onward, up to high − 2.
    for (std::size_t c = target; c > low; --c) {
        if (endsRun(text[c - 1]))
            return c;
    }
    for (std::size_t c = target + 1; c < high; ++c) {
        if (endsRun(text[c - 1]))
            return c;
    }
    return high;
}

} // namespace

// Kept at least 1, so that count's halves and quarters of it make sense.
IncrementalStats::IncrementalStats(std::int64_t stretchBytes)
    : stretchBytes_(std::max<std::int64_t>(stretchBytes, 1))
{
}

void IncrementalStats::reset(std::int64_t length)
{
    // bytesCounted_ is kept: it counts since construction.
    stretches_.clear();
    length_ = std::max<std::int64_t>(length, 0);
    pendingBytes_ = length_;
    counted_ = {};
    cursor_ = 0;
    cursorStart_ = 0;
    // An empty text has no stretches at all.
    if (length_ > 0)
        stretches_.push_back({length_, {}, true});
}

std::size_t IncrementalStats::locate(std::int64_t position, std::int64_t& start)
{
    std::size_t i = cursor_;
    std::int64_t s = cursorStart_;
    // The cursor can be past the end after stretches were erased; then the walk starts from the
    // front.
    if (i >= stretches_.size()) {
        i = 0;
        s = 0;
    }
    while (i > 0 && position < s) {
        --i;
        s -= stretches_[i].length;
    }
    // Stops at the last stretch, so a position at the end of the text maps to it. For example,
    // with lengths 10, 20 and 30, position 25 gives index 1 and start 10, and position 60 gives
    // index 2 and start 30.
    while (i + 1 < stretches_.size() && position >= s + stretches_[i].length) {
        s += stretches_[i].length;
        ++i;
    }
    cursor_ = i;
    cursorStart_ = s;
    start = s;
    return i;
}

void IncrementalStats::add(const TextStats& s)
{
    // Each stretch's lines hold only its line breaks, so plain sums stay right. total adds the one
    // extra line.
    counted_.lines += s.lines;
    counted_.words += s.words;
    counted_.characters += s.characters;
    counted_.charactersNoSpaces += s.charactersNoSpaces;
    counted_.bytes += s.bytes;
    counted_.crlf += s.crlf;
    counted_.lf += s.lf;
    counted_.cr += s.cr;
}

void IncrementalStats::subtract(const TextStats& s)
{
    counted_.lines -= s.lines;
    counted_.words -= s.words;
    counted_.characters -= s.characters;
    counted_.charactersNoSpaces -= s.charactersNoSpaces;
    counted_.bytes -= s.bytes;
    counted_.crlf -= s.crlf;
    counted_.lf -= s.lf;
    counted_.cr -= s.cr;
}

bool IncrementalStats::apply(const TextEdit& edit)
{
    const std::int64_t p = edit.position;
    // Written as removed > length_ - p so that p + removed cannot overflow.
    if (p < 0 || edit.inserted < 0 || edit.removed < 0 || p > length_ || edit.removed > length_ - p)
        return false;
    if (edit.inserted == 0 && edit.removed == 0)
        return true;
    if (stretches_.empty()) {
        // An empty text: nothing was removed.
        reset(edit.inserted);
        return true;
    }
    // From the stretch that holds the edit's first byte to the one that holds
    // the first byte after what it removed: that one's last byte is kept, so
    // the place after it can still be cut. Pending neighbours join in.
    std::int64_t first = 0;
    std::size_t k = locate(p, first);
    std::int64_t last = 0;
    // For a removal reaching the end of the text, this is the last stretch.
    std::size_t m = locate(p + edit.removed, last);
    if (k > 0 && stretches_[k - 1].pending) {
        --k;
        first -= stretches_[k].length;
    }
    if (m + 1 < stretches_.size() && stretches_[m + 1].pending) {
        last += stretches_[m].length;
        ++m;
    }
    const std::int64_t spanEnd = last + stretches_[m].length;
    for (std::size_t i = k; i <= m; ++i) {
        if (stretches_[i].pending)
            pendingBytes_ -= stretches_[i].length;
        else
            subtract(stretches_[i].stats);
    }
    // For example, stretches 0–100 and 100–200 with 10 bytes removed and 3 inserted at 150 give k
    // = m = 1, first 100 and spanEnd 200, so merged is 200 − 100 − 10 + 3 = 93.
    const std::int64_t merged = spanEnd - first - edit.removed + edit.inserted;
    length_ += edit.inserted - edit.removed;
    // Stretch k is kept, to be reused for the merged stretch.
    stretches_.erase(stretches_.begin() + std::ptrdiff_t(k) + 1, stretches_.begin() + std::ptrdiff_t(m) + 1);
    // merged is 0 only when the span was exactly the removed bytes.
    if (merged > 0) {
        stretches_[k] = {merged, {}, true};
        pendingBytes_ += merged;
        cursor_ = k;
        cursorStart_ = first;
        return true;
    }
    // The old cursor may point at erased entries. The next stretch now starts at first, and the
    // one before starts at first minus its length.
    stretches_.erase(stretches_.begin() + std::ptrdiff_t(k));
    if (k < stretches_.size()) {
        cursor_ = k;
        cursorStart_ = first;
    } else if (k > 0) {
        cursor_ = k - 1;
        cursorStart_ = first - stretches_[k - 1].length;
    } else {
        cursor_ = 0;
        cursorStart_ = 0;
    }
    return true;
}

std::optional<IncrementalStats::Range> IncrementalStats::firstPending() const
{
    // Pending bytes and pending stretches come and go together, so this spares the scan.
    if (pendingBytes_ == 0)
        return std::nullopt;
    std::int64_t start = 0;
    for (const Stretch& stretch : stretches_) {
        if (stretch.pending)
            return Range{start, stretch.length};
        start += stretch.length;
    }
    return std::nullopt;
}

std::int64_t IncrementalStats::count(std::string_view text)
{
    std::size_t index = 0;
    std::int64_t start = 0;
    // Starts are not stored: they are summed while skipping counted stretches.
    while (index < stretches_.size() && !stretches_[index].pending)
        start += stretches_[index++].length;
    if (index == stretches_.size() || text.empty())
        return 0;
    const std::int64_t whole = stretches_[index].length;
    // Text beyond the pending stretch is ignored.
    text = text.substr(0, std::size_t(std::min<std::int64_t>(std::int64_t(text.size()), whole)));
    std::size_t usable = text.size();
    // Partial text is trimmed back to its last safe cut. For example, text ending "… foo ba" stops
    // after the space.
    if (std::int64_t(usable) < whole) {
        while (usable > 0 && !endsRun(text[usable - 1]))
            --usable;
        if (usable == 0)
            return 0;
    }

    std::vector<Stretch> pieces;
    const auto stretchBytes = std::size_t(stretchBytes_);
    for (std::size_t from = 0; from < usable;) {
        std::size_t to = usable;
        // Cuts only when more than 1.5 × stretchBytes remain. With 64 KiB, 100 KiB remaining is
        // cut near 64 KiB, searching back to 32 KiB; 90 KiB stays one piece.
        if (usable - from > stretchBytes + stretchBytes / 2)
            to = cutNear(text, from + stretchBytes, from + stretchBytes / 2, usable);
        TextStats stats = computeStats(text.substr(from, to - from));
        // computeStats counts breaks + 1 lines. Dropping the 1 lets the pieces add up.
        stats.lines -= 1;
        add(stats);
        pieces.push_back({std::int64_t(to - from), stats, false});
        from = to;
    }
    bytesCounted_ += std::int64_t(usable);
    pendingBytes_ -= std::int64_t(usable);

    // Small counted neighbours join, so that deletions leave no crumbs.
    const auto join = [](Stretch& into, const Stretch& from) {
        into.length += from.length;
        into.stats.lines += from.stats.lines;
        into.stats.words += from.stats.words;
        into.stats.characters += from.stats.characters;
        into.stats.charactersNoSpaces += from.stats.charactersNoSpaces;
        into.stats.bytes += from.stats.bytes;
        into.stats.crlf += from.stats.crlf;
        into.stats.lf += from.stats.lf;
        into.stats.cr += from.stats.cr;
    };
    // Joins when the shorter stretch is under a quarter of stretchBytes and the two together do
    // not exceed it.
    const auto small = [this](const Stretch& a, const Stretch& b) {
        return std::min(a.length, b.length) < stretchBytes_ / 4 && a.length + b.length <= stretchBytes_;
    };
    const std::int64_t rest = whole - std::int64_t(usable);
    // The stretch before keeps its start whatever joins it.
    cursor_ = index > 0 ? index - 1 : 0;
    cursorStart_ = index > 0 ? start - stretches_[index - 1].length : 0;
    // Only when the whole pending stretch was counted, since otherwise its pending rest follows
    // the pieces.
    if (rest == 0 && index + 1 < stretches_.size() && !stretches_[index + 1].pending
        && small(pieces.back(), stretches_[index + 1])) {
        join(pieces.back(), stretches_[index + 1]);
        stretches_.erase(stretches_.begin() + std::ptrdiff_t(index) + 1);
    }
    if (index > 0 && !stretches_[index - 1].pending && small(stretches_[index - 1], pieces.front())) {
        join(stretches_[index - 1], pieces.front());
        pieces.erase(pieces.begin());
    }
    // The uncounted rest stays pending, right after the inserted pieces.
    if (rest > 0) {
        stretches_[index].length = rest;
    } else {
        stretches_.erase(stretches_.begin() + std::ptrdiff_t(index));
    }
    stretches_.insert(stretches_.begin() + std::ptrdiff_t(index), pieces.begin(), pieces.end());
    return std::int64_t(usable);
}

TextStats IncrementalStats::total() const
{
    TextStats total = counted_;
    // Adds back the one line that each stretch's count dropped; an empty text reports 1 line.
    total.lines += 1;
    return total;
}

} // namespace ZOQ::docstats
