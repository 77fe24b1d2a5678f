// The provenance a Notepad++ theme states in its header comment: licence
// block, "Key: value" fields, copyright lines and the work it derives from.
// The patterns are simple enough to match by hand, which keeps outside text
// away from any regular-expression engine.
#include <map>

#include <QJsonArray>
#include <QStringList>

#include "plugins/Calvenrook/engine/NppThemeConverter.h"

namespace ZOQ::themeimport {
namespace {

// The first and last sentences of the MIT licence text; the lines from the one to the other become
// the notice.
constexpr QLatin1String kMitOpening("Permission is hereby granted, free of charge");
constexpr QLatin1String kMitClosing("OTHER DEALINGS IN THE SOFTWARE.");
// Found in an "About" field, this marks a header that a converter generated; the first work line
// then names the upstream theme.
constexpr QLatin1String kConverterSignature("built by Textmate theme to Notepad++ styler");
constexpr QLatin1String kMitUrl("https://opensource.org/licenses/MIT");
constexpr QLatin1String kCcByUrl("https://creativecommons.org/licenses/by/3.0/");

// A header comment containing any of these markers is chosen over the file's other comments.
const QStringList& headerMarkers()
{
    static const QStringList markers{QStringLiteral("Copyright"), QStringLiteral("License"), QStringLiteral("Licence"),
                                     QStringLiteral("Created by"), kMitOpening};
    return markers;
}

// The white space, digits and word characters of the patterns: ASCII only.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII white space counts as a blank, so the \s of the patterns matches no other space
    // characters.
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isWordChar(QChar c)
{
    return isAsciiLetter(c) || isDigit(c) || c == QLatin1Char('_');
}

qsizetype skipBlanks(const QString& text, qsizetype from)
{
    while (from < text.size() && isBlank(text[from]))
        ++from;
    return from;
}

// Returns the index just past the last non-blank character, or 0 for an all-blank text.
qsizetype trimmedRightEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return end;
}

// Returns where the run of blanks that ends at end begins; it returns end itself when no blank
// precedes it.
qsizetype blankRunStart(const QString& text, qsizetype end)
{
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return end;
}

bool startsWithBlank(const QString& line)
{
    return !line.isEmpty() && line[0].isSpace();
}

// "^([A-Z][A-Za-z ]*):(?:\s+(.*))?$"
bool matchField(const QString& line, QString& key, QString& value)
{
    // The key starts with a capital A–Z, then letters and spaces up to a colon, which must be
    // followed by nothing or a blank. "License: MIT" gives key "License" and value " MIT", whose
    // blank callers trim; "Note:x" fails.
    if (line.isEmpty() || line[0].unicode() < u'A' || line[0].unicode() > u'Z')
        return false;
    qsizetype i = 1;
    while (i < line.size() && (isAsciiLetter(line[i]) || line[i] == QLatin1Char(' ')))
        ++i;
    if (i >= line.size() || line[i] != QLatin1Char(':'))
        return false;
    const QString rest = line.mid(i + 1);
    if (!rest.isEmpty() && !isBlank(rest[0]))
        return false;
    key = line.left(i);
    value = rest;
    return true;
}

// "^Copyright\s*\(c\)\s*(.*)$", case-insensitive.
std::optional<QString> matchCopyright(const QString& text)
{
    if (!text.startsWith(QLatin1String("copyright"), Qt::CaseInsensitive))
        return std::nullopt;
    qsizetype i = skipBlanks(text, 9);
    if (text.mid(i, 3).compare(QLatin1String("(c)"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return text.mid(skipBlanks(text, i + 3));
}

// "^\d{4}(?:\s*-\s*\d{4})?\s*"
QString withoutLeadingYears(const QString& text)
{
    auto fourDigits = [&text](qsizetype at) {
        if (at + 4 > text.size())
            return false;
        for (qsizetype k = at; k < at + 4; ++k) {
            if (!isDigit(text[k]))
                return false;
        }
        return true;
    };
    // "2018 - 2020 X" gives "X". In "2019-20 X" the second year is not four digits, so only "2019"
    // goes and the result is "-20 X".
    if (!fourDigits(0))
        return text;
    qsizetype end = 4;
    qsizetype i = skipBlanks(text, end);
    if (i < text.size() && text[i] == QLatin1Char('-')) {
        const qsizetype second = skipBlanks(text, i + 1);
        if (fourDigits(second))
            end = second + 4;
    }
    return text.mid(skipBlanks(text, end));
}

// "\s*<[^>]*>\s*$" with the given pair of brackets.
QString withoutTrailingBracketed(const QString& text, QChar open, QChar close)
{
    // Only the last bracketed group is cut. The opening bracket is searched after the previous
    // closing one, so "a <b> c <d>" becomes "a <b> c".
    const qsizetype end = trimmedRightEnd(text);
    if (end == 0 || text[end - 1] != close)
        return text;
    const qsizetype closeAt = end - 1;
    const qsizetype lastClose = closeAt > 0 ? text.lastIndexOf(close, closeAt - 1) : -1;
    const qsizetype openAt = text.indexOf(open, lastClose + 1);
    if (openAt < 0 || openAt >= closeAt)
        return text;
    return text.left(blankRunStart(text, openAt));
}

bool isWebAddressStart(const QString& text, qsizetype at, qsizetype& length)
{
    // A scheme counts only when at least one non-blank character follows it.
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (QStringView(text).mid(at).startsWith(scheme) && at + scheme.size() < text.size()
            && !isBlank(text[at + scheme.size()])) {
            length = scheme.size();
            return true;
        }
    }
    return false;
}

// "\s+-\s+https?://\S+\s*$"
QString withoutTrailingWebAddress(const QString& text)
{
    const qsizetype end = trimmedRightEnd(text);
    qsizetype tokenStart = end;
    while (tokenStart > 0 && !isBlank(text[tokenStart - 1]))
        --tokenStart;
    qsizetype scheme = 0;
    if (tokenStart == end || !isWebAddressStart(text.left(end), tokenStart, scheme))
        return text;
    const qsizetype dashEnd = blankRunStart(text, tokenStart);
    if (dashEnd == tokenStart || dashEnd == 0 || text[dashEnd - 1] != QLatin1Char('-'))
        return text;
    const qsizetype cut = blankRunStart(text, dashEnd - 1);
    if (cut == dashEnd - 1)
        return text;
    return text.left(cut);
}

// The first match of "https?://\S+".
QString firstWebAddress(const QString& text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        qsizetype scheme = 0;
        if (isWebAddressStart(text, at, scheme)) {
            qsizetype end = at + scheme;
            while (end < text.size() && !isBlank(text[end]))
                ++end;
            return text.mid(at, end - at);
        }
    }
    return {};
}

// "^Based\b.*?\bon\s+(.+)$"
std::optional<QString> matchBasedOn(const QString& text)
{
    // "Based" must end a word, which is the \b of the pattern. The search then takes the earliest
    // "on" that starts a word and is followed by blanks, as the lazy .*? would.
    if (!text.startsWith(QLatin1String("Based")) || (text.size() > 5 && isWordChar(text[5])))
        return std::nullopt;
    for (qsizetype at = 5; at + 2 <= text.size(); ++at) {
        if (isWordChar(text[at - 1]) || QStringView(text).mid(at, 2) != QLatin1String("on"))
            continue;
        const qsizetype blanksEnd = skipBlanks(text, at + 2);
        // When the blanks run to the end, \s+ gives its last blank back to (.+), so "Based on  "
        // yields a single blank. A lone trailing blank leaves nothing for the group, and the
        // search goes on.
        const qsizetype blanks = blanksEnd - (at + 2);
        // One character at least must be left for the group.
        if (blanks >= 1 && (blanksEnd < text.size() || blanks >= 2))
            return blanksEnd < text.size() ? text.mid(blanksEnd) : text.right(1);
    }
    return std::nullopt;
}

QJsonArray toArray(const QStringList& lines)
{
    QJsonArray array;
    for (const QString& line : lines)
        array.append(line);
    return array;
}

using Fields = std::map<QString, QStringList>;

// A "Key: value" line opens a field under its trimmed lower-case key, and lines that start with
// white space add to it. A blank or any other line closes it. A repeated key restarts its list, so
// its last occurrence wins, and an empty value starts an empty list that continuation lines can
// still fill.
Fields readFields(const QStringList& workLines)
{
    Fields fields;
    QString current;
    bool haveCurrent = false;
    for (const QString& line : workLines) {
        QString key;
        QString value;
        if (line.trimmed().isEmpty()) {
            haveCurrent = false;
        } else if (matchField(line, key, value)) {
            current = key.trimmed().toLower();
            const QString trimmed = value.trimmed();
            fields[current] = trimmed.isEmpty() ? QStringList() : QStringList{trimmed};
            haveCurrent = true;
        } else if (haveCurrent && startsWithBlank(line)) {
            fields[current].append(line.trimmed());
        } else {
            haveCurrent = false;
        }
    }
    return fields;
}

QStringList fieldValues(const Fields& fields, const char* key)
{
    const auto found = fields.find(QLatin1String(key));
    return found == fields.end() ? QStringList() : found->second;
}

QStringList copyrightLines(const QStringList& workLines)
{
    QStringList lines;
    for (qsizetype i = 0; i < workLines.size(); ++i) {
        if (!matchCopyright(workLines[i].trimmed()))
            continue;
        lines.append(workLines[i].trimmed());
        for (qsizetype k = i + 1; k < workLines.size(); ++k) {
            if (workLines[k].trimmed().isEmpty() || !startsWithBlank(workLines[k]))
                break;
            lines.append(workLines[k].trimmed());
        }
        break;
    }
    return lines;
}

QStringList holdersOf(const QStringList& copyright)
{
    QStringList authors;
    for (const QString& line : copyright) {
        QString holder = matchCopyright(line).value_or(line).trimmed();
        holder = withoutLeadingYears(holder);
        holder = withoutTrailingBracketed(holder, QLatin1Char('<'), QLatin1Char('>'));
        holder = withoutTrailingWebAddress(holder).trimmed();
        if (!holder.isEmpty() && !authors.contains(holder))
            authors.append(holder);
    }
    return authors;
}

// The first description line matching "Based … on X" gives X, plus the first web address on the
// next description line if there is one. Failing that, and only when an About value carries the
// converter signature, the first non-blank work line is taken, with " (TextMate theme)" appended.
QString upstreamWork(const Fields& fields, const QStringList& workLines)
{
    QString work;
    const QStringList description = fieldValues(fields, "description");
    for (qsizetype i = 0; i < description.size(); ++i) {
        const std::optional<QString> basedOn = matchBasedOn(description[i]);
        if (!basedOn)
            continue;
        work = basedOn->trimmed();
        if (i + 1 < description.size()) {
            const QString address = firstWebAddress(description[i + 1]);
            if (!address.isEmpty())
                work += QStringLiteral(", ") + address;
        }
        break;
    }
    if (work.isEmpty()) {
        for (const QString& about : fieldValues(fields, "about")) {
            if (!about.contains(kConverterSignature))
                continue;
            for (const QString& line : workLines) {
                if (!line.trimmed().isEmpty()) {
                    work = line.trimmed() + QStringLiteral(" (TextMate theme)");
                    break;
                }
            }
            break;
        }
    }
    return work;
}

} // namespace

QList<QString> NppThemeConverter::headerLines(const QString& text)
{
    QStringList comments;
    // Collects the body of each "<!-- … -->" in order; an unclosed comment ends the search.
    for (qsizetype at = text.indexOf(QLatin1String("<!--")); at >= 0; at = text.indexOf(QLatin1String("<!--"), at)) {
        const qsizetype end = text.indexOf(QLatin1String("-->"), at + 4);
        if (end < 0)
            break;
        comments.append(text.mid(at + 4, end - at - 4));
        at = end + 3;
    }
    if (comments.isEmpty())
        return {};
    // The first comment containing a marker wins; without one, the first comment serves.
    QString chosen = comments.first();
    for (const QString& comment : comments) {
        bool marked = false;
        for (const QString& marker : headerMarkers())
            marked = marked || comment.contains(marker);
        if (marked) {
            chosen = comment;
            break;
        }
    }
    // Strips one "//" directly inside each end of the comment markers.
    if (chosen.startsWith(QLatin1String("//")))
        chosen.remove(0, 2);
    if (chosen.endsWith(QLatin1String("//")))
        chosen.chop(2);
    // "\r\n" is replaced first so that it becomes one line break, not two.
    chosen.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    chosen.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = chosen.split(QLatin1Char('\n'));
    // split leaves an empty last element after a final newline; only that one is removed.
    if (chosen.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line[end - 1].isSpace())
            --end;
        line.truncate(end);
    }
    return lines;
}

