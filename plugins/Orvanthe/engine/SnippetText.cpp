/*
 * Text helpers for expanding a snippet at the caret: finding the typed prefix, picking the
 * document's line ending, and adapting a body that uses "\n" to that ending and to the current
 * line's indent.
 */
#include "plugins/Orvanthe/engine/SnippetText.h"

namespace ZOQ::snippets {

namespace {

bool isPrefixChar(char c)
{
    // ASCII only: each byte of a multi-byte UTF-8 character stops the prefix, so "héllo" before
    // the caret yields "llo".
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::string prefixAt(std::string_view text)
{
    std::size_t start = text.size();
    // Walks back from the end; for "x = foo_1" start stops at 4 and the result is "foo_1", while
    // text ending in a space gives an empty string.
    while (start > 0 && isPrefixChar(text[start - 1]))
        --start;
    return std::string(text.substr(start));
}

std::string detectEol(std::string_view text)
{
    const std::size_t lineFeed = text.find('\n');
    // Only the first line feed decides, so text with mixed endings follows its first line.
    if (lineFeed != std::string_view::npos)
        return lineFeed > 0 && text[lineFeed - 1] == '\r' ? "\r\n" : "\n";
    return text.find('\r') != std::string_view::npos ? "\r" : "\n";
}

std::string withEolAndIndent(std::string_view body, std::string_view eol, std::string_view indent)
{
    // Nothing to adapt, so the body is returned unchanged.
    if (eol == "\n" && indent.empty())
        return std::string(body);
    std::string adapted;
    adapted.reserve(body.size() + 32);
    for (const char c : body) {
        if (c == '\n') {
            // The indent follows each line break only, so the first line gets none; e.g. body
            // "a\nb" with eol "\r\n" and indent "  " becomes "a\r\n  b".
            adapted.append(eol);
            adapted.append(indent);
        } else {
            adapted.push_back(c);
        }
    }
    return adapted;
}

std::string withEol(std::string_view body, std::string_view eol)
{
    return withEolAndIndent(body, eol, {});
}

std::string leadingIndent(std::string_view line)
{
    std::size_t end = 0;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t'))
        ++end;
    return std::string(line.substr(0, end));
}

} // namespace ZOQ::snippets
