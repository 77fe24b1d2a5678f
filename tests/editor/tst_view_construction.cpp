/*
 * Drives a Scintilla-backed editor view through its factory and test fixture to check its starting
 * configuration, margin sizing, key and mouse routing, callbacks, markers and fonts. Most checks
 * read the component's state back through raw Scintilla messages sent by `sci`. Tests that depend
 * on real input events first show the view and wait until its window is exposed, because keys and
 * clicks must reach an on-screen widget. Each slot builds its own view, and callbacks capture
 * local variables by reference, so every view is destroyed before the slot returns.
 */
#include <QtTest>

#include <QContextMenuEvent>

#include "ViewFixture.h"
#include "editor/EditorFontChoice.h"

using namespace ZOQ;
using ZOQ::plugin::MatchRange;
using ZOQ::test::makeView;
using ZOQ::test::sci;
using ZOQ::test::widgetOf;

namespace {
// Asks Scintilla for the pixel width of the text in the line-number style, which is the width the
// line-number margin is expected to have.
std::intptr_t textWidth(IEditorView& view, const char* text)
{
    return sci(view, SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<std::intptr_t>(text));
}

// Key clicks and mouse clicks need a visible, exposed native window, so every input-driven test
// calls this before sending events.
void showView(IEditorView& view)
{
    view.nativeHost()->resize(500, 300);
    view.nativeHost()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.nativeHost()));
}
} // namespace

