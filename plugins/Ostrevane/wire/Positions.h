#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/Ostrevane/wire/ProtocolResults.h"

// The editor addresses text by byte offsets into UTF-8; the protocol by a
// zero-based line and a count of UTF-16 code units within it. A line ends
// with LF, CR LF or a lone CR, as the protocol counts them. Every function
// here is pure and clamps what is out of range instead of failing.
namespace ZOQ::lsp {

struct LspPosition {
    std::int32_t line = 0;
    std::int32_t character = 0;

    friend bool operator==(const LspPosition&, const LspPosition&) = default;
};

// The line starts of one text, for many conversions on it. The index does
// not keep the text: pass the same text to every conversion that takes it.
class LineIndex {
public:
    LineIndex() = default; // holds no starts: conversions then scan the text
    explicit LineIndex(std::string_view text);

    std::int32_t lineCount() const;
    // 0 for line <= 0; the text length for every line beyond the last.
    std::uint64_t lineStart(std::int32_t line) const;
    // The last line whose start is <= offset.
    std::int32_t lineOfOffset(std::uint64_t offset) const;
    bool holdsStarts() const { return !starts_.empty(); }

private:
    std::vector<std::uint64_t> starts_;
    std::uint64_t textLength_ = 0;
};

// A position never points inside a character: an offset inside one gives
// the position of its first byte.
LspPosition lspPositionForByteOffset(std::string_view text, std::int64_t offset);
LspPosition lspPositionForByteOffset(std::string_view text, const LineIndex& index, std::int64_t offset);

// A character beyond the line's end gives the offset of its line end (the CR
// of a CR LF); a line beyond the last gives the text length.
std::uint64_t byteOffsetForPosition(std::string_view text, std::int32_t line, std::int32_t character);
std::uint64_t byteOffsetForPosition(std::string_view text, const LineIndex& index, std::int32_t line,
                                    std::int32_t character);

// The end is raised to the start when it lies before it.
std::pair<std::uint64_t, std::uint64_t> byteRangeForLspRange(std::string_view text, std::int32_t startLine,
                                                             std::int32_t startCharacter, std::int32_t endLine,
                                                             std::int32_t endCharacter);
std::pair<std::uint64_t, std::uint64_t> byteRangeForLspRange(std::string_view text, const LineIndex& index,
                                                             std::int32_t startLine, std::int32_t startCharacter,
                                                             std::int32_t endLine, std::int32_t endCharacter);

// The byte offset in `text` that lies `units` UTF-16 code units from its
// start, line ends counted as characters; clamped to [0, text length] and
// never inside a character.
std::uint64_t byteOffsetForUtf16Offset(std::string_view text, std::int64_t units);

// The smallest replacement that turns `oldText` into `newText`: neither end
// splits a UTF-8 character or the CR LF of the old text.
struct TextChange {
    bool changed = false;
    std::uint64_t start = 0; // in the old text
    std::uint64_t end = 0;   // exclusive, in the old text
    std::string text;        // replaces oldText[start, end)
};

TextChange minimalChange(std::string_view oldText, std::string_view newText);

// The same change as offsets, without a copy of the new text: oldText[start,
// end) is replaced by newText[start, newEnd).
struct ChangedSpan {
    bool changed = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t newEnd = 0;
};

ChangedSpan minimalChangeSpan(std::string_view oldText, std::string_view newText);

// Applies the edits, all resolved against the unedited text, from the last
// range to the first; several insertions at one place keep their list order.
std::string applyTextEdits(std::string_view text, const std::vector<TextEdit>& edits);

} // namespace ZOQ::lsp
