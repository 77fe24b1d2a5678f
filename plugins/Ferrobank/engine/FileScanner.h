#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "plugins/Ferrobank/engine/ByteSearch.h"
#include "plugins/Ferrobank/engine/FindTypes.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"

namespace ZOQ::findinfiles {

// Finds the first match of every line in UTF-8 text without decoding the
// lines that hold none. A line ends at a line feed, a carriage return right
// before it is not part of the line, and a carriage return elsewhere is.
//
// Literal queries are looked for in the raw bytes: two of the query's rarest
// bytes are probed together (in either case when case does not matter), and
// only where both sit the query is compared. A query that is not ASCII and
// ignores case probes for the lead bytes of every character that folds like
// one of its characters and confirms on the decoded line. Text characters
// that fold to ASCII letters (the Kelvin sign, the long s) send their lines
// to the decoded comparison. A regular expression is probed for a literal
// that all its matches contain, or else is first run over the whole block to
// find the lines worth trying; other queries fall back to decoding each line.
class BufferScanner {
public:
    explicit BufferScanner(LineMatcher matcher);

    // A line with a match: its 1-based number, its bytes, the match's byte
    // start and byte length. Returning false stops the scan.
    using HitSink =
        std::function<bool(std::int64_t line, std::string_view text, std::int64_t start, std::int64_t length)>;

    // Scans `text`, which holds whole lines (the last one may lack its line
    // feed), the first of them numbered `firstLine`. Returns false when the
    // sink stopped the scan.
    bool scan(std::string_view text, std::int64_t firstLine, HitSink const& sink);

    LineMatcher const& matcher() const { return matcher_; }

private:
    enum class Strategy { Literal, Anchored, Lines, RegexLiteral, RegexCandidates, RegexLines };
    bool scanLiteral(std::string_view text, std::int64_t firstLine, HitSink const& sink);
    bool scanAnchored(std::string_view text, std::int64_t firstLine, HitSink const& sink);
    void setNeedle(std::string needle, bool caseless);
    bool setAnchor();
    bool needleAt(const char* at) const;
    bool scanLines(std::string_view text, std::int64_t firstLine, HitSink const& sink);
    bool scanRegexCandidates(std::string_view text, std::int64_t firstLine, HitSink const& sink);

    LineMatcher matcher_;
    Strategy strategy_ = Strategy::Lines;
    // The literal to look for (in lower case when case does not matter) and
    // the probes that find where it may start.
    std::string needle_;
    bool caseless_ = false;
    // Case does not matter and the needle holds a "k" or an "s": lines with
    // a Kelvin sign or a long s are compared decoded.
    bool foldsFromOutside_ = false;
    ByteProbe first_;
    ByteProbe second_;
    bool paired_ = false;
    std::shared_ptr<search::Pcre2Regex> candidates_;
};

// The hit record of a match: the column in the matcher's unit, the line text
// decoded (shortened around the match when the line is very long).
FileHit makeHit(QString const& path, std::uint64_t documentId, std::int64_t line, std::string_view text,
                std::int64_t start, std::int64_t length, bool regex);

// Reads one file in large blocks and reports its hits in line order. A file
// that starts with a byte-order mark of UTF-16 or UTF-32 is decoded first;
// any other file is read as UTF-8, and one whose first block holds a NUL
// byte is taken for binary and skipped. Stops early on `cancel`, and when
// `limit` hits were found.
struct FileScanOutcome {
    bool opened = false;
    bool denied = false; // not opened for want of permission
    bool binary = false;
    bool stopped = false; // canceled or limit reached
};
// `localPath` is the file's name as the system takes it, `path` the name the
// hits carry.
FileScanOutcome scanFile(std::string const& localPath, QString const& path, BufferScanner& scanner,
                         std::atomic<bool> const& cancel, int limit, std::vector<FileHit>& hits);
FileScanOutcome scanFile(QString const& path, BufferScanner& scanner, std::atomic<bool> const& cancel, int limit,
                         std::vector<FileHit>& hits);

} // namespace ZOQ::findinfiles
