// Pair matching over tags and block keywords, on styled text described by a
// category mask (one letter per byte).
#include <QTest>

#include "editor/PairMatching.h"

using namespace ZOQ::editor;
using ZOQ::plugin::MatchRange;
using ZOQ::plugin::SyntaxCategory;

namespace {

// t tag, s string, c comment, d documentation, r regex, k keyword, blank default.
std::vector<StyledRegion> regionsFromMask(const std::string& mask)
{
    // Letters not listed, the blank included, map to Default.
    const auto categoryOf = [](char c) {
        switch (c) {
        case 't':
            return SyntaxCategory::Tag;
        case 's':
            return SyntaxCategory::String;
        case 'c':
            return SyntaxCategory::Comment;
        case 'd':
            return SyntaxCategory::Documentation;
        case 'r':
            return SyntaxCategory::Regex;
        case 'k':
            return SyntaxCategory::Keyword;
        default:
            return SyntaxCategory::Default;
        }
    };
    std::vector<StyledRegion> regions;
    // Each run of equal letters becomes one half-open region [i, j): mask "  tt" gives {0, 2,
    // Default} and {2, 4, Tag}; an empty mask gives no regions.
    for (std::size_t i = 0; i < mask.size();) {
        std::size_t j = i;
        while (j < mask.size() && mask[j] == mask[i])
            ++j;
        regions.push_back({static_cast<std::int64_t>(i), static_cast<std::int64_t>(j), categoryOf(mask[i])});
        i = j;
    }
    return regions;
}

// Tags are styled as tags, their quoted values as strings.
std::string markupMask(const std::string& text)
{
    // Bytes outside tags stay blank and so Default.
    std::string mask(text.size(), ' ');
    bool inTag = false;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The '<' itself is marked as tag, since the check below runs on the same byte.
        if (!inTag && text[i] == '<')
            inTag = true;
        if (inTag) {
            // Quotes toggle the string state and are strings themselves, so in <div title="a>b">
            // the quoted '>' stays a string and does not end the tag.
            if (text[i] == '"')
                inString = !inString, mask[i] = 's';
            else
                mask[i] = inString ? 's' : 't';
            // Only a '>' outside quotes closes the tag, after being marked as tag.
            if (text[i] == '>' && !inString)
                inTag = false;
        }
    }
    return mask;
}

PairRules blockRules(bool caseSensitive = false)
{
    PairRules rules;
    rules.caseSensitive = caseSensitive;
    // "if" and "begin" both close with "end", and matching ignores case unless asked.
    rules.blockPairs = {{"if", {"else", "elif"}, "end"}, {"begin", {}, "end"}, {"#if", {"#else"}, "#endif"}};
    return rules;
}

// The texts of the ranges found, for readable comparisons.
QStringList textsOf(const std::string& text, const PairMatch& match)
{
    QStringList out;
    for (const auto& range : match.ranges)
        out << QString::fromStdString(text.substr(static_cast<std::size_t>(range.start),
                                                  static_cast<std::size_t>(range.end - range.start)))
                   + QStringLiteral("@") + QString::number(range.start);
    return out;
}

} // namespace

class PairMatchingTest : public QObject {
    Q_OBJECT

private slots:
    void nothingToMatch()
    {
        // Empty text, or default rules with no pairs, yields no ranges and no unpaired flag.
        const auto empty = matchPairs("", {}, 0, blockRules());
        QVERIFY(empty.ranges.empty());
        QVERIFY(!empty.unpaired);
        const auto noRules = matchPairs("if x end", {}, 0, PairRules{});
        QVERIFY(noRules.ranges.empty());
        QVERIFY(!noRules.unpaired);
    }

    void tags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("unpaired");

