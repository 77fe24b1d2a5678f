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

bool lexCiLess(std::string_view a, std::string_view b)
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

bool localeLess(std::string_view a, std::string_view b)
{
    static const QCollator collator;
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())))
           < 0;
}

// Stable sort of the texts by one precomputed key per line, then the texts
// go to their new lines. Items hold a view of the text, so comparisons read
// it without going through the line records.
template <typename MakeKey, typename KeyLess>
void sortByKey(std::vector<Line>& lines, bool descending, MakeKey makeKey, KeyLess less)
{
    using Key = decltype(makeKey(lines.front().text));
    struct Item {
        Key key;
        std::string_view text;
        std::size_t index;
    };
    const std::size_t count = lines.size();
    std::vector<std::size_t> order;
    {
        std::vector<Item> items;
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            items.push_back({makeKey(lines[i].text), lines[i].text, i});
        std::stable_sort(items.begin(), items.end(), [&](Item const& x, Item const& y) {
            return descending ? less(y.key, y.text, x.key, x.text) : less(x.key, x.text, y.key, y.text);
        });
        order.reserve(count);
        for (Item const& item : items)
            order.push_back(item.index);
    }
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

struct NoKey {};

NoKey noKey(std::string const&)
{
    return {};
}

// Each line's number is read once rather than at every comparison: with a
// million lines that is twenty times fewer parses.
template <typename Number>
bool numberLess(std::optional<Number> const& x, std::string_view a, std::optional<Number> const& y, std::string_view b)
{
    if (x && y) {
        if (*x != *y)
            return *x < *y;
        return a < b;
    }
    if (y)
        return true;
    if (x)
        return false;
    return a < b;
}

} // namespace

void sortLines(std::vector<Line>& lines, SortKey key, bool descending)
{
    if (lines.size() < 2)
        return;
    const auto byText = [](auto textLess) {
        return [textLess](NoKey, std::string_view a, NoKey, std::string_view b) { return textLess(a, b); };
    };
    switch (key) {
    case SortKey::Lex:
        return sortByKey(lines, descending, noKey,
                         byText([](std::string_view a, std::string_view b) { return a < b; }));
    case SortKey::LexCi:
        return sortByKey(lines, descending, noKey, byText(lexCiLess));
    case SortKey::Locale:
        return sortByKey(lines, descending, noKey, byText(localeLess));
    case SortKey::Int:
        return sortByKey(lines, descending, leadingInteger, numberLess<long long>);
    case SortKey::DecDot:
        return sortByKey(
            lines, descending, [](std::string const& text) { return parseLeadingDouble(text, '.'); },
            numberLess<double>);
    case SortKey::DecComma:
        return sortByKey(
            lines, descending, [](std::string const& text) { return parseLeadingDouble(text, ','); },
            numberLess<double>);
    case SortKey::Len:
        return sortByKey(lines, descending, noKey, byText([](std::string_view a, std::string_view b) {
                             return a.size() != b.size() ? a.size() < b.size() : a < b;
                         }));
    }
}

} // namespace zoq::lines
