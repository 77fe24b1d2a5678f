// Pellucor: the Edit › Lines commands. Each command cuts the lines that the
// selection covers (or the whole document) out of the active document, reworks
// them with the lines engine and writes back only the span that changed, as
// one undo step, so that the lines around it keep their markers; the caret or
// the selection follows the lines it was on. The commands that reorder or drop
// lines read the document where the view holds it and build only the new
// text, so a large document is never held twice over.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "plugins/Pellucor/engine/ChangedSpan.h"
#include "plugins/Pellucor/engine/LineSort.h"
#include "plugins/Pellucor/engine/Lines.h"
#include "shared/LineBreaks.h"

namespace {

using namespace ZOQ::plugin;
namespace lines = zoq::lines;
using lines::Line;
using lines::LineViews;
using lines::SortKey;

constexpr const char* kDescription = "Sort, reverse, deduplicate, move, split, join, and clean up lines.";
constexpr const char* kMenu = "Edit/Lines";
constexpr int kSplitWidth = 80;

const char* const kNoDocument = QT_TRANSLATE_NOOP("Pellucor", "No active document.");
const char* const kJoinNeedsSelection = QT_TRANSLATE_NOOP("Pellucor", "Join Lines requires a multi-line selection.");

struct LineRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

// What a command reads of the document before it changes anything.
struct Snapshot {
    std::uint64_t doc = 0;
    MatchRange selection;
    // The document where its view holds it: valid until the first change.
    std::string_view text;
    // The start of every line and, last, the length; a final line ending
    // starts no further line.
    std::vector<std::int64_t> starts;
    std::string eol; // the ending new line breaks get
    bool endsWithBreak = false;
    std::vector<std::int64_t> bookmarks;

    std::size_t count() const { return starts.size() - 1; }
    std::int64_t start(std::size_t line) const { return starts[line]; }
    bool hasSelection() const { return selection.start >= 0 && selection.start < selection.end; }

    // The line that holds the byte.
    std::size_t lineOf(std::int64_t offset) const
    {
        const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
        const auto line = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0));
        return std::min(line, count() - 1);
    }

    LineRange range(bool wholeDocumentOnCaret) const
    {
        MatchRange at = selection;
        if (at.start < 0)
            return wholeDocumentOnCaret ? LineRange{0, count() - 1} : LineRange{};
        if (at.end < at.start)
            at = {0, 0};
        if (at.start < at.end) {
            const auto endLine = std::lower_bound(starts.begin(), starts.end(), at.end) - starts.begin() - 1;
            return {lineOf(at.start),
                    std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(endLine, 0)), count() - 1)};
        }
        if (wholeDocumentOnCaret)
            return {0, count() - 1};
        const std::size_t line = lineOf(at.start);
        return {line, line};
    }
};

std::string eolOfMode(LineEnding mode)
{
    if (mode == LineEnding::Windows)
        return "\r\n";
    if (mode == LineEnding::Macintosh)
        return "\r";
    return "\n";
}

std::int64_t offsetOfLine(std::vector<Line> const& block, std::size_t index)
{
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < index && i < block.size(); ++i)
        offset += static_cast<std::int64_t>(block[i].text.size() + block[i].eol.size());
    return offset;
}

// How the lines of a block move: old block line i ends up as new block line
// destination(i).
using Destination = std::function<std::size_t(std::size_t)>;

std::size_t inPlace(std::size_t line)
{
    return line;
}

class Pellucor final : public zoq::editing::EditingCommandPlugin {
public:
    Pellucor()
        : EditingCommandPlugin("Pellucor", "Lines", kMenu)
    {
    }

    PluginInfo info() const override { return {"org.zoq.lines", "Lines", "1.0.1", "ZOQ", kDescription, 1, 0}; }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        seed(rng);
        ICommandRegistry& commands = context.commandRegistry();
        IMenuRegistry& menus = context.menuRegistry();

