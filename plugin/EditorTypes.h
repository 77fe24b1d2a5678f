#pragma once

#include <cstdint>

namespace ZOQ::plugin {

// Lines count from 0; the column is a byte offset from the line start.
struct EditorPosition {
    std::int64_t line = 0;
    std::int64_t column = 0;

    friend bool operator==(EditorPosition const&, EditorPosition const&) = default;
};

enum class WrapIndentMode : std::int32_t {
    Left = 0,   // wrapped lines start at the left edge
    Same = 1,   // aligned with the first line
    Indent = 2, // one indent deeper than the first line
};

struct Indentation {
    bool useTabs = false;
    std::int32_t width = 4; // columns per indent level

    friend bool operator==(Indentation const&, Indentation const&) = default;
};

// The colouring category of a character. Theme files name them in lower case,
// "default" for 0.
enum class SyntaxCategory : std::uint8_t {
    Default = 0,
    Comment = 1,
    Documentation = 2,
    Keyword = 3,
    Type = 4,
    String = 5,
    Character = 6,
    Number = 7,
    Preprocessor = 8,
    Operator = 9,
    Identifier = 10,
    Function = 11,
    Constant = 12,
    Variable = 13,
    Tag = 14,
    Attribute = 15,
    Regex = 16,
    Error = 17,
    Label = 18,
};

struct CategorySpan {
    std::int64_t start = 0;
    std::int64_t length = 0;
    SyntaxCategory category = SyntaxCategory::Default;

    friend bool operator==(CategorySpan const&, CategorySpan const&) = default;
};

} // namespace ZOQ::plugin
