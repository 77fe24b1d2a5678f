/*
 * Converts clipboard HTML into Markdown text. cleanHtml first rewrites the raw HTML: it turns
 * code-like tags into a marker font and list paragraphs that carry an mso-list style into inline
 * level markers. Qt then parses the result into a QTextDocument, and listStarts reads ordered-list
 * start numbers from the same cleaned HTML. Converter walks the document's frames in order,
 * flattening each block with collect and rendering its inline formatting with InlineWriter, and
 * queues one MarkdownBlock per paragraph, list item, code block, rule or table. assemble then
 * joins those blocks with the right separators and trims the result.
 */
#include "editor/HtmlToMarkdown.h"

#include <map>
#include <unordered_map>
#include <vector>

#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace ZOQ {

namespace {

using RX = QRegularExpression;
constexpr auto CI = RX::CaseInsensitiveOption;
constexpr auto CIDOT = RX::CaseInsensitiveOption | RX::DotMatchesEverythingOption;
// These two characters bracket the list marker that cleanHtml writes at the start of a list
// paragraph. collect parses the marker and blanks it, so neither character reaches the output when
// the marker parses.
const QChar kMarkStart(0xE000);
const QChar kMarkEnd(0xE001);

// One static string serves both the span that cleanHtml wraps around code-like tags and the font
// list in isCodeFormat, so text injected as code is recognised as code after Qt parses it.
const QString& codeFamily()
{
    static const QString family = QStringLiteral("zoq-inline-code");
    return family;
}

// One finished unit of output. assemble chooses the separator before each block, and whether to
// fence it, from kind.
struct MarkdownBlock {
    int kind = 2; // 0 list item, 1 code block, 2 other
    QString text;
};

// A stretch of a block's text with one character format: start and length index
// BlockContent::text. An image run covers one placeholder character and carries its source and alt
// text instead of visible text.
struct TextRun {
    qsizetype start = 0;
    qsizetype length = 0;
    bool bold = false, italic = false, strikeOut = false, code = false, image = false;
    QString href, imageSource, imageAlt;
};

// The flattened text of one block with its runs. officeLevel stays 0 unless collect parsed a
// leading marker, and officeOrdered tells numbered from bulleted for such blocks.
struct BlockContent {
    QString text;
    std::vector<TextRun> runs;
    int officeLevel = 0;
    bool officeOrdered = false;
};

// Line feed and the two Unicode line and paragraph separators become a newline, and the no-break
// space becomes a plain space. The third group, including carriage return and several zero-width
// and format characters, is dropped, which leaves 0xFFFC in BlockContent::text only as an image
// placeholder.
QString cleanChars(const QString& in)
{
    QString out;
    out.reserve(in.size());
    for (QChar c : in) {
        switch (c.unicode()) {
        case 0x000A:
        case 0x2028:
        case 0x2029:
            out += QLatin1Char('\n');
            break;
        case 0x00A0:
            out += QLatin1Char(' ');
            break;
        case 0x000D:
        case 0x00AD:
        case 0x200B:
        case 0x200C:
        case 0x200D:
        case 0x2060:
        case 0xFEFF:
        case 0xFFFC:
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A run counts as code when its font is fixed pitch or when any of its families matches the list
// after trimming and lower-casing, so ' Consolas ' matches.
bool isCodeFormat(const QTextCharFormat& f)
{
    static const QSet<QString> mono = {
        codeFamily(),    "courier new",     "courier",          "consolas",       "menlo",
        "monaco",        "monospace",       "lucida console",   "sf mono",        "cascadia code",
        "cascadia mono", "source code pro", "dejavu sans mono", "liberation mono"};
    if (f.boolProperty(QTextFormat::FontFixedPitch))
        return true;
    for (const QString& family : f.property(QTextFormat::FontFamilies).toStringList()) {
        if (mono.contains(family.trimmed().toLower()))
            return true;
    }
    return false;
}

// A target that contains a space is wrapped in angle brackets so Markdown keeps it whole: 'my
// file.png' becomes '<my file.png>'.
QString linkTarget(const QString& target)
{
    return target.contains(QLatin1Char(' ')) ? QLatin1Char('<') + target + QLatin1Char('>') : target;
}

// Walks the block's fragments in order and appends one run per text fragment. An image fragment
// adds one placeholder character and one run for each character it spans, which keeps run offsets
// aligned with the text.
BlockContent collect(const QTextBlock& block)
{
    BlockContent content;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat f = fragment.charFormat();
        if (f.objectType() == QTextFormat::ImageObject) {
            const QTextImageFormat img = f.toImageFormat();
            for (qsizetype i = 0; i < fragment.length(); ++i) {
                TextRun run;
                run.start = content.text.size();
                run.length = 1;
                run.image = true;
                run.imageSource = img.name();
                run.imageAlt = img.property(QTextFormat::ImageAltText).toString();
                content.text += QChar(0xFFFC);
                content.runs.push_back(run);
            }
            continue;
        }
        // Fragments that clean to nothing add no run, so a text run never has zero length.
        const QString text = cleanChars(fragment.text());
        if (text.isEmpty())
            continue;
        TextRun run;
        run.start = content.text.size();
        run.length = text.size();
        // A missing weight counts as 400. Weights of 600 and above are bold, so a semibold 600 is
        // written as bold.
        const int weight = f.hasProperty(QTextFormat::FontWeight) ? f.intProperty(QTextFormat::FontWeight) : 400;
        run.bold = weight >= 600;
        run.italic = f.boolProperty(QTextFormat::FontItalic);
        run.strikeOut = f.boolProperty(QTextFormat::FontStrikeOut);
        run.code = isCodeFormat(f);
        if (f.isAnchor())
            run.href = f.anchorHref();
        content.text += text;
        content.runs.push_back(run);
    }
    // A marker such as mark-start, '2o', mark-end gives end 3, marker '2o', ordered true and level
    // 2. Characters 0 through 3 become spaces rather than being removed, so every run's start
    // stays valid, and trimmedLines later strips the spaces.
    if (content.text.startsWith(kMarkStart)) {
        const qsizetype end = content.text.indexOf(kMarkEnd, 2);
        if (end >= 2) {
            const QString marker = content.text.mid(1, end - 1);
            content.officeOrdered = marker.endsWith(QLatin1Char('o'));
            bool ok = false;
            // A non-numeric level gives 0, which convertBlock treats as no list.
            const int level = marker.left(marker.size() - 1).toInt(&ok);
            content.officeLevel = ok ? level : 0;
            for (qsizetype i = 0; i <= end; ++i)
                content.text[i] = QLatin1Char(' ');
        }
    }
    return content;
}

// Only these three characters count as whitespace. No-break spaces were already turned into plain
// spaces by cleanChars.
bool isWs(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// Renders one block's runs as inline Markdown. Open markers form a stack in spans_: each run
// closes the spans it does not continue and opens the ones it needs, and write closes whatever
// remains at the end. suppressBold drops bold markers, which is used for headings and table header
// cells.
class InlineWriter {
public:
    InlineWriter(const BlockContent& content, bool suppressBold)
        : content_(content)
        , suppressBold_(suppressBold)
    {
    }

    QString write()
    {
        // Whitespace at a run's edges goes to pending_ instead of the output, so markers hug the
        // text: ' bold ' yields '**bold**' with the spaces outside. A whitespace-only run only
        // grows pending_, and whatever is pending after the last run is dropped.
        for (const TextRun& run : content_.runs) {
            if (run.image) {
                QString alt = run.imageAlt;
                alt.replace(QLatin1Char(']'), QLatin1String("\\]"));
                piece(run,
                      QLatin1String("![") + alt + QLatin1String("](") + linkTarget(run.imageSource) + QLatin1Char(')'),
                      {});
                continue;
            }
            const QString text = content_.text.mid(run.start, run.length);
            qsizetype a = 0, b = text.size();
            while (a < b && isWs(text[a]))
                ++a;
            while (b > a && isWs(text[b - 1]))
                --b;
            pending_ += text.left(a);
            if (b > a) {
                const QString raw = text.mid(a, b - a);
                // Code runs are written raw. Other runs are escaped using offsets into the whole
                // block, so characters in neighbouring runs are taken into account.
                piece(run, run.code ? raw : escaped(run.start + a, raw), raw);
                pending_ = text.mid(b);
            }
        }
        // Closing from the top keeps the closing markers nested in the reverse order of opening.
        while (!spans_.empty())
            closeTop();
        return out_;
    }

private:
    // outputStart is where the span's opening marker begins in out_. linkText gathers the
    // unescaped text inside a link so that closeTop can compare it with href.
    struct Span {
        int kind; // 0 link, 1 bold, 2 italic, 3 strike, 4 code
        QString href;
        qsizetype outputStart;
        QString linkText;
    };

    // Only *, _ and the backtick are escaped. A * stays bare only when whitespace or the block
    // edge lies on both sides, as in 'a * b'. An _ stays bare only between letters or digits, as
    // in snake_case. A backtick is always escaped.
    QString escaped(qsizetype offset, const QString& raw) const
    {
        const QString& all = content_.text;
        auto at = [&](qsizetype i) { return i < 0 || i >= all.size() ? QChar(' ') : all[i]; };
        QString out;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            const qsizetype p = offset + i;
            if (c == QLatin1Char('*')) {
                const bool bare = (p == 0 || isWs(all[p - 1])) && (p + 1 >= all.size() || isWs(all[p + 1]));
                out += bare ? QStringLiteral("*") : QStringLiteral("\\*");
            } else if (c == QLatin1Char('_')) {
                const bool bare = at(p - 1).isLetterOrNumber() && at(p + 1).isLetterOrNumber();
                out += bare ? QStringLiteral("_") : QStringLiteral("\\_");
            } else if (c == QLatin1Char('`')) {
                out += QStringLiteral("\\`");
            } else {
                out += c;
            }
        }
        return out;
    }

    // Decides whether an open span may stay open across this run. Code cancels bold, italic and
    // strike, so those markers are never left open inside backticks.
    bool continues(const Span& s, const TextRun& run) const
    {
        switch (s.kind) {
        case 0:
            return !run.href.isNull() && run.href == s.href;
        case 1:
            return run.bold && !run.code && !suppressBold_;
        case 2:
            return run.italic && !run.code;
        case 3:
            return run.strikeOut && !run.code;
        default:
            return run.code && !run.image;
        }
    }

    bool isOpen(int kind) const
    {
        for (const Span& s : spans_)
            if (s.kind == kind)
                return true;
        return false;
    }

    // Finds the lowest stack entry the run does not continue (an image keeps only links open) and
    // closes everything from there up. If a link, bold, italic or strike marker must open, any
    // open code span below that point is closed too, so new markers never land inside backticks.
    // Pending whitespace is then written outside the new spans, and new spans open in the order
    // link, bold, italic, strike, code, which keeps code innermost.
    void piece(const TextRun& run, const QString& written, const QString& raw)
    {
        const bool wantLink = !run.href.isNull() && !run.image;
        const bool wantBold = run.bold && !run.code && !suppressBold_ && !run.image;
        const bool wantItalic = run.italic && !run.code && !run.image;
        const bool wantStrike = run.strikeOut && !run.code && !run.image;
        const bool wantCode = run.code && !run.image;
        std::size_t cut = spans_.size();
        for (std::size_t i = 0; i < spans_.size(); ++i) {
            if (!continues(spans_[i], run) || (run.image && spans_[i].kind != 0)) {
                cut = i;
                break;
            }
        }
        const bool needsNew = (wantLink && !isOpen(0)) || (wantBold && !isOpen(1)) || (wantItalic && !isOpen(2))
                              || (wantStrike && !isOpen(3));
        if (needsNew) {
            for (std::size_t i = 0; i < cut; ++i) {
                if (spans_[i].kind == 4) {
                    cut = i;
                    break;
                }
            }
        }
        while (spans_.size() > cut)
            closeTop();
        out_ += pending_;
        for (Span& s : spans_)
            if (s.kind == 0)
                s.linkText += pending_;
        pending_.clear();
        auto open = [this](int kind, const QString& marker, const QString& href = {}) {
            spans_.push_back({kind, href, out_.size(), {}});
            out_ += marker;
        };
        if (wantLink && !isOpen(0))
            open(0, QStringLiteral("["), run.href);
        if (wantBold && !isOpen(1))
            open(1, QStringLiteral("**"));
        if (wantItalic && !isOpen(2))
            open(2, QStringLiteral("*"));
        if (wantStrike && !isOpen(3))
            open(3, QStringLiteral("~~"));
        if (wantCode && !isOpen(4))
            open(4, QStringLiteral("`"));
        out_ += written;
        // Links record the raw text, or the image markup for an image, for the autolink test in
        // closeTop.
        for (Span& s : spans_)
            if (s.kind == 0)
                s.linkText += run.image ? written : raw;
    }

    void closeTop()
    {
        Span s = spans_.back();
        spans_.pop_back();
        switch (s.kind) {
        case 0: {
            const QString text = s.linkText.trimmed();
            if (text == s.href || QLatin1String("mailto:") + text == s.href) {
                out_.truncate(s.outputStart);
                out_ += text;
            } else {
                out_ += QLatin1String("](") + linkTarget(s.href) + QLatin1Char(')');
            }
            break;
        }
        case 1:
            out_ += QLatin1String("**");
            break;
        case 2:
            out_ += QLatin1Char('*');
            break;
        case 3:
            out_ += QLatin1String("~~");
            break;
        default: {
            // The + 1 skips the opening backtick.
            const QString inner = out_.mid(s.outputStart + 1);
            if (inner.contains(QLatin1Char('`'))) {
                out_.truncate(s.outputStart);
                out_ += QLatin1String("`` ") + inner + QLatin1String(" ``");
            } else {
                out_ += QLatin1Char('`');
            }
        }
        }
    }

    // This is a reference to the caller's BlockContent, which must outlive the writer. Every use
    // here constructs the writer as a temporary.
    const BlockContent& content_;
    bool suppressBold_;
    QString out_;
    QString pending_;
    std::vector<Span> spans_;
};

// Puts a backslash in front of a line that would otherwise start a heading, bullet, rule or quote.
// For an ordered-list lookalike the backslash goes before the delimiter instead: '1. x' becomes
// '1\. x'.
QString escapeLineStart(const QString& line)
{
    static const RX heading(QStringLiteral("^#{1,6}(?:\\s|$)"));
    static const RX bullet(QStringLiteral("^[-+*](?:\\s|$)"));
    static const RX rule(QStringLiteral("^[-=]+\\s*$"));
    static const RX number(QStringLiteral("^(\\d{1,9})([.)])(?:\\s|$)"));
    if (heading.match(line).hasMatch() || bullet.match(line).hasMatch() || rule.match(line).hasMatch()
        || line.startsWith(QLatin1Char('>')))
        return QLatin1Char('\\') + line;
    const auto m = number.match(line);
    if (m.hasMatch())
        return m.captured(1) + QLatin1Char('\\') + line.mid(m.capturedLength(1));
    return line;
}

// Trimming each line removes the spaces left by blanked markers and the indentation of wrapped
// inline text.
QStringList trimmedLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    return lines;
}

// Walks the document and fills blocks_, which assemble then joins. List, code-block and list-break
// state carries over from one block to the next, so blocks must be converted in document order.
class Converter {
public:
    explicit Converter(std::vector<int> listStarts)
        : listStarts_(std::move(listStarts))
    {
    }

    // Tables go to convertTable. Other child frames are walked recursively, so their blocks are
    // converted inline with the surrounding text.
    void frame(QTextFrame* frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    convertTable(table);
                else
                    this->frame(child);
            } else if (it.currentBlock().isValid()) {
                convertBlock(it.currentBlock());
            }
        }
    }

