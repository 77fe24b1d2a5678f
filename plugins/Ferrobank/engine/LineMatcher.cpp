#include "plugins/Ferrobank/engine/LineMatcher.h"

#include <QChar>
#include <QStringView>

#include "shared/search/Pcre2Regex.h"
#include "shared/search/SearchEngine.h"

namespace ZOQ::findinfiles {

namespace {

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

bool wordAt(QString const& line, qsizetype index)
{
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
    if (matcher.pattern.empty())
        return std::nullopt;
    if (matcher.regex) {
        matcher.expression = compile(matcher.pattern, matcher.matchCase);
        if (!matcher.expression)
            return std::nullopt;
    } else {
        matcher.literal = QString::fromStdString(matcher.pattern);
        bool ascii = true;
        for (char c : matcher.pattern)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        matcher.asciiLiteral_ = ascii;
    }
    return matcher;
}

LineMatcher LineMatcher::fresh() const
{
    LineMatcher copy = *this;
    if (regex)
        copy.expression = compile(pattern, matchCase);
    return copy;
}

std::pair<std::int32_t, std::int32_t> LineMatcher::firstMatch(QString const& line) const
{
    if (regex) {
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
    const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    const auto [start, length] = firstMatch(text);
    if (start < 0)
        return {-1, 0};
    const qsizetype byteStart = QStringView(text).left(start).toUtf8().size();
    const qsizetype byteLength = QStringView(text).mid(start, length).toUtf8().size();
    return {byteStart, byteLength};
}

} // namespace ZOQ::findinfiles
