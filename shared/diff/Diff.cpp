#include "shared/diff/Diff.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace ZOQ::diff {

namespace {

using Index = std::int64_t;

HunkKind kindFor(Index oldCount, Index newCount)
{
    if (oldCount == 0)
        return HunkKind::Insert;
    if (newCount == 0)
        return HunkKind::Delete;
    return HunkKind::Change;
}

bool isIgnorableSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string normalizeLine(std::string_view line, DiffOptions const& options)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (options.ignoreWhitespace && isIgnorableSpace(c))
            continue;
        out.push_back(options.ignoreCase ? asciiLower(c) : c);
    }
    return out;
}

Index sizeOf(auto const& sequence)
{
    return static_cast<Index>(sequence.size());
}

// The furthest-reaching x per diagonal k in [-half, half]. It grows with the
// sweeps actually made, so a bounded search on two large, very different
// inputs costs memory in proportion to the bound rather than to their size.
class DiagonalArray {
public:
    // Makes [-d, d] addressable, keeping the values already stored; never
    // grows past limit.
    void cover(Index d, Index limit)
    {
        if (d <= half_ && !values_.empty())
            return;
        const Index newHalf = std::max(d, std::min(std::max<Index>(2 * half_, 64), limit));
        std::vector<Index> grown(static_cast<std::size_t>(2 * newHalf + 1), 0);
        if (!values_.empty())
            std::copy(values_.begin(), values_.end(), grown.begin() + (newHalf - half_));
        values_ = std::move(grown);
        half_ = newHalf;
    }

    Index& operator[](Index k) { return values_[static_cast<std::size_t>(k + half_)]; }

private:
    std::vector<Index> values_;
    Index half_ = 0;
};

// Shared by every level of one search: a level has finished its sweeps
// before it recurses, so the arrays are free for the next level.
struct SnakeArrays {
    DiagonalArray forward;
    DiagonalArray backward;
    std::atomic<bool> const* cancel = nullptr; // checked before every sweep
};

// One diagonal of a sweep: the furthest-reaching path of diagonal k after d
// steps, from its better neighbour (a step down, inserting, when the upper
// neighbour reaches further; else a step right, deleting, which wins ties),
// then along the run of equal elements. Stores and returns how far it got.
struct Reach {
    Index startX = 0;
    Index startY = 0;
    Index x = 0;
    Index y = 0;
    bool down = false;
};

template <typename EqualAt>
Reach extend(DiagonalArray& furthest, Index k, Index d, Index n, Index m, EqualAt const& equalAt)
{
    Reach reach;
    reach.down = k == -d || (k != d && furthest[k - 1] < furthest[k + 1]);
    reach.x = reach.down ? furthest[k + 1] : furthest[k - 1] + 1;
    reach.y = reach.x - k;
    reach.startX = reach.x;
    reach.startY = reach.y;
    while (reach.x < n && reach.y < m && equalAt(reach.x, reach.y)) {
        ++reach.x;
        ++reach.y;
    }
    furthest[k] = reach.x;
    return reach;
}

// The hunks between the matched pairs, built as the search hands the pairs
// over (in ascending order, a diagonal run at a time) over the range
// [oldLo, oldHi) x [newLo, newHi); what lies before and after is matched.
class HunksFromMatches {
public:
    HunksFromMatches(Index oldLo, Index newLo)
        : oldNext_(oldLo)
        , newNext_(newLo)
    {
    }

    void addRun(Index x, Index y, Index length)
    {
        if (length <= 0)
            return;
        gapUpTo(x, y);
        oldNext_ = x + length;
        newNext_ = y + length;
    }

    std::vector<Hunk> finish(Index oldHi, Index newHi)
    {
        gapUpTo(oldHi, newHi);
        return std::move(hunks_);
    }

private:
    void gapUpTo(Index x, Index y)
    {
        if (oldNext_ < x || newNext_ < y)
            hunks_.push_back({oldNext_, x - oldNext_, newNext_, y - newNext_, kindFor(x - oldNext_, y - newNext_), 0});
    }

    Index oldNext_;
    Index newNext_;
    std::vector<Hunk> hunks_;
};

