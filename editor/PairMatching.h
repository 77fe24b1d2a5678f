#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/EditorTypes.h"
#include "plugin/SearchOptions.h"

namespace ZOQ::editor {

// One run of text with one syntax category; runs are sorted and disjoint.
struct StyledRegion {
    std::int64_t start = 0;
    std::int64_t end = 0;
    plugin::SyntaxCategory category = plugin::SyntaxCategory::Default;
};

// A block construct such as if ... else ... end.
struct BlockPair {
    std::string open;
    std::vector<std::string> middle;
    std::string close;
};

// The pair rules of one language.
struct PairRules {
    bool tagMatch = false;
    bool caseSensitive = false;
    std::vector<BlockPair> blockPairs;
};

// The ranges to highlight (ascending); unpaired when the caret is on a tag or
// keyword that belongs to no complete pair.
struct PairMatch {
    std::vector<plugin::MatchRange> ranges;
    bool unpaired = false;
};

// The matching tags or block keywords that the caret is on or inside. Total
// for every input and free of recursion, so unbalanced text is harmless.
PairMatch matchPairs(std::string_view text, const std::vector<StyledRegion>& regions, std::int64_t caret,
                     const PairRules& rules);

} // namespace ZOQ::editor