        registerOp(commands, menus, "lines.duplicate", "Duplicate Current Line", [this] { onDuplicate(); });
        registerOp(commands, menus, "lines.removeDuplicates", "Remove Duplicate Lines",
                   [this] { onRange(keeping(lines::firstOfEachText)); });
        registerOp(commands, menus, "lines.removeConsecutiveDuplicates", "Remove Consecutive Duplicate Lines",
                   [this] { onRange(keeping(lines::firstOfEachRun)); });
        registerOp(commands, menus, "lines.split", "Split Lines", [this] {
            onRange([](Snapshot const& shot, LineRange range) {
                std::vector<Line> block = takeBlock(shot, range);
                // Breaks take the ending of the covered lines; only a last line
                // without one takes the document's.
                const bool ended = std::any_of(block.begin(), block.end(),
                                               [](Line const& l) { return !l.eol.empty(); });
                lines::splitLongLines(block, kSplitWidth, ended ? lines::preferredEol(block) : shot.eol);
                return std::optional<lines::PiecedText>(lines::pieced(block));
            });
        });
        registerOp(commands, menus, "lines.join", "Join Lines", [this] { onJoin(); });
        registerOp(commands, menus, "lines.moveUp", "Move Up Current Line", [this] { onMove(true); });
        registerOp(commands, menus, "lines.moveDown", "Move Down Current Line", [this] { onMove(false); });
        registerOp(commands, menus, "lines.removeEmpty", "Remove Empty Lines",
                   [this] { onRange(keeping(lines::nonEmpty)); });
        registerOp(commands, menus, "lines.removeBlank", "Remove Empty Lines (Containing Blank characters)",
                   [this] { onRange(keeping(lines::nonBlank)); });
        registerOp(commands, menus, "lines.insertAbove", "Insert Blank Line Above Current",
                   [this] { onInsertBlank(true); });
        registerOp(commands, menus, "lines.insertBelow", "Insert Blank Line Below Current",
                   [this] { onInsertBlank(false); });
        registerOp(commands, menus, "lines.reverse", "Reverse Line Order", [this] {
            onRange([](Snapshot const& shot, LineRange range) -> std::optional<lines::PiecedText> {
                const LineViews block = viewsOf(shot, range);
                if (block.size() < 2)
                    return std::nullopt;
                return lines::reversed(block);
            });
        });
        registerOp(commands, menus, "lines.randomize", "Randomize Line Order", [this] {
            onRange(reordering([this](LineViews const& v) { return lines::shuffledOrder(v.size(), rng); }));
        });
        addSeparator(menus);
        registerSorts(commands, menus, false);
        addSeparator(menus);
        registerSorts(commands, menus, true);
        logInitialised("Lines plugin initialised.");
        return true;
    }

