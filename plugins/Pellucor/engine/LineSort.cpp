#include "plugins/Pellucor/engine/LineSort.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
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

std::size_t firstNonBlank(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlankByte(text[at]))
        ++at;
    return at;
}

// "inf", "infinity" and "nan" (any case, after a sign) are words, not numbers:
// NaN in the comparison would break the order.
bool startsWithWordNumber(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (at >= text.size())
        return false;
    const char c = text[at];
    return c == 'i' || c == 'I' || c == 'n' || c == 'N';
}

bool mayBelongToInteger(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

bool mayBelongToNumber(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X'
           || c == 'p' || c == 'P' || c == '+' || c == '-' || c == '.' || c == ',';
}

// The C library reads numbers from terminated strings, and a line's text is a
// view into its document: the bytes that can belong to a number are copied,
// with the decimal separator made a point, most onto the stack.
template <typename Parse>
auto parseCopy(std::string_view text, bool (*mayBelong)(char), char decimalSeparator, Parse parse)
{
    std::size_t length = 0;
    while (length < text.size() && mayBelong(text[length]))
        ++length;
    std::array<char, 64> small{};
    std::string large;
    char* copy = small.data();
    if (length + 1 > small.size()) {
        large.resize(length + 1);
        copy = large.data();
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        copy[i] = c == decimalSeparator ? '.' : c;
    }
    copy[length] = '\0';
    return parse(copy);
}

std::optional<long long> leadingInteger(std::string_view text)
{
    const std::size_t at = firstNonBlank(text);
    if (at == text.size())
        return std::nullopt;
    return parseCopy(text.substr(at), mayBelongToInteger, '\0', [](const char* copy) -> std::optional<long long> {
        char* end = nullptr;
        const long long value = strtoll_l(copy, &end, 10, cLocale());
        if (end == copy)
            return std::nullopt;
        return value;
    });
}

std::optional<double> parseLeadingDouble(std::string_view text, char decimalSeparator)
{
    const std::size_t at = firstNonBlank(text);
    if (at == text.size())
        return std::nullopt;
    if (startsWithWordNumber(text.substr(at)))
        return std::nullopt;
    return parseCopy(text.substr(at), mayBelongToNumber, decimalSeparator,
                     [](const char* copy) -> std::optional<double> {
                         char* end = nullptr;
                         const double value = strtod_l(copy, &end, cLocale());
                         if (end == copy)
                             return std::nullopt;
                         return value;
                     });
}

int compareBytes(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(ZOQ::asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(ZOQ::asciiLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareInLocale(std::string_view a, std::string_view b)
{
    static const QCollator collator;
    const int c = collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                   QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Eight bytes from `from` on as one number that orders as the bytes do
// (missing bytes count as zero, so ties need a look at the texts).
std::uint64_t bytesAt(std::string_view text, std::size_t from, bool ignoreCase = false)
{
    std::uint64_t key = 0;
    const std::size_t count = from < text.size() ? std::min<std::size_t>(8, text.size() - from) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = ignoreCase ? ZOQ::asciiLower(text[from + i]) : text[from + i];
        key |= std::uint64_t{static_cast<unsigned char>(c)} << (56 - 8 * i);
    }
    return key;
}

// Doubles as numbers that order as the values do; -0 is 0. NaN never gets here.
std::uint64_t orderedBits(double value)
{
    if (value == 0)
        value = 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

constexpr std::uint64_t kHasNumber = std::uint64_t{1} << 63;

// One record per line: the start of the key cached as two numbers, so that
// most comparisons never touch the texts. A line with a number (the numeric
// keys) comes after every line without one.
struct Item {
    std::uint64_t key;
    std::uint64_t key2;
    std::uint64_t tag; // kHasNumber, or'ed with the line
};

// Texts whose cached keys are equal are compared by `tie`; texts that are
// still equal keep their order, in both directions.
template <typename MakeItem, typename Tie>
LineOrder sortBy(std::vector<std::string_view> const& texts, bool descending, MakeItem makeItem, Tie tie)
{
    const std::size_t count = texts.size();
    std::vector<Item> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(makeItem(texts[i], i));
    constexpr std::uint64_t kLine = ~kHasNumber;
    const auto compare = [&](Item const& x, Item const& y) {
        int c = 0;
        if ((x.tag & kHasNumber) != (y.tag & kHasNumber))
            c = (x.tag & kHasNumber) == 0 ? -1 : 1;
        else if (x.key != y.key)
            c = x.key < y.key ? -1 : 1;
        else if (x.key2 != y.key2)
            c = x.key2 < y.key2 ? -1 : 1;
        else
            c = tie(texts[x.tag & kLine], texts[y.tag & kLine]);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return (x.tag & kLine) < (y.tag & kLine);
    };
    std::sort(items.begin(), items.end(), compare);
    LineOrder order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::size_t>(items[i].tag & kLine);
    return order;
}

// With `cached` equal leading bytes, the rest decides.
template <std::size_t cached>
int compareAfter(std::string_view a, std::string_view b, int (*compare)(std::string_view, std::string_view))
{
    const std::size_t skip = std::min<std::size_t>({cached, a.size(), b.size()});
    return compare(a.substr(skip), b.substr(skip));
}

int compareBytesAfter8(std::string_view a, std::string_view b)
{
    return compareAfter<8>(a, b, compareBytes);
}

template <typename Number>
Item numberItem(std::optional<Number> const& number, std::uint64_t key, std::string_view text, std::size_t line)
{
    return number ? Item{key, bytesAt(text, 0), kHasNumber | line} : Item{0, bytesAt(text, 0), line};
}

} // namespace

LineOrder sortedOrder(std::vector<std::string_view> const& texts, SortKey key, bool descending)
{
    switch (key) {
    case SortKey::Lex:
        return sortBy(
            texts, descending,
            [](std::string_view t, std::size_t i) {
                return Item{bytesAt(t, 0), bytesAt(t, 8), i};
            },
            [](std::string_view a, std::string_view b) { return compareAfter<16>(a, b, compareBytes); });
    case SortKey::LexCi:
        return sortBy(
            texts, descending,
            [](std::string_view t, std::size_t i) {
                return Item{bytesAt(t, 0, true), bytesAt(t, 8, true), i};
            },
            [](std::string_view a, std::string_view b) { return compareAfter<16>(a, b, compareIgnoringCase); });
    case SortKey::Locale:
        return sortBy(
            texts, descending,
            [](std::string_view, std::size_t i) {
                return Item{0, 0, i};
            },
            compareInLocale);
    case SortKey::Int:
        return sortBy(
            texts, descending,
            [](std::string_view t, std::size_t i) {
                const std::optional<long long> n = leadingInteger(t);
                return numberItem(n, n ? static_cast<std::uint64_t>(*n) ^ kHasNumber : 0, t, i);
            },
            compareBytesAfter8);
    case SortKey::DecDot:
    case SortKey::DecComma: {
        const char separator = key == SortKey::DecDot ? '.' : ',';
        return sortBy(
            texts, descending,
            [separator](std::string_view t, std::size_t i) {
                const std::optional<double> n = parseLeadingDouble(t, separator);
                return numberItem(n, n ? orderedBits(*n) : 0, t, i);
            },
            compareBytesAfter8);
    }
    case SortKey::Len:
        return sortBy(
            texts, descending,
            [](std::string_view t, std::size_t i) {
                return Item{t.size(), bytesAt(t, 0), i};
            },
            compareBytesAfter8);
    }
    LineOrder order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

void sortLines(std::vector<Line>& lines, SortKey key, bool descending)
{
    if (lines.size() < 2)
        return;
    std::vector<std::string_view> texts;
    texts.reserve(lines.size());
    for (Line const& line : lines)
        texts.emplace_back(line.text);
    const LineOrder order = sortedOrder(texts, key, descending);
    applyOrder(lines, order);
}

} // namespace zoq::lines