    // Lists are numbered by the order in which their first item appears, as their tags opened.
    void registerLists(const QTextDocument& document)
    {
        // Each list gets its index at its first block before any conversion runs, so later calls
        // to startOf find the same index.
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            if (QTextList* list = b.textList())
                startOf(list);
        }
    }

    // Fences code blocks and joins blocks with a blank line, except between adjacent items of one
    // list. It then strips trailing whitespace from each line and removes empty lines at both
    // ends. Output of two or more lines ends with a newline, while a single line has none.
    QString assemble() const
    {
        QString joined;
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            QString text = blocks_[i].text;
            if (blocks_[i].kind == 1) {
                int longest = 0, run = 0;
                for (QChar c : text) {
                    run = c == QLatin1Char('`') ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
                // The fence is one backtick longer than the longest backtick run inside it, and at
                // least three long: content holding '````' gets a five-backtick fence.
                const QString fence(std::max(3, longest + 1), QLatin1Char('`'));
                text = fence + QLatin1Char('\n') + text + QLatin1Char('\n') + fence;
            }
            if (i > 0) {
                // listBreaks_ holds the indices where a new list starts; those get a blank line
                // even though they follow a list item.
                const bool tight = blocks_[i].kind == 0 && blocks_[i - 1].kind == 0
                                   && std::find(listBreaks_.begin(), listBreaks_.end(), i) == listBreaks_.end();
                joined += tight ? QStringLiteral("\n") : QStringLiteral("\n\n");
            }
            joined += text;
        }
        QStringList lines = joined.split(QLatin1Char('\n'));
        for (QString& l : lines) {
            qsizetype n = l.size();
            while (n > 0 && l[n - 1].isSpace())
                --n;
            l.truncate(n);
        }
        while (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            return {};
        return lines.join(QLatin1Char('\n')) + (lines.size() >= 2 ? QStringLiteral("\n") : QString());
    }

private:
    // contentIndent is the column where the item's text starts. Its children and its continuation
    // lines are indented to that column.
    struct ListLevel {
        int level;
        qsizetype contentIndent;
    };

    void resetLists()
    {
        listStack_.clear();
        officeCounters_.clear();
    }

    // Ends any list or code block and marks that the next list item starts a separate list.
    void interrupt()
    {
        resetLists();
        inCodeBlock_ = false;
        listBreakPending_ = true;
    }

    // A list break is recorded only when a list item directly follows another list item after an
    // interruption.
    void emitBlock(int kind, const QString& text)
    {
        if (kind == 0 && listBreakPending_ && !blocks_.empty() && blocks_.back().kind == 0)
            listBreaks_.push_back(blocks_.size());
        blocks_.push_back({kind, text});
        listBreakPending_ = false;
    }

    // Registers a list on first sight and returns its start number. Lists beyond the parsed starts
    // begin at 1.
    int startOf(QTextList* list)
    {
        auto found = listIndex_.find(list);
        if (found == listIndex_.end())
            found = listIndex_.emplace(list, listIndex_.size()).first;
        return found->second < listStarts_.size() ? listStarts_[found->second] : 1;
    }

    // Turns one block into a MarkdownBlock, checking in this order: code line, rule, empty block,
    // list item, heading or paragraph.
    void convertBlock(const QTextBlock& block)
    {
        const QTextBlockFormat bf = block.blockFormat();
        // Consecutive code lines merge into one fenced block. Lists end here, but no list break is
        // marked.
        if (bf.boolProperty(QTextFormat::BlockNonBreakableLines) || bf.hasProperty(QTextFormat::BlockCodeFence)) {
            const QString text = cleanChars(block.text());
            resetLists();
            if (inCodeBlock_ && !blocks_.empty() && blocks_.back().kind == 1)
                blocks_.back().text += QLatin1Char('\n') + text;
            else {
                emitBlock(1, text);
                inCodeBlock_ = true;
            }
            return;
        }
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            interrupt();
            emitBlock(2, QStringLiteral("---"));
            return;
        }
        BlockContent content = collect(block);
        QTextList* list = block.textList();
        bool hasImage = false;
        for (const auto& r : content.runs)
            hasImage = hasImage || r.image;
        // An empty block with no image adds nothing. Outside any list it ends lists and code
        // blocks; inside a list it is skipped, so the list continues.
        if (!hasImage && content.text.trimmed().isEmpty()) {
            if (!list && content.officeLevel <= 0)
                interrupt();
            return;
        }
        inCodeBlock_ = false;
        if (list || content.officeLevel > 0) {
            int level = 0;
            bool numbered = false;
            int number = 0;
            if (list) {
                const QTextListFormat lf = list->format();
                // An indent of 0 still counts as level 1.
                level = std::max(1, lf.indent());
                const auto style = lf.style();
                numbered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha
                           || style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman
                           || style == QTextListFormat::ListUpperRoman;
                // itemNumber counts from 0 within the list, so a list starting at 3 numbers its
                // items 3, 4 and so on.
                number = startOf(list) + list->itemNumber(block);
                // A Qt list item resets the counters of marker-based lists.
                officeCounters_.clear();
            } else {
                level = content.officeLevel;
                numbered = content.officeOrdered;
                // Counters for deeper levels are dropped, so numbering restarts when a list goes
                // deeper again: levels 1, 2, 2, 1, 2 get the numbers 1, 1, 2, 2, 1.
                officeCounters_.erase(officeCounters_.upper_bound(level), officeCounters_.end());
                number = ++officeCounters_[level];
            }
            // Siblings and deeper items leave the stack, so its top is the nearest shallower item,
            // which sets the indent. A bullet nested under '1. ' at column 0 is indented by 3, and
            // its text starts at column 5.
            while (!listStack_.empty() && listStack_.back().level >= level)
                listStack_.pop_back();
            const qsizetype parent = listStack_.empty() ? 0 : listStack_.back().contentIndent;
            const QString marker = numbered ? QString::number(number) + QStringLiteral(". ") : QStringLiteral("- ");
            listStack_.push_back({level, parent + marker.size()});
            QStringList lines = trimmedLines(InlineWriter(content, false).write());
            for (QString& l : lines)
                l = escapeLineStart(l);
            const QString indent(parent, QLatin1Char(' '));
            // Continuation lines are indented so they line up under the item's text.
            emitBlock(0, indent + marker
                             + lines.join(QLatin1Char('\n') + QString(parent + marker.size(), QLatin1Char(' '))));
            return;
        }
        resetLists();
        const int heading = bf.headingLevel();
        if (heading < 1) {
            QStringList lines = trimmedLines(InlineWriter(content, false).write());
            // Each quote level puts one more '> ' in front of every line.
            const int quote = bf.intProperty(QTextFormat::BlockQuoteLevel);
            const QString prefix = quote > 0 ? QStringLiteral("> ").repeated(quote) : QString();
            for (QString& l : lines)
                l = prefix + escapeLineStart(l);
            emitBlock(2, lines.join(QLatin1Char('\n')));
        } else {
            // Heading lines join with spaces into one line without bold markers, and levels deeper
            // than 6 are capped at six hashes.
            const QString title = trimmedLines(InlineWriter(content, true).write()).join(QLatin1Char(' ')).trimmed();
            emitBlock(2, QString(std::min(heading, 6), QLatin1Char('#')) + QLatin1Char(' ') + title);
        }
    }

    // Writes a pipe table with the first row as header and a '---' separator after it. A merged
    // cell writes its content only at its top-left position, leaving the other positions it covers
    // empty. Block lines inside a cell join with <br>, and pipes are escaped. Interrupts before
    // and after keep lists and code blocks from carrying across the table.
    void convertTable(QTextTable* table)
    {
        interrupt();
        QStringList rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QStringList parts;
                if (cell.isValid() && cell.row() == r && cell.column() == c) {
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        const QTextBlock b = it.currentBlock();
                        if (!b.isValid())
                            continue;
                        const BlockContent content = collect(b);
                        // Text in the header row drops its bold markers.
                        QStringList lines = trimmedLines(InlineWriter(content, r == 0).write());
                        lines.removeAll(QString());
                        if (!lines.isEmpty())
                            parts << lines.join(QStringLiteral("<br>"));
                    }
                }
                cells << parts.join(QStringLiteral("<br>")).replace(QLatin1Char('|'), QStringLiteral("\\|"));
            }
            rows << QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
            if (r == 0) {
                QStringList sep;
                for (int c = 0; c < table->columns(); ++c)
                    sep << QStringLiteral("---");
                rows << QStringLiteral("| ") + sep.join(QStringLiteral(" | ")) + QStringLiteral(" |");
            }
        }
        if (!rows.isEmpty())
            emitBlock(2, rows.join(QLatin1Char('\n')));
        interrupt();
    }

    std::vector<MarkdownBlock> blocks_;
    // These are indices into blocks_ where a list item begins a new list.
    std::vector<std::size_t> listBreaks_;
    std::vector<ListLevel> listStack_;
    // Counters for marker-based lists, keyed by level.
    std::map<int, int> officeCounters_;
    bool inCodeBlock_ = false;
    bool listBreakPending_ = false;
    std::vector<int> listStarts_;
    // Maps each list to its registration order, which indexes listStarts_.
    std::unordered_map<QTextList*, std::size_t> listIndex_;
};

