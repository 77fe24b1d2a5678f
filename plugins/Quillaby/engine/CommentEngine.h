#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zoq::comment {

// A file type's comment tokens; an empty token means that form does not exist.
struct Syntax {
    std::string line;       // "//"
    std::string blockStart; // "/*"
    std::string blockEnd;   // "*/"

    friend bool operator==(Syntax const&, Syntax const&) = default;
};

// Replaces the bytes from start up to end by replacement; start == end inserts.
struct Edit {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string replacement;

    friend bool operator==(Edit const&, Edit const&) = default;
};

// Every operation takes the whole text (UTF-8, byte offsets) and returns its
// edits in ascending order without overlaps, each position referring to the
// text as passed in, so that applying them from the last to the first keeps
// the earlier positions valid. Lines end at LF, CR or CR LF, as in the editor.

// The first and last line that the range touches; a range ending at column 0
// of a line leaves that line out.
std::pair<std::int64_t, std::int64_t> linesTouchedBy(std::string_view text, std::int64_t start, std::int64_t end);

std::vector<Edit> commentLines(std::string_view text, std::uint64_t first, std::uint64_t last, Syntax const& syntax);
std::vector<Edit> uncommentLines(std::string_view text, std::uint64_t first, std::uint64_t last, Syntax const& syntax);
// Comments the lines unless every non-blank one already starts with the token.
std::vector<Edit> toggleLineComment(std::string_view text, std::uint64_t first, std::uint64_t last,
                                    Syntax const& syntax);
std::vector<Edit> blockComment(std::string_view text, std::int64_t start, std::int64_t end, Syntax const& syntax);
std::vector<Edit> blockUncomment(std::string_view text, std::int64_t start, std::int64_t end, Syntax const& syntax);

// "//", "/*" and "*/".
Syntax defaultSyntax();

} // namespace zoq::comment
