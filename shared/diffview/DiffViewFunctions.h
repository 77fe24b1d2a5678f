#pragma once

#include "plugin/SearchOptions.h"
#include "shared/diff/Diff.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the side-by-side compare view makes of line hunks: markers, fillers,
// scroll mapping, navigation, copying a hunk across, changed ranges inside
// lines and ruler ticks. The left pane shows the old side, the right pane the
// new side; `left` picks the side. Lines count from 0. Free of state; only
// intraLineRanges is also called off the GUI thread.
namespace ZOQ::diffview {

using Hunks = std::vector<diff::Hunk>;

// Marker kinds of line markers and ruler ticks.
enum MarkerKind : std::int32_t {
    MarkerInserted = 0,
    MarkerDeleted = 1,
    MarkerChanged = 2,
    MarkerMoved = 3, // any hunk with a move id
};

std::int32_t markerKind(diff::Hunk const& hunk);

// Absolute byte ranges of the changes inside changed lines, per side.
struct IntraLineSpans {
    std::vector<plugin::MatchRange> left;
    std::vector<plugin::MatchRange> right;
};

struct RulerTick {
    std::int32_t y = 0;
    std::int32_t kind = 0;

    friend bool operator==(RulerTick const&, RulerTick const&) = default;
};

// How a compare tab answers Esc; stored as "ask", "double" or "single".
enum class EscCloseMode : std::int32_t {
    Ask = 0,
    Double = 1,
    Single = 2,
};

// (line, marker kind) for every line of every hunk's block on that side.
std::vector<std::pair<std::int64_t, std::int32_t>> sideLineMarkers(Hunks const& hunks, bool left);
// (line, count) of phantom lines below which this side is padded to the
// other side's longer block.
std::vector<std::pair<std::int64_t, std::int32_t>> fillersFromHunks(Hunks const& hunks, bool left);
// The other pane's line that matches `line` of the pane named by fromLeft.
std::int64_t mapTopLine(Hunks const& hunks, std::int64_t line, bool fromLeft);

// Navigation by left-side lines; -1 when there is none.
int nextHunkIndex(Hunks const& hunks, std::int64_t line);
int previousHunkIndex(Hunks const& hunks, std::int64_t line);
// The hunk whose block on that side holds the line, -1 when none;
// hunkNearLine also takes an empty block that starts at the line.
int hunkAtLine(Hunks const& hunks, std::int64_t line, bool left);
int hunkNearLine(Hunks const& hunks, std::int64_t line, bool left);

// The line of a byte offset: the line breaks (LF, CR, CR LF) before it.
std::int64_t lineFromOffset(std::string_view text, std::int64_t offset);

// The destination side's new text (right when leftToRight) with the hunk's
// block replaced by the source block, in the destination's line endings.
std::string applyHunkCopy(std::string_view leftText, std::string_view rightText, diff::Hunk const& hunk,
                          bool leftToRight);

// The changed byte ranges inside the paired lines of every Change hunk.
IntraLineSpans intraLineRanges(Hunks const& hunks, std::string_view leftText, std::string_view rightText,
                               diff::DiffOptions const& options);

// One tick per hunk, placed by its left-side line; nothing for a height or
// line total that is not positive.
std::vector<RulerTick> rulerTicks(Hunks const& hunks, std::int64_t totalLines, int height);
// The hunk whose tick is nearest to y (the earliest on ties), -1 when none.
int rulerHunkAt(Hunks const& hunks, std::int64_t totalLines, int height, int y);

std::string escCloseModeKey(EscCloseMode mode);
EscCloseMode escCloseModeFromKey(std::string const& key);
// 0: ask before closing; 1: close now; 2: remember this press and wait for
// a second one.
int escCloseDecision(EscCloseMode mode, bool pendingPress);

} // namespace ZOQ::diffview
