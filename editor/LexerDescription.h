#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/LexerStyleMap.h"

namespace ZOQ {

struct LexerDescription {
    std::string lexer;
    syntax::LexerStyleMap styleMap;
};

// The named styles (with their aliases) and keyword sets of a Lexilla lexer;
// empty when Lexilla has no lexer of that name.
std::optional<LexerDescription> describeLexer(std::string_view lexerName);

} // namespace ZOQ