// Linear-space Myers middle-snake recursion over a[aLo, aHi) and b[bLo, bHi);
// equal(i, j) compares a[i] with b[j]. Hands the matched pairs over in
// ascending order; false when some level needs more than maxCost edits.
template <typename Equal>
bool collectMatches(Equal const& equal, Index aLo, Index aHi, Index bLo, Index bHi, Index maxCost,
                    HunksFromMatches& matches, SnakeArrays& arrays)
{
    const Index n = aHi - aLo;
    const Index m = bHi - bLo;
    if (n <= 0 || m <= 0)
        return true;
    const Index delta = n - m;
    const bool odd = (delta & 1) != 0;
    // The sweeps for ceil((n + m) / 2) always meet; past (maxCost + 1) / 2 the
    // cost 2D - 1 exceeds the bound.
    const Index lastD = std::min((n + m + 1) / 2, maxCost < -1 ? Index(-1) : (maxCost + 1) / 2);
    if (lastD < 0)
        return false;

    DiagonalArray& fwd = arrays.forward;
    DiagonalArray& bwd = arrays.backward;
    fwd.cover(1, lastD + 1);
    bwd.cover(1, lastD + 1);
    fwd[1] = 0;
    bwd[1] = 0;

    // The backward sweeps walk both ranges from their ends.
    auto forwardEqual = [&](Index x, Index y) { return equal(aLo + x, bLo + y); };
    auto backwardEqual = [&](Index x, Index y) { return equal(aHi - 1 - x, bHi - 1 - y); };

    // In forward coordinates: the run from p to q, and the end of the step
    // that leads into it (forward sweep) or out of it (backward sweep).
    bool found = false;
    bool foundForward = false;
    Index cost = 0;
    Index px = 0, py = 0, qx = 0, qy = 0, ex = 0, ey = 0;

    for (Index d = 0; d <= lastD && !found; ++d) {
        if (arrays.cancel && arrays.cancel->load(std::memory_order_relaxed))
            return false;
        fwd.cover(d + 1, lastD + 1);
        bwd.cover(d + 1, lastD + 1);
        for (Index k = -d; k <= d; k += 2) {
            const Reach step = extend(fwd, k, d, n, m, forwardEqual);
            const Index r = delta - k;
            if (odd && r >= -(d - 1) && r <= d - 1 && step.x + bwd[r] >= n) {
                found = foundForward = true;
                cost = 2 * d - 1;
                px = step.startX;
                py = step.startY;
                qx = step.x;
                qy = step.y;
                ex = step.down ? px : px - 1;
                ey = step.down ? py - 1 : py;
                break;
            }
        }
        if (found)
            break;
        for (Index k = -d; k <= d; k += 2) {
            const Reach step = extend(bwd, k, d, n, m, backwardEqual);
            const Index r = delta - k;
            if (!odd && r >= -d && r <= d && step.x + fwd[r] >= n) {
                found = true;
                cost = 2 * d;
                px = n - step.x;
                py = m - step.y;
                qx = n - step.startX;
                qy = m - step.startY;
                ex = step.down ? qx : qx + 1;
                ey = step.down ? qy + 1 : qy;
                break;
            }
        }
    }
    if (!found)
        return false;

    if (cost == 0) {
        matches.addRun(aLo, bLo, n);
        return true;
    }
    // The step's element belongs to neither rectangle.
    const Index leftX = foundForward ? ex : px;
    const Index leftY = foundForward ? ey : py;
    const Index rightX = foundForward ? qx : ex;
    const Index rightY = foundForward ? qy : ey;
    if (!collectMatches(equal, aLo, aLo + leftX, bLo, bLo + leftY, maxCost, matches, arrays))
        return false;
    matches.addRun(aLo + px, bLo + py, qx - px);
    return collectMatches(equal, aLo + rightX, aHi, bLo + rightY, bHi, maxCost, matches, arrays);
}

// The two ranges left to search once the common prefix (p elements) and
// suffix (s elements) are set aside: old [p, p + n), new [p, p + m).
struct Middle {
    Index p = 0;
    Index n = 0;
    Index m = 0;
};

