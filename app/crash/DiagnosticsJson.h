#pragma once

#include <string>
#include <string_view>

namespace ZOQ::diagjson {

// Escaping shared by the diagnostics files: a double quote and a backslash get
// a backslash, bytes below 0x20 become \u00XX, everything else is copied.
void appendEscaped(std::string& out, std::string_view text);

// A double-quoted, escaped string.
void appendString(std::string& out, std::string_view text);

// "key": "escaped value"
void appendMember(std::string& out, std::string_view key, std::string_view value);

} // namespace ZOQ::diagjson
