#include "editor/UrlDetection.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <array>

namespace ZOQ::url {
namespace {

struct Prefix {
    std::string_view text;
    bool isScheme;
};

// Tried in this order; the first is also the scheme put before "www." addresses.
constexpr std::array<Prefix, 7> kPrefixes{{
    {"https://", true},
    {"http://", true},
    {"ftps://", true},
    {"ftp://", true},
    {"file://", true},
    {"mailto:", true},
    {"www.", false},
}};

bool isAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte before a prefix that glues it to a preceding word, number or host.
bool gluesToPrevious(unsigned char c)
{
    return isAlnum(c) || c == '+' || c == '-' || c == '.';
}

// Printable ASCII except the listed delimiters; blanks and every byte of a UTF-8 multibyte
// sequence end the address.
bool isBodyByte(unsigned char c)
{
    if (c < 33 || c > 126)
        return false;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return false;
    default:
        return true;
    }
}

bool isTrailingPunctuation(char c)
{
    switch (c) {
    case '!':
    case '"':
    case '\'':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
        return true;
    default:
        return false;
    }
}

// Drops closing brackets at the end that have no opening partner in the address.
// Counted once and updated while dropping, so a long run of brackets stays linear.
void balance(std::string_view text, std::size_t start, std::size_t body, std::size_t& end, char open, char close)
{
    if (end <= body || text[end - 1] != close)
        return;
    const auto address = text.substr(start, end - start);
    const auto opens = std::count(address.begin(), address.end(), open);
    auto closes = std::count(address.begin(), address.end(), close);
    while (end > body && text[end - 1] == close && opens < closes) {
        --end;
        --closes;
    }
}

} // namespace

std::vector<UrlRange> findUrls(std::string_view text)
{
    std::vector<UrlRange> found;
    std::size_t p = 0;
    while (p < text.size()) {
        if (p > 0 && gluesToPrevious(static_cast<unsigned char>(text[p - 1]))) {
            ++p;
            continue;
        }
        const Prefix* matched = nullptr;
        for (const auto& prefix : kPrefixes) {
            if (ZOQ::asciiStartsWithIgnoringCase(text, p, prefix.text)) {
                matched = &prefix;
                break;
            }
        }
        if (!matched) {
            ++p;
            continue;
        }
        const std::size_t body = p + matched->text.size();
        std::size_t end = body;
        while (end < text.size() && isBodyByte(static_cast<unsigned char>(text[end])))
            ++end;
        while (end > body && isTrailingPunctuation(text[end - 1]))
            --end;
        balance(text, p, body, end, '(', ')');
        balance(text, p, body, end, '[', ']');
        // A prefix with nothing after it is no address; scanning resumes just after the prefix.
        if (end == body) {
            p = body;
            continue;
        }
        found.push_back({static_cast<std::int64_t>(p), static_cast<std::int64_t>(end)});
        p = end;
    }
    return found;
}

std::string toOpenableUrl(std::string_view address)
{
    for (const auto& prefix : kPrefixes) {
        if (prefix.isScheme && ZOQ::asciiStartsWithIgnoringCase(address, 0, prefix.text))
            return std::string(address);
    }
    if (ZOQ::asciiStartsWithIgnoringCase(address, 0, "www."))
        return std::string(kPrefixes.front().text) + std::string(address);
    return {};
}

} // namespace ZOQ::url
