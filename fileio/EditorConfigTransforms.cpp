/*
 * Rewrites text on save as EditorConfig properties ask. It converts line breaks to one kind,
 * strips spaces and tabs before breaks, and adds or removes the final break. applyOnSave chains
 * these in a fixed order, so a final break it adds uses the converted ending. changesOnSave tests
 * the same conditions, so a caller can skip the copy when nothing would change.
 */
#include "fileio/EditorConfigTransforms.h"
#include "shared/AsciiCase.h"

#include "fileio/EditorConfigText.h"

namespace zoq::editorconfig {

std::optional<Eol> parseEol(std::string_view value)
{
    // The match ignores case, so "CRLF" and "CrLf" both give Crlf; any other value, the empty one
    // included, gives nullopt.
    const std::string lower = ZOQ::asciiLower(value);
    if (lower == "lf")
        return Eol::Lf;
    if (lower == "cr")
        return Eol::Cr;
    if (lower == "crlf")
        return Eol::Crlf;
    return std::nullopt;
}

std::string_view eolString(Eol eol)
{
    switch (eol) {
    case Eol::Cr:
        return "\r";
    case Eol::Crlf:
        return "\r\n";
    case Eol::Lf:
        break;
    }
    // Lf reaches this line, and so would any value outside the three cases.
    return "\n";
}

Eol detectEol(std::string_view text)
{
    const std::size_t at = text.find_first_of("\r\n");
    // Only the first break decides: in "a\nb\r\n" the '\n' at index 1 gives Lf.
    if (at == std::string_view::npos || text[at] == '\n')
        return Eol::Lf;
    // A '\r' that is the last byte gives Cr, since no '\n' follows it.
    return (at + 1 < text.size() && text[at + 1] == '\n') ? Eol::Crlf : Eol::Cr;
}

std::string convertEol(std::string_view text, Eol eol)
{
    const std::string_view nl = eolString(eol);
    std::string out;
    // The extra eighth is room for growth when LF breaks become two-byte CRLF.
    out.reserve(text.size() + text.size() / 8 + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // A CRLF pair is consumed as one break, so "a\r\nb" converted to Lf gives "a\nb", not
            // two breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += nl;
        } else if (c == '\n') {
            out += nl;
        } else {
            out += c;
        }
    }
    return out;
}

std::string trimTrailingWhitespace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto dropBlanks = [&out] {
        // Blanks are dropped only from the end of what has been built so far. For "a \r\n", the
        // space goes when '\r' arrives; at '\n' the output ends in '\r', so nothing more is
        // dropped.
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
            out.pop_back();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n')
            dropBlanks();
        out += c;
    }
    dropBlanks();
    return out;
}

std::string applyFinalNewline(std::string_view text, bool insert, Eol eol)
{
    std::string out(text);
    if (out.empty())
        return out;
    if (insert) {
        // Any break byte counts, so a text ending in a lone '\r' gets nothing added even when eol
        // is Crlf.
        if (out.back() != '\r' && out.back() != '\n')
            out += eolString(eol);
        return out;
    }
    // Removes every trailing break, blank lines included: "a\n\n" becomes "a".
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n'))
        out.pop_back();
    return out;
}

bool changesOnSave(const Properties& properties)
{
    // end_of_line counts only when it parses, as in applyOnSave; insertFinalNewline counts whether
    // it is true or false.
    return properties.trimTrailingWhitespace.value_or(false)
           || (properties.endOfLine && parseEol(*properties.endOfLine)) || properties.insertFinalNewline.has_value();
}

std::string applyOnSave(std::string_view text, const Properties& properties)
{
    std::string out(text);
    if (properties.trimTrailingWhitespace.value_or(false))
        out = trimTrailingWhitespace(out);
    std::optional<Eol> converted;
    if (properties.endOfLine) {
        converted = parseEol(*properties.endOfLine);
        if (converted)
            out = convertEol(out, *converted);
    }
    if (properties.insertFinalNewline)
        out = applyFinalNewline(out, *properties.insertFinalNewline, converted.value_or(detectEol(out)));
    return out;
}

} // namespace zoq::editorconfig