class TestViewConstruction : public QObject {
    Q_OBJECT
private slots:
    void factoryMakesAConfiguredView()
    {
        auto view = createEditorView();
        QVERIFY(dynamic_cast<ScintillaEditorView*>(view.get()));
        QVERIFY(view->nativeHost());
        // The factory returns a top-level host with no parent, so the caller owns its lifetime.
        QVERIFY(!view->nativeHost()->parent());
        QCOMPARE(view->length(), 0);
        QCOMPARE(sci(*view, SCI_GETCODEPAGE), SC_CP_UTF8);
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 1), 16);
        QCOMPARE(sci(*view, SCI_GETMARGINMASKN, 1), 0x3C002);
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 2), 0);
        QVERIFY(sci(*view, SCI_GETMULTIPLESELECTION) != 0);
        QVERIFY(view->indentUsesTabs());
        QCOMPARE(view->indentWidth(), 4);
        QVERIFY(view->isAutoCloseEnabled() && view->isAutoIndentEnabled());
        QCOMPARE(view->paragraphHighlightMode(), IEditorView::HighlightMode::None);
        QCOMPARE(static_cast<unsigned char>(sci(*view, SCI_AUTOCGETTYPESEPARATOR)), 0xFF);
        QCOMPARE(sci(*view, SCI_INDICGETSTYLE, 11), INDIC_SQUIGGLE);
        QCOMPARE(sci(*view, SCI_INDICGETALPHA, 9), 80);
    }

    // The expected margin text is one more nine than the line count has digits. For example, 10
    // lines have two digits, so the margin must fit "999".
    void lineNumberMarginGrowsWithDigits_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("nines");
        QTest::newRow("9 lines") << 9 << "99";
        QTest::newRow("10 lines") << 10 << "999";
        QTest::newRow("100 lines") << 100 << "9999";
    }
    void lineNumberMarginGrowsWithDigits()
    {
        QFETCH(int, lines);
        QFETCH(QString, nines);
        // Writing lines minus one newlines gives exactly the requested line count. For example, 8
        // newlines make 9 lines.
        auto view = makeView(std::string(static_cast<std::size_t>(lines - 1), '\n'));
        QCOMPARE(view->lineCount(), lines);
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 0), textWidth(*view, nines.toLatin1().constData()));
        // A loaded file widens it too, though its blocks come in unannounced.
        auto loaded = makeView();
        // This covers text put in through loadText, which must also resize the margin.
        loaded->loadText(std::string(static_cast<std::size_t>(lines - 1), '\n'));
        QCOMPARE(sci(*loaded, SCI_GETMARGINWIDTHN, 0), textWidth(*loaded, nines.toLatin1().constData()));
    }

    void keysTheViewSwallows()
    {
        auto view = makeView("abc");
        showView(*view);
        view->setSelection({0, 1});
        // With "a" selected, Shift+Delete is swallowed, so the text stays unchanged.
        QTest::keyClick(view->nativeHost(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(view->text(), std::string("abc"));
        view->setSelection({0, 0});
        // Ctrl+Alt+X inserts nothing, while a plain X typed at caret 0 gives "xabc".
        QTest::keyClick(view->nativeHost(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(view->text(), std::string("abc"));
        QTest::keyClick(view->nativeHost(), Qt::Key_X);
        QCOMPARE(view->text(), std::string("xabc"));
    }

    void editKeysReachTheCallback()
    {
        auto view = makeView("word");
        showView(*view);
        QList<IEditorView::EditKey> keys;
        bool consume = true;
        // The value returned tells the view whether the key was consumed. While it is true, Tab
        // and Escape leave "word" untouched.
        view->setOnEditKeyPressed([&](IEditorView::EditKey key) {
            keys << key;
            return consume;
        });
        view->setCaretPosition({0, 4, 0});
        QTest::keyClick(view->nativeHost(), Qt::Key_Tab);
        // Both Ctrl+Shift+Backtab and Shift+Tab are reported as ShiftTab.
        QTest::keyClick(view->nativeHost(), Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::keyClick(view->nativeHost(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(view->nativeHost(), Qt::Key_Escape);
        QCOMPARE(keys, (QList<IEditorView::EditKey>{IEditorView::EditKey::Tab, IEditorView::EditKey::ShiftTab,
                                                    IEditorView::EditKey::ShiftTab, IEditorView::EditKey::Escape}));
        QCOMPARE(view->text(), std::string("word"));
        // While the completion list is open the key goes to the component.
        view->showCompletions({{"wordy", 2}, {"words", 2}}, 4);
        QVERIFY(view->isCompletionActive());
        // The component handles this Escape and closes the list, so no fifth key is recorded.
        QTest::keyClick(view->nativeHost(), Qt::Key_Escape);
        QCOMPARE(keys.size(), 4);
        QVERIFY(!view->isCompletionActive());
        consume = false;
        // Once the callback returns false, Tab is still reported but also reaches the component,
        // which inserts a tab at the caret at the end of the text.
        QTest::keyClick(view->nativeHost(), Qt::Key_Tab);
        QCOMPARE(keys.size(), 5);
        QCOMPARE(view->text(), std::string("word\t"));
    }

    void openingBracketWrapsTheSelection()
    {
        auto view = makeView("alpha beta");
        showView(*view);
        view->setSelection({0, 5});
        // With two ranges selected, typing "(" wraps each one. The first wrap adds two characters,
        // so the second range moves from {6,10} to {8,12}, and its own opening paren puts it at
        // {9,13}.
        view->addSelectionRange({6, 10});
        QTest::keyClicks(view->nativeHost(), "(");
        QCOMPARE(view->text(), std::string("(alpha) (beta)"));
        const auto ranges = view->selectionRanges();
        QCOMPARE(ranges, (std::vector<MatchRange>{{1, 6}, {9, 13}}));
        // A single undo removes both wraps, so they form one undo step.
        view->undo();
        QCOMPARE(view->text(), std::string("alpha beta"));
    }

    void symbolMarginClicks()
    {
        auto view = makeView("a\nb\nc\n");
        showView(*view);
        const int lineHeight = view->lineHeightPixels();
        const int marginX = static_cast<int>(sci(*view, SCI_GETMARGINWIDTHN, 0)) + 4;
        QWidget* viewport = widgetOf(*view)->viewport();
        // With no callback set, a click in the symbol margin toggles a bookmark on that line.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(marginX, lineHeight + lineHeight / 2));
        QCOMPARE(view->bookmarkedLines(), std::vector<std::int64_t>{1});
        QList<std::int64_t> clicked;
        view->setOnSymbolMarginClicked([&clicked](const IEditorView::MarginClick& click) {
            clicked << click.line;
            return true;
        });
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(marginX, 2 * lineHeight + lineHeight / 2));
        QCOMPARE(clicked, QList<std::int64_t>{2});
        QCOMPARE(view->bookmarkedLines(), std::vector<std::int64_t>{1});
    }

    void contextMenuTargets()
    {
        auto view = makeView("first\nsecond line\n");
        showView(*view);
        QList<IEditorView::ContextMenuTarget> targets;
        view->setOnContextMenuRequested([&targets](const IEditorView::ContextMenuTarget& target) {
            targets << target;
            return true;
        });
        view->setCaretPosition({1, 3, 0});
        QWidget* viewport = widgetOf(*view)->viewport();
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(viewport, &keyboard);
        const int lineHeight = view->lineHeightPixels();
        const QPoint inMargin(3, lineHeight + lineHeight / 2);
        // A mouse menu at x=3 falls inside the margin, so it targets the start of the clicked line
        // and sets inMargin.
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, inMargin, viewport->mapToGlobal(inMargin));
        QCoreApplication::sendEvent(viewport, &mouse);
        QCOMPARE(targets.size(), 2);
        QCOMPARE(targets[0].position, view->positionForLine(1) + 3);
        QCOMPARE(targets[0].line, 1);
        QVERIFY(!targets[0].inMargin);
        QCOMPARE(targets[1].position, view->positionForLine(1));
        QCOMPARE(targets[1].line, 1);
        QVERIFY(targets[1].inMargin);
    }

    void callbacksAndDestruction()
    {
        auto view = makeView("abc");
        int caretChanges = 0;
        QList<QList<qint64>> modifications;
        view->setOnCaretChanged([&caretChanges] { ++caretChanges; });
        // Each record is (position, inserted, removed). Appending "de" at 3 gives {3,2,0}.
        // Deleting 2 bytes at 1 removes "bc", giving {1,0,2} and leaving "ade".
        view->setOnTextModified([&modifications](std::int64_t p, std::int64_t inserted, std::int64_t removed) {
            modifications << QList<qint64>{p, inserted, removed};
        });
        view->appendText("de");
        sci(*view, SCI_DELETERANGE, 1, 2);
        QCOMPARE(modifications, (QList<QList<qint64>>{{3, 2, 0}, {1, 0, 2}}));
        showView(*view);
        view->setCaretPosition({0, 1, 0});
        // This polls until the caret callback has fired at least once after the caret move.
        QTRY_VERIFY(caretChanges > 0);

        int destroyed = 0;
        // A raw pointer is captured because the unique pointer is already being reset when the
        // callback runs. Reading the text inside it checks that the document still exists at that
        // moment.
        view->setOnDestroyed([&destroyed, raw = view.get()] {
            ++destroyed;
            QCOMPARE(raw->text(), std::string("ade")); // still intact
        });
        view.reset();
        // Resetting the pointer fires the destroyed callback exactly once.
        QCOMPARE(destroyed, 1);
    }

    void markerSlots()
    {
        auto view = makeView("a\nb\nc");
        QCOMPARE(view->addMarker(1, 0), -1);
        QCOMPARE(view->addMarker(10, 0), -1);
        QCOMPARE(view->addMarker(2, 3), -1);
        const auto handle = view->addMarker(2, 1);
        QVERIFY(handle >= 0);
        // Defining slot 2 gives it a left-rectangle symbol and adds bit 2 to margin 1's mask, on
        // top of its initial mask.
        view->defineMarkerSlot(2, {5, 0x00FF00});
        QCOMPARE(sci(*view, SCI_MARKERSYMBOLDEFINED, 2), SC_MARK_LEFTRECT);
        QCOMPARE(sci(*view, SCI_GETMARGINMASKN, 1), 0x3C002 | (1 << 2));
        // Redefining the slot with zeros returns its symbol to empty, but the marker added earlier
        // keeps its line.
        view->defineMarkerSlot(2, {0, 0});
        QCOMPARE(sci(*view, SCI_MARKERSYMBOLDEFINED, 2), SC_MARK_EMPTY);
        QCOMPARE(view->markerLines(), (std::map<std::int64_t, std::int64_t>{{handle, 1}}));
        view->deleteMarker(handle);
        // Once deleted, a handle reports line -1.
        QCOMPARE(view->markerLine(handle), -1);
    }

    void fontAndZoom()
    {
        auto view = makeView("text");
        // An empty family with size 0 is accepted, and fontSize then reports 0.
        view->setFont("", 0);
        QCOMPARE(view->fontSize(), 0);
        view->setFont("DejaVu Sans Mono", 12);
        QCOMPARE(view->fontFamily(), std::string("DejaVu Sans Mono"));
        QCOMPARE(sci(*view, SCI_STYLEGETSIZE, 200), 12);
        sci(*view, SCI_SETZOOM, 3);
        // Setting the zoom message to 3 reads back as 125 percent, and resetZoom returns it to
        // 100.
        QCOMPARE(view->zoomPercent(), 125);
        view->resetZoom();
        QCOMPARE(view->zoomPercent(), 100);
        QVERIFY(!editor::systemFixedFontFamily().empty());
        // installedFontFamilies returns a predicate, not a list. With no requested family, the
        // choice must be either an installed family or the fixed fallback name.
        const auto choice = editor::chooseEditorFont("", 12, editor::installedFontFamilies(),
                                                     editor::systemFixedFontFamily());
        QVERIFY(editor::installedFontFamilies()(choice.family) || choice.family == "Menlo");
    }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestViewConstruction)
#include "tst_view_construction.moc"
