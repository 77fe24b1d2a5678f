/*
 * Checks the editor view's text handling: byte-exact storage, block loading, undo and the save
 * point, line and position clamping, byte-based carets, markers that survive replacement, single,
 * multiple and rectangular selections, and occurrence search. Each test builds its own view
 * through makeView, so no state carries from one test to the next. The view's own methods do most
 * of the work, and sci sends raw component messages where a test needs to reach past them, such as
 * the character pointer or a rectangular anchor. textOfLines is data driven, so Qt Test runs it
 * once for each row of textOfLines_data.
 */
#include <QtTest>

#include <chrono>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "ViewFixture.h"

using namespace ZOQ;
using ZOQ::plugin::MatchRange;
using ZOQ::test::makeView;
using ZOQ::test::sci;

class TestViewText : public QObject {
    Q_OBJECT
private slots:
    // An empty document still counts as one line and reports exactly one selection: the empty
    // range at 0.
    void emptyDocument()
    {
        auto view = makeView();
        QCOMPARE(view->lineCount(), 1);
        QCOMPARE(view->length(), 0);
        QCOMPARE(view->text(), std::string());
        QCOMPARE(view->textOfLines(0, 0), std::string());
        QCOMPARE(view->selectedText(), std::string());
        const auto ranges = view->selectionRanges();
        QCOMPARE(ranges.size(), std::size_t(1));
        QCOMPARE(ranges[0], (MatchRange{0, 0}));
    }

    void textKeepsEveryByte()
    {
        auto view = makeView();
        // The explicit lengths keep the embedded NUL, which a constructor taking only a plain
        // literal would stop at. The first part is 12 bytes and "a\0b" adds 3, so the view must
        // report a length of 15.
        const std::string text = std::string("h\xc3\xa9llo\r\n\xe2\x82\xac\n", 12) + std::string("a\0b", 3);
        view->setText(text);
        QCOMPARE(view->text(), text);
        QCOMPARE(view->length(), static_cast<std::int64_t>(text.size()));
        // Appending an empty string must leave the text unchanged. The next append adds a 4-byte
        // sequence at the end.
        view->appendText("");
        view->appendText("\xf0\x9f\x98\x80");
        QCOMPARE(view->text(), text + "\xf0\x9f\x98\x80");
        // One undo step takes the whole replacement back.
        view->setText("other");
        view->undo();
        QCOMPARE(view->text(), text + "\xf0\x9f\x98\x80");
    }

    // loadText replaces the text and also clears the undo history. The undo step from
    // setText("before") is gone afterwards, not just left alone.
    void loadedTextKeepsEveryByteWithoutUndoStep()
    {
        auto view = makeView();
        view->setText("before");
        // The 9 bytes hold a NUL, a CR LF pair, a two-byte sequence and a closing LF.
        const std::string text = std::string("a\0b\r\nc\xc3\xa9\n", 9);
        view->loadText(text);
        QCOMPARE(view->text(), text);
        QVERIFY(!view->canUndo());
        // Undo collection is back on for the edits that follow.
        view->appendText("x");
        QVERIFY(view->canUndo());
        // Undo stops at the loaded text, not at "before", because the load itself never became an
        // undo step.
        view->undo();
        QCOMPARE(view->text(), text);
    }

