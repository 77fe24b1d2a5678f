#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ZOQ::syntax {

// The names under which one lexer's styles and keyword lists can be addressed.
struct LexerStyleMap {
    std::map<std::string, std::int32_t> styles;
    std::map<std::string, std::int32_t> keywordSets;

    friend bool operator==(const LexerStyleMap&, const LexerStyleMap&) = default;
};

} // namespace ZOQ::syntax