private:
    // The new text of the covered lines of the document; nothing when they
    // stay as they are.
    using BlockOperation = std::function<std::optional<lines::PiecedText>(Snapshot const&, LineRange)>;

    // Drops the lines that `keep` does not mark.
    static BlockOperation keeping(std::vector<bool> (*keep)(std::vector<std::string_view> const&))
    {
        return [keep](Snapshot const& shot, LineRange range) -> std::optional<lines::PiecedText> {
            const LineViews block = viewsOf(shot, range);
            const std::vector<bool> kept = keep(block.texts());
            if (std::find(kept.begin(), kept.end(), false) == kept.end())
                return std::nullopt;
            return lines::kept(block, kept);
        };
    }

    // Gives the texts of the lines a new order; the endings stay.
    static BlockOperation reordering(std::function<lines::LineOrder(LineViews const&)> order)
    {
        return [order](Snapshot const& shot, LineRange range) -> std::optional<lines::PiecedText> {
            const LineViews block = viewsOf(shot, range);
            const lines::LineOrder to = order(block);
            bool same = true;
            for (std::size_t i = 0; i < to.size() && same; ++i)
                same = to[i] == i;
            if (same)
                return std::nullopt;
            return lines::reordered(block, to);
        };
    }

    void registerOp(ICommandRegistry& commands, IMenuRegistry& menus, std::string const& id, std::string const& title,
                    std::function<void()> callback)
    {
        addCommand(commands, menus, id, title, "", {}, std::move(callback));
    }

    void registerSort(ICommandRegistry& commands, IMenuRegistry& menus, std::string const& id, std::string const& title,
                      SortKey key, bool descending)
    {
        registerOp(commands, menus, id, title, [this, key, descending] {
            onRange(reordering(
                [key, descending](LineViews const& v) { return lines::sortedOrder(v.texts(), key, descending); }));
        });
    }

    void registerSorts(ICommandRegistry& commands, IMenuRegistry& menus, bool descending)
    {
        struct Sort {
            const char* id;
            const char* title;
            SortKey key;
        };
        static const Sort ascending[] = {
            {"lines.sortLexAsc", "Sort Lines Lexicographically Ascending", SortKey::Lex},
            {"lines.sortLexCiAsc", "Sort Lines Lex. Ascending Ignoring Case", SortKey::LexCi},
            {"lines.sortLocaleAsc", "Sort Lines In Locale Order Ascending", SortKey::Locale},
            {"lines.sortIntAsc", "Sort Lines As Integers Ascending", SortKey::Int},
            {"lines.sortDecCommaAsc", "Sort Lines As Decimals (Comma) Ascending", SortKey::DecComma},
            {"lines.sortDecDotAsc", "Sort Lines As Decimals (Dot) Ascending", SortKey::DecDot},
            {"lines.sortLenAsc", "Sort Lines By Length Ascending", SortKey::Len},
        };
        static const Sort descendingSorts[] = {
            {"lines.sortLexDesc", "Sort Lines Lexicographically Descending", SortKey::Lex},
            {"lines.sortLexCiDesc", "Sort Lines Lex. Descending Ignoring Case", SortKey::LexCi},
            {"lines.sortLocaleDesc", "Sort Lines In Locale Order Descending", SortKey::Locale},
            {"lines.sortIntDesc", "Sort Lines As Integers Descending", SortKey::Int},
            {"lines.sortDecCommaDesc", "Sort Lines As Decimals (Comma) Descending", SortKey::DecComma},
            {"lines.sortDecDotDesc", "Sort Lines As Decimals (Dot) Descending", SortKey::DecDot},
            {"lines.sortLenDesc", "Sort Lines By Length Descending", SortKey::Len},
        };
        for (Sort const& sort : descending ? descendingSorts : ascending)
            registerSort(commands, menus, sort.id, sort.title, sort.key, descending);
    }

    std::optional<Snapshot> snapshot() const
    {
        Snapshot shot;
        shot.doc = activeDocumentOr(kNoDocument);
        if (shot.doc == 0)
            return std::nullopt;
        shot.selection = editor->selectionRange(shot.doc);
        shot.text = editor->textInPlace(shot.doc);
        shot.bookmarks = editor->bookmarkedLines(shot.doc);
        shot.starts = ZOQ::lineStartOffsets(shot.text);
        const auto length = static_cast<std::int64_t>(shot.text.size());
        if (shot.text.empty() || shot.starts.back() != length)
            shot.starts.push_back(length);
        shot.endsWithBreak = ZOQ::lineBreakLengthBefore(shot.text, shot.text.size()) > 0;
        const std::string_view first = ZOQ::firstLineBreak(shot.text);
        // A document without a line break breaks the way its view does.
        shot.eol = first.empty() ? eolOfMode(editor->lineEnding(shot.doc)) : std::string(first);
        return shot;
    }

    // The bytes of the lines of the range, where the document holds them.
    static std::string_view blockText(Snapshot const& shot, LineRange range)
    {
        const auto from = static_cast<std::size_t>(shot.start(range.first));
        const auto to = static_cast<std::size_t>(shot.start(range.last + 1));
        return shot.text.substr(from, to - from);
    }

    static std::vector<Line> takeBlock(Snapshot const& shot, LineRange range)
    {
        return lines::splitLines(blockText(shot, range));
    }

    // The lines of the range where the document holds them, cut where the
    // snapshot found their starts.
    static LineViews viewsOf(Snapshot const& shot, LineRange range)
    {
        return LineViews(shot.text, shot.starts, range.first, range.last);
    }

    // Writes the changed span of the block back as one undo step, and puts the
    // bookmarks of the block where `follow` says its lines went. Nothing when
    // the lines came out the same, or when the view refused it. The new bytes
    // go in a piece at a time, each piece released once the view holds it,
    // and every piece but the last ends a line. Each piece takes the place of
    // about as many old bytes, and what is left of the old ones goes in
    // pieces of the same size after the last: the view never holds the old
    // span and its undo copy at once in one block, the memory a released
    // piece leaves serves the view's next copies, and the document is never
    // emptied on the way (the view would give up its buffer and grow it
    // again).
    bool replaceBlock(Snapshot const& shot, LineRange range, lines::PiecedText&& after, Destination const& follow) const
    {
        constexpr std::int64_t kRemovedAtOnce = std::int64_t{1} << 20;
        const std::size_t newCount = after.lineCount();
        const std::string_view before = blockText(shot, range);
        const std::int64_t blockStart = shot.start(range.first);
        const std::optional<lines::ChangedSpan> span = lines::changedSpan(
            static_cast<std::int64_t>(before.size()),
            [before](std::int64_t from, std::int64_t to) {
                return std::string(before.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
            },
            after.size(), [&after](std::int64_t from, std::int64_t to) { return after.read(from, to); });
        if (!span)
            return false;
        const std::uint64_t doc = shot.doc;
        // Where the next new bytes go, and how many old ones follow there.
        std::int64_t at = blockStart + span->start;
        std::int64_t oldLeft = span->oldEnd - span->start;
        bool written = true;
        // From here on the view changes, and shot.text is gone.
        editor->beginUndoGroup(doc);
        std::int64_t pieceStart = 0;
        for (std::string& piece : after.pieces()) {
            const std::int64_t pieceEnd = pieceStart + static_cast<std::int64_t>(piece.size());
            const std::int64_t from = std::max(pieceStart, span->start);
            const std::int64_t to = std::min(pieceEnd, span->newEnd);
            if (written && from < to) {
                const std::string_view part = std::string_view(piece).substr(
                    static_cast<std::size_t>(from - pieceStart), static_cast<std::size_t>(to - from));
                const std::int64_t gone = std::min(oldLeft, to - from);
                at = editor->replaceTarget(doc, {at, at + gone}, part, literal());
                written = at >= 0;
                oldLeft -= gone;
            }
            pieceStart = pieceEnd;
            std::string().swap(piece);
        }
        while (written && oldLeft > 0) {
            const std::int64_t gone = std::min(oldLeft, kRemovedAtOnce);
            written = editor->replaceTarget(doc, {at, at + gone}, {}, literal()) >= 0;
            oldLeft -= gone;
        }
        editor->endUndoGroup(doc);
        if (!written)
            return false;
        placeBookmarks(shot, range, newCount, follow);
        return true;
    }

    // The editor merges the markers of replaced lines into one; bookmarks are
    // set again on the lines they belong to.
    void placeBookmarks(Snapshot const& shot, LineRange range, std::size_t newCount, Destination const& follow) const
    {
        if (shot.bookmarks.empty())
            return;
        const auto first = static_cast<std::int64_t>(range.first);
        const auto last = static_cast<std::int64_t>(range.last);
        const std::int64_t grown = static_cast<std::int64_t>(newCount) - (last - first + 1);
        std::vector<std::int64_t> wanted;
        for (const std::int64_t line : shot.bookmarks) {
            if (line < first)
                wanted.push_back(line);
            else if (line > last)
                wanted.push_back(line + grown);
            else if (newCount > 0)
                wanted.push_back(first
                                 + static_cast<std::int64_t>(
                                     std::min(follow(static_cast<std::size_t>(line - first)), newCount - 1)));
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        const std::vector<std::int64_t> now = editor->bookmarkedLines(shot.doc);
        std::vector<std::int64_t> toggled;
        std::set_symmetric_difference(now.begin(), now.end(), wanted.begin(), wanted.end(),
                                      std::back_inserter(toggled));
        for (const std::int64_t line : toggled)
            editor->toggleBookmark(shot.doc, line);
    }

    // The commands that work on the covered lines, or on the whole document
    // with a caret; a selection then covers the reworked lines.
    void onRange(BlockOperation const& operation)
    {
        std::optional<Snapshot> shot = snapshot();
        if (!shot)
            return;
        const LineRange range = shot->range(true);
        std::optional<lines::PiecedText> block = operation(*shot, range);
        if (!block)
            return;
        const std::int64_t newLength = block->size();
        if (replaceBlock(*shot, range, std::move(*block), inPlace) && shot->hasSelection()) {
            const std::int64_t start = shot->start(range.first);
            editor->setSelection(shot->doc, {start, start + newLength});
        }
    }

    void onDuplicate()
    {
        std::optional<Snapshot> shot = snapshot();
        if (!shot)
            return;
        const LineRange range = shot->range(false);
        std::vector<Line> block = takeBlock(*shot, range);
        const std::size_t count = block.size();
        lines::duplicateLines(block, 0, count - 1, shot->eol);
        // The caret or selection goes on to the copies; bookmarks stay with
        // the originals.
        moveWithLines(
            *shot, range, std::move(block), [count](std::size_t i) { return i + count; }, inPlace);
    }

    void onMove(bool up)
    {
        std::optional<Snapshot> shot = snapshot();
        if (!shot)
            return;
        const LineRange covered = shot->range(false);
        if (up ? covered.first == 0 : covered.last + 1 >= shot->count()) {
            warn(up ? "Cannot move up: already at top." : "Cannot move down: already at bottom.", false);
            return;
        }
        // The block takes in the neighbour that changes places with the lines.
        const LineRange range = up ? LineRange{covered.first - 1, covered.last}
                                   : LineRange{covered.first, covered.last + 1};
        std::vector<Line> block = takeBlock(*shot, range);
        const std::size_t last = block.size() - 1;
        if (up)
            lines::moveLinesUp(block, 1, last);
        else
            lines::moveLinesDown(block, 0, last - 1);
        const std::size_t neighbour = up ? 0 : last;
        const Destination destination = [up, neighbour, last](std::size_t i) {
            if (i == neighbour)
                return up ? last : 0;
            return up ? i - 1 : i + 1;
        };
        moveWithLines(*shot, range, std::move(block), destination, destination);
    }

    void onInsertBlank(bool above)
    {
        std::optional<Snapshot> shot = snapshot();
        if (!shot)
            return;
        const std::size_t line = shot->range(false).first;
        const LineRange range{line, line};
        std::vector<Line> block = takeBlock(*shot, range);
        if (above)
            lines::insertBlankAbove(block, 0, shot->eol);
        else
            lines::insertBlankBelow(block, 0, shot->eol);
        // With a caret only, the caret goes to the new empty line; a selection
        // moves with its text.
        const std::int64_t blank = shot->start(line) + (above ? 0 : offsetOfLine(block, 1));
        if (replaceBlock(*shot, range, lines::pieced(block), [above](std::size_t i) { return above ? i + 1 : i; })
            && !shot->hasSelection())
            editor->setSelection(shot->doc, {blank, blank});
    }

    void onJoin()
    {
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        if (doc == 0)
            return;
        const MatchRange selection = editor->selectionRange(doc);
        if (selection.start < 0 || selection.start >= selection.end) {
            warn(kJoinNeedsSelection);
            return;
        }
        std::optional<Snapshot> shot = snapshot();
        if (!shot)
            return;
        const LineRange range = shot->range(false);
        if (range.first == range.last)
            return;
        std::vector<Line> block = takeBlock(*shot, range);
        lines::joinLinesRange(block, 0, block.size() - 1, " ");
        const std::int64_t newLength = offsetOfLine(block, block.size());
        if (replaceBlock(*shot, range, lines::pieced(block), [](std::size_t) { return std::size_t{0}; })) {
            const std::int64_t start = shot->start(range.first);
            editor->setSelection(shot->doc, {start, start + newLength});
        }
    }

    // Writes the block back and takes the caret or selection along with the
    // lines it was on, at the same columns.
    void moveWithLines(Snapshot const& shot, LineRange range, std::vector<Line>&& block, Destination const& destination,
                       Destination const& bookmarks)
    {
        const std::int64_t blockStart = shot.start(range.first);
        const auto newPosition = [&](std::int64_t oldPosition) {
            const std::size_t line = std::clamp(shot.lineOf(oldPosition), range.first, range.last);
            const std::size_t to = destination(line - range.first);
            const auto column = static_cast<std::size_t>(oldPosition - shot.start(line));
            return blockStart + offsetOfLine(block, to)
                   + static_cast<std::int64_t>(std::min(column, to < block.size() ? block[to].text.size() : 0));
        };
        const MatchRange selection = shot.selection;
        MatchRange moved{-1, -1};
        if (selection.start >= 0 && selection.end >= selection.start) {
            moved.start = newPosition(selection.start);
            // A selection that ends at the start of the next line keeps ending
            // right after the lines it covers.
            const std::size_t lastOfSelection = shot.range(false).last;
            const bool endsAtLineStart = shot.hasSelection() && selection.end == shot.start(lastOfSelection + 1)
                                         && (lastOfSelection + 1 < shot.count() || shot.endsWithBreak);
            if (endsAtLineStart) {
                const std::size_t to = destination(lastOfSelection - range.first);
                moved.end = blockStart + offsetOfLine(block, to + 1);
            } else {
                moved.end = shot.hasSelection() ? newPosition(selection.end) : moved.start;
            }
        }
        if (replaceBlock(shot, range, lines::pieced(block), bookmarks) && moved.start >= 0)
            editor->setSelection(shot.doc, moved);
    }

    std::mt19937 rng;
};

} // namespace

class LinesFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Pellucor>(); }
};

#include "Pellucor.moc"
