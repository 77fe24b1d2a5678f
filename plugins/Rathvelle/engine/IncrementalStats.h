#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "plugins/Rathvelle/engine/DocumentStats.h"

namespace ZOQ::docstats {

// One change of a text: `removed` bytes at `position` of the text before it
// were replaced by `inserted` bytes.
struct TextEdit {
    std::int64_t position = 0;
    std::int64_t inserted = 0;
    std::int64_t removed = 0;
};

// The counts of a document kept per stretch of its text, so that an edit
// costs a recount of the stretch it touched, not of the whole document.
//
// Stretches end where no word, character or line ending can run on into the
// next one: after an ASCII byte that is neither a letter, a digit nor a
// carriage return. The counts of two such neighbours add up to those of the
// two together, so the document's counts are the sum of its stretches. An
// edit marks the stretches it touched as not counted, together with the one
// whose last byte it changed, so that words and CR LF pairs split or joined at
// its edges, and UTF-8 sequences cut or completed there, are counted again in
// their new neighbourhood.
class IncrementalStats {
public:
    // A counted stretch is about `stretchBytes` long (at least 1).
    static constexpr std::int64_t kStretchBytes = 64 * 1024;
    explicit IncrementalStats(std::int64_t stretchBytes = kStretchBytes);

    struct Range {
        std::int64_t start = 0;
        std::int64_t length = 0;
    };

    // Forgets every count: the whole text of `length` bytes is to be counted.
    void reset(std::int64_t length);
    // Applies an edit that was made to the text, positioned in the text as it
    // was before the edit. False, and nothing changed, when the edit does not
    // lie inside the text.
    bool apply(const TextEdit& edit);

    std::int64_t length() const { return length_; }
    // Bytes still to be counted, and the first stretch of them.
    std::int64_t pendingBytes() const { return pendingBytes_; }
    std::optional<Range> firstPending() const;
    // Counts the text at the start of the first pending stretch: all of it
    // when `text` is the whole stretch, else up to the last place in `text`
    // where the text may be cut. Returns the bytes counted; 0 when `text` is
    // a part that cannot be cut (then the whole stretch is needed).
    std::int64_t count(std::string_view text);

    bool complete() const { return pendingBytes_ == 0; }
    // The counts of the whole text; those of the counted stretches while
    // some are pending.
    TextStats total() const;

    // Bytes counted since construction, and the stretches kept.
    std::int64_t bytesCounted() const { return bytesCounted_; }
    std::size_t stretchCount() const { return stretches_.size(); }

private:
    // `stats.lines` holds the line breaks, so that stretches add up.
    struct Stretch {
        std::int64_t length = 0;
        TextStats stats;
        bool pending = false;
    };

    // The stretch holding byte `position` (the last one for the end of the
    // text) and its start; moves the cursor there.
    std::size_t locate(std::int64_t position, std::int64_t& start);
    void add(const TextStats& stats);
    void subtract(const TextStats& stats);

    std::int64_t stretchBytes_;
    std::vector<Stretch> stretches_;
    std::int64_t length_ = 0;
    std::int64_t pendingBytes_ = 0;
    TextStats counted_; // the sum of the counted stretches
    std::int64_t bytesCounted_ = 0;
    // Where the last look-up ended: edits are mostly near each other.
    std::size_t cursor_ = 0;
    std::int64_t cursorStart_ = 0;
};

} // namespace ZOQ::docstats
