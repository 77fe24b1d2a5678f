/*
 * Builds JSON text by appending to a caller's string. appendMember writes the key as given,
 * unescaped, and then calls appendString, which adds the quotes around the value escaped by
 * appendEscaped.
 */
#include "crash/DiagnosticsJson.h"

namespace ZOQ::diagjson {

void appendEscaped(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

void appendString(std::string& out, std::string_view text)
{
    out += '"';
    appendEscaped(out, text);
    out += '"';
}

void appendMember(std::string& out, std::string_view key, std::string_view value)
{
    out += '"';
    out += key;
    out += "\": ";
    appendString(out, value);
}

} // namespace ZOQ::diagjson