    void blocksLoadAsOneInsertion()
    {
        auto view = makeView();
        view->setText("before\nmore\n");
        view->toggleBookmark(1);
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> edits;
        view->setOnTextModified([&edits](std::int64_t position, std::int64_t inserted, std::int64_t deleted) {
            edits.emplace_back(position, inserted, deleted);
        });
        const std::uint64_t revision = view->textRevision();
        // A CRLF and a multi-byte character cut between blocks arrive whole.
        const std::vector<std::string> blocks = {"one\r", "\ntwo \xc3", "\xa9", std::string("\0end\n", 5)};
        std::size_t given = 0;
        // The callback hands out one block per call. An empty string_view ends the load as
        // complete, while std::nullopt (see blocksStopAtAReadError) ends it as a failure.
        const bool complete = view->loadBlocks(3, [&]() -> std::optional<std::string_view> {
            return given < blocks.size() ? std::string_view(blocks[given++]) : std::string_view();
        });
        QVERIFY(complete);
        // The blocks add up to 4 + 6 + 1 + 5 = 16 bytes. The CR LF pair and the two-byte sequence
        // that were split between blocks come out joined.
        const std::string expected = std::string("one\r\ntwo \xc3\xa9\0end\n", 16);
        QCOMPARE(view->text(), expected);
        QCOMPARE(view->textInPlace(), std::string_view(expected));
        QVERIFY(!view->canUndo());
        // Listeners hear of the old text going and the new one coming, not of single blocks.
        QCOMPARE(edits.size(), std::size_t(2));
        // The deletion of 12 bytes is the old text, "before\nmore\n" (6 + 1 + 4 + 1).
        QCOMPARE(edits[0], std::make_tuple(std::int64_t(0), std::int64_t(0), std::int64_t(12)));
        QCOMPARE(edits[1], std::make_tuple(std::int64_t(0), std::int64_t(expected.size()), std::int64_t(0)));
        QVERIFY(view->textRevision() > revision);
        QCOMPARE(view->bookmarkedLines(), std::vector<std::int64_t>{1}); // markers stay on their lines
        view->appendText("x");
        QCOMPARE(edits.size(), std::size_t(3)); // notifications are back on
    }

    void blocksStopAtAReadError()
    {
        auto view = makeView();
        int calls = 0;
        // The first call yields "first half" and the second reports a read error. The loaded part
        // stays in the view, the result is false, and undo collection is still turned back on.
        const bool complete = view->loadBlocks(0, [&calls]() -> std::optional<std::string_view> {
            if (calls++ == 0)
                return std::string_view("first half");
            return std::nullopt;
        });
        QVERIFY(!complete);
        QCOMPARE(view->text(), std::string("first half"));
        QVERIFY(!view->canUndo());
        view->appendText("!");
        QVERIFY(view->canUndo());
    }

    void textInPlaceFollowsEditsAndTheRevisionCountsThem()
    {
        auto view = makeView();
        view->setText("abcdef");
        const std::uint64_t start = view->textRevision();
        // An edit in the middle moves the component's gap there.
        view->replaceTarget(MatchRange{2, 4}, "XY", plugin::SearchOptions{});
        QCOMPARE(view->textInPlace(), std::string_view("abXYef"));
        QVERIFY(view->textRevision() > start);
        const std::uint64_t afterReplace = view->textRevision();
        // The caret position is given as line, column and byte offset, the same fields
        // caretPosition returns.
        view->setCaretPosition({0, 0, 0});
        QCOMPARE(view->textRevision(), afterReplace); // moving the caret edits nothing
        view->undo();
        QCOMPARE(view->textInPlace(), std::string_view("abcdef"));
        QVERIFY(view->textRevision() > afterReplace); // the same text again is still a change
        view->setText("");
        QVERIFY(view->textInPlace().empty());
    }

    void textFromTheDocumentItself()
    {
        auto view = makeView();
        view->setText("one two three");
        // A view of the document's own bytes stays valid through the replacement.
        const char* own = reinterpret_cast<const char*>(sci(*view, SCI_GETCHARACTERPOINTER));
        view->setText(std::string_view(own + 4, 3));
        QCOMPARE(view->text(), std::string("two"));
    }

