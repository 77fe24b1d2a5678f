// Typing aids driven by real key events: closing pairs, stepping over closers,
// wrapping selections, Backspace on empty pairs and indentation after Enter,
// with one and several carets and one undo step per aid.
#include <QTest>

#include "ViewFixture.h"
#include "editor/LexerDescription.h"

using namespace ZOQ;
using ZOQ::plugin::ColorizerSpec;
using ZOQ::plugin::MatchRange;
using ZOQ::plugin::SyntaxCategory;
using ZOQ::test::makeView;
using ZOQ::test::sci;

namespace {

// A colorizer whose comments and strings are the suppressed styles; "html"
// and "xml" ids put the view into markup mode.
ColorizerSpec specFor(const std::string& id)
{
    ColorizerSpec spec;
    spec.id = id;
    // Only the "cpp" colorizer lists suppressed styles. Any other id gets a lexer and no style
    // entries, so none of its text counts as comment or string.
    if (id == "cpp") {
        spec.lexer = "cpp";
        // Style numbers are looked up by name in the lexer's own description, so the spec follows
        // that lexer's numbering. at() throws if a name is missing.
        const auto styles = describeLexer("cpp")->styleMap.styles;
        for (const char* name : {"COMMENTLINE", "COMMENT", "STRING", "CHARACTER"}) {
            plugin::ColorizerStyle entry;
            entry.style = styles.at(name);
            // COMMENTLINE and COMMENT contain "COMMENT" and become Comment; STRING and CHARACTER
            // do not, so they become String.
            entry.category = std::string(name).find("COMMENT") != std::string::npos ? SyntaxCategory::Comment
                                                                                    : SyntaxCategory::String;
            spec.styles.push_back(entry);
        }
    } else {
        // Every id other than "cpp" and "xml", "html" included, gets the hypertext lexer.
        spec.lexer = id == "xml" ? "xml" : "hypertext";
    }
    return spec;
}

// Offscreen view with carets placed at the given byte positions.
std::unique_ptr<ScintillaEditorView> viewWithCarets(const std::string& text, const std::vector<std::int64_t>& carets,
                                                    const std::string& colorizer = {})
{
    auto view = makeView(text);
    // An empty colorizer name leaves the view plain, which the rows with "" rely on.
    if (!colorizer.empty()) {
        view->applyColorizer(specFor(colorizer));
        // qFatal stops the whole run, so a colorizer that fails to apply cannot let rows pass
        // silently as plain text.
        if (view->colorizerId() != colorizer)
            qFatal("colorizer %s not applied", colorizer.c_str());
        // Lexing the whole text now gives each position its comment or string style before the
        // first key, and the aids look at the style at the caret.
        sci(*view, SCI_COLOURISE, 0, -1);
    }
    // With the history cleared, the undo a test does after typing can only reach back to the text
    // given here.
    view->clearUndoHistory();
    // The first position replaces the selection and each later one is added as another empty
    // selection, so the carets are set in list order.
    for (std::size_t i = 0; i < carets.size(); ++i) {
        if (i == 0)
            view->setSelection({carets[i], carets[i]});
        else
            view->addSelectionRange({carets[i], carets[i]});
    }
    return view;
}

// Sends each character as a real key event to the view's native widget, so text takes the same
// input path as typing. '\n' becomes a Return press so the Enter aid runs; any other character
// goes with Key_unknown and the character as the event's text.
void typeText(IEditorView& view, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(view.nativeHost(), Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, view.nativeHost(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Collects caret positions in ascending order, so rows can list them whatever selection was main
// or added first.
std::vector<std::int64_t> caretsOf(const IEditorView& view)
{
    std::vector<std::int64_t> carets;
    for (const auto& range : view.selectionRanges()) {
        // Any non-empty selection makes the whole result empty, so a row expecting carets fails if
        // an aid left text selected.
        if (range.start != range.end)
            return {};
        carets.push_back(range.start);
    }
    std::sort(carets.begin(), carets.end());
    return carets;
}

using Carets = std::vector<std::int64_t>;

} // namespace

// Registering the vector type lets QTest use Carets as a data column and print it when QCOMPARE
// fails.
Q_DECLARE_METATYPE(Carets)

class TypingAidsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the start text, caret byte positions, the characters typed and a colorizer id
    // ("" for plain). It also gives the resulting text and carets.
    void typedCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Carets>("carets");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("colorizer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<Carets>("expectedCarets");

        // These rows show when "(" gets a closer. Before a word character, underscore or digit it
        // stays alone. Before a blank, a closer, a dot or the end of text it gets ")" and the
        // caret stays between.
        QTest::newRow("paren before word char x") << "x" << Carets{0} << "("
                                                  << ""
                                                  << "(x" << Carets{1};
        QTest::newRow("paren before underscore") << "_" << Carets{0} << "("
                                                 << ""
                                                 << "(_" << Carets{1};
        QTest::newRow("paren before digit") << "7" << Carets{0} << "("
                                            << ""
                                            << "(7" << Carets{1};
        QTest::newRow("paren before space") << " " << Carets{0} << "("
                                            << ""
                                            << "() " << Carets{1};
        QTest::newRow("paren before closer") << ")" << Carets{0} << "("
                                             << ""
                                             << "())" << Carets{1};
        QTest::newRow("paren before dot") << "." << Carets{0} << "("
                                          << ""
                                          << "()." << Carets{1};
        QTest::newRow("paren at end") << "f" << Carets{1} << "("
                                      << ""
                                      << "f()" << Carets{2};
        QTest::newRow("bracket") << "" << Carets{0} << "["
                                 << ""
                                 << "[]" << Carets{1};
        QTest::newRow("brace") << "" << Carets{0} << "{"
                               << ""
                               << "{}" << Carets{1};
        // Quotes pair less readily. After a word character, a digit or the same quote, one quote
        // goes in alone. Between blanks it pairs, and with the same quote right after the caret it
        // steps over it.
        QTest::newRow("apostrophe inside word") << "ab" << Carets{2} << "'"
                                                << ""
                                                << "ab'" << Carets{3};
        QTest::newRow("quote after digit") << "1 " << Carets{1} << "\""
                                           << ""
                                           << "1\" " << Carets{2};
        QTest::newRow("quote between spaces") << "a  b" << Carets{2} << "\""
                                              << ""
                                              << "a \"\" b" << Carets{3};
        QTest::newRow("quote after same quote") << "\" " << Carets{1} << "\""
                                                << ""
                                                << "\"\" " << Carets{2};
        QTest::newRow("quote steps over quote") << "\"\"" << Carets{1} << "\""
                                                << ""
                                                << "\"\"" << Carets{2};
        // A typed closer moves past the matching closer right after the caret instead of
        // inserting. With no closer there, as in "(x", it is inserted.
        QTest::newRow("closer steps over") << "()" << Carets{1} << ")"
                                           << ""
                                           << "()" << Carets{2};
        QTest::newRow("closer without partner") << "(x" << Carets{2} << ")"
                                                << ""
                                                << "(x)" << Carets{3};
        // Angle brackets pair and step over only under the html and xml colorizers; under cpp "<"
        // is plain.
        QTest::newRow("angle in html") << " " << Carets{0} << "<"
                                       << "html"
                                       << "<> " << Carets{1};
        QTest::newRow("angle in xml steps over") << "<>" << Carets{1} << ">"
                                                 << "xml"
                                                 << "<>" << Carets{2};
        QTest::newRow("angle outside markup") << " " << Carets{0} << "<"
                                              << "cpp"
                                              << "< " << Carets{1};
        // Inside a cpp comment neither pairing nor stepping over happens, so ")" before ")" is
        // inserted.
        QTest::newRow("paren in comment") << "// x" << Carets{4} << "("
                                          << "cpp"
                                          << "// x(" << Carets{5};
        QTest::newRow("no step over in comment") << "// ()" << Carets{4} << ")"
                                                 << "cpp"
                                                 << "// ())" << Carets{5};
        QTest::newRow("paren in code of cpp") << "f " << Carets{1} << "("
                                              << "cpp"
                                              << "f() " << Carets{2};
        // Positions count bytes. The two-byte character puts the caret at 2, and typing it at 0
        // moves the caret to 2.
        QTest::newRow("paren after multibyte") << "\xC3\xA9" << Carets{2} << "("
                                               << ""
                                               << "\xC3\xA9()" << Carets{3};
        QTest::newRow("non-ascii typed") << " " << Carets{0} << QString::fromUtf8("\xC3\xA9") << ""
                                         << "\xC3\xA9 " << Carets{2};
        // Each caret gets its own pair, and later carets shift by the bytes added before them. 1
        // becomes 2, 3 becomes 3+2+1=6 and 5 becomes 5+4+1=10.
        QTest::newRow("three carets") << "a\nb\nc" << Carets{1, 3, 5} << "("
                                      << ""
                                      << "a()\nb()\nc()" << Carets{2, 6, 10};
        // The caret before the space on "b " pairs too, ending at 3+2+1=6, and the last caret ends
        // at 6+4+1=11.
        QTest::newRow("three carets mixed") << "a\nb \nc" << Carets{1, 3, 6} << "("
                                            << ""
                                            << "a()\nb() \nc()" << Carets{2, 6, 11};
        // With several carets, each steps past its own closer and nothing is inserted.
        QTest::newRow("three carets step over") << "()\n()\n()" << Carets{1, 4, 7} << ")"
                                                << ""
                                                << "()\n()\n()" << Carets{2, 5, 8};
    }

    void typedCharacter()
    {
        QFETCH(QString, text);
        QFETCH(Carets, carets);
        QFETCH(QString, typed);
        QFETCH(QString, colorizer);
        QFETCH(QString, expected);
        QFETCH(Carets, expectedCarets);

        auto view = viewWithCarets(text.toStdString(), carets, colorizer.toStdString());
        typeText(*view, typed);
        QCOMPARE(QString::fromStdString(view->text()), expected);
        QCOMPARE(caretsOf(*view), expectedCarets);

        // The typed character and whatever the aid did are one undo step.
        view->undo();
        // Comparing with the original text checks that the typed character and the aid's change
        // undo together.
        QCOMPARE(QString::fromStdString(view->text()), text);
    }

    // With auto-close off, "(" and a quote go in exactly as typed.
    void autoCloseCanBeTurnedOff()
    {
        auto view = viewWithCarets("", {0});
        view->setAutoCloseEnabled(false);
        QVERIFY(!view->isAutoCloseEnabled());
        typeText(*view, "(\"");
        QCOMPARE(view->text(), std::string("(\""));
        // Left puts the caret between "(" and the quote, and Backspace then removes only "(".
        QTest::keyClick(view->nativeHost(), Qt::Key_Left);
        QTest::keyClick(view->nativeHost(), Qt::Key_Backspace);
        QCOMPARE(view->text(), std::string("\""));
    }

    // "(" adds ")", "x" goes between them, and the typed ")" steps over the added one. The text
    // ends with one pair and the caret at 4.
    void typingAWholeCallKeepsOnePairOfParentheses()
    {
        auto view = viewWithCarets("", {0});
        typeText(*view, "f(x)");
        QCOMPARE(view->text(), std::string("f(x)"));
        QCOMPARE(caretsOf(*view), Carets{4});
    }

    // oneUndo marks rows where Backspace should remove a whole pair; only those rows check that
    // one undo restores the start text.
    void backspace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Carets>("carets");
        QTest::addColumn<QString>("colorizer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<Carets>("expectedCarets");
        QTest::addColumn<bool>("oneUndo");

        QTest::newRow("empty parens") << "x()" << Carets{2} << ""
                                      << "x" << Carets{1} << true;
        QTest::newRow("empty quotes") << "''" << Carets{1} << ""
                                      << "" << Carets{0} << true;
        QTest::newRow("empty double quotes") << "\"\"" << Carets{1} << ""
                                             << "" << Carets{0} << true;
        // Both carets delete their pairs, end at 0 and merge into one caret.
        QTest::newRow("brackets and braces") << "[]{}" << Carets{1, 3} << ""
                                             << "" << Carets{0, 0} << true;
        // "(" followed by "]" is no pair, so only the character before the caret goes.
        QTest::newRow("not a pair") << "(]" << Carets{1} << ""
                                    << "]" << Carets{0} << false;
        // Each pair goes, and every later caret moves back by the bytes removed before it: 4
        // becomes 1 and 7 becomes 2.
        QTest::newRow("three pairs") << "()\n()\n()" << Carets{1, 4, 7} << ""
                                     << "\n\n"
                                     << Carets{0, 1, 2} << true;
        // The caret at 4 sits between "a" and "b", not in a pair. Then no caret removes a pair:
        // each deletes just the character before it, giving ")\nb\n)".
        QTest::newRow("one caret outside a pair") << "()\nab\n()" << Carets{1, 4, 7} << ""
                                                  << ")\nb\n)" << Carets{0, 2, 4} << false;
        // Angle pairs are removed only under a markup colorizer, and no pair is removed inside a
        // cpp comment.
        QTest::newRow("angles in html") << "<>" << Carets{1} << "html"
                                        << "" << Carets{0} << true;
        QTest::newRow("angles outside markup") << "<>" << Carets{1} << ""
                                               << ">" << Carets{0} << false;
        QTest::newRow("pair in comment") << "// ()" << Carets{4} << "cpp"
                                         << "// )" << Carets{3} << false;
        // The caret at 3 is after the two-byte character and "(". Both brackets go and the caret
        // lands at 2.
        QTest::newRow("pair after multibyte") << "\xC3\xA9()" << Carets{3} << ""
                                              << "\xC3\xA9" << Carets{2} << true;
    }

    void backspace()
    {
        QFETCH(QString, text);
        QFETCH(Carets, carets);
        QFETCH(QString, colorizer);
        QFETCH(QString, expected);
        QFETCH(Carets, expectedCarets);
        QFETCH(bool, oneUndo);

        auto view = viewWithCarets(text.toStdString(), carets, colorizer.toStdString());
        QTest::keyClick(view->nativeHost(), Qt::Key_Backspace);
        QCOMPARE(QString::fromStdString(view->text()), expected);
        auto got = caretsOf(*view);
        // Scintilla merges carets that meet; compare the distinct positions.
        got.erase(std::unique(got.begin(), got.end()), got.end());
        // The expected list is deduplicated the same way, so a row like {0, 0} compares as {0}.
        auto want = expectedCarets;
        want.erase(std::unique(want.begin(), want.end()), want.end());
        QCOMPARE(got, want);
        // Rows where the aid did not act check only text and carets.
        if (oneUndo) {
            view->undo();
            QCOMPARE(QString::fromStdString(view->text()), text);
        }
    }

    void typingWrapsSelections()
    {
        // Two selections (one reversed) and an empty caret between them.
        auto view = makeView("one two three");
        view->clearUndoHistory();
        // "one" at 0 to 3 is the main selection; the empty caret at 5 sits inside "two".
        view->setSelection({0, 3});
        view->addSelectionRange({5, 5});
        // The raw call sets caret 8 and anchor 13, so "three" is selected backwards.
        sci(*view, SCI_ADDSELECTION, 8, 13); // caret before anchor
        typeText(*view, "(");
        // Both selections are wrapped, and the empty caret gets no character.
        QCOMPARE(view->text(), std::string("(one) two (three)"));
        const auto ranges = view->selectionRanges();
        // Only the two wrapped selections remain; the empty caret is gone.
        QCOMPARE(ranges.size(), std::size_t(2));
        QCOMPARE(view->textInRange(ranges[0].start, ranges[0].end), std::string("one"));
        QCOMPARE(view->textInRange(ranges[1].start, ranges[1].end), std::string("three"));
        // The caret ends each selection, whatever its direction was.
        QCOMPARE(sci(*view, SCI_GETSELECTIONNCARET, 1), 16);
        // Wrapping all selections was one undo step.
        view->undo();
        QCOMPARE(view->text(), std::string("one two three"));
    }

    void typingWrapsMultibyteSelection()
    {
        auto view = makeView("\xC3\xA9t\xC3\xA9");
        // The selection covers all five bytes: two two-byte characters and "t".
        view->setSelection({0, 5});
        typeText(*view, "\"");
        QCOMPARE(view->text(), std::string("\"\xC3\xA9t\xC3\xA9\""));
        // The quotes go outside, and the selection still holds just the wrapped text.
        QCOMPARE(view->selectedText(), std::string("\xC3\xA9t\xC3\xA9"));
    }

    // Each row gives text, carets, a Scintilla line-ending constant, whether to indent with tabs
    // (width 4) and a colorizer. It also gives the resulting text and carets.
    void enter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Carets>("carets");
        QTest::addColumn<int>("eolMode");
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<QString>("colorizer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<Carets>("expectedCarets");

        // Between braces, the closer goes to its own line with the line's indentation. The caret
        // sits on a middle line one level deeper: 5 + 1 line break + 8 spaces = 14.
        QTest::newRow("split braces, spaces") << "    {}" << Carets{5} << int(SC_EOL_LF) << false << ""
                                              << "    {\n        \n    }" << Carets{14};
        // With tabs, the copied four spaces stay and one tab adds the level: 5 + 1 + 4 + 1 = 11.
        QTest::newRow("split braces, tabs") << "    {}" << Carets{5} << int(SC_EOL_LF) << true << ""
                                            << "    {\n    \t\n    }" << Carets{11};
        // The blank between caret and closer stays in front of the moved closer.
        QTest::newRow("split braces, blanks before closer") << "{ }" << Carets{1} << int(SC_EOL_LF) << true << ""
                                                            << "{\n\t\n }" << Carets{3};
        // With CRLF each line break is two bytes: 2 + 2 + two tabs = 6.
        QTest::newRow("split in CRLF") << "\t(  )" << Carets{2} << int(SC_EOL_CRLF) << true << ""
                                       << "\t(\r\n\t\t\r\n\t  )" << Carets{6};
        // An opener at the line end adds a level even without a closer: 7 + 1 + 2 + 4 = 14.
        QTest::newRow("open bracket without closer") << "  x = [" << Carets{7} << int(SC_EOL_LF) << false << ""
                                                     << "  x = [\n      " << Carets{14};
        // Blanks after the opener stay on the first line, and the new line still gets one more
        // level.
        QTest::newRow("blank after opener") << "f( \t" << Carets{4} << int(SC_EOL_LF) << true << ""
                                            << "f( \t\n\t" << Carets{6};
        // Without an opener, the line's indentation is copied byte for byte, tab included: 4 + 1 +
        // 3 = 8.
        QTest::newRow("copy LF") << " \t x" << Carets{4} << int(SC_EOL_LF) << false << ""
                                 << " \t x\n \t " << Carets{8};
        QTest::newRow("copy CRLF") << "  x" << Carets{3} << int(SC_EOL_CRLF) << false << ""
                                   << "  x\r\n  " << Carets{7};
        QTest::newRow("copy CR") << "  x" << Carets{3} << int(SC_EOL_CR) << false << ""
                                 << "  x\r  " << Carets{6};
        // A line holding only indentation keeps it, and the new line copies it.
        QTest::newRow("only indentation") << "    " << Carets{4} << int(SC_EOL_LF) << false << ""
                                          << "    \n    " << Carets{9};
        // A closer at the end does not reduce the next line's indentation.
        QTest::newRow("closer keeps indentation") << "  }" << Carets{3} << int(SC_EOL_LF) << false << ""
                                                  << "  }\n  " << Carets{6};
        // When the line ends in a cpp comment, the new line gets no indentation at all; the next
        // row, ending in code, copies the two spaces.
        QTest::newRow("comment at end") << "  // c" << Carets{6} << int(SC_EOL_LF) << false << "cpp"
                                        << "  // c\n"
                                        << Carets{7};
        QTest::newRow("code at end") << "  f();" << Carets{6} << int(SC_EOL_LF) << false << "cpp"
                                     << "  f();\n  " << Carets{9};
        // Each caret splits its own braces with its own line's indentation. The middle caret at 5
        // moves to 8 when the first split adds 3 bytes, then 1 line break and 2 indentation bytes
        // give 11.
        QTest::newRow("three carets") << "{}\n {}\n  {}" << Carets{1, 5, 10} << int(SC_EOL_LF) << true << ""
                                      << "{\n\t\n}\n {\n \t\n }\n  {\n  \t\n  }" << Carets{3, 11, 22};
    }

    void enter()
    {
        QFETCH(QString, text);
        QFETCH(Carets, carets);
        QFETCH(int, eolMode);
        QFETCH(bool, tabs);
        QFETCH(QString, colorizer);
        QFETCH(QString, expected);
        QFETCH(Carets, expectedCarets);

        auto view = viewWithCarets(text.toStdString(), carets, colorizer.toStdString());
        // The indent width is always 4 here; only tabs versus spaces varies by row.
        view->setIndentationStyle(tabs, 4);
        // The row's Scintilla constant maps to the view's line-ending setting, and any other value
        // gives Unix.
        view->setLineEndingMode(eolMode == SC_EOL_CRLF ? plugin::LineEnding::Windows
                                : eolMode == SC_EOL_CR ? plugin::LineEnding::Macintosh
                                                       : plugin::LineEnding::Unix);
        QTest::keyClick(view->nativeHost(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(view->text()), expected);
        QCOMPARE(caretsOf(*view), expectedCarets);

        // The indentation is its own undo step after the line break.
        while (view->text() != text.toStdString() && view->canUndo())
            view->undo();
        // The loop above repeats undo until the start text returns. canUndo ends it when history
        // runs out, and this comparison then fails.
        QCOMPARE(QString::fromStdString(view->text()), text);
    }

    void autoIndentCanBeTurnedOff()
    {
        auto view = viewWithCarets("  {}", {3});
        // With auto-indent off, Enter between the braces inserts only the line break, with no
        // indentation and no extra line.
        view->setAutoIndentEnabled(false);
        QVERIFY(!view->isAutoIndentEnabled());
        QTest::keyClick(view->nativeHost(), Qt::Key_Return);
        QCOMPARE(view->text(), std::string("  {\n}"));
    }

    void minimapViewsGetNoAids()
    {
        auto source = makeView("x");
        // The view made by createSharedView shows the same document; the test treats it as the
        // minimap.
        auto shared = source->createSharedView();
        auto& minimap = static_cast<ScintillaEditorView&>(*shared);
        minimap.setSelection({1, 1});
        typeText(minimap, "(");
        QCOMPARE(minimap.text(), std::string("x("));
        // With "()" and the caret between them, Backspace in the shared view removes only "(".
        minimap.setText("()");
        minimap.setSelection({1, 1});
        QTest::keyClick(minimap.nativeHost(), Qt::Key_Backspace);
        QCOMPARE(minimap.text(), std::string(")"));
    }

    void charAddedCallbackSeesTheText()
    {
        auto view = viewWithCarets("", {0});
        std::vector<std::pair<std::int32_t, std::string>> seen;
        // The callback records each character code together with the text at that moment.
        view->setOnCharAdded([&](std::int32_t c) { seen.emplace_back(c, view->text()); });
        typeText(*view, "(");
        // One typed character gives one callback, and by then the added closer is already in the
        // text.
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].first, std::int32_t('('));
        QCOMPARE(seen[0].second, std::string("()"));
    }

    void applyCaretEditsPlacesCarets()
    {
        auto view = makeView("abcdef");
        view->clearUndoHistory();
        // Delete 'b', insert "XY" at 3 keeping the caret before it, replace 'f'.
        view->applyCaretEdits({{1, 1, {}, 1}, {3, 0, "XY", 3}, {5, 1, "\xC3\xA9", 7}});
        QCOMPARE(view->text(), std::string("acXYde\xC3\xA9"));
        // Each expected caret is the given caret shifted by the net size change of the edits
        // before it. 3 less the deleted byte is 2, and 7 less one plus two inserted bytes is 8.
        QCOMPARE(caretsOf(*view), (Carets{1, 2, 8}));
        // One undo reverts the whole batch.
        view->undo();
        QCOMPARE(view->text(), std::string("abcdef"));

        // A batch of no-ops changes neither the text nor the selections.
        view->setSelection({1, 4});
        // A zero-length edit with no text changes nothing.
        view->applyCaretEdits({{2, 0, {}, 2}});
        QCOMPARE(view->selectionRange().start, std::int64_t(1));
        QCOMPARE(view->selectionRange().end, std::int64_t(4));
        // The no-op batch leaves no undo step.
        QVERIFY(!view->canUndo());
    }

    void zeroWidthCaretsAndSuppressedStyles()
    {
        // In "ab // c" under cpp the comment begins at byte 3; the carets 3, 1 and 3 are added in
        // that order.
        auto view = viewWithCarets("ab // c", {3, 1, 3}, "cpp");
        // zeroWidthCarets reports the distinct positions in ascending order.
        QCOMPARE(view->zeroWidthCarets(), (Carets{1, 3}));
        QVERIFY(!view->hasNonEmptySelection());
        QVERIFY(!view->inSuppressedStyleAt(0));
        QVERIFY(view->inSuppressedStyleAt(3));
        // Positions before the text or at its end (7) count as not suppressed.
        QVERIFY(!view->inSuppressedStyleAt(-1));
        QVERIFY(!view->inSuppressedStyleAt(7));
        view->addSelectionRange({4, 6});
        // Once any selection is non-empty, zeroWidthCarets returns nothing at all.
        QVERIFY(view->zeroWidthCarets().empty());
        QVERIFY(view->hasNonEmptySelection());
        view->clearSyntaxColoring();
        // Clearing the colouring removes the comment style, so byte 3 is no longer suppressed.
        QVERIFY(!view->inSuppressedStyleAt(3));
    }
};

QTEST_MAIN(TypingAidsTest)
#include "tst_typing_aids.moc"