template <typename Sequence>
Middle trimCommonEnds(Sequence const& a, Sequence const& b)
{
    const Index oldSize = sizeOf(a);
    const Index newSize = sizeOf(b);
    Index p = 0;
    while (p < oldSize && p < newSize && a[std::size_t(p)] == b[std::size_t(p)])
        ++p;
    Index s = 0;
    while (s < oldSize - p && s < newSize - p && a[std::size_t(oldSize - 1 - s)] == b[std::size_t(newSize - 1 - s)])
        ++s;
    return {p, oldSize - p - s, newSize - p - s};
}

// Searches the middle; sets bounded when the search gave up and the middle
// became one block. `pairable` is the number of elements that could pair up
// at most (per value, the smaller of its two counts), so the edit cost is at
// least n + m - 2 * pairable. With both ranges non-empty the search finds the
// middle snake of cost d in sweep ceil(d / 2), so it would give up whenever d
// exceeds the bound by more than one: then, and when nothing can pair, the
// answer is known at once.
template <typename Equal>
std::vector<Hunk> searchMiddle(Middle const& mid, Equal const& equal, Index pairable, Index maxEditCost, bool& bounded,
                               std::atomic<bool> const* cancel = nullptr)
{
    const Index p = mid.p;
    const Index n = mid.n;
    const Index m = mid.m;
    bounded = false;
    if (n > 0 && m > 0 && pairable == 0)
        return {Hunk{p, n, p, m, HunkKind::Change, 0}};
    const Index bound = (maxEditCost > 0 && maxEditCost < n + m) ? maxEditCost : n + m;
    HunksFromMatches matches(p, p);
    SnakeArrays arrays;
    arrays.cancel = cancel;
    const bool hopeless = n > 0 && m > 0 && n + m - 2 * pairable > bound + 1;
    bounded = hopeless || !collectMatches(equal, p, p + n, p, p + m, bound, matches, arrays);
    if (bounded) {
        if (n == 0 && m == 0)
            return {};
        return {Hunk{p, n, p, m, kindFor(n, m), 0}};
    }
    return matches.finish(p + n, p + m);
}

// Numbers the distinct lines of the two middles so that the search compares
// integers: two lines get the same number exactly when they are equal.
struct LineClasses {
    std::vector<std::uint32_t> oldIds;
    std::vector<std::uint32_t> newIds;
    Index pairable = 0; // summed over the classes: the smaller of the two counts
};

template <typename Sequence>
LineClasses classifyLines(Sequence const& a, Sequence const& b, Middle const& mid)
{
    LineClasses classes;
    const std::size_t total = std::size_t(mid.n + mid.m);
    std::size_t capacity = 16;
    while (capacity < 2 * total)
        capacity *= 2;
    // Open addressing: a slot holds a class number + 1; each class keeps the
    // index of its first line (old lines first, then new) and part of its hash.
    std::vector<std::uint32_t> slots(capacity, 0);
    std::vector<std::uint32_t> firstLine;
    std::vector<std::uint32_t> classHash;
    auto lineAt = [&](std::uint32_t index) -> std::string_view {
        return index < std::uint32_t(mid.n) ? std::string_view(a[std::size_t(mid.p) + index])
                                            : std::string_view(b[std::size_t(mid.p) + index - std::size_t(mid.n)]);
    };
    auto classOf = [&](std::uint32_t index) -> std::uint32_t {
        const std::string_view line = lineAt(index);
        const std::size_t hash = std::hash<std::string_view>{}(line);
        const std::uint32_t tag = std::uint32_t(hash >> 32);
        for (std::size_t i = hash & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
            const std::uint32_t slot = slots[i];
            if (slot == 0) {
                firstLine.push_back(index);
                classHash.push_back(tag);
                slots[i] = std::uint32_t(firstLine.size());
                return std::uint32_t(firstLine.size() - 1);
            }
            if (classHash[slot - 1] == tag && lineAt(firstLine[slot - 1]) == line)
                return slot - 1;
        }
    };
    classes.oldIds.resize(std::size_t(mid.n));
    for (std::uint32_t i = 0; i < std::uint32_t(mid.n); ++i)
        classes.oldIds[i] = classOf(i);
    // Every class of the old side, with the lines of it not yet paired.
    std::vector<std::uint32_t> unpaired(firstLine.size(), 0);
    for (std::uint32_t id : classes.oldIds)
        ++unpaired[id];
    classes.newIds.resize(std::size_t(mid.m));
    for (std::uint32_t j = 0; j < std::uint32_t(mid.m); ++j) {
        const std::uint32_t id = classOf(std::uint32_t(mid.n) + j);
        classes.newIds[j] = id;
        if (id < unpaired.size() && unpaired[id] > 0) {
            --unpaired[id];
            ++classes.pairable;
        }
    }
    return classes;
}

