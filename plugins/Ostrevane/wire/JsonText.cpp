#include "plugins/Ostrevane/wire/JsonText.h"

#include <charconv>
#include <cstring>

#include <QString>

namespace ZOQ::lsp {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// True for the bytes copied as they are: printable ASCII other than the quote
// and the backslash.
constexpr bool isPlain(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// Eight bytes at once: true when every one of them is plain.
inline bool allPlain(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    if ((word & kHighs) != 0)
        return false;
    if (((word - 0x20 * kOnes) & ~word & kHighs) != 0) // a byte below 0x20
        return false;
    return !hasZeroByte(word ^ (0x22 * kOnes)) && !hasZeroByte(word ^ (0x5C * kOnes));
}

// An ASCII character that is not plain, escaped.
void appendEscapedAscii(std::string& out, unsigned char byte)
{
    out.push_back('\\');
    switch (byte) {
    case '"':
        out.push_back('"');
        break;
    case '\\':
        out.push_back('\\');
        break;
    case '\b':
        out.push_back('b');
        break;
    case '\f':
        out.push_back('f');
        break;
    case '\n':
        out.push_back('n');
        break;
    case '\r':
        out.push_back('r');
        break;
    case '\t':
        out.push_back('t');
        break;
    default:
        out.append("u00");
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 0xF]);
        break;
    }
}

constexpr bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character of two to four bytes at `s`
// (`available` bytes there), or 0: no overlong forms, no surrogates, nothing
// above U+10FFFF.
std::size_t wellFormedLength(const unsigned char* s, std::size_t available)
{
    const unsigned char lead = s[0];
    if (lead >= 0xC2 && lead <= 0xDF)
        return available >= 2 && isContinuation(s[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !isContinuation(s[1]) || !isContinuation(s[2]))
            return 0;
        if ((lead == 0xE0 && s[1] < 0xA0) || (lead == 0xED && s[1] >= 0xA0))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !isContinuation(s[1]) || !isContinuation(s[2]) || !isContinuation(s[3]))
            return 0;
        if ((lead == 0xF0 && s[1] < 0x90) || (lead == 0xF4 && s[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// UTF-16 as QJsonDocument writes it: UTF-8, and a lone surrogate escaped.
void appendUtf16(std::string& out, const QString& text)
{
    const char16_t* unit = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char32_t u = *unit++;
        if (u < 0x80) {
            if (isPlain(static_cast<unsigned char>(u)))
                out.push_back(static_cast<char>(u));
            else
                appendEscapedAscii(out, static_cast<unsigned char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u < 0xD800 || u > 0xDFFF) {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u < 0xDC00 && unit != end && *unit >= 0xDC00 && *unit <= 0xDFFF) {
            const char32_t c = 0x10000 + ((u - 0xD800) << 10) + (char32_t(*unit++) - 0xDC00);
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.append("\\u");
            out.push_back(kHexDigits[(u >> 12) & 0xF]);
            out.push_back(kHexDigits[(u >> 8) & 0xF]);
            out.push_back(kHexDigits[(u >> 4) & 0xF]);
            out.push_back(kHexDigits[u & 0xF]);
        }
    }
}

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (out.capacity() < out.size() + size + 2)
        out.reserve(out.size() + size + size / 16 + 64);
    out.push_back('"');
    std::size_t at = 0;
    // A U+FEFF first is escaped: a reader that decodes the bytes of a string
    // as QString::fromUtf8 does (Qt's JSON parser among them) drops it as a
    // byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) {
        out.append("\\ufeff");
        at = 3;
    }
    while (at < size) {
        std::size_t plainEnd = at;
        for (std::uint64_t word = 0; plainEnd + 8 <= size; plainEnd += 8) {
            std::memcpy(&word, bytes + plainEnd, 8);
            if (!allPlain(word))
                break;
        }
        while (plainEnd < size && isPlain(bytes[plainEnd]))
            ++plainEnd;
        out.append(text.data() + at, plainEnd - at);
        at = plainEnd;
        if (at == size)
            break;
        const unsigned char byte = bytes[at];
        if (byte < 0x80) {
            appendEscapedAscii(out, byte);
            ++at;
            continue;
        }
        if (const std::size_t length = wellFormedLength(bytes + at, size - at)) {
            out.append(text.data() + at, length);
            at += length;
            continue;
        }
        // Not UTF-8 here: Qt's decoder takes this stretch up to and including
        // the next ASCII byte. No decoder reads an ASCII byte as part of a
        // longer character, so the stretch decodes as it does inside the
        // whole text, and the next one starts afresh.
        std::size_t stretchEnd = at + 1;
        while (stretchEnd < size && bytes[stretchEnd] >= 0x80)
            ++stretchEnd;
        if (stretchEnd < size)
            ++stretchEnd;
        appendUtf16(out, QString::fromUtf8(text.data() + at, qsizetype(stretchEnd - at)));
        at = stretchEnd;
    }
    out.push_back('"');
}

void appendJsonInteger(std::string& out, std::int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

} // namespace ZOQ::lsp
