#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ZOQ::editor {

struct BuiltinStyle {
    std::string_view name;
    std::int32_t style;
};

// The SCE_ style constants that Lexilla's public header defines for a lexer
// id (ILexer5::GetIdentifier); empty for an id without any.
std::span<const BuiltinStyle> builtinLexerStyles(int lexerId);

} // namespace ZOQ::editor