template <typename Sequence>
std::vector<Hunk> diffLineSequences(Sequence const& a, Sequence const& b, Index maxEditCost, bool& bounded,
                                    std::atomic<bool> const* cancel)
{
    const Middle mid = trimCommonEnds(a, b);
    const LineClasses classes = classifyLines(a, b, mid);
    // The ids cover the middle only; i and j count from the start of the texts.
    std::uint32_t const* oldIds = classes.oldIds.data();
    std::uint32_t const* newIds = classes.newIds.data();
    auto equal = [oldIds, newIds, p = mid.p](Index i, Index j) { return oldIds[i - p] == newIds[j - p]; };
    return searchMiddle(mid, equal, classes.pairable, maxEditCost, bounded, cancel);
}

std::vector<Hunk> diffBytes(std::string_view a, std::string_view b, Index maxEditCost, bool& bounded)
{
    const Middle mid = trimCommonEnds(a, b);
    Index unpaired[256] = {};
    for (char c : a.substr(std::size_t(mid.p), std::size_t(mid.n)))
        ++unpaired[static_cast<unsigned char>(c)];
    Index pairable = 0;
    for (char c : b.substr(std::size_t(mid.p), std::size_t(mid.m))) {
        Index& left = unpaired[static_cast<unsigned char>(c)];
        if (left > 0) {
            --left;
            ++pairable;
        }
    }
    auto equal = [a, b](Index i, Index j) { return a[std::size_t(i)] == b[std::size_t(j)]; };
    return searchMiddle(mid, equal, pairable, maxEditCost, bounded);
}

// Slides each insertion and deletion, within the room its neighbours leave,
// to where its two neighbours are most often blank; ties go to the smallest
// shift, then upwards. Change hunks stay.
template <typename Side, typename IsBlank, typename MayStartAt>
std::vector<Hunk> slideBoundaries(std::vector<Hunk> hunks, Side const& oldSide, Side const& newSide, IsBlank isBlank,
                                  MayStartAt mayStartAt)
{
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        Hunk& h = hunks[i];
        const bool deletion = h.newCount == 0 && h.oldCount > 0;
        const bool insertion = h.oldCount == 0 && h.newCount > 0;
        if (!deletion && !insertion)
            continue;
        Side const& side = deletion ? oldSide : newSide;
        const Index start = deletion ? h.oldStart : h.newStart;
        const Index length = deletion ? h.oldCount : h.newCount;
        const Index total = sizeOf(side);
        if (start < 0 || start + length > total)
            continue;

        Index up = 0;
        while (up < start && side[start - 1 - up] == side[start - 1 - up + length])
            ++up;
        Index down = 0;
        while (start + length + down < total && side[start + length + down] == side[start + down])
            ++down;
        if (i > 0) {
            Hunk const& prev = hunks[i - 1];
            const Index gap = std::min(h.oldStart - prev.oldStart - prev.oldCount,
                                       h.newStart - prev.newStart - prev.newCount);
            up = std::min(up, std::max<Index>(gap, 0));
        }
        if (i + 1 < hunks.size()) {
            Hunk const& next = hunks[i + 1];
            const Index gap = std::min(next.oldStart - h.oldStart - h.oldCount,
                                       next.newStart - h.newStart - h.newCount);
            down = std::min(down, std::max<Index>(gap, 0));
        }
        if (up == 0 && down == 0)
            continue;

        bool any = false;
        Index bestShift = 0;
        int bestScore = -1;
        for (Index k = -up; k <= down; ++k) {
            if (!mayStartAt(side, start + k, length))
                continue;
            const Index before = start + k - 1;
            const Index after = start + length + k;
            const int score = int(before < 0 || isBlank(side, before)) + int(after >= total || isBlank(side, after));
            const Index distance = k < 0 ? -k : k;
            const Index bestDistance = bestShift < 0 ? -bestShift : bestShift;
            if (!any || score > bestScore
                || (score == bestScore && (distance < bestDistance || (distance == bestDistance && k < bestShift)))) {
                any = true;
                bestShift = k;
                bestScore = score;
            }
        }
        if (any) {
            h.oldStart += bestShift;
            h.newStart += bestShift;
        }
    }
    return hunks;
}

