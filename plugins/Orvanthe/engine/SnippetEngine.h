#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/ISnippetSessionService.h"

namespace ZOQ::snippets {

// Values of the body variables $FILENAME, $DATE, $SELECTION and $CLIPBOARD.
struct VariableValues {
    std::string filename;
    std::string date;
    std::string selection;
    std::string clipboard;
};

// A body turned into text. Field offsets are bytes into text, in tab-stop
// number order; finalCaret is -1 when the body has no $0.
struct ExpandedSnippet {
    std::string text;
    std::vector<plugin::SnippetFieldRange> fields;
    std::int64_t finalCaret = -1;
};

// Body syntax: $N and ${N} tab stops, ${N:default} (the default is taken
// verbatim up to the first "}"), $0 the final caret, $NAME variables, \$ a
// dollar sign. Only the first occurrence of a number makes a field; anything
// malformed is copied as it stands.
class SnippetEngine {
public:
    static ExpandedSnippet expand(std::string_view body, const VariableValues& values);
};

} // namespace ZOQ::snippets