// Prepares clipboard HTML before Qt parses it. Conditional comment markers are removed, and the
// contents of code, kbd, samp and tt tags get a span in the code family. A paragraph whose style
// names an mso-list level loses its marker span and instead starts with kMarkStart, the level, 'o'
// or 'u', and kMarkEnd. Other paragraphs are copied unchanged.
QString cleanHtml(const QString& input)
{
    static const RX conditional(QStringLiteral("<!\\[(?:if[^\\]]*|endif)\\]>"), CI);
    static const RX codeOpen(QStringLiteral("<(code|kbd|samp|tt)\\b([^>]*)>"), CI);
    static const RX codeClose(QStringLiteral("</(code|kbd|samp|tt)\\s*>"), CI);
    static const RX paragraph(QStringLiteral("<p\\b([^>]*)>(.*?)</p\\s*>"), CIDOT);
    static const RX msoList(QStringLiteral("mso-list:\\s*l\\d+\\s+level(\\d+)"), CI);
    static const RX markerSpan(QStringLiteral("<span\\b[^>]*mso-list:\\s*ignore[^>]*>(.*?)</span\\s*>"), CIDOT);
    static const RX anyTag(QStringLiteral("<[^>]*>"));
    // Labels such as '12.', 'b)' or 'iv.' count as numbered; any other label marks an unordered
    // item.
    static const RX numberedMarker(QStringLiteral("^(?:[0-9]+|[A-Za-z]|[ivxlcdmIVXLCDM]+)[.)]$"));

    QString html = input;
    html.remove(conditional);
    html.replace(codeOpen, QStringLiteral("<\\1\\2><span style=\"font-family:'%1'\">").arg(codeFamily()));
    html.replace(codeClose, QStringLiteral("</span></\\1>"));

    QString out;
    qsizetype last = 0;
    auto it = paragraph.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto level = msoList.match(m.captured(1));
        if (!level.hasMatch())
            continue;
        QString content = m.captured(2);
        bool numbered = false;
        const auto marker = markerSpan.match(content);
        if (marker.hasMatch()) {
            QString label = marker.captured(1);
            // Tags and all three spellings of the no-break space are cleared before the label is
            // tested.
            label.remove(anyTag);
            label.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
                .replace(QLatin1String("&#160;"), QLatin1String(" "))
                .replace(QChar(0x00A0), QLatin1Char(' '));
            numbered = numberedMarker.match(label.trimmed()).hasMatch();
            content.remove(marker.capturedStart(), marker.capturedLength());
        }
        // Text between matched list paragraphs, including paragraphs without an mso-list level, is
        // copied as it stands.
        out += html.mid(last, m.capturedStart() - last);
        // A level-2 paragraph labelled '1.' becomes '<p' plus its attributes, then mark-start,
        // '2o', mark-end, and the content without its marker span.
        out += QLatin1String("<p") + m.captured(1) + QLatin1Char('>') + kMarkStart + level.captured(1)
               + QLatin1Char(numbered ? 'o' : 'u') + kMarkEnd + content + QLatin1String("</p>");
        last = m.capturedEnd();
    }
    out += html.mid(last);
    return out;
}