std::vector<Hunk> slideCharHunkBoundaries(std::vector<Hunk> hunks, std::string_view oldText, std::string_view newText)
{
    auto isBlank = [](std::string_view side, Index i) {
        const char c = side[static_cast<std::size_t>(i)];
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    // Neither edge of the block may fall inside a UTF-8 character.
    auto mayStartAt = [](std::string_view side, Index start, Index length) {
        const Index total = sizeOf(side);
        return !(start < total && isUtf8Continuation(side[static_cast<std::size_t>(start)]))
               && !(start + length < total && isUtf8Continuation(side[static_cast<std::size_t>(start + length)]));
    };
    return slideBoundaries(std::move(hunks), oldText, newText, isBlank, mayStartAt);
}

// A change whose edge falls inside a UTF-8 character (two letters that share
// their lead byte, or a block that could not slide) is widened to whole
// characters on both sides; blocks that come to touch are joined.
std::vector<Hunk> widenToCharacters(std::vector<Hunk> const& hunks, std::string_view oldText, std::string_view newText)
{
    const Index oldSize = sizeOf(oldText);
    const Index newSize = sizeOf(newText);
    auto insideCharacter = [](std::string_view text, Index at) {
        return at > 0 && at < sizeOf(text) && isUtf8Continuation(text[static_cast<std::size_t>(at)]);
    };
    std::vector<Hunk> out;
    out.reserve(hunks.size());
    for (Hunk const& h : hunks) {
        Index oldStart = h.oldStart;
        Index newStart = h.newStart;
        Index oldEnd = h.oldStart + h.oldCount;
        Index newEnd = h.newStart + h.newCount;
        // The bytes passed over are matched pairs, so both sides move together.
        while ((insideCharacter(oldText, oldStart) || insideCharacter(newText, newStart)) && oldStart > 0
               && newStart > 0) {
            --oldStart;
            --newStart;
        }
        while ((insideCharacter(oldText, oldEnd) || insideCharacter(newText, newEnd)) && oldEnd < oldSize
               && newEnd < newSize) {
            ++oldEnd;
            ++newEnd;
        }
        if (!out.empty()) {
            Hunk& prev = out.back();
            if (oldStart <= prev.oldStart + prev.oldCount || newStart <= prev.newStart + prev.newCount) {
                prev.oldCount = std::max(oldEnd, prev.oldStart + prev.oldCount) - prev.oldStart;
                prev.newCount = std::max(newEnd, prev.newStart + prev.newCount) - prev.newStart;
                prev.kind = kindFor(prev.oldCount, prev.newCount);
                continue;
            }
        }
        out.push_back({oldStart, oldEnd - oldStart, newStart, newEnd - newStart,
                       kindFor(oldEnd - oldStart, newEnd - newStart), h.moveId});
    }
    return out;
}

// The key of a block for move detection: its lines without white space,
// blank lines at either end dropped. Returns the number of lines kept.
Index moveKey(Lines const& side, Index start, Index count, std::string& key)
{
    key.clear();
    const Index total = sizeOf(side);
    if (start < 0 || count <= 0 || start + count > total)
        return 0;
    const DiffOptions spaceless{true, false, 0};
    std::vector<std::string> normalized;
    normalized.reserve(static_cast<std::size_t>(count));
    for (Index i = start; i < start + count; ++i)
        normalized.push_back(normalizeLine(side[static_cast<std::size_t>(i)], spaceless));
    std::size_t first = 0;
    while (first < normalized.size() && normalized[first].empty())
        ++first;
    std::size_t last = normalized.size();
    while (last > first && normalized[last - 1].empty())
        --last;
    for (std::size_t i = first; i < last; ++i) {
        key += normalized[i];
        key += '\n';
    }
    return static_cast<Index>(last - first);
}

} // namespace

