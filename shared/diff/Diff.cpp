#include "shared/diff/Diff.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace ZOQ::diff {

namespace {

using Index = std::int64_t;
using Match = std::pair<Index, Index>;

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
};

// Linear-space Myers middle-snake recursion over a[aLo, aHi) and b[bLo, bHi).
// Appends the matched index pairs in ascending order; false when some level
// needs more than maxCost edits.
template <typename Sequence>
bool collectMatches(Sequence const& a, Sequence const& b, Index aLo, Index aHi, Index bLo, Index bHi,
                    Index maxCost, std::vector<Match>& matches, SnakeArrays& arrays)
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

    // In forward coordinates: the run from p to q, and the end of the step
    // that leads into it (forward sweep) or out of it (backward sweep).
    bool found = false;
    bool foundForward = false;
    Index cost = 0;
    Index px = 0, py = 0, qx = 0, qy = 0, ex = 0, ey = 0;

    for (Index d = 0; d <= lastD && !found; ++d) {
        fwd.cover(d + 1, lastD + 1);
        bwd.cover(d + 1, lastD + 1);
        for (Index k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && fwd[k - 1] < fwd[k + 1]);
            Index x = down ? fwd[k + 1] : fwd[k - 1] + 1;
            Index y = x - k;
            const Index startX = x;
            const Index startY = y;
            while (x < n && y < m && a[aLo + x] == b[bLo + y]) {
                ++x;
                ++y;
            }
            fwd[k] = x;
            const Index r = delta - k;
            if (odd && r >= -(d - 1) && r <= d - 1 && x + bwd[r] >= n) {
                found = foundForward = true;
                cost = 2 * d - 1;
                px = startX;
                py = startY;
                qx = x;
                qy = y;
                ex = down ? startX : startX - 1;
                ey = down ? startY - 1 : startY;
                break;
            }
        }
        if (found)
            break;
        for (Index k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && bwd[k - 1] < bwd[k + 1]);
            Index x = down ? bwd[k + 1] : bwd[k - 1] + 1;
            Index y = x - k;
            const Index startX = x;
            const Index startY = y;
            while (x < n && y < m && a[aHi - 1 - x] == b[bHi - 1 - y]) {
                ++x;
                ++y;
            }
            bwd[k] = x;
            const Index r = delta - k;
            if (!odd && r >= -d && r <= d && x + fwd[r] >= n) {
                found = true;
                cost = 2 * d;
                px = n - x;
                py = m - y;
                qx = n - startX;
                qy = m - startY;
                ex = down ? qx : qx + 1;
                ey = down ? qy + 1 : qy;
                break;
            }
        }
    }
    if (!found)
        return false;

    if (cost == 0) {
        for (Index t = 0; t < n; ++t)
            matches.emplace_back(aLo + t, bLo + t);
        return true;
    }
    // The step's element belongs to neither rectangle.
    const Index leftX = foundForward ? ex : px;
    const Index leftY = foundForward ? ey : py;
    const Index rightX = foundForward ? qx : ex;
    const Index rightY = foundForward ? qy : ey;
    if (!collectMatches(a, b, aLo, aLo + leftX, bLo, bLo + leftY, maxCost, matches, arrays))
        return false;
    for (Index t = 0; t < qx - px; ++t)
        matches.emplace_back(aLo + px + t, bLo + py + t);
    return collectMatches(a, b, aLo + rightX, aHi, bLo + rightY, bHi, maxCost, matches, arrays);
}

// The hunks between matches that cover [oldLo, oldHi) x [newLo, newHi); the
// parts before and after are matched one to one.
std::vector<Hunk> hunksFromMatches(std::vector<Match> const& matches, Index oldLo, Index oldHi, Index newLo,
                                   Index newHi)
{
    std::vector<Hunk> hunks;
    Index c = oldLo;
    Index d = newLo;
    auto emit = [&](Index x, Index y) {
        if (c < x || d < y)
            hunks.push_back({c, x - c, d, y - d, kindFor(x - c, y - d), 0});
    };
    for (auto const& [x, y] : matches) {
        emit(x, y);
        c = x + 1;
        d = y + 1;
    }
    emit(oldHi, newHi);
    return hunks;
}

// Trims the common prefix and suffix, then searches the middle. Sets
// bounded when the search gave up and the middle became one block.
template <typename Sequence>
std::vector<Hunk> diffSequences(Sequence const& a, Sequence const& b, Index maxEditCost, bool& bounded)
{
    const Index oldSize = sizeOf(a);
    const Index newSize = sizeOf(b);
    Index p = 0;
    while (p < oldSize && p < newSize && a[p] == b[p])
        ++p;
    Index s = 0;
    while (s < oldSize - p && s < newSize - p && a[oldSize - 1 - s] == b[newSize - 1 - s])
        ++s;
    const Index n = oldSize - p - s;
    const Index m = newSize - p - s;
    const Index bound = (maxEditCost > 0 && maxEditCost < n + m) ? maxEditCost : n + m;

    std::vector<Match> matches;
    SnakeArrays arrays;
    bounded = !collectMatches(a, b, p, oldSize - s, p, newSize - s, bound, matches, arrays);
    if (bounded) {
        if (n == 0 && m == 0)
            return {};
        return {Hunk{p, n, p, m, kindFor(n, m), 0}};
    }
    return hunksFromMatches(matches, p, oldSize - s, p, newSize - s);
}

// Slides each insertion and deletion, within the room its neighbours leave,
// to where its two neighbours are most often blank; ties go to the smallest
// shift, then upwards. Change hunks stay.
template <typename Side, typename IsBlank, typename MayStartAt>
std::vector<Hunk> slideBoundaries(std::vector<Hunk> hunks, Side const& oldSide, Side const& newSide,
                                  IsBlank isBlank, MayStartAt mayStartAt)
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

std::vector<Hunk> slideCharHunkBoundaries(std::vector<Hunk> hunks, std::string_view oldText,
                                          std::string_view newText)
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
std::vector<Hunk> widenToCharacters(std::vector<Hunk> const& hunks, std::string_view oldText,
                                    std::string_view newText)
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
    std::size_t start = 0;
    const std::size_t size = text.size();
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
        hunks = diffSequences(oldNormalized, newNormalized, options.maxEditCost, bounded);
    } else {
        hunks = diffSequences(oldLines, newLines, options.maxEditCost, bounded);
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
    std::vector<Hunk> hunks = diffSequences(oldText, newText, options.maxEditCost, bounded);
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