        // The opening name starts at 1; the closing tag spans 21..26 with its name at 23; 13 is
        // the quoted '>' and 16 the real one.
        const QString div = QStringLiteral("<div title=\"a>b\">text</div>");
        QTest::newRow("caret at <") << div << 0 << QStringList{"div@1", "div@23"} << false;
        QTest::newRow("caret in quoted >") << div << 13 << QStringList{"div@1", "div@23"} << false;
        QTest::newRow("caret before closing >") << div << 16 << QStringList{"div@1", "div@23"} << false;
        QTest::newRow("caret on closing tag") << div << 26 << QStringList{"div@1", "div@23"} << false;
        QTest::newRow("caret in text") << div << 18 << QStringList{} << false;
        // Caret 7 lies in "</b>" (6..9) and 11 in "</a>" (10..13), so each picks its own pair.
        QTest::newRow("nested inner") << "<a><b></b></a>" << 7 << QStringList{"b@4", "b@8"} << false;
        QTest::newRow("nested outer") << "<a><b></b></a>" << 11 << QStringList{"a@1", "a@12"} << false;
        QTest::newRow("self-closing br") << "<p><br/></p>" << 4 << QStringList{} << false;
        QTest::newRow("self-closing with blanks") << "<p><br class=\"x\" / ></p>" << 5 << QStringList{} << false;
        // A <br> without a slash counts as open, so the div finds no partner from either end and
        // is reported unpaired.
        QTest::newRow("open br keeps div open") << "<div><br></div>" << 1 << QStringList{} << true;
        QTest::newRow("closing div ignored") << "<div><br></div>" << 11 << QStringList{} << true;
        QTest::newRow("case differs") << "<Div></div>" << 1 << QStringList{} << true;
        // A closing tag cut off at the end of the text still pairs.
        QTest::newRow("unterminated tag") << "<a></a" << 4 << QStringList{"a@1", "a@5"} << false;
        QTest::newRow("names with punctuation")
            << "<x:y-z.w></x:y-z.w>" << 2 << QStringList{"x:y-z.w@1", "x:y-z.w@11"} << false;
    }

    void tags()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QStringList, expected);
        QFETCH(bool, unpaired);
        const auto utf8 = text.toStdString();
        PairRules rules;
        rules.tagMatch = true;
        // Only tag rules are active here, with the caret as a byte offset into the UTF-8 text.
        const auto match = matchPairs(utf8, regionsFromMask(markupMask(utf8)), caret, rules);
        QCOMPARE(textsOf(utf8, match), expected);
        QCOMPARE(match.unpaired, unpaired);
    }

    void tagOutsideTagStyleIsText()
    {
        // A '<' that the colouring does not mark as a tag is no tag.
        PairRules rules;
        rules.tagMatch = true;
        const std::string text = "<a></a>";
        const auto match = matchPairs(text, regionsFromMask("       "), 1, rules);
        QVERIFY(match.ranges.empty());
        QVERIFY(!match.unpaired);
    }

    void selfClosingTagFallsThroughToBlocks()
    {
        auto rules = blockRules();
        rules.tagMatch = true;
        const std::string text = "if <br/> end";
        // Only "<br/>" is tag-styled and caret 5 lies in it; the result is the surrounding if..end
        // found by block matching.
        const auto match = matchPairs(text, regionsFromMask("   ttttt    "), 5, rules);
        QCOMPARE(textsOf(text, match), (QStringList{"if@0", "end@9"}));
    }

    void blocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("unpaired");

        // In this text else starts at 12 and end spans 19..22; caret 22, just past "end", still
        // counts as on it.
        const QString ifElse = QStringLiteral("if a then b else c end");
        const QStringList all{"if@0", "else@12", "end@19"};
        QTest::newRow("on else") << ifElse << "" << 13 << false << all << false;
        QTest::newRow("between if and else") << ifElse << "" << 6 << false << all << false;
        QTest::newRow("at end of end") << ifElse << "" << 22 << false << all << false;
        QTest::newRow("at start of if") << ifElse << "" << 0 << false << all << false;
        const QString nested = QStringLiteral("if a begin b end c end");
        // Caret 12 lies inside the inner begin..end; caret 18, after it closes, belongs to the
        // outer if.
        QTest::newRow("inside inner") << nested << "" << 12 << false << QStringList{"begin@5", "end@13"} << false;
        QTest::newRow("after inner") << nested << "" << 18 << false << QStringList{"if@0", "end@19"} << false;
        // A lone close or a lone open is unpaired; a caret before any block gives nothing and no
        // flag.
        QTest::newRow("stray end") << "x end"
                                   << "" << 3 << false << QStringList{} << true;
        QTest::newRow("open without close") << "if x"
                                            << "" << 1 << false << QStringList{} << true;
        QTest::newRow("outside every block") << "a if b end"
                                             << "" << 0 << false << QStringList{} << false;
        // The mask marks bytes 7..10 as comment, covering the second "if", so it opens no block
        // and caret 9 on it still shows the outer pair.
        QTest::newRow("if in comment") << "if a // if\nend"
                                       << "       cccc    " << 3 << false << QStringList{"if@0", "end@11"} << false;
        QTest::newRow("comment keyword not highlighted")
            << "if a // if\nend"
            << "       cccc    " << 9 << false << QStringList{"if@0", "end@11"} << false;
        // "end" inside the string (bytes 3..7) is skipped, so the last end closes the if.
        QTest::newRow("end in string") << "if \"end\" end"
                                       << "   sssss    " << 1 << false << QStringList{"if@0", "end@9"} << false;
        // Case-insensitive rules pair "IF" with "End"; case-sensitive ones see no keywords, hence
        // no flag.
        QTest::newRow("mixed case") << "IF x End"
                                    << "" << 0 << false << QStringList{"IF@0", "End@5"} << false;
        QTest::newRow("mixed case sensitive") << "IF x End"
                                              << "" << 0 << true << QStringList{} << false;
        // Keywords may start with '#'; caret 7 on "#else" shows all three parts.
        QTest::newRow("preprocessor") << "#if A\n#else\n#endif"
                                      << "" << 7 << false << QStringList{"#if@0", "#else@6", "#endif@12"} << false;
        // "iffy" is not "if", which leaves "end" without an opener.
        QTest::newRow("word containing keyword") << "iffy x end"
                                                 << "" << 8 << false << QStringList{} << true;
        // The two leading non-ASCII bytes split the word, so "if" at byte 2 counts as a keyword.
        QTest::newRow("non-ascii splits words") << "\xC3\xA9if x end"
                                                << "" << 3 << false << QStringList{"if@2", "end@7"} << false;
    }

    void blocks()
    {
        QFETCH(QString, text);
        QFETCH(QString, mask);
        QFETCH(int, caret);
        QFETCH(bool, caseSensitive);
        QFETCH(QStringList, expected);
        QFETCH(bool, unpaired);
        const auto utf8 = text.toStdString();
        const auto match = matchPairs(utf8, regionsFromMask(mask.toStdString()), caret, blockRules(caseSensitive));
        QCOMPARE(textsOf(utf8, match), expected);
        QCOMPARE(match.unpaired, unpaired);
    }

    void hugeAndUnbalancedInput()
    {
        // 100k nested brackets and a 5 MB line: answered without recursion.
        std::string brackets(100000, '(');
        // The caret at 100000 falls where the two runs meet; no rule covers brackets, so nothing
        // matches.
        brackets += std::string(100000, '{');
        auto rules = blockRules();
        rules.tagMatch = true;
        auto match = matchPairs(brackets, {}, 100000, rules);
        QVERIFY(match.ranges.empty());

        std::string deep;
        for (int i = 0; i < 100000; ++i)
            deep += "if ";
        deep += "x end";
        // With the caret at the end, the innermost of the 100000 ifs starts at 3 * 99999 = 299997
        // and pairs with the single end.
        match = matchPairs(deep, {}, static_cast<std::int64_t>(deep.size()), rules);
        QCOMPARE(match.ranges.size(), std::size_t(2));
        QCOMPARE(match.ranges[0].start, std::int64_t(3 * 99999));

        // One tag-styled 5 MiB line with a lone '<' at its front reports unpaired from its middle.
        std::string line(5 * 1024 * 1024, 'a');
        line[0] = '<';
        match = matchPairs(line, {{0, static_cast<std::int64_t>(line.size()), SyntaxCategory::Tag}},
                           static_cast<std::int64_t>(line.size() / 2), rules);
        QVERIFY(match.unpaired);

        std::string tags;
        for (int i = 0; i < 50000; ++i)
            tags += "<a>";
        // 50000 opening tags with none closed: the caret in the first name reports unpaired.
        match = matchPairs(tags, {{0, static_cast<std::int64_t>(tags.size()), SyntaxCategory::Tag}}, 1, rules);
        QVERIFY(match.unpaired);
    }
};

// QTEST_APPLESS_MAIN creates no application object; these tests use no widgets or events.
QTEST_APPLESS_MAIN(PairMatchingTest)
#include "tst_pair_matching.moc"
