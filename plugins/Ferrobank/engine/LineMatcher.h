#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QString>

#include "plugin/SearchOptions.h"

namespace ZOQ::search {
class Pcre2Regex;
}

namespace ZOQ::findinfiles {

// The first match on one line, as a search in files counts it.
//
// A literal query is searched for as text (case-insensitive unless asked
// otherwise; a whole word needs a non-word character or the line's end on
// both sides); a regular expression (PCRE2, ECMAScript-like escapes) is
// searched in the line's UTF-8 text and whole word does not apply to it.
class LineMatcher {
public:
    static std::optional<LineMatcher> create(QString const& query, plugin::SearchOptions const& options);

    // {start, length} of the first match on the line, in UTF-16 units for a
    // literal and in UTF-8 bytes for a regular expression; {-1, 0} for none.
    std::pair<std::int32_t, std::int32_t> firstMatch(QString const& line) const;

    // The same on the line's UTF-8 text, always in bytes; {-1, 0} for none.
    std::pair<std::int64_t, std::int64_t> firstMatchUtf8(std::string_view line) const;

    bool regex = false;
    bool matchCase = false;
    bool wholeWord = false;
    QString literal;
    std::string pattern; // the prepared pattern in UTF-8
    // Compiled regular expression; shared by copies, which must stay on one
    // thread. `fresh` makes a matcher with an expression of its own.
    std::shared_ptr<search::Pcre2Regex> expression;

    LineMatcher fresh() const;

    // Whether an ASCII-only literal may be searched for in raw UTF-8 bytes
    // without decoding (see FileScanner).
    bool literalIsAscii() const { return asciiLiteral_; }

private:
    bool asciiLiteral_ = false;
};

// A word character of the line matcher: ASCII letters, digits, "_", and
// code units of 0x80 and above that are letters or numbers.
bool isLineWordChar(char16_t unit);

} // namespace ZOQ::findinfiles
