#include "plugins/Pellucor/engine/LineSort.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include <locale.h>
#ifdef __APPLE__
#include <xlocale.h>
#endif

#include <QCollator>
#include <QString>

#include "shared/AsciiCase.h"

namespace zoq::lines {

namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The program runs under the user's locale (the toolkit sets it), where the C
// library would read "1.5" as 1 with a comma-decimal locale; numbers are read
// in the "C" locale instead.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::size_t firstNonBlank(std::string const& text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlankByte(text[at]))
        ++at;
    return at;
}

// "inf", "infinity" and "nan" (any case, after a sign) are words, not numbers:
// NaN in the comparison would break the order.
bool startsWithWordNumber(const char* at)
{
    if (*at == '+' || *at == '-')
        ++at;
    return *at == 'i' || *at == 'I' || *at == 'n' || *at == 'N';
}

std::optional<long long> leadingInteger(std::string const& text)
{
    const std::size_t at = firstNonBlank(text);
    if (at == text.size())
        return std::nullopt;
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    const long long value = strtoll_l(begin, &end, 10, cLocale());
    if (end == begin)
        return std::nullopt;
    return value;
}

bool mayBelongToNumber(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X'
        || c == 'p' || c == 'P' || c == '+' || c == '-' || c == '.' || c == ',';
}

std::optional<double> parseLeadingDouble(std::string const& text, char decimalSeparator)
{
    const std::size_t at = firstNonBlank(text);
    if (at == text.size())
        return std::nullopt;
    if (startsWithWordNumber(text.c_str() + at))
        return std::nullopt;
    // Only the bytes a number can hold are copied, with the separator made a
    // point; most fit the buffer on the stack.
    std::size_t length = 0;
    while (at + length < text.size() && mayBelongToNumber(text[at + length]))
        ++length;
    std::array<char, 64> small{};
    std::string large;
    char* copy = small.data();
    if (length + 1 > small.size()) {
        large.resize(length + 1);
        copy = large.data();
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[at + i];
        copy[i] = c == decimalSeparator ? '.' : c;
    }
    copy[length] = '\0';
    char* end = nullptr;
    const double value = strtod_l(copy, &end, cLocale());
    if (end == copy)
        return std::nullopt;
    return value;
}

bool lexLess(std::string const& a, std::string const& b)
{
    return a < b;
}

bool lexCiLess(std::string const& a, std::string const& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(ZOQ::asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(ZOQ::asciiLower(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool localeLess(std::string const& a, std::string const& b)
{
    static const QCollator collator;
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())))
        < 0;
}

// Lines without a number first, in byte order; then by value, ties by bytes.
template <typename Number>
bool numberLess(std::optional<Number> const& x, std::optional<Number> const& y, std::string const& a,
                std::string const& b)
{
    if (x && y) {
        if (*x != *y)
            return *x < *y;
        return lexLess(a, b);
    }
    if (y)
        return true;
    if (x)
        return false;
    return lexLess(a, b);
}

bool lengthLess(std::string const& a, std::string const& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return lexLess(a, b);
}

bool keyLess(SortKey key, std::string const& a, std::string const& b)
{
    switch (key) {
    case SortKey::Lex:
        return lexLess(a, b);
    case SortKey::LexCi:
        return lexCiLess(a, b);
    case SortKey::Locale:
        return localeLess(a, b);
    case SortKey::Int:
        return numberLess(leadingInteger(a), leadingInteger(b), a, b);
    case SortKey::DecDot:
        return numberLess(parseLeadingDouble(a, '.'), parseLeadingDouble(b, '.'), a, b);
    case SortKey::DecComma:
        return numberLess(parseLeadingDouble(a, ','), parseLeadingDouble(b, ','), a, b);
    case SortKey::Len:
        return lengthLess(a, b);
    }
    return false;
}

} // namespace

void sortLines(std::vector<Line>& lines, SortKey key, bool descending)
{
    const std::size_t count = lines.size();
    if (count < 2)
        return;
    // The order is sorted as indices, so that only small values move while
    // the texts stay where they are until the end.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return descending ? keyLess(key, lines[y].text, lines[x].text) : keyLess(key, lines[x].text, lines[y].text);
    });
    // Text of line order[i] goes to line i: follow each cycle of the permutation.
    std::vector<bool> placed(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i] || order[i] == i)
            continue;
        std::string held = std::move(lines[i].text);
        std::size_t at = i;
        while (order[at] != i) {
            lines[at].text = std::move(lines[order[at]].text);
            placed[at] = true;
            at = order[at];
        }
        lines[at].text = std::move(held);
        placed[at] = true;
    }
}

} // namespace zoq::lines