    void textOfLines_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("expected");
        // A reversed range gives nothing. Out-of-range lines are clamped to 0 and the last line,
        // and lines are joined with a line break but get none after the last one.
        QTest::newRow("reversed") << qint64(5) << qint64(2) << "";
        QTest::newRow("all clamped") << qint64(-3) << qint64(1000) << "one\ntwo\nthree";
        QTest::newRow("middle") << qint64(1) << qint64(1) << "two";
        QTest::newRow("past end") << qint64(9) << qint64(12) << "three";
    }
    void textOfLines()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QString, expected);
        auto view = makeView("one\ntwo\nthree");
        QCOMPARE(QString::fromStdString(view->textOfLines(first, last)), expected);
    }

    void linesAndPositionsAreClamped()
    {
        auto view = makeView("ab\ncd\nef");
        QCOMPARE(view->lineCount(), 3);
        QCOMPARE(view->positionForLine(-4), 0);
        QCOMPARE(view->positionForLine(1), 3);
        QCOMPARE(view->positionForLine(3), 8);
        QCOMPARE(view->positionForLine(99), 8);
        QCOMPARE(view->lineForPosition(-1), 0);
        QCOMPARE(view->lineForPosition(4), 1);
        QCOMPARE(view->lineForPosition(1000), 2);
    }

    void caretCountsBytes()
    {
        auto view = makeView("zero\none\ntwo\n\xc3\xa9\xc3\xa9xyz\nshort\n");
        view->setCaretPosition({3, 2, 0});
        auto caret = view->caretPosition();
        QCOMPARE(caret.line, 3);
        QCOMPARE(caret.column, 2);
        QCOMPARE(caret.offset, view->positionForLine(3) + 2);
        // Column 100 on "short" is clamped to 5, the line's byte length without its break.
        view->setCaretPosition({4, 100, 0});
        caret = view->caretPosition();
        QCOMPARE(caret.line, 4);
        QCOMPARE(caret.column, 5);
    }

    void modifiedState()
    {
        auto view = makeView("saved");
        view->setModified(false);
        QList<bool> changes;
        view->setOnModifiedChanged([&changes](bool modified) { changes << modified; });
        QVERIFY(!view->isModified());
        // setModified(true) forces the flag. Appending and then undoing back to the save point
        // leaves it set and sends no further callback.
        view->setModified(true);
        QVERIFY(view->isModified());
        QCOMPARE(changes, QList<bool>{true});
        // While forced, save-point notifications stay away from the callback.
        view->appendText("x");
        view->undo();
        QVERIFY(view->isModified());
        QCOMPARE(changes, QList<bool>{true});
        // Once the flag is cleared, edits drive it again: appending sets it and undoing back to
        // the save point clears it, and the callback reports each change.
        view->setModified(false);
        QVERIFY(!view->isModified());
        view->appendText("y");
        QVERIFY(view->isModified());
        QCOMPARE(changes.last(), true);
        view->undo();
        QCOMPARE(changes.last(), false);
    }

    void readOnlyAndUndo()
    {
        auto view = makeView();
        view->clearUndoHistory();
        QVERIFY(!view->canUndo());
        // Both appends fall inside one undo action, so a single undo removes "ab" as a whole.
        view->beginUndoAction();
        view->appendText("a");
        view->appendText("b");
        view->endUndoAction();
        QVERIFY(view->canUndo());
        view->undo();
        QCOMPARE(view->text(), std::string());
        QVERIFY(view->canRedo());
        view->redo();
        QCOMPARE(view->text(), std::string("ab"));
        view->setReadOnly(true);
        QVERIFY(view->isReadOnly());
        // While the view is read-only, the append is dropped silently and the text stays "ab".
        view->appendText("c");
        QCOMPARE(view->text(), std::string("ab"));
    }

    void setTextKeepsBookmarksOnTheirLines()
    {
        auto view = makeView(std::string(20, '\n'));
        view->toggleBookmark(7);
        view->toggleBookmark(2);
        view->setText("1\n2\n3\n4\n5");
        QCOMPARE(view->bookmarkedLines(), std::vector<std::int64_t>{2});
        view->toggleBookmark(7);
        view->setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{2}));
        view->toggleBookmark(7);
        // With ten lines both bookmarks already exist, and the same-sized replacement keeps both.
        view->setText("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{2, 7}));
    }

    void setTextReportsReplacedMarkerHandles()
    {
        auto view = makeView("0\n1\n2\n3\n4\n5\n6\n7\n");
        const auto kept = view->addMarker(3, 1);
        const auto dropped = view->addMarker(0, 6);
        QVERIFY(kept >= 0 && dropped >= 0);
        std::vector<std::pair<std::int64_t, std::int64_t>> replaced;
        view->setOnMarkerHandlesReplaced([&replaced](const auto& pairs) { replaced = pairs; });
        view->setText("a\nb\nc");
        QCOMPARE(replaced.size(), std::size_t(2));
        const auto keptPair = std::find_if(replaced.begin(), replaced.end(), [&](auto& p) { return p.first == kept; });
        const auto droppedPair = std::find_if(replaced.begin(), replaced.end(),
                                              [&](auto& p) { return p.first == dropped; });
        QVERIFY(keptPair != replaced.end() && droppedPair != replaced.end());
        QVERIFY(keptPair->second >= 0);
        QCOMPARE(view->markerLine(keptPair->second), 1);
        QCOMPARE(droppedPair->second, -1);
    }

    void selectionsWithMultiByteText()
    {
        // The text is 14 bytes: three two-byte sequences, " und " and a three-byte sequence. Bytes
        // 0 to 4 are the first two sequences.
        auto view = makeView("\xc3\xa4\xc3\xb6\xc3\xbc und \xe2\x82\xac");
        view->setSelection({0, 4});
        QCOMPARE(view->selectedText(), std::string("\xc3\xa4\xc3\xb6"));
        QCOMPARE(view->selectionRange(), (MatchRange{0, 4}));
        QVERIFY(view->hasSelection());
        // {-1, -1} clears the selection, which leaves an empty range at byte 4, where the previous
        // selection ended.
        view->setSelection({-1, -1});
        QVERIFY(!view->hasSelection());
        QCOMPARE(view->selectionRange(), (MatchRange{4, 4}));
        view->setSelection({2, 1000});
        // The end 1000 is clamped to the length, 14.
        QCOMPARE(view->selectionRange(), (MatchRange{2, view->length()}));
        view->selectAll();
        QCOMPARE(view->selectedText(), view->text());
    }

    void multipleCarets()
    {
        auto view = makeView("alpha beta gamma");
        view->setSelection({0, 5});
        view->addSelectionRange({11, 16});
        // Adding {-1, 3} adds nothing, since only three ranges come back. {6, 100} is clamped to
        // {6, 16}.
        view->addSelectionRange({-1, 3});
        view->addSelectionRange({6, 100});
        auto ranges = view->selectionRanges();
        QCOMPARE(ranges.size(), std::size_t(3));
        // selectionRanges comes back sorted by start and keeps {6, 16} and {11, 16} even though
        // they overlap.
        QCOMPARE(ranges[0], (MatchRange{0, 5}));
        QCOMPARE(ranges[1], (MatchRange{6, 16}));
        QCOMPARE(ranges[2], (MatchRange{11, 16}));
        // The component concatenates in selection order, not document order.
        QCOMPARE(view->selectedText(), std::string("alphagammabeta gamma"));
        // The range that survives is {6, 16}, the one added most recently.
        view->clearAdditionalSelections();
        ranges = view->selectionRanges();
        QCOMPARE(ranges.size(), std::size_t(1));
        QCOMPARE(ranges[0], (MatchRange{6, 16}));

        // Typing goes to every caret.
        view->setSelection({0, 0});
        view->addSelectionRange({6, 6});
        // A single keystroke inserts "+" at both caret 0 and caret 6, which gives "+alpha +beta
        // gamma".
        QTest::keyClicks(view->nativeHost(), "+");
        QCOMPARE(view->text(), std::string("+alpha +beta gamma"));
    }

    void rectangularSelectionGivesOneRangePerLine()
    {
        auto view = makeView("abcd\nefgh\nijkl\n");
        sci(*view, SCI_SETRECTANGULARSELECTIONANCHOR, 1);
        sci(*view, SCI_SETRECTANGULARSELECTIONCARET, 13);
        QVERIFY(view->isRectangularSelection());
        const auto ranges = view->selectionRanges();
        QCOMPARE(ranges.size(), std::size_t(3));
        for (std::int64_t line = 0; line < 3; ++line) {
            QCOMPARE(view->lineForPosition(ranges[static_cast<std::size_t>(line)].start), line);
            QVERIFY(ranges[static_cast<std::size_t>(line)].end > ranges[static_cast<std::size_t>(line)].start);
        }
    }

    void addNextOccurrence()
    {
        auto view = makeView("foo bar foo baz foo");
        view->setSelection({9, 9});
        // The caret at 9 sits inside the "foo" at 8 to 11, so the first call selects that word.
        // Later calls search forward (16 to 19), wrap around (0 to 3), and return {-1, -1} once
        // every occurrence is selected.
        QCOMPARE(view->addNextOccurrence(true, false), (MatchRange{8, 11}));
        QCOMPARE(view->addNextOccurrence(true, false), (MatchRange{16, 19}));
        QCOMPARE(view->addNextOccurrence(true, false), (MatchRange{0, 3}));
        QCOMPARE(view->addNextOccurrence(true, false), (MatchRange{-1, -1}));
        QCOMPARE(view->selectionRanges().size(), std::size_t(3));

        auto spaces = makeView("a    b");
        spaces->setSelection({3, 3});
        // Position 3 lies among spaces with no word around it, so there is nothing to search for.
        QCOMPARE(spaces->addNextOccurrence(true, false), (MatchRange{-1, -1}));
    }

    void selectAllOccurrences()
    {
        auto view = makeView("ab xx ab yy ab");
        view->setSelection({6, 8});
        // The selection {6, 8} is the middle "ab". All three occurrences are selected, at 0, 6 and
        // 12.
        QCOMPARE(view->selectAllOccurrences(true, false), 3);
        QCOMPARE(view->selectionRanges().size(), std::size_t(3));
        const auto main = static_cast<std::uintptr_t>(sci(*view, SCI_GETMAINSELECTION));
        // The main selection ends up on the occurrence at 12, not on the original one at 6.
        QCOMPARE(sci(*view, SCI_GETSELECTIONNSTART, main), 12);

        auto caseView = makeView("Ab ab AB");
        caseView->setSelection({0, 0});
        // The first flag switches on case matching. Without it, all three spellings of "ab" match,
        // and with it only "Ab" at the caret does.
        QCOMPARE(caseView->selectAllOccurrences(false, true), 3);
        QCOMPARE(caseView->selectAllOccurrences(true, true), 1);
    }

    void addCaretAboveBelow()
    {
        auto view = makeView("\tab\n    cdef\nx\n");
        sci(*view, SCI_SETTABWIDTH, 4);
        view->setCaretPosition({0, 2, 0}); // after the tab and "a": visual column 5
        view->addCaretAboveBelow(true);
        auto ranges = view->selectionRanges();
        QCOMPARE(ranges.size(), std::size_t(2));
        QCOMPARE(ranges[1].start, view->positionForLine(1) + 5);
        view->addCaretAboveBelow(true);
        ranges = view->selectionRanges();
        QCOMPARE(ranges.size(), std::size_t(3));
        QCOMPARE(ranges[2].start, view->positionForLine(2) + 1); // limited to the short line
        view->clearAdditionalSelections();
        view->setCaretPosition({0, 0, 0});
        view->addCaretAboveBelow(false);
        QCOMPARE(view->selectionRanges().size(), std::size_t(1));
    }

    // Setting and reading a large document must scale linearly (no timing
    // assertion; the run would simply not finish with quadratic behaviour).
    void largeDocument()
    {
        std::string big;
        big.reserve(50u << 20);
        const std::string line = "The quick brown fox jumps over the lazy dog \xc3\xa9\xe2\x82\xac 0123456789\n";
        // 50u << 20 is 52,428,800 bytes, and each line is 61 bytes. Only whole lines are added:
        // 859,488 of them, or 52,428,768 bytes.
        while (big.size() + line.size() <= (50u << 20))
            big += line;
        auto view = makeView();
        const auto started = std::chrono::steady_clock::now();
        view->setText(big);
        QCOMPARE(view->length(), static_cast<std::int64_t>(big.size()));
        QVERIFY(view->text() == big);
        const auto lines = view->lineCount();
        // The final break leaves an empty last line, so the count is 859,489.
        QCOMPARE(lines, static_cast<std::int64_t>(big.size() / line.size() + 1));
        // Line lines - 2 is the last full line and lines - 1 is the empty one, so the result is
        // that line's text followed by one break.
        QCOMPARE(view->textOfLines(lines - 2, lines - 1), line.substr(0, line.size() - 1) + "\n");
        view->setSelection({0, view->length()});
        QCOMPARE(view->selectedText().size(), big.size());
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                   - started);
        qInfo("50 MB set and read back in %lld ms", static_cast<long long>(elapsed.count()));
    }

    // The view's line starts after edits of every kind over mixed line ends
    // (CR, LF, CR LF, pairs split and joined at either end of an edit, ranges
    // on both sides of the buffer's gap) are where the text's own line breaks
    // put them, and undo and redo bring back each text with its lines.
    void lineStartsFollowEditsOverMixedLineEnds()
    {
        auto view = makeView();
        auto expectLinesOf = [&view](std::string const& text, int step) {
            // A line starts after each LF, and after each CR that no LF follows.
            std::vector<std::int64_t> starts{0};
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                    starts.push_back(static_cast<std::int64_t>(i + 1));
            }
            QCOMPARE(view->text(), text);
            QVERIFY2(view->lineCount() == static_cast<std::int64_t>(starts.size()),
                     qPrintable(QStringLiteral("step %1: %2 lines, expected %3")
                                    .arg(step)
                                    .arg(view->lineCount())
                                    .arg(starts.size())));
            for (std::size_t line = 0; line < starts.size(); ++line)
                QCOMPARE(view->positionForLine(static_cast<std::int64_t>(line)), starts[line]);
        };
        // The fixed seed makes every run replay the same sequence of edits, so a failing step can
        // be reproduced.
        std::mt19937 random(7);
        const char* const pieces[] = {"a", "\r", "\n", "\r\n", "bc\r", "\nd", "ef\n\r", "\r\r\n\n", "ghij"};
        auto randomText = [&](std::size_t parts) {
            std::string text;
            for (std::size_t i = 0; i < parts; ++i)
                text += pieces[random() % std::size(pieces)];
            return text;
        };
        std::string text = randomText(400);
        view->setText(text);
        view->clearUndoHistory();
        std::vector<std::string> history{text};
        for (int step = 0; step < 600; ++step) {
            const auto length = static_cast<std::int64_t>(text.size());
            // The edit position is any byte from 0 to the length, the end included.
            const std::int64_t at = length ? static_cast<std::int64_t>(random() % (length + 1)) : 0;
            // Two times in three up to 11 bytes are removed, otherwise up to 299, never more than
            // remain after the position.
            const std::int64_t gone = std::min<std::int64_t>(length - at, random() % 3 ? random() % 12 : random() % 300);
            // Large pieces cross the scans' stretches; small ones split pairs.
            const std::string added = random() % 4 ? randomText(random() % 4) : randomText(random() % 200);
            view->replaceTarget({at, at + gone}, added, plugin::SearchOptions{});
            // The same replacement on a plain string gives the expected text for each step.
            text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(gone), added);
            history.push_back(text);
            expectLinesOf(text, step);
            // A QCOMPARE that fails inside the lambda only returns from the lambda, so the loop
            // has to check and stop at the first bad step.
            if (QTest::currentTestFailed())
                return;
        }
        // history holds 601 texts. The loop undoes 39 steps, and each undo must restore the text
        // from before that step. Step -1 marks failures in this phase.
        for (std::size_t back = history.size() - 1; back > history.size() - 40; --back) {
            view->undo();
            expectLinesOf(history[back - 1], -1);
        }
        // The loop redoes the same 39 steps up to the final text. Step -2 marks failures in this
        // phase.
        for (std::size_t again = history.size() - 40; again < history.size() - 1; ++again) {
            view->redo();
            expectLinesOf(history[again + 1], -2);
        }
    }
};

// QTEST_MAIN provides main to run every private slot. The moc include is needed because a Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestViewText)
#include "tst_view_text.moc"