// Start numbers of the lists in the order their tags open (the rich-text engine of Qt 6.4 drops them).
std::vector<int> listStarts(const QString& html)
{
    // The result has one entry per opening ol or ul tag, in order. Only ol tags take their start
    // attribute; every other entry starts at 1.
    static const RX listTag(QStringLiteral("<(ol|ul)\\b([^>]*)>"), CI);
    // At most nine digits are read, so toInt cannot overflow an int.
    static const RX startAttr(QStringLiteral("\\bstart\\s*=\\s*[\"']?(-?\\d{1,9})"), CI);
    std::vector<int> starts;
    auto it = listTag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto s = startAttr.match(m.captured(2));
        starts.push_back(m.captured(1).compare(QLatin1String("ol"), Qt::CaseInsensitive) == 0 && s.hasMatch()
                             ? s.captured(1).toInt()
                             : 1);
    }
    return starts;
}

} // namespace

QString htmlToMarkdown(const QString& html)
{
    // Whitespace-only input returns empty without building a document.
    if (html.trimmed().isEmpty())
        return {};
    const QString cleaned = cleanHtml(html);
    QTextDocument document;
    document.setHtml(cleaned);
    // listStarts reads the cleaned HTML, and registerLists must run before frame so that list
    // indices follow the order in which lists first appear.
    Converter converter(listStarts(cleaned));
    converter.registerLists(document);
    converter.frame(document.rootFrame());
    return converter.assemble();
}

} // namespace ZOQ