QJsonObject NppThemeConverter::headerAttribution(const QList<QString>& lines, QString* work)
{
    QStringList workLines;
    QStringList noticeLines;
    qsizetype opening = -1;
    qsizetype closing = -1;
    // The MIT block runs from the first line that starts with the opening sentence to the first
    // line at or after it that ends with the closing sentence. Without a closing line there is no
    // notice, and every line stays a work line.
    for (qsizetype i = 0; i < lines.size() && opening < 0; ++i) {
        if (lines[i].trimmed().startsWith(kMitOpening))
            opening = i;
    }
    for (qsizetype i = opening; opening >= 0 && i < lines.size(); ++i) {
        if (lines[i].trimmed().endsWith(kMitClosing)) {
            closing = i;
            break;
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (closing >= 0 && i >= opening && i <= closing)
            noticeLines.append(lines[i].trimmed());
        else
            workLines.append(lines[i]);
    }

    const Fields fields = readFields(workLines);
    const QString licence = fieldValues(fields, "license").join(QLatin1Char(' '));
    const QStringList copyright = copyrightLines(workLines);
    const QStringList authors = holdersOf(copyright);

    QJsonObject object;
    if (!noticeLines.isEmpty()) {
        object.insert(QStringLiteral("authors"), toArray(authors));
        object.insert(QStringLiteral("copyright"), toArray(copyright));
        object.insert(QStringLiteral("license"), QStringLiteral("MIT"));
        object.insert(QStringLiteral("licenseUrl"), kMitUrl);
        object.insert(QStringLiteral("notice"), toArray(noticeLines));
    } else if (licence.contains(QLatin1String("Creative Commons"))
               && licence.contains(QLatin1String("Attribution 3.0 Unported"))) {
        // Joins the "Created by" lines and cuts a trailing parenthesised part: "Some Holder
        // (site)" gives "Some Holder".
        const QString creator = withoutTrailingBracketed(fieldValues(fields, "created by").join(QLatin1Char(' ')),
                                                         QLatin1Char('('), QLatin1Char(')'))
                                    .trimmed();
        if (!creator.isEmpty())
            object.insert(QStringLiteral("authors"), QJsonArray{creator});
        object.insert(QStringLiteral("license"), QStringLiteral("CC-BY-3.0"));
        object.insert(QStringLiteral("licenseUrl"), kCcByUrl);
        object.insert(QStringLiteral("notice"), toArray(fieldValues(fields, "license")));
    } else if (!copyright.isEmpty()) {
        if (!authors.isEmpty())
            object.insert(QStringLiteral("authors"), toArray(authors));
        object.insert(QStringLiteral("copyright"), toArray(copyright));
    }
    // Credits are added whichever licence case applied.
    const QStringList credits = fieldValues(fields, "credits");
    if (!credits.isEmpty())
        object.insert(QStringLiteral("credits"), toArray(credits));
    // The upstream work is worked out only when the caller passed somewhere to put it.
    if (work)
        *work = upstreamWork(fields, workLines);
    return object;
}

} // namespace ZOQ::themeimport
