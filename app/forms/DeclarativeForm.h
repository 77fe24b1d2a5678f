#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::declarativeform {

enum class ControlKind : std::int32_t {
    Label = 0,
    Button = 1,
    Checkbox = 2,
    LineEdit = 3,
    NumberSpin = 4,
    ComboBox = 5,
    List = 6,
    Transcript = 7,
    Column = 100,
    Row = 101,
    Group = 102,
};

// One control of a form and, for containers, its children.
struct FormNode {
    ControlKind kind = ControlKind::Label;
    std::string id;
    std::string binds;
    std::string onClick;
    std::string onChange;
    std::string text;
    std::string label;
    std::string placeholder;
    std::string defaultText;
    bool defaultChecked = false;
    bool markdown = true;
    std::int64_t defaultValue = 0;
    std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t step = 1;
    std::vector<std::string> items;
    std::string title;
    std::vector<FormNode> children;
};

enum class FormParseError : std::int32_t {
    None = 0,
    InvalidJson = 1,
    NotAnObject = 2,
    MissingType = 3,
    UnknownType = 4,
    ButtonWithoutText = 5,
    BadChildren = 6,
};

// The form's root control, or no value; `error` (may be null) receives the
// code of the first failure, or None.
std::optional<FormNode> parse(std::string_view json, FormParseError* error);
// "?" for a value that names no kind.
std::string_view kindName(ControlKind kind);

} // namespace ZOQ::declarativeform
