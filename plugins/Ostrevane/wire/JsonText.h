#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// JSON written straight into bytes, for the messages that carry a whole
// document: the bytes QJsonDocument's compact form gives for the same value,
// without taking the text to UTF-16 and back three times on the way.
namespace ZOQ::lsp {

// Appends `text` as a JSON string, quotes included. Valid UTF-8 is copied as
// it is, except the quote, the backslash and the control characters below
// U+0020, which are escaped (\b \f \n \r \t, the others as \u00xx). A stretch
// that is not valid UTF-8 is decoded as QString::fromUtf8 decodes it, U+FFFD
// standing for what is not UTF-8, so that a server always receives valid
// UTF-8. A U+FEFF at the start is kept, escaped as \ufeff: it is a character
// of the text, not a byte-order mark (QString::fromUtf8 would drop it).
void appendJsonString(std::string& out, std::string_view text);

void appendJsonInteger(std::string& out, std::int64_t value);

} // namespace ZOQ::lsp
