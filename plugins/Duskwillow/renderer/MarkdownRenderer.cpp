/*
 * Converts Markdown text into an HTML fragment in two passes over the same split lines.
 * collectDefinitions first gathers the link reference definitions, skipping front matter and
 * fenced code and stripping quote markers, so that references may come before their definitions.
 * BlockRenderer then walks the lines and picks one block kind per line in a fixed order; block
 * quotes and list items recurse through appendBlocks at depth + 1 and write into the same output
 * string. The text of headings, paragraphs and table cells goes through renderInline, which swaps
 * links, code spans, autolinks and escapes for numbered placeholders, runs four emphasis passes
 * over what is left, and then puts the placeholder HTML back. One Definitions object is shared by
 * pointer across all nesting, and its mutable budget shrinks with every reference it resolves.
 */
#include "MarkdownRenderer.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

// Everything but the two entry points is local to this file. Every decision
// looks at single bytes and only at ASCII values; bytes 0x80 and above are
// text. The sections follow the order in which a render uses them: lines and
// link definitions, line classifiers, inline text, links, tables, code
// blocks, blocks, and the document entry.

namespace ZOQ::mdpreview {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// Block quotes, list items, link text and bracket nesting all stop here.
constexpr std::int32_t kMaxDepth = 32;

// ---------------------------------------------------------------- records

struct Line {
    std::string_view text; // without its line break; points into the split text
    // Zero-based index in the text that was split. Nested quotes and list items split their own
    // inner text, so their numbers start again at zero; only the top level reports numbers through
    // sourceLines.
    std::int32_t number = 0;
};

// Holds the destination and title exactly as written; appendEscaped is applied only when they are
// copied into an attribute.
struct LinkDefinition {
    std::string url;
    std::string title;
};

// The document's link definitions, keyed by normalizeLabel (std::string
// compares bytes as unsigned char).
struct Definitions {
    // std::less<> makes the comparator transparent. try_emplace in collectDefinitions never
    // overwrites an entry, so the first definition of a label wins.
    std::map<std::string, LinkDefinition, std::less<>> entries;
    // Bytes that resolved references may still copy into the output. One
    // long destination referenced many times would otherwise make the output
    // grow with the square of the text.
    mutable std::size_t expansionBudget = 0;
};

// What references may copy: eight times the document, and 1 MiB more.
std::size_t expansionBudgetFor(std::size_t textSize)
{
    // For example, a 1000-byte document may copy 8000 + 1048576 = 1056576 bytes from definitions.
    // After that, further references stay plain text.
    return textSize * 8 + (std::size_t(1) << 20);
}

// depth counts the quote and list levels above the current call. tight makes paragraphs come out
// without <p> tags, as in list items of a tight list.
struct BlockContext {
    const Definitions* definitions = nullptr;
    std::int32_t depth = 0;
    bool tight = false;
};

// inLink is set while a link's label is rendered, so that bare URLs are not linked a second time
// inside it. depth counts nested link labels and is capped at kMaxDepth.
struct InlineContext {
    const Definitions* definitions = nullptr;
    bool inLink = false;
    std::int32_t depth = 0;
};

// ------------------------------------------------------------ byte classes

bool isWhitespace(unsigned char c)
{
    // Accepts tab, line feed, vertical tab, form feed, carriage return and space.
    return (c >= 9 && c <= 13) || c == ' ';
}
bool isSpaceOrTab(unsigned char c)
{
    return c == ' ' || c == '\t';
}
bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isAlnum(unsigned char c)
{
    return isLetter(c) || isDigit(c);
}
bool isAsciiPunctuation(unsigned char c)
{
    // Accepts every printable ASCII byte from '!' to '~' that is not a letter or a digit.
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// An empty line counts as blank.
bool isBlank(std::string_view line)
{
    for (const char c : line) {
        if (!isWhitespace(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Drops the bytes of a class from the end, and from the front when asked.
std::string_view trimmed(std::string_view s, bool (*drop)(unsigned char), bool front)
{
    while (front && !s.empty() && drop(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && drop(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string_view trimSpacesAndTabs(std::string_view s)
{
    return trimmed(s, isSpaceOrTab, true);
}
std::string_view trimTrailingSpacesAndTabs(std::string_view s)
{
    return trimmed(s, isSpaceOrTab, false);
}
std::string_view trimWhitespace(std::string_view s)
{
    return trimmed(s, isWhitespace, true);
}

bool contains(std::string_view s, char c)
{
    return s.find(c) != npos;
}

// A set of bytes looked up in one step; std::string_view::find_first_of
// would search the set once for every byte of the text.
class ByteSet {
public:
    // Reading stops at the terminating NUL, so byte 0 can never be a member.
    constexpr explicit ByteSet(const char* bytes)
    {
        for (; *bytes != '\0'; ++bytes)
            member_[static_cast<unsigned char>(*bytes)] = true;
    }
    constexpr bool has(char c) const { return member_[static_cast<unsigned char>(c)]; }
    // Returns npos when from is at or past the end of s, as well as when no member is found.
    std::size_t findIn(std::string_view s, std::size_t from) const
    {
        for (std::size_t p = from; p < s.size(); ++p) {
            if (has(s[p]))
                return p;
        }
        return npos;
    }

private:
    std::array<bool, 256> member_{};
};

// Escapes the four bytes that matter inside HTML text and double-quoted attributes. A single quote
// is copied as it is, because every attribute this file writes is double-quoted.
void appendEscapedChar(std::string& out, char c)
{
    switch (c) {
    case '"':
        out += "&quot;";
        break;
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    default:
        out += c;
        break;
    }
}

constexpr std::array<bool, 256> escapeTable()
{
    std::array<bool, 256> t{};
    t[static_cast<unsigned char>('"')] = t[static_cast<unsigned char>('&')] = true;
    t[static_cast<unsigned char>('<')] = t[static_cast<unsigned char>('>')] = true;
    return t;
}
// Must mark the same four bytes that appendEscapedChar replaces; any other byte is copied without
// a lookup.
constexpr std::array<bool, 256> kNeedsEscape = escapeTable();

// Copies each run of plain bytes with one append and escapes only the marked bytes between runs.
void appendEscaped(std::string& out, std::string_view s)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (kNeedsEscape[static_cast<unsigned char>(s[i])]) {
            out.append(s, plain, i - plain);
            appendEscapedChar(out, s[i]);
            plain = i + 1;
        }
    }
    out.append(s, plain, s.size() - plain);
}

// ------------------------------------------------- lines and definitions

std::vector<Line> splitLines(std::string_view text)
{
    // Counts the line feeds first so that the vector is allocated only once.
    std::vector<Line> lines;
    std::size_t feeds = 0;
    for (std::size_t p = text.find('\n'); p != npos; p = text.find('\n', p + 1))
        ++feeds;
    lines.reserve(feeds + 1);
    std::int32_t number = 0;
    std::size_t start = 0;
    // Lines break only at '\n'. A '\r' before it is dropped so CRLF text gives the same lines, but
    // a lone '\r' does not end a line.
    while (start <= text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == npos)
            break;
        std::string_view line = text.substr(start, feed - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({line, number++});
        start = feed + 1;
    }
    std::string_view rest = text.substr(std::min(start, text.size()));
    // A final '\n' does not produce an empty last line, while empty text still yields one empty
    // line. For example, "a\r\nb\n" gives "a" (0) and "b" (1) and nothing more.
    if (!rest.empty() || lines.empty()) {
        if (!rest.empty() && rest.back() == '\r')
            rest.remove_suffix(1);
        lines.push_back({rest, number});
    }
    return lines;
}

bool isFrontMatterKeyLine(std::string_view line)
{
    std::size_t k = 0;
    while (k < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[k]);
        if (!(isAlnum(c) || c == '_' || c == '-' || c == '.'))
            break;
        ++k;
    }
    if (k == 0 || k >= line.size() || line[k] != ':')
        return false;
    return k + 1 == line.size() || isSpaceOrTab(static_cast<unsigned char>(line[k + 1]));
}

// Returns the index of the first line after the closing delimiter, or 0 when the text has no front
// matter. The opening "---" must be the first line. Blank, indented, '#' comment and "- " item
// lines are skipped. At least one key line must come before a closing "---" or "...". Any other
// line, or no closing line at all, means the text has no front matter. Example: "---", "title: x",
// "---" gives 3.
std::size_t frontMatterEnd(const std::vector<Line>& lines)
{
    if (lines.size() < 3 || trimTrailingSpacesAndTabs(lines[0].text) != "---")
        return 0;
    bool keySeen = false;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string_view line = trimTrailingSpacesAndTabs(lines[k].text);
        if (line.empty())
            continue;
        if (line == "---" || line == "...")
            return keySeen ? k + 1 : 0;
        const char first = line[0];
        if (first == ' ' || first == '\t' || first == '#')
            continue;
        if (first == '-' && (line.size() == 1 || line[1] == ' '))
            continue;
        if (!isFrontMatterKeyLine(line))
            return 0;
        keySeen = true;
    }
    return 0;
}

// Leading spaces and tabs in columns; a tab moves to the next multiple of 4.
std::size_t indentWidth(std::string_view line)
{
    std::size_t columns = 0;
    for (const char c : line) {
        if (c == ' ')
            ++columns;
        else if (c == '\t')
            columns = (columns / 4 + 1) * 4;
        else
            break;
    }
    return columns;
}

std::size_t skipSpacesAndTabs(std::string_view s, std::size_t p)
{
    while (p < s.size() && isSpaceOrTab(static_cast<unsigned char>(s[p])))
        ++p;
    return p;
}

// Matches a one-line definition of the form [label]: destination "title". The label may not
// contain an unescaped '[', and a backslash skips the byte after it. The destination is either a
// non-empty <...> or a run of bytes without spaces or tabs. The title is optional, may be quoted
// with "", '' or (), and must end the line. Outputs are raw text, with backslashes kept.
bool matchLinkDefinition(const Line& line, std::string& label, std::string& url, std::string& title)
{
    const std::string_view s = line.text;
    std::size_t p = skipSpacesAndTabs(s, 0);
    if (p == s.size() || indentWidth(s) > 3 || s[p] != '[')
        return false;
    ++p;
    const std::size_t labelStart = p;
    while (true) {
        if (p >= s.size() || s[p] == '[')
            return false;
        if (s[p] == '\\' && p + 1 < s.size()) {
            p += 2;
            continue;
        }
        if (s[p] == ']')
            break;
        ++p;
    }
    const std::string_view rawLabel = s.substr(labelStart, p - labelStart);
    if (trimWhitespace(rawLabel).empty())
        return false;
    ++p;
    if (p >= s.size() || s[p] != ':')
        return false;
    p = skipSpacesAndTabs(s, p + 1);
    if (p == s.size())
        return false;
    std::string_view destination;
    if (s[p] == '<') {
        const std::size_t close = s.find('>', p + 1);
        // An empty "<>" destination is rejected.
        if (close == npos || close == p + 1)
            return false;
        destination = s.substr(p + 1, close - p - 1);
        p = close + 1;
    } else {
        const std::size_t start = p;
        while (p < s.size() && !isSpaceOrTab(static_cast<unsigned char>(s[p])))
            ++p;
        destination = s.substr(start, p - start);
    }
    p = skipSpacesAndTabs(s, p);
    std::string_view titleText;
    if (p < s.size()) {
        const char opener = s[p];
        if (opener != '"' && opener != '\'' && opener != '(')
            return false;
        const char closer = opener == '(' ? ')' : opener;
        // The title ends at the first closing byte; escapes are not recognised inside it.
        const std::size_t close = s.find(closer, p + 1);
        if (close == npos)
            return false;
        titleText = s.substr(p + 1, close - p - 1);
        if (skipSpacesAndTabs(s, close + 1) != s.size())
            return false;
    }
    label.assign(rawLabel);
    url.assign(destination);
    title.assign(titleText);
    return true;
}

// References and definitions both go through this key, so they match regardless of case and
// spacing. Example: " Foo\t BAR " becomes "foo bar": the ends are trimmed, each whitespace run
// becomes one space, and ASCII letters are lowered.
std::string normalizeLabel(std::string_view label)
{
    label = trimWhitespace(label);
    std::string key;
    key.reserve(label.size());
    bool inSpace = false;
    for (const char c : label) {
        if (isWhitespace(static_cast<unsigned char>(c))) {
            inSpace = true;
            continue;
        }
        if (inSpace)
            key += ' ';
        inSpace = false;
        key += asciiLower(c);
    }
    return key;
}

// ------------------------------------------------------ line classifiers

struct ListMarker {
    std::int32_t kind = 0; // 0 none, 1 bullet, 2 ordered
    char delimiter = 0;
    std::int32_t start = 1;
    // Byte index in the marker's line where the item's first-line text starts.
    std::size_t contentStart = 0;
    // Number of indentation columns that continuation lines need in order to belong to the item.
    std::size_t contentIndent = 0;
};

// Characters, not columns.
std::size_t leadingSpaces(std::string_view line)
{
    return skipSpacesAndTabs(line, 0);
}

// Up to three spaces (spaces only); npos when the line ends within them.
std::size_t skipUpToThreeSpaces(std::string_view line)
{
    std::size_t p = 0;
    while (p < 3 && p < line.size() && line[p] == ' ')
        ++p;
    return p < line.size() ? p : npos;
}

// Removes up to columns columns of leading indentation and stops at the first byte that is neither
// a space nor a tab, so a line indented less keeps the rest of its text. Example: with columns 2,
// "\tx" becomes "  x".
void appendStripIndent(std::string& out, std::string_view line, std::size_t columns)
{
    std::size_t col = 0;
    std::size_t p = 0;
    if (columns > 0) {
        while (p < line.size() && col < columns) {
            if (line[p] == ' ') {
                ++col;
            } else if (line[p] == '\t') {
                const std::size_t next = (col / 4 + 1) * 4;
                if (next > columns) {
                    // The tab is split: what lies beyond the stripped columns stays as spaces.
                    out.append(next - columns, ' ');
                    out.append(line.substr(p + 1));
                    return;
                }
                col = next;
            } else {
                break;
            }
            ++p;
        }
    }
    out.append(line.substr(p));
}

// An opening or closing fence is a run of three or more backticks or tildes after at most three
// spaces. info is the rest of the line with its ends trimmed. Example: "  ```cpp x" gives '`', 3
// and "cpp x".
bool matchFence(std::string_view line, char& fenceChar, std::size_t& runLength, std::string& info)
{
    const std::size_t b = skipUpToThreeSpaces(line);
    if (b == npos || (line[b] != '`' && line[b] != '~'))
        return false;
    const char c = line[b];
    std::size_t e = b;
    while (e < line.size() && line[e] == c)
        ++e;
    if (e - b < 3)
        return false;
    fenceChar = c;
    runLength = e - b;
    info.assign(trimSpacesAndTabs(line.substr(e)));
    return true;
}

// Matches an ATX heading of 1 to 6 '#' followed by a space, a tab or the end of the line. A
// closing run of '#' is removed only when a space or tab comes before it, or when it is the whole
// content. Examples: "## Title ##" gives 2 and "Title"; "# C#" keeps "C#"; "### ###" gives an
// empty heading.
bool matchHeading(std::string_view line, std::int32_t& level, std::string_view& text)
{
    const std::size_t b = skipUpToThreeSpaces(line);
    if (b == npos)
        return false;
    std::size_t e = b;
    while (e < line.size() && line[e] == '#')
        ++e;
    const std::size_t run = e - b;
    if (run < 1 || run > 6)
        return false;
    if (e < line.size() && !isSpaceOrTab(static_cast<unsigned char>(line[e])))
        return false;
    std::string_view content = trimSpacesAndTabs(line.substr(e));
    std::size_t hashes = content.size();
    while (hashes > 0 && content[hashes - 1] == '#')
        --hashes;
    if (hashes < content.size()) {
        if (hashes == 0)
            content = {};
        else if (isSpaceOrTab(static_cast<unsigned char>(content[hashes - 1])))
            content = trimTrailingSpacesAndTabs(content.substr(0, hashes));
    }
    level = std::int32_t(run);
    text = content;
    return true;
}

// Needs three or more of one mark out of '*', '-' and '_'. Spaces and tabs may stand anywhere, so
// "- - -" is a break; a second kind of mark rejects the line.
bool matchThematicBreak(std::string_view line)
{
    if (line.empty() || leadingSpaces(line) > 3)
        return false;
    char mark = 0;
    std::size_t marks = 0;
    for (const char c : line) {
        if (c == ' ' || c == '\t')
            continue;
        if (c != '*' && c != '-' && c != '_')
            return false;
        if (mark != 0 && c != mark)
            return false;
        mark = c;
        ++marks;
    }
    return marks >= 3;
}

// Accepts one run of '=' (level 1) or '-' (level 2) followed only by spaces or tabs. "-- -" is
// rejected because a second run follows. The non-blank test keeps line[p] inside the line.
bool matchSetextUnderline(std::string_view line, std::int32_t& level)
{
    if (indentWidth(line) > 3 || isBlank(line))
        return false;
    std::size_t p = leadingSpaces(line);
    const char c = line[p];
    if (c != '=' && c != '-')
        return false;
    while (p < line.size() && line[p] == c)
        ++p;
    if (skipSpacesAndTabs(line, p) != line.size())
        return false;
    level = c == '=' ? 1 : 2;
    return true;
}

// Matches bullets '-', '+' or '*', and ordered markers of up to nine digits followed by '.' or
// ')'. Every marker must be followed by a space or tab. When the spacing after the marker is 1 to
// 4 columns, the content starts after it; wider spacing keeps just one column. Example: "- foo"
// gives contentStart 2 and contentIndent 2. "1.     x" has 5 columns of spacing, so it gives
// contentStart 3 and contentIndent 3.
bool detectListMarker(std::string_view line, ListMarker& marker)
{
    const std::size_t b = skipUpToThreeSpaces(line);
    if (b == npos)
        return false;
    ListMarker m;
    std::size_t p = 0;
    const char c = line[b];
    if (c == '-' || c == '+' || c == '*') {
        m.kind = 1;
        m.delimiter = c;
        m.start = 1;
        p = b + 1;
    } else if (isDigit(static_cast<unsigned char>(c))) {
        std::size_t e = b;
        std::int32_t value = 0;
        while (e < line.size() && isDigit(static_cast<unsigned char>(line[e]))) {
            // Refusing a tenth digit keeps value within 999999999, which fits std::int32_t.
            if (e - b == 9)
                return false;
            value = value * 10 + (line[e] - '0');
            ++e;
        }
        if (e >= line.size() || (line[e] != '.' && line[e] != ')'))
            return false;
        m.kind = 2;
        m.delimiter = line[e];
        m.start = value;
        p = e + 1;
    } else {
        return false;
    }
    if (p >= line.size() || !isSpaceOrTab(static_cast<unsigned char>(line[p])))
        return false;
    std::size_t width = 0;
    std::size_t e = p;
    while (e < line.size() && isSpaceOrTab(static_cast<unsigned char>(line[e]))) {
        // A tab advances the width to the next multiple of 4, counted from the marker's byte
        // offset p.
        width += line[e] == ' ' ? 1 : 4 - ((width + p) % 4);
        ++e;
    }
    m.contentStart = width <= 4 ? e : p + 1;
    m.contentIndent = width <= 4 && e < line.size() ? p + width : p + 1;
    marker = m;
    return true;
}

// leadingSpaces counts tabs as well as spaces, so up to three of either may come before the '>'.
bool isBlockQuoteStart(std::string_view line)
{
    const std::size_t p = leadingSpaces(line);
    return p <= 3 && p < line.size() && line[p] == '>';
}

// These line kinds end a paragraph, a table body or a lazy list continuation. A setext underline
// and a table start are tested by their callers instead.
bool startsNewBlock(std::string_view line)
{
    if (line.empty())
        return false;
    std::int32_t level = 0;
    std::string_view headingText;
    char fenceChar = 0;
    std::size_t run = 0;
    std::string info;
    ListMarker marker;
    return matchHeading(line, level, headingText) || matchFence(line, fenceChar, run, info) || matchThematicBreak(line)
           || isBlockQuoteStart(line) || detectListMarker(line, marker);
}

// ----------------------------------------------------------- inline text

struct DelimiterSpec {
    const char* chars;
    std::int32_t runLength;
    const char* openTag;
    const char* closeTag;
};

// renderInline applies the specs in this order: runs of three, two and one, then strikethrough.
// Each pass matches only runs of exactly its length, and the tags it writes contain no delimiter
// bytes. Example: "**a** and *b*" is left alone by the first pass, becomes "<strong>a</strong> and
// *b*" in the second, and the third pass wraps b in <em>.
constexpr DelimiterSpec kStrongEmphasisSpec{"*_", 3, "<strong><em>", "</em></strong>"};
constexpr DelimiterSpec kStrongSpec{"*_", 2, "<strong>", "</strong>"};
constexpr DelimiterSpec kEmphasisSpec{"*_", 1, "<em>", "</em>"};
constexpr DelimiterSpec kStrikeSpec{"~", 2, "<del>", "</del>"};

// p must index a byte inside s.
std::size_t runLengthAt(std::string_view s, std::size_t p)
{
    const char c = s[p];
    std::size_t e = p;
    while (e < s.size() && s[e] == c)
        ++e;
    return e - p;
}

// An opener is a run of exactly runLength that is not followed by whitespace; an opening '_' must
// also not follow a letter or digit. The closer is the next run of the same byte and length that
// is not preceded by whitespace; a closing '_' must also not be followed by a letter or digit. The
// text between them is matched again recursively. Example: "a_b_c" stays as it is, because the
// first '_' follows 'a'.
std::string matchDelimiters(std::string_view text, const DelimiterSpec& spec)
{
    const std::size_t runLength = std::size_t(spec.runLength);
    const ByteSet delimiters(spec.chars);
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n + 16);
    // Bytes whose closer search failed once: a later run of the same byte
    // could only find a subset of the runs already rejected.
    bool failed[2] = {false, false};
    std::size_t p = 0;
    while (p < n) {
        const std::size_t next = delimiters.findIn(text, p);
        if (next == npos) {
            out.append(text.substr(p));
            break;
        }
        out.append(text.substr(p, next - p));
        p = next;
        const char c = text[p];
        // Indexes failed by the byte. For "~" the byte always equals chars[0], so its index is 0.
        const std::size_t which = c == spec.chars[0] ? 0 : 1;
        const std::size_t r = runLengthAt(text, p);
        const bool mayOpen = r == runLength && !failed[which] && p + r < n
                             && !isWhitespace(static_cast<unsigned char>(text[p + r]))
                             && !(c == '_' && p > 0 && isAlnum(static_cast<unsigned char>(text[p - 1])));
        if (!mayOpen) {
            out.append(text.substr(p, r));
            p += r;
            continue;
        }
        std::size_t q = p + r;
        std::size_t closer = npos;
        while (q < n) {
            q = text.find(c, q);
            if (q == npos)
                break;
            // Runs of another length are skipped whole, so "**" is never split to close a single
            // '*'.
            const std::size_t len = runLengthAt(text, q);
            if (len == runLength && !isWhitespace(static_cast<unsigned char>(text[q - 1]))
                && (c != '_' || q + len == n || !isAlnum(static_cast<unsigned char>(text[q + len])))) {
                closer = q;
                break;
            }
            q += len;
        }
        if (closer == npos) {
            failed[which] = true;
            out.append(text.substr(p, r));
            p += r;
            continue;
        }
        out += spec.openTag;
        out += matchDelimiters(text.substr(p + r, closer - p - r), spec);
        out += spec.closeTag;
        p = closer + runLength;
    }
    return out;
}

// Takes the text by value, so when none of the bytes occur the string is moved back out and no
// copy is made.
std::string emphasisPass(std::string text, const DelimiterSpec& spec)
{
    bool any = false;
    for (const char* c = spec.chars; *c != '\0' && !any; ++c)
        any = text.find(*c) != npos;
    if (!any)
        return text;
    return matchDelimiters(text, spec);
}

// Finds the first byte of a set at or after a position. Link attempts that
// fail are retried one byte on, so many of them ask about the same stretch;
// remembering the last answer keeps that linear.
class FirstOfCache {
public:
    explicit FirstOfCache(const char* set)
        : set_(set)
    {
    }
    // A cached answer still holds for any p between from_ and at_, because no member byte lies in
    // that stretch. The cache is only correct while every call passes the same text. When no
    // member exists, it returns text.size(), not npos.
    std::size_t find(std::string_view text, std::size_t p)
    {
        if (from_ != npos && p >= from_ && p <= at_)
            return at_;
        const std::size_t hit = set_.findIn(text, p);
        from_ = p;
        at_ = hit == npos ? text.size() : hit;
        return at_;
    }

private:
    ByteSet set_;
    std::size_t from_ = npos;
    std::size_t at_ = npos;
};

// The closing run of a code span is the next run of exactly the opening
// length. Every run after the first opener is indexed once, by length and
// position, so that openers without a closer cost no rescan.
class BacktickRuns {
public:
    // The index is built on the first call, from the end of the first opener. Later calls come
    // from the left-to-right scan with larger from, so earlier runs are never needed. lower_bound
    // on (length, from) finds the first run of that length at or after from. Example: in "`a``b`",
    // the first call has from 1; the index holds (1,5) and (2,2), so the closer is at 5.
    std::size_t closerFor(std::string_view text, std::size_t from, std::size_t length)
    {
        if (!indexed_) {
            indexed_ = true;
            std::size_t p = from;
            while ((p = text.find('`', p)) != npos) {
                const std::size_t len = runLengthAt(text, p);
                runs_.emplace_back(len, p);
                p += len;
            }
            std::sort(runs_.begin(), runs_.end());
        }
        const auto it = std::lower_bound(runs_.begin(), runs_.end(), std::make_pair(length, from));
        return it != runs_.end() && it->first == length ? it->second : npos;
    }

private:
    bool indexed_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> runs_;
};

// work holds the escaped text, with a marker "\x01" index "\x02" wherever a finished construct was
// taken out. fragments holds their HTML. This keeps link and code markup out of the emphasis
// passes, which see only the markers.
struct InlineScan {
    std::string_view text;
    const InlineContext& context;
    std::string work;
    std::vector<std::string> fragments;
    BacktickRuns backticks;
    FirstOfCache destinationEnd{" \t)"};
    FirstOfCache angleDestinationEnd{"\n>"};

    // Example: with three fragments stored, this appends "\x01" "3" "\x02" and stores html as
    // fragment 3.
    void addFragment(std::string html)
    {
        work += '\x01';
        work += std::to_string(fragments.size());
        work += '\x02';
        fragments.push_back(std::move(html));
    }
};

// Declared ahead because linkHtml renders a link's label through it.
std::string renderInline(std::string_view text, const InlineContext& context);

// ------------------------------------------------------------------ links

// The index of the ']' that closes the '[' at open, or npos.
std::size_t matchBracket(std::string_view text, std::size_t open)
{
    std::int32_t count = 1;
    for (std::size_t p = open + 1; p < text.size(); ++p) {
        const char c = text[p];
        if (c == '\\' && p + 1 < text.size()) {
            ++p;
        } else if (c == '[') {
            if (count >= kMaxDepth)
                return npos;
            ++count;
        } else if (c == ']') {
            if (--count == 0)
                return p;
        }
    }
    return npos;
}

// Matches an inline link tail "[label](destination "title")". An angle destination runs to '>' or
// a line feed. A plain destination stops at a space, tab or ')', so a parenthesis ends it. The
// title uses ' or " and ends at the next matching quote. label is the raw bracket text, and end is
// the index after ')'.
bool parseBracketed(InlineScan& scan, std::size_t open, std::string& label, std::string& destination,
                    std::string& title, std::size_t& end)
{
    const std::string_view text = scan.text;
    const std::size_t n = text.size();
    const std::size_t close = matchBracket(text, open);
    if (close == npos || close + 1 >= n || text[close + 1] != '(')
        return false;
    std::size_t p = skipSpacesAndTabs(text, close + 2);
    std::string_view dest;
    if (p < n && text[p] == '<') {
        const std::size_t stop = scan.angleDestinationEnd.find(text, p + 1);
        dest = text.substr(p + 1, stop - p - 1);
        // p moves past the '>' only when one was found. A line feed or the end of the text leaves
        // p there, and the ')' test below then fails.
        p = stop < n && text[stop] == '>' ? stop + 1 : stop;
    } else {
        const std::size_t stop = scan.destinationEnd.find(text, p);
        dest = text.substr(p, stop - p);
        p = stop;
    }
    p = skipSpacesAndTabs(text, p);
    if (p >= n)
        return false;
    std::string_view titleText;
    if (text[p] == '\'' || text[p] == '"') {
        const std::size_t closeQuote = text.find(text[p], p + 1);
        if (closeQuote == npos)
            return false;
        titleText = text.substr(p + 1, closeQuote - p - 1);
        p = closeQuote + 1;
    }
    p = skipSpacesAndTabs(text, p);
    if (p >= n || text[p] != ')')
        return false;
    label.assign(text.substr(open + 1, close - open - 1));
    destination.assign(dest);
    title.assign(titleText);
    end = p + 1;
    return true;
}

void appendTitle(std::string& out, std::string_view title)
{
    if (title.empty())
        return;
    out += " title=\"";
    appendEscaped(out, title);
    out += '"';
}

// The label is rendered again with inLink set and depth + 1, so emphasis and code still work
// inside link text.
std::string linkHtml(std::string_view label, std::string_view destination, std::string_view title,
                     const InlineContext& context)
{
    std::string out = "<a href=\"";
    appendEscaped(out, destination);
    out += '"';
    appendTitle(out, title);
    out += '>';
    const InlineContext child{context.definitions, true, context.depth + 1};
    out += renderInline(label, child);
    out += "</a>";
    return out;
}

// The alt text is the raw label, escaped but not rendered, so any markup in it shows literally.
std::string imageHtml(std::string_view label, std::string_view destination, std::string_view title)
{
    std::string out = "<img src=\"";
    appendEscaped(out, destination);
    out += "\" alt=\"";
    appendEscaped(out, label);
    out += '"';
    appendTitle(out, title);
    out += " />";
    return out;
}

// Resolves the full "[text][label]", collapsed "[text][]" and shortcut "[text]" forms. An empty
// second label falls back to the text. Each hit charges the definition's URL and title size to the
// shared budget. Example: with 10 bytes left, a 20-byte URL fails, and the brackets stay text.
bool parseReference(std::string_view text, std::size_t open, const InlineContext& context, bool image,
                    std::string& html, std::size_t& end)
{
    if (context.definitions == nullptr || context.depth >= kMaxDepth)
        return false;
    const std::size_t close = matchBracket(text, open);
    if (close == npos)
        return false;
    const std::string_view label = text.substr(open + 1, close - open - 1);
    std::size_t after = close + 1;
    std::string key;
    if (after < text.size() && text[after] == '[') {
        const std::size_t secondClose = matchBracket(text, after);
        if (secondClose == npos)
            return false;
        key = normalizeLabel(text.substr(after + 1, secondClose - after - 1));
        after = secondClose + 1;
    }
    if (key.empty())
        key = normalizeLabel(label);
    const auto found = context.definitions->entries.find(key);
    if (found == context.definitions->entries.end())
        return false;
    const std::size_t cost = found->second.url.size() + found->second.title.size();
    if (cost > context.definitions->expansionBudget)
        return false;
    context.definitions->expansionBudget -= cost;
    html = image ? imageHtml(label, found->second.url, found->second.title)
                 : linkHtml(label, found->second.url, found->second.title, context);
    end = after;
    return true;
}

// open points at the '[' after '!'. The inline form is tried before a reference.
bool tryImage(InlineScan& scan, std::size_t open, std::size_t& end)
{
    std::string label, destination, title, html;
    if (parseBracketed(scan, open, label, destination, title, end)) {
        scan.addFragment(imageHtml(label, destination, title));
        return true;
    }
    if (parseReference(scan.text, open, scan.context, true, html, end)) {
        scan.addFragment(std::move(html));
        return true;
    }
    return false;
}

bool tryLink(InlineScan& scan, std::size_t open, std::size_t& end)
{
    std::string label, destination, title, html;
    // Inline links are refused once depth reaches kMaxDepth; linkHtml adds one level to the depth
    // for each nested label.
    if (scan.context.depth <= kMaxDepth - 1 && parseBracketed(scan, open, label, destination, title, end)) {
        scan.addFragment(linkHtml(label, destination, title, scan.context));
        return true;
    }
    if (parseReference(scan.text, open, scan.context, false, html, end)) {
        scan.addFragment(std::move(html));
        return true;
    }
    return false;
}

// ----------------------------------------------- code spans and autolinks

// Returns the position after the construct, or npos when the backticks are text.
std::size_t tryCodeSpan(InlineScan& scan, std::size_t i)
{
    const std::string_view text = scan.text;
    const std::size_t r = runLengthAt(text, i);
    // A backtick run at the very end of the text cannot open a span.
    if (i + r >= text.size())
        return npos;
    const std::size_t j = scan.backticks.closerFor(text, i + r, r);
    if (j == npos)
        return npos;
    std::string_view content = text.substr(i + r, j - i - r);
    // One space is removed from each end only when both ends have one and the content is not all
    // spaces. For example, "`` `x` ``" gives the code "`x`". The content is escaped, never
    // rendered.
    if (content.size() >= 2 && content.front() == ' ' && content.back() == ' '
        && content.find_first_not_of(' ') != npos)
        content = content.substr(1, content.size() - 2);
    std::string html = "<code>";
    appendEscaped(html, content);
    html += "</code>";
    scan.addFragment(std::move(html));
    return j + r;
}

bool isUriAutolink(std::string_view s)
{
    if (s.empty() || !isLetter(static_cast<unsigned char>(s[0])))
        return false;
    for (std::size_t k = 1; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c == ':')
            return true;
        if (!(isAlnum(c) || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return false;
}

// Matches "<...>" with no whitespace or '<' inside. A scheme makes a plain link, and anything else
// containing '@' becomes a mailto link. In every other case the function returns npos, and the
// caller writes the '<' as "&lt;".
std::size_t tryAutolink(InlineScan& scan, std::size_t i)
{
    const std::string_view text = scan.text;
    std::size_t q = i + 1;
    while (q < text.size() && text[q] != '>') {
        if (isWhitespace(static_cast<unsigned char>(text[q])) || text[q] == '<')
            return npos;
        ++q;
    }
    if (q >= text.size())
        return npos;
    const std::string_view s = text.substr(i + 1, q - i - 1);
    std::string html;
    if (isUriAutolink(s)) {
        html = "<a href=\"";
    } else if (contains(s, '@')) {
        html = "<a href=\"mailto:";
    } else {
        return npos;
    }
    appendEscaped(html, s);
    html += "\">";
    appendEscaped(html, s);
    html += "</a>";
    scan.addFragment(std::move(html));
    return q + 1;
}

bool isTrailingUrlPunctuation(char c)
{
    switch (c) {
    case '!':
    case '*':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
    case '_':
    case '~':
        return true;
    default:
        return false;
    }
}

std::size_t tryBareUrl(InlineScan& scan, std::size_t i)
{
    const std::string_view text = scan.text;
    std::size_t prefix = 0;
    bool www = false;
    if (asciiStartsWithIgnoringCase(text, i, "http://")) {
        prefix = 7;
    } else if (asciiStartsWithIgnoringCase(text, i, "https://")) {
        prefix = 8;
    } else if (asciiStartsWithIgnoringCase(text, i, "www.")) {
        // Trimming stops at a letter or digit, so the fifth byte decides at once.
        if (i + 4 >= text.size() || !isAlnum(static_cast<unsigned char>(text[i + 4])))
            return npos;
        prefix = 4;
        www = true;
    } else {
        return npos;
    }
    std::size_t end = i;
    std::size_t opens = 0;
    std::size_t closes = 0;
    while (end < text.size() && !isWhitespace(static_cast<unsigned char>(text[end])) && text[end] != '<') {
        opens += text[end] == '(';
        closes += text[end] == ')';
        ++end;
    }
    while (end > i) {
        const char last = text[end - 1];
        if (isTrailingUrlPunctuation(last)) {
            --end;
        } else if (last == ')' && closes > opens) {
            --closes;
            --end;
        } else {
            break;
        }
    }
    if (end <= i + prefix)
        return npos;
    const std::string_view candidate = text.substr(i, end - i);
    std::string html = "<a href=\"";
    if (www)
        html += "http://";
    appendEscaped(html, candidate);
    html += "\">";
    appendEscaped(html, candidate);
    html += "</a>";
    scan.addFragment(std::move(html));
    return end;
}

// Bytes that may begin a construct, or need an entity, in the main scan.
constexpr std::array<bool, 256> inlineSpecialTable()
{
    std::array<bool, 256> t{};
    for (const char c : {'!', '\\', '`', '[', '<', '>', '"', '&', 'h', 'H', 'w', 'W', '\x01'})
        t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kInlineSpecial = inlineSpecialTable();

// Keeps bare URLs from starting inside a word, while '(' and the emphasis bytes may come right
// before one.
bool mayPrecedeBareUrl(char c)
{
    return isWhitespace(static_cast<unsigned char>(c)) || c == '(' || c == '*' || c == '~' || c == '_';
}

// Replaces each marker with its fragment. A marker without digits, without its '\x02', or with an
// index out of range copies its '\x01' as a byte, and scanning goes on after it.
void appendFragments(std::string& out, std::string_view work, const std::vector<std::string>& fragments)
{
    std::size_t p = 0;
    while (p < work.size()) {
        const std::size_t marker = work.find('\x01', p);
        if (marker == npos) {
            out.append(work.substr(p));
            break;
        }
        out.append(work.substr(p, marker - p));
        std::size_t q = marker + 1;
        std::size_t index = 0;
        bool tooLarge = false;
        while (q < work.size() && isDigit(static_cast<unsigned char>(work[q]))) {
            // Once the index passes the fragment count, later digits no longer change it, so a
            // long run of digits cannot overflow it.
            if (index > fragments.size())
                tooLarge = true;
            else
                index = index * 10 + std::size_t(work[q] - '0');
            ++q;
        }
        if (q > marker + 1 && q < work.size() && work[q] == '\x02' && !tooLarge && index < fragments.size()) {
            out += fragments[index];
            p = q + 1;
        } else {
            out += '\x01';
            p = marker + 1;
        }
    }
}

// Scans the text once. plain marks the first byte not yet copied, and flush copies the ordinary
// bytes up to a construct. Each construct either stores a fragment and jumps past it, or sets
// plain back so that its bytes are copied later as text. The escaped work text then goes through
// the emphasis passes, and finally the fragments are put back.
std::string renderInline(std::string_view text, const InlineContext& context)
{
    if (text.empty())
        return {};
    InlineScan scan{text, context, {}, {}, {}};
    scan.work.reserve(text.size());
    std::string& work = scan.work;
    const std::size_t n = text.size();
    std::size_t plain = 0; // start of the ordinary bytes not copied yet
    std::size_t i = 0;
    const auto flush = [&](std::size_t upTo) {
        work.append(text.substr(plain, upTo - plain));
        plain = upTo;
    };
    while (i < n) {
        const char c = text[i];
        if (!kInlineSpecial[static_cast<unsigned char>(c)]) {
            ++i;
            continue;
        }
        std::size_t next = npos;
        switch (c) {
        case '!':
            if (i + 1 < n && text[i + 1] == '[') {
                flush(i);
                if (tryImage(scan, i + 1, next)) {
                    i = plain = next;
                    continue;
                }
                // The '!' stays text. The '[' after it is tried next as an ordinary link, so a
                // failed "![x]" may still become "!" followed by a link.
                plain = i;
            }
            ++i;
            continue;
        case '\\':
            // An escaped punctuation byte becomes a fragment, so the emphasis passes cannot take
            // it as a delimiter. Example: "\*a\*" keeps both asterisks literal. A backslash before
            // any other byte stays as text.
            if (i + 1 < n && isAsciiPunctuation(static_cast<unsigned char>(text[i + 1]))) {
                flush(i);
                std::string escaped;
                appendEscapedChar(escaped, text[i + 1]);
                scan.addFragment(std::move(escaped));
                i = plain = i + 2;
                continue;
            }
            ++i;
            continue;
        case '`': {
            flush(i);
            next = tryCodeSpan(scan, i);
            if (next == npos) {
                // Unclosed: the opening run is text and the scan goes on after it.
                plain = i;
                // The whole run is skipped, so a shorter part of an unmatched run never opens a
                // span.
                i += runLengthAt(text, i);
            } else {
                i = plain = next;
            }
            continue;
        }
        case '[':
            flush(i);
            plain = i;
            if (tryLink(scan, i, next)) {
                i = plain = next;
                continue;
            }
            // On failure only the '[' is passed over, so brackets inside it may still form links.
            // FirstOfCache keeps these repeated tries from rescanning the same stretch.
            ++i;
            continue;
        case '<':
            flush(i);
            next = tryAutolink(scan, i);
            if (next == npos) {
                // Raw HTML is never passed through; a '<' that does not open an autolink becomes
                // an entity.
                work += "&lt;";
                i = plain = i + 1;
            } else {
                i = plain = next;
            }
            continue;
        case '\x01':
            // A marker byte from the source would let the text repeat any
            // fragment of the block; as a fragment of its own it stays a byte.
            flush(i);
            scan.addFragment(std::string(1, '\x01'));
            i = plain = i + 1;
            continue;
        case '"':
        case '&':
        case '>':
            flush(i);
            appendEscapedChar(work, c);
            i = plain = i + 1;
            continue;
        default: // h, H, w, W
            if (!context.inLink && (i == 0 || mayPrecedeBareUrl(text[i - 1]))
                && (asciiStartsWithIgnoringCase(text, i, "http") || asciiStartsWithIgnoringCase(text, i, "www."))) {
                flush(i);
                plain = i;
                next = tryBareUrl(scan, i);
                if (next != npos) {
                    i = plain = next;
                    continue;
                }
            }
            ++i;
            continue;
        }
    }
    flush(n);
    // The emphasis passes run on text in which all links, code spans and escapes are already
    // markers.
    std::string passed = emphasisPass(std::move(work), kStrongEmphasisSpec);
    passed = emphasisPass(std::move(passed), kStrongSpec);
    passed = emphasisPass(std::move(passed), kEmphasisSpec);
    passed = emphasisPass(std::move(passed), kStrikeSpec);
    // Without fragments, the text holds no markers and is already final.
    if (scan.fragments.empty())
        return passed;
    std::string out;
    out.reserve(passed.size() + 64);
    appendFragments(out, passed, scan.fragments);
    return out;
}

// ----------------------------------------------------------------- tables

enum class ColumnAlign : std::int32_t { None = 0, Left = 1, Center = 2, Right = 3 };

const char* alignAttribute(ColumnAlign align)
{
    switch (align) {
    case ColumnAlign::Left:
        return " align=\"left\"";
    case ColumnAlign::Center:
        return " align=\"center\"";
    case ColumnAlign::Right:
        return " align=\"right\"";
    case ColumnAlign::None:
        break;
    }
    return "";
}

// Splits a row on '|'. A backslash before '|' keeps only the pipe, and other escapes keep their
// backslash for the inline renderer. With codeAware set, pipes inside a backtick span of matching
// run length do not split. One leading pipe is skipped, and an empty last cell is dropped.
// Example: "| a | b |" gives " a " and " b ". A blank row gives one empty cell.
std::vector<std::string> splitRowOnPipes(std::string_view row, bool codeAware, bool& codeSpanOpen)
{
    std::vector<std::string> cells;
    codeSpanOpen = false;
    std::size_t p = skipSpacesAndTabs(row, 0);
    if (p == row.size()) {
        cells.emplace_back();
        return cells;
    }
    if (row[p] == '|')
        ++p;
    std::string cell;
    std::size_t openRun = 0;
    while (p < row.size()) {
        const char c = row[p];
        if (c == '\\' && p + 1 < row.size()) {
            if (row[p + 1] != '|')
                cell += c;
            cell += row[p + 1];
            p += 2;
        } else if (codeAware && c == '`') {
            const std::size_t len = runLengthAt(row, p);
            cell.append(len, '`');
            // A run of another length inside an open span is part of the span and does not close
            // it.
            if (openRun == 0)
                openRun = len;
            else if (openRun == len)
                openRun = 0;
            p += len;
        } else if (c == '|' && openRun == 0) {
            cells.push_back(std::move(cell));
            cell.clear();
            ++p;
        } else {
            cell += c;
            ++p;
        }
    }
    if (!cell.empty())
        cells.push_back(std::move(cell));
    if (cells.empty())
        cells.emplace_back();
    codeSpanOpen = openRun != 0;
    return cells;
}

std::vector<std::string> splitTableRow(std::string_view line)
{
    const std::string_view row = trimTrailingSpacesAndTabs(line);
    bool open = false;
    std::vector<std::string> cells = splitRowOnPipes(row, true, open);
    // A backtick run that stays open would hide every later pipe, so the row is split again with
    // backticks ignored.
    if (open)
        cells = splitRowOnPipes(row, false, open);
    for (std::string& cell : cells)
        cell = std::string(trimWhitespace(cell));
    return cells;
}

// Every cell must be dashes with optional colons at either end. Example: "|:--|--:|:-:|" gives
// Left, Right and Center. A lone ":" is rejected, and a required '|' keeps a bare "---" from
// counting as a delimiter row.
bool matchTableDelimiterRow(std::string_view line, std::vector<ColumnAlign>& aligns)
{
    if (indentWidth(line) > 3 || !contains(line, '|') || !contains(line, '-'))
        return false;
    aligns.clear();
    for (const std::string& cell : splitTableRow(line)) {
        if (cell.empty() || (cell[0] == ':' && cell.size() < 2))
            return false;
        std::string_view dashes = cell;
        const bool left = dashes.front() == ':';
        if (left)
            dashes.remove_prefix(1);
        const bool right = !dashes.empty() && dashes.back() == ':';
        if (right)
            dashes.remove_suffix(1);
        if (dashes.empty() || dashes.find_first_not_of('-') != npos)
            return false;
        aligns.push_back(left && right ? ColumnAlign::Center
                         : left        ? ColumnAlign::Left
                         : right       ? ColumnAlign::Right
                                       : ColumnAlign::None);
    }
    return !aligns.empty();
}

// The table test of the block renderer: a line with a pipe over a delimiter
// row with the same number of cells.
bool tableStartsAt(const std::vector<Line>& lines, std::size_t i, std::vector<ColumnAlign>& aligns)
{
    // Example: "a|b" over "-|-" has two header cells and two columns, so it starts a table;
    // "a|b|c" over the same row does not.
    return i + 1 < lines.size() && contains(lines[i].text, '|') && matchTableDelimiterRow(lines[i + 1].text, aligns)
           && splitTableRow(lines[i].text).size() == aligns.size();
}

// One cell per column: missing cells are written empty, extra ones dropped.
void appendTableCells(std::string& out, const char* tag, const std::vector<std::string>& cells,
                      const std::vector<ColumnAlign>& aligns, const InlineContext& context)
{
    for (std::size_t k = 0; k < aligns.size(); ++k) {
        out += '<';
        out += tag;
        out += alignAttribute(aligns[k]);
        out += '>';
        if (k < cells.size())
            out += renderInline(cells[k], context);
        out += "</";
        out += tag;
        out += '>';
    }
}

// Body rows run until a blank line or a line that starts a new block. next receives the first line
// after the table, and the tbody is left out when the table has no body rows.
std::string renderTable(const std::vector<Line>& lines, std::size_t header, const std::vector<ColumnAlign>& aligns,
                        const InlineContext& context, std::size_t& next)
{
    std::string out = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n<thead>\n<tr>";
    appendTableCells(out, "th", splitTableRow(lines[header].text), aligns, context);
    out += "</tr>\n</thead>\n";
    std::string body;
    std::size_t r = header + 2;
    for (; r < lines.size(); ++r) {
        const std::string_view line = lines[r].text;
        if (isBlank(line) || startsNewBlock(line))
            break;
        body += "<tr>";
        appendTableCells(body, "td", splitTableRow(line), aligns, context);
        body += "</tr>\n";
    }
    if (!body.empty()) {
        out += "<tbody>\n";
        out += body;
        out += "</tbody>\n";
    }
    out += "</table>\n";
    next = r;
    return out;
}

// ------------------------------------------------------------ code blocks

void appendCodeBlock(std::string& out, const std::string& classAttribute, std::string_view code,
                     const RenderOptions& options)
{
    if (options.codeBoxes) {
        if (!code.empty() && code.back() == '\n')
            code.remove_suffix(1);
        out += "<table class=\"zoq-codebox\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"6\"><tr><td>";
    }
    out += "<pre><code";
    out += classAttribute;
    out += '>';
    appendEscaped(out, code);
    out += "</code></pre>";
    if (options.codeBoxes)
        out += "</td></tr></table>";
    out += '\n';
}

// ----------------------------------------------------------------- blocks

void appendBlocks(std::string& out, std::string_view text, const RenderOptions& options,
                  std::vector<std::int32_t>* sourceLines, const BlockContext& context);

// One call of the block renderer. Nested quotes and list items append to the
// same output, so that deep nesting copies its HTML only once.
class BlockRenderer {
public:
    // Holds references to out, options and context. appendBlocks builds and runs it in one full
    // expression, so temporaries passed in, such as nestedOptions(), outlive it.
    BlockRenderer(std::string& out, std::string_view text, const RenderOptions& options,
                  std::vector<std::int32_t>* sourceLines, const BlockContext& context)
        : lines_(splitLines(text))
        , options_(options)
        , sourceLines_(sourceLines)
        , context_(context)
        , inline_{context.definitions, false, 0}
        , out_(out)
    {
    }

    void run()
    {
        // Front matter is recognised only at the top of the document, not in nested quotes or
        // items.
        if (context_.depth == 0) {
            if (const std::size_t end = frontMatterEnd(lines_); end > 0)
                frontMatter(end);
        }
        while (i_ < lines_.size())
            block();
    }

private:
    std::string_view line() const { return lines_[i_].text; }

    // Runs before each block's HTML is written. It records the block's first line for the caller,
    // and with sourceAnchors set it writes an anchor named "zoq-src-" and the line number.
    void anchor()
    {
        const std::int32_t number = lines_[i_].number;
        if (sourceLines_ != nullptr)
            sourceLines_->push_back(number);
        if (options_.sourceAnchors) {
            out_ += "<a name=\"zoq-src-";
            out_ += std::to_string(number);
            out_ += "\"></a>";
        }
    }

    // Nested content gets no source anchors but keeps code boxes.
    RenderOptions nestedOptions() const { return {false, options_.codeBoxes}; }

    // The order of the tests decides between readings. Indented code comes first. A thematic break
    // is tested before list markers, so "* * *" is a rule. A table is tested after lists, and a
    // paragraph is the fallback.
    void block()
    {
        const std::string_view s = line();
        if (isBlank(s)) {
            ++i_;
            return;
        }
        if (indentWidth(s) >= 4) {
            anchor();
            indentedCode();
            return;
        }
        if (context_.definitions != nullptr) {
            std::string label, url, title;
            if (matchLinkDefinition(lines_[i_], label, url, title)
                && context_.definitions->entries.count(normalizeLabel(label)) > 0) {
                ++i_;
                return;
            }
        }
        if (matchThematicBreak(s)) {
            anchor();
            out_ += "<hr />\n";
            ++i_;
            return;
        }
        std::int32_t level = 0;
        std::string_view headingText;
        if (matchHeading(s, level, headingText)) {
            anchor();
            heading(level, headingText);
            ++i_;
            return;
        }
        char fenceChar = 0;
        std::size_t run = 0;
        std::string info;
        if (matchFence(s, fenceChar, run, info)) {
            anchor();
            fencedCode(fenceChar, run, info);
            return;
        }
        if (isBlockQuoteStart(s)) {
            anchor();
            blockQuote();
            return;
        }
        ListMarker marker;
        if (detectListMarker(s, marker)) {
            anchor();
            list(marker);
            return;
        }
        std::vector<ColumnAlign> aligns;
        if (tableStartsAt(lines_, i_, aligns)) {
            anchor();
            std::size_t next = 0;
            out_ += renderTable(lines_, i_, aligns, inline_, next);
            i_ = next;
            return;
        }
        anchor();
        paragraph();
    }

    void frontMatter(std::size_t end)
    {
        anchor();
        std::string code;
        for (std::size_t k = 1; k + 1 < end; ++k) {
            code += lines_[k].text;
            code += '\n';
        }
        appendCodeBlock(out_, " class=\"language-yaml\"", code, options_);
        i_ = end;
    }

    // Blank lines count only when more indented code follows, so trailing blanks are consumed but
    // never written. Each code line loses 4 columns of indentation.
    void indentedCode()
    {
        std::string code;
        std::size_t pendingBlank = 0;
        for (; i_ < lines_.size(); ++i_) {
            const std::string_view s = line();
            if (isBlank(s)) {
                ++pendingBlank;
                continue;
            }
            if (indentWidth(s) < 4)
                break;
            code.append(pendingBlank, '\n');
            pendingBlank = 0;
            appendStripIndent(code, s, 4);
            code += '\n';
        }
        appendCodeBlock(out_, {}, code, options_);
    }

    // The fence closes on a line with the same byte, a run at least as long and no info text. An
    // unclosed fence runs to the end of the text. The class takes the first word of info, so
    // "```c++ linenums" gives class="language-c++".
    void fencedCode(char fenceChar, std::size_t run, const std::string& info)
    {
        std::string code;
        for (++i_; i_ < lines_.size(); ++i_) {
            char closeChar = 0;
            std::size_t closeRun = 0;
            std::string closeInfo;
            if (matchFence(line(), closeChar, closeRun, closeInfo) && closeChar == fenceChar && closeRun >= run
                && closeInfo.empty()) {
                ++i_;
                break;
            }
            code += line();
            code += '\n';
        }
        std::string classAttribute;
        if (!info.empty()) {
            classAttribute = " class=\"language-";
            appendEscaped(classAttribute, std::string_view(info).substr(0, info.find_first_of(" \t")));
            classAttribute += '"';
        }
        appendCodeBlock(out_, classAttribute, code, options_);
    }

    void heading(std::int32_t level, std::string_view text)
    {
        const std::string tag = std::to_string(level);
        out_ += "<h";
        out_ += tag;
        out_ += '>';
        out_ += renderInline(text, inline_);
        out_ += "</h";
        out_ += tag;
        out_ += ">\n";
    }

    // The rest of the text as one paragraph, for content nested too deep.
    void depthLimit()
    {
        std::string joined;
        for (std::size_t k = i_; k < lines_.size(); ++k) {
            if (k > i_)
                joined += '\n';
            joined += lines_[k].text;
        }
        out_ += "<p>";
        out_ += renderInline(joined, inline_);
        out_ += "</p>\n";
        // All remaining lines are consumed, which ends this call's loop.
        i_ = lines_.size();
    }

    // Collects consecutive lines that start with '>' and strips the marker plus one space. The
    // inner text is rendered as its own nested document at depth + 1 and is never tight.
    void blockQuote()
    {
        if (context_.depth >= kMaxDepth) {
            depthLimit();
            return;
        }
        std::string inner;
        for (; i_ < lines_.size() && isBlockQuoteStart(line()); ++i_) {
            std::string_view s = line();
            std::size_t p = 0;
            while (p < 3 && p < s.size() && s[p] == ' ')
                ++p;
            if (p < s.size() && s[p] == '>') {
                ++p;
                if (p < s.size() && s[p] == ' ')
                    ++p;
                s.remove_prefix(p);
            }
            inner += s;
            inner += '\n';
        }
        out_ += "<blockquote>\n";
        appendBlocks(out_, inner, nestedOptions(), nullptr, {context_.definitions, context_.depth + 1, false});
        out_ += "</blockquote>\n";
    }

    struct ListItemLines {
        std::string text;
        bool task = false;
        bool ticked = false;
    };

    // Items continue the list only with the same kind and delimiter; the numbers of later ordered
    // items are not checked. A thematic break is excluded, so "* * *" ends a '*' list.
    bool sameList(std::string_view s, const ListMarker& first) const
    {
        ListMarker m;
        return !matchThematicBreak(s) && detectListMarker(s, m) && m.kind == first.kind
               && m.delimiter == first.delimiter;
    }

    // Lines indented at least contentIndent are unindented and added to the item. A blank line
    // inside an item, or between two items, makes the whole list loose. After a blank line, a
    // less-indented line ends the item. Without one, an indented line that starts no block is
    // added as lazy text with its leading spaces removed.
    void list(const ListMarker& first)
    {
        if (context_.depth >= kMaxDepth) {
            depthLimit();
            return;
        }
        std::vector<ListItemLines> items;
        bool loose = false;
        while (i_ < lines_.size() && sameList(line(), first)) {
            ListMarker m;
            detectListMarker(line(), m);
            ListItemLines item;
            item.text.assign(line().substr(m.contentStart));
            const std::size_t width = m.contentIndent;
            ++i_;
            std::size_t pendingBlank = 0;
            bool endedByBlank = false;
            while (i_ < lines_.size()) {
                const std::string_view s = line();
                if (isBlank(s)) {
                    ++pendingBlank;
                    ++i_;
                    continue;
                }
                if (indentWidth(s) >= width) {
                    if (pendingBlank > 0)
                        loose = true;
                    item.text.append(pendingBlank, '\n');
                    item.text += '\n';
                    appendStripIndent(item.text, s, width);
                    pendingBlank = 0;
                    ++i_;
                    continue;
                }
                if (pendingBlank > 0) {
                    endedByBlank = true;
                    break;
                }
                ListMarker other;
                // A lazy line needs at least one leading space or tab; an unindented line ends the
                // list.
                if (detectListMarker(s, other) || startsNewBlock(s) || leadingSpaces(s) == 0)
                    break;
                item.text += '\n';
                item.text += s.substr(leadingSpaces(s));
                ++i_;
            }
            if (i_ >= lines_.size() && pendingBlank > 0)
                endedByBlank = true;
            taskBox(item);
            items.push_back(std::move(item));
            if (endedByBlank && i_ < lines_.size() && sameList(line(), first))
                loose = true;
        }
        const bool ordered = first.kind == 2;
        if (!ordered) {
            out_ += "<ul>\n";
        } else if (first.start == 1) {
            out_ += "<ol>\n";
        } else {
            out_ += "<ol start=\"";
            out_ += std::to_string(first.start);
            out_ += "\">\n";
        }
        for (ListItemLines& item : items) {
            // Prefixes the item text with one of two three-byte UTF-8 symbols, chosen by ticked,
            // followed by a space.
            if (item.task)
                item.text.insert(0, item.ticked ? "\xE2\x98\x91 " : "\xE2\x98\x90 ");
            out_ += item.task ? "<li class=\"task-list-item\">" : "<li>";
            // The opening tag ends in '>', so only the item's own line feeds go.
            appendBlocks(out_, item.text, nestedOptions(), nullptr, {context_.definitions, context_.depth + 1, !loose});
            // out_ cannot be empty here, because the opening <li> tag was just appended.
            while (out_.back() == '\n')
                out_.pop_back();
            out_ += "</li>\n";
        }
        out_ += ordered ? "</ol>\n" : "</ul>\n";
    }

    // Recognises "[ ]", "[x]" or "[X]" at the start of an item, followed by a space, a tab, a line
    // feed or the end. The marker and one following space or tab are removed. Example: "[x] done"
    // becomes a ticked item with the text "done".
    static void taskBox(ListItemLines& item)
    {
        const std::string& t = item.text;
        if (t.size() < 3 || t[0] != '[' || (t[1] != ' ' && t[1] != 'x' && t[1] != 'X') || t[2] != ']')
            return;
        if (t.size() > 3 && t[3] != ' ' && t[3] != '\t' && t[3] != '\n')
            return;
        item.task = true;
        item.ticked = t[1] != ' ';
        item.text.erase(0, t.size() > 3 && (t[3] == ' ' || t[3] == '\t') ? 4 : 3);
    }

    // Gathers lines until a blank line or the start of a new block. An underline turns the lines
    // so far into a setext heading. Because the underline is tested first, "---" under text is a
    // heading rather than a rule. A table header on a later line is handed back, so "text", "a|b",
    // "-|-" gives a paragraph and then a table.
    void paragraph()
    {
        const std::size_t first = i_;
        std::size_t j = first + 1;
        std::vector<ColumnAlign> aligns;
        for (;; ++j) {
            if (j >= lines_.size() || isBlank(lines_[j].text))
                break;
            std::int32_t level = 0;
            if (matchSetextUnderline(lines_[j].text, level)) {
                setextHeading(first, j, level);
                return;
            }
            if (startsNewBlock(lines_[j].text))
                break;
            // j - 1 > first skips the paragraph's first line, which block() has already tested as
            // a table start.
            if (j - 1 > first && indentWidth(lines_[j - 1].text) <= 3 && tableStartsAt(lines_, j - 1, aligns)) {
                --j;
                break;
            }
        }
        const std::string html = renderParagraph(lines_, first, j, inline_);
        // In a tight list item, paragraph text is written without <p> tags.
        if (context_.tight) {
            out_ += html;
            out_ += '\n';
        } else {
            out_ += "<p>";
            out_ += html;
            out_ += "</p>\n";
        }
        i_ = j;
    }

    // Each line loses its trailing spaces and tabs, and the lines are joined with line feeds.
    void setextHeading(std::size_t first, std::size_t underline, std::int32_t level)
    {
        std::string joined;
        for (std::size_t k = first; k < underline; ++k) {
            if (k > first)
                joined += '\n';
            joined += trimTrailingSpacesAndTabs(lines_[k].text);
        }
        heading(level, joined);
        i_ = underline + 1;
    }

    // Works on the rendered HTML. Two or more spaces before a line feed become <br />, so "a  \nb"
    // gives "a<br />\nb". Trailing spaces on the last line have no line feed after them and are
    // kept.
    static std::string renderParagraph(const std::vector<Line>& lines, std::size_t first, std::size_t end,
                                       const InlineContext& context)
    {
        std::string joined;
        for (std::size_t k = first; k < end; ++k) {
            if (k > first)
                joined += '\n';
            joined += lines[k].text;
        }
        const std::string html = renderInline(joined, context);
        // Two or more spaces before a line feed are a hard break.
        std::string out;
        out.reserve(html.size());
        std::size_t p = 0;
        while (p < html.size()) {
            const std::size_t feed = html.find('\n', p);
            if (feed == npos) {
                out.append(html, p, npos);
                break;
            }
            std::size_t spaces = feed;
            while (spaces > p && html[spaces - 1] == ' ')
                --spaces;
            if (feed - spaces >= 2) {
                out.append(html, p, spaces - p);
                out += "<br />";
            } else {
                out.append(html, p, feed - p);
            }
            out += '\n';
            p = feed + 1;
        }
        return out;
    }

    std::vector<Line> lines_;
    const RenderOptions& options_;
    std::vector<std::int32_t>* sourceLines_;
    const BlockContext& context_;
    const InlineContext inline_;
    std::string& out_;
    std::size_t i_ = 0;
};

// Builds and runs the renderer in one expression, so every reference it holds stays valid for the
// whole run.
void appendBlocks(std::string& out, std::string_view text, const RenderOptions& options,
                  std::vector<std::int32_t>* sourceLines, const BlockContext& context)
{
    BlockRenderer(out, text, options, sourceLines, context).run();
}

std::string renderBlocks(std::string_view text, const RenderOptions& options, std::vector<std::int32_t>* sourceLines,
                         const BlockContext& context)
{
    std::string out;
    // The HTML of ordinary text, with anchors and code boxes, runs to two or
    // three times its size; pages that stay unused cost nothing.
    out.reserve(text.size() * 3 + 256);
    appendBlocks(out, text, options, sourceLines, context);
    return out;
}

// -------------------------------------------------------- document entry

// Removes up to 32 block quote markers from the front of a line.
std::string_view stripQuoteMarkers(std::string_view s)
{
    for (std::int32_t k = 0; k < kMaxDepth; ++k) {
        std::size_t p = 0;
        while (p < 3 && p < s.size() && s[p] == ' ')
            ++p;
        if (p >= s.size() || s[p] != '>')
            break;
        ++p;
        if (p < s.size() && s[p] == ' ')
            ++p;
        s.remove_prefix(p);
    }
    return s;
}

// Collects definitions anywhere outside front matter and fenced code, including inside quotes, but
// not on a line that continues a paragraph. A heading, a thematic break, an underline, an indented
// line or a blank line lets a definition follow. The first definition of a label is kept.
Definitions collectDefinitions(const std::vector<Line>& lines)
{
    Definitions definitions;
    bool inFence = false;
    char openChar = 0;
    std::size_t openRun = 0;
    bool afterParagraph = false;
    std::string info, label, url, title;
    for (std::size_t k = frontMatterEnd(lines); k < lines.size(); ++k) {
        const Line line{stripQuoteMarkers(lines[k].text), lines[k].number};
        const std::string_view s = line.text;
        char fenceChar = 0;
        std::size_t run = 0;
        if (inFence) {
            if (matchFence(s, fenceChar, run, info) && fenceChar == openChar && run >= openRun && info.empty())
                inFence = false;
            continue;
        }
        if (isBlank(s)) {
            afterParagraph = false;
            continue;
        }
        if (matchFence(s, fenceChar, run, info)) {
            inFence = true;
            openChar = fenceChar;
            openRun = run;
            afterParagraph = false;
            continue;
        }
        if (!afterParagraph && matchLinkDefinition(line, label, url, title)) {
            definitions.entries.try_emplace(normalizeLabel(label), LinkDefinition{url, title});
            continue;
        }
        std::int32_t level = 0;
        std::string_view headingText;
        afterParagraph = !(matchHeading(s, level, headingText) || matchThematicBreak(s)
                           || matchSetextUnderline(s, level))
                         && indentWidth(s) < 4;
    }
    return definitions;
}

// Definitions are collected before blocks are rendered, so a reference resolves even when its
// definition comes later. The Definitions object lives on this stack frame for the whole render,
// and the context holds only a pointer to it.
std::string renderDocument(std::string_view text, const RenderOptions& options, std::vector<std::int32_t>* sourceLines)
{
    Definitions definitions = collectDefinitions(splitLines(text));
    definitions.expansionBudget = expansionBudgetFor(text.size());
    return renderBlocks(text, options, sourceLines, {&definitions, 0, false});
}

} // namespace

// Renders without collecting source line numbers.
std::string renderMarkdownToHtml(std::string_view text, const RenderOptions& options)
{
    return renderDocument(text, options, nullptr);
}

// sourceLines receives the first line number of each top-level block in output order, matching the
// anchors written when sourceAnchors is set.
RenderResult renderMarkdownDocument(std::string_view text, const RenderOptions& options)
{
    RenderResult result;
    result.html = renderDocument(text, options, &result.sourceLines);
    return result;
}

} // namespace ZOQ::mdpreview
