/*
 * Builds the matcher a search applies to each line: a regular expression is compiled through the
 * PCRE2 wrapper in ECMAScript syntax, while a literal is kept as a QString with a flag telling
 * whether its UTF-8 bytes are all ASCII. firstMatch works on decoded text and firstMatchUtf8 on
 * raw bytes. For a literal, the byte form decodes the line with a table of byte offsets and maps
 * the UTF-16 match back to bytes; for a regex, the text form converts to UTF-8 and returns byte
 * positions. fresh() gives each thread its own compiled expression.
 */
#include "plugins/Ferrobank/engine/LineMatcher.h"

#include <vector>

#include <QChar>

#include "shared/search/Pcre2Regex.h"
#include "shared/search/SearchEngine.h"

namespace ZOQ::findinfiles {

namespace {

// Returns null for a pattern the wrapper rejects, which create() turns into no matcher.
std::shared_ptr<search::Pcre2Regex> compile(std::string const& pattern, bool matchCase)
{
    search::Pcre2Regex::Syntax syntax;
    syntax.matchCase = matchCase;
    syntax.ecmaScript = true;
    auto expression = std::make_shared<search::Pcre2Regex>(pattern, syntax);
    if (!expression->isValid())
        return nullptr;
    return expression;
}

// Decodes UTF-8 text as QString::fromUtf8 does when it is valid, a byte that
// starts no valid sequence becoming one U+FFFD, and keeps the byte offset at
// which each UTF-16 unit starts, then the text's end: a match found in the
// decoded text lies at the same bytes of the line even when the line is not
// valid UTF-8 (a Latin-1 file, a binary tail).
QString decodeWithOffsets(std::string_view bytes, std::vector<std::size_t>& offsets)
{
    // Smallest code point each sequence length may encode; anything lower is an overlong form and
    // is rejected.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    QString text;
    text.reserve(qsizetype(bytes.size()));
    offsets.clear();
    offsets.reserve(bytes.size() + 1);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        char32_t cp = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            cp = lead;
        } else {
            // C2–DF lead two bytes, E0–EF three, F0–F4 four; C0, C1, F5–FF and stray continuation
            // bytes give 0 and become one U+FFFD.
            const std::size_t extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                                      : lead >= 0xE0 && lead <= 0xEF ? 2
                                      : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                                     : 0;
            // at + extra < size checks that every continuation byte lies inside the text.
            bool valid = extra > 0 && at + extra < bytes.size();
            // Keeps the lead's payload bits, mask 0x1F for two bytes, 0x0F for three, 0x07 for
            // four: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
            char32_t value = lead & (0x7F >> (extra + 1));
            for (std::size_t k = 1; valid && k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(bytes[at + k]);
                valid = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            // On failure only the lead byte is consumed, so the following bytes are decoded again:
            // E0 80 80 (value 0, below 0x800) gives three U+FFFD.
            if (valid && value >= kSmallest[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                cp = value;
                length = extra + 1;
            }
        }
        offsets.push_back(at);
        // A code point above U+FFFF takes two UTF-16 units, both mapped to its first byte, so the
        // table keeps one entry per unit.
        if (cp > 0xFFFF) {
            offsets.push_back(at);
            text.append(QChar(QChar::highSurrogate(cp)));
            text.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            text.append(QChar(char16_t(cp)));
        }
        at += length;
    }
    // The closing entry lets a match that ends the line map its end: "aé" gives offsets 0, 1, 3,
    // and a match at unit 1 of length 1 maps to byte 1, length 2.
    offsets.push_back(bytes.size());
    return text;
}

bool wordAt(QString const& line, qsizetype index)
{
    // Positions outside the line count as non-word, so the line's edges are word boundaries.
    return index >= 0 && index < line.size() && isLineWordChar(line.at(index).unicode());
}

} // namespace

bool isLineWordChar(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9')
               || unit == '_';
    return QChar(unit).isLetterOrNumber();
}

std::optional<LineMatcher> LineMatcher::create(QString const& query, plugin::SearchOptions const& options)
{
    LineMatcher matcher;
    matcher.regex = options.mode == plugin::SearchMode::Regex;
    matcher.matchCase = options.matchCase;
    matcher.wholeWord = options.wholeWord;
    matcher.pattern = search::preparePattern(query.toStdString(), options);
    // A query that prepares to an empty pattern gives no matcher.
    if (matcher.pattern.empty())
        return std::nullopt;
    if (matcher.regex) {
        matcher.expression = compile(matcher.pattern, matcher.matchCase);
        if (!matcher.expression)
            return std::nullopt;
    } else {
        matcher.literal = QString::fromStdString(matcher.pattern);
        bool ascii = true;
        // Any byte of 0x80 or above in the UTF-8 pattern marks the literal as not ASCII.
        for (char c : matcher.pattern)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        matcher.asciiLiteral_ = ascii;
    }
    return matcher;
}

LineMatcher LineMatcher::fresh() const
{
    LineMatcher copy = *this;
    // A plain copy would share the compiled expression; match() keeps its result in the object for
    // group() to read, so each thread needs its own.
    if (regex)
        copy.expression = compile(pattern, matchCase);
    return copy;
}

std::pair<std::int32_t, std::int32_t> LineMatcher::firstMatch(QString const& line) const
{
    if (regex) {
        // A regex reports byte positions in the line's UTF-8 form, not UTF-16 indices.
        const QByteArray bytes = line.toUtf8();
        const auto [start, length] = firstMatchUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(length)};
    }
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    while (from <= line.size()) {
        const qsizetype at = line.indexOf(literal, from, sensitivity);
        if (at < 0)
            break;
        // A candidate failing the word test is retried one unit later, so overlapping ones are
        // seen: whole word "aa" in "aaa aa" rejects indices 0 and 1, then returns 4, length 2.
        if (!wholeWord || (!wordAt(line, at - 1) && !wordAt(line, at + literal.size())))
            return {static_cast<std::int32_t>(at), static_cast<std::int32_t>(literal.size())};
        from = at + 1;
    }
    return {-1, 0};
}

std::pair<std::int64_t, std::int64_t> LineMatcher::firstMatchUtf8(std::string_view line) const
{
    if (regex) {
        if (!expression || expression->match(line, 0, {}) != search::Pcre2Regex::Outcome::Match)
            return {-1, 0};
        const auto [begin, end] = expression->group(0);
        return {begin, end - begin};
    }
    // Kept per thread so each reader reuses its own table from line to line.
    thread_local std::vector<std::size_t> offsets;
    const QString text = decodeWithOffsets(line, offsets);
    const auto [start, length] = firstMatch(text);
    if (start < 0)
        return {-1, 0};
    // The offset table maps the UTF-16 start and end back to byte positions.
    const std::size_t byteStart = offsets[std::size_t(start)];
    return {std::int64_t(byteStart), std::int64_t(offsets[std::size_t(start + length)] - byteStart)};
}

} // namespace ZOQ::findinfiles
