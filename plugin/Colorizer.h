#pragma once

// The colouring of one language as an editor view applies it: a Lexilla lexer
// by name, keyword sets and style colours. Filled by the syntax catalogue.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/EditorTypes.h"

namespace ZOQ::plugin {

struct ColorizerKeywordSet {
    std::int32_t index = 0;
    std::string words;
};

struct ColorizerStyle {
    std::int32_t style = 0;
    std::uint32_t foreground = 0x000000;
    std::uint32_t background = 0xFFFFFF;
    bool hasForeground = false;
    bool hasBackground = false;
    bool bold = false;
    bool italic = false;
    SyntaxCategory category = SyntaxCategory::Default;
};

struct ColorizerSpec {
    std::string id;
    std::string lexer;
    std::uint32_t defaultForeground = 0x000000;
    std::uint32_t defaultBackground = 0xFFFFFF;
    bool hasDefaultForeground = false;
    bool hasDefaultBackground = false;
    std::vector<ColorizerKeywordSet> keywordSets;
    std::vector<ColorizerStyle> styles;
};

} // namespace ZOQ::plugin
