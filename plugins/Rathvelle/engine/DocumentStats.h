#pragma once

#include <cstdint>
#include <string_view>

#include <QString>
#include <QStringList>

namespace ZOQ::docstats {

struct TextStats {
    std::int64_t lines = 0; // line breaks + 1; an empty text has one line
    std::int64_t words = 0;
    std::int64_t characters = 0;         // code points; CR LF counts as two
    std::int64_t charactersNoSpaces = 0; // neither white space nor line breaks
    std::int64_t bytes = 0;
    std::int64_t crlf = 0;
    std::int64_t lf = 0; // line feeds without a carriage return before them
    std::int64_t cr = 0; // carriage returns without a line feed after them

    friend bool operator==(const TextStats&, const TextStats&) = default;
};

// The user's choices for the status-bar summary and the live updates.
struct Config {
    bool statusBarEnabled = true;
    bool showWords = true;
    bool showChars = false;
    bool showCharsNoSpaces = false;
    bool showLines = false;
    bool showBytes = false;
    bool showReadingTime = false;
    std::int32_t readingWordsPerMinute = 200;
    std::int32_t autoUpdateLimitKB = 4096;
};

enum class ReadingTimeKind : std::int32_t {
    Zero = 0,
    UnderOneMinute = 1,
    Minutes = 2,
};

struct ReadingTime {
    ReadingTimeKind kind = ReadingTimeKind::Zero;
    std::int64_t minutes = 0; // for Minutes only

    friend bool operator==(const ReadingTime&, const ReadingTime&) = default;
};

// One pass over the bytes. A word is a run of letters and digits; every CJK
// ideograph or kana is a word of its own; ASCII punctuation and Unicode white
// space separate words, other characters outside ASCII belong to them.
// Invalid UTF-8 is counted byte by byte, each byte's value its code point.
TextStats computeStats(std::string_view text);

double readingTimeMinutes(std::int64_t words, double wordsPerMinute);
ReadingTime readingTimeFor(std::int64_t words, double wordsPerMinute);
// "0 min", "< 1 min" or "%1 min", translated in the given context.
QString readingTimeText(const ReadingTime& time, const char* context);

// One part per chosen metric, in a fixed order; none when the summary is off.
QStringList statusSummaryParts(const Config& config, const TextStats& stats);
QString statusSummaryText(const Config& config, const TextStats& stats);

} // namespace ZOQ::docstats