Lines splitLines(std::string_view text)
{
    Lines lines;
    const char* const begin = text.data();
    const std::size_t size = text.size();
    // Most texts have no carriage return; for them memchr finds each break,
    // and counting the breaks first spares the vector its regrowth.
    if (size == 0 || std::memchr(begin, '\r', size) == nullptr) {
        std::size_t breaks = 0;
        for (const char* at = begin;
             (at = static_cast<const char*>(std::memchr(at, '\n', size - std::size_t(at - begin)))); ++at)
            ++breaks;
        lines.reserve(breaks + 1);
        std::size_t start = 0;
        while (start < size) {
            const void* found = std::memchr(begin + start, '\n', size - start);
            const std::size_t end = found ? std::size_t(static_cast<const char*>(found) - begin) : size;
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.push_back(text.substr(start));
    return lines;
}

std::vector<Hunk> diffLines(Lines const& oldLines, Lines const& newLines, DiffOptions const& options)
{
    bool bounded = false;
    std::vector<Hunk> hunks;
    if (options.ignoreWhitespace || options.ignoreCase) {
        std::vector<std::string> oldNormalized;
        std::vector<std::string> newNormalized;
        oldNormalized.reserve(oldLines.size());
        newNormalized.reserve(newLines.size());
        for (std::string_view line : oldLines)
            oldNormalized.push_back(normalizeLine(line, options));
        for (std::string_view line : newLines)
            newNormalized.push_back(normalizeLine(line, options));
        hunks = diffLineSequences(oldNormalized, newNormalized, options.maxEditCost, bounded, options.cancel);
    } else {
        hunks = diffLineSequences(oldLines, newLines, options.maxEditCost, bounded, options.cancel);
    }
    if (bounded)
        return hunks;
    return detectMoves(slideHunkBoundaries(std::move(hunks), oldLines, newLines), oldLines, newLines);
}

std::vector<Hunk> diff(std::string_view oldText, std::string_view newText, DiffOptions const& options)
{
    return diffLines(splitLines(oldText), splitLines(newText), options);
}

std::vector<Hunk> charDiff(std::string_view oldText, std::string_view newText, DiffOptions const& options)
{
    std::string oldLower;
    std::string newLower;
    if (options.ignoreCase) {
        oldLower = asciiLower(oldText);
        newLower = asciiLower(newText);
        oldText = oldLower;
        newText = newLower;
    }
    bool bounded = false;
    std::vector<Hunk> hunks = diffBytes(oldText, newText, options.maxEditCost, bounded);
    return widenToCharacters(slideCharHunkBoundaries(std::move(hunks), oldText, newText), oldText, newText);
}

std::vector<Hunk> slideHunkBoundaries(std::vector<Hunk> hunks, Lines const& oldLines, Lines const& newLines)
{
    auto isBlank = [](Lines const& side, Index i) { return side[static_cast<std::size_t>(i)].empty(); };
    auto anywhere = [](Lines const&, Index, Index) { return true; };
    return slideBoundaries(std::move(hunks), oldLines, newLines, isBlank, anywhere);
}

std::vector<Hunk> detectMoves(std::vector<Hunk> hunks, Lines const& oldLines, Lines const& newLines)
{
    // First candidate first: a queue per key keeps the order of the deletions.
    std::unordered_map<std::string, std::deque<std::size_t>> candidates;
    std::string key;
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        Hunk const& h = hunks[i];
        if (h.newCount == 0 && h.oldCount > 0 && moveKey(oldLines, h.oldStart, h.oldCount, key) > 1)
            candidates[key].push_back(i);
    }
    if (candidates.empty())
        return hunks;
    Index moveId = 1;
    for (Hunk& h : hunks) {
        if (h.oldCount != 0 || h.newCount <= 0 || moveKey(newLines, h.newStart, h.newCount, key) <= 1)
            continue;
        auto found = candidates.find(key);
        if (found == candidates.end() || found->second.empty())
            continue;
        hunks[found->second.front()].moveId = moveId;
        h.moveId = moveId;
        found->second.pop_front();
        ++moveId;
    }
    return hunks;
}

} // namespace ZOQ::diff
