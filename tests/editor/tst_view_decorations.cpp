/*
 * Tests how an editor view draws its decorations: indicator runs for highlight, diagnostic and
 * diff ranges, search marks, line markers and filler annotations, brace matching, URL styling and
 * opening, hover and call tips, bookmarks and completion lists. Each slot builds a fresh view with
 * makeView and checks it through the view's own API or through raw Scintilla messages sent by sci.
 * init installs a RecordingOpener as the desktop opener before every slot and cleanup removes it,
 * so a URL the view opens is recorded rather than handed to the desktop. The recorder's answer
 * decides what the view's open calls return.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

#include "ViewFixture.h"
#include "editor/DesktopOpener.h"

using namespace ZOQ;
using ZOQ::plugin::Diagnostic;
using ZOQ::plugin::DiagnosticSeverity;
using ZOQ::plugin::MatchRange;
using ZOQ::test::makeView;
using ZOQ::test::sci;

namespace {

// Returns the runs where the given indicator has a nonzero value, in document order, as [start,
// end) pairs. It hops from each run boundary to the next. For ranges {1,3} and {8,10} in a 10-byte
// text the hops are 0→1 (value 0, skipped), 1→3 (kept), 3→8 (skipped), 8→10 (kept), and the loop
// stops at 10.
std::vector<MatchRange> indicatorRuns(IEditorView& view, int indicator)
{
    std::vector<MatchRange> runs;
    const auto size = view.length();
    for (std::int64_t p = 0; p < size;) {
        // SCI_INDICATOREND gives the end of the run that contains p, whether the indicator is set
        // there or not, so set and unset stretches alternate.
        const auto end = sci(view, SCI_INDICATOREND, static_cast<std::uintptr_t>(indicator), p);
        if (sci(view, SCI_INDICATORVALUEAT, static_cast<std::uintptr_t>(indicator), p) != 0)
            runs.push_back({p, end});
        // Stops when the boundary does not move past p, which would otherwise repeat forever.
        if (end <= p)
            break;
        p = end;
    }
    return runs;
}

// Stands in for the desktop so that tests can check which URLs the view tried to open without
// launching anything.
class RecordingOpener final : public editor::IDesktopOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        // The view's open calls report this value, so a test can make the desktop seem to refuse.
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

} // namespace

class TestViewDecorations : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot. It clears what earlier slots recorded and resets the answer to
    // success.
    void init()
    {
        editor::setDesktopOpener(&opener);
        opener.opened.clear();
        opener.answer = true;
    }
    // Uninstalls the opener so that no later code reaches the recorder after the slot ends.
    void cleanup() { editor::setDesktopOpener(nullptr); }

    void rangeIndicatorsSkipBadRanges()
    {
        auto view = makeView("0123456789");
        // The test expects each bad range to be dropped: {5,5} is empty, {-1,3} starts before the
        // text, and {10,14} starts at its end. {8,20} is clipped to {8,10}. Only {1,3} survives
        // unchanged.
        view->setSmartHighlightRanges({{5, 5}, {-1, 3}, {10, 14}, {8, 20}, {1, 3}});
        QCOMPARE(indicatorRuns(*view, 8), (std::vector<MatchRange>{{1, 3}, {8, 10}}));
        // An empty list clears every run drawn by the earlier call, not only the ranges it
        // replaces.
        view->setSmartHighlightRanges({});
        QVERIFY(indicatorRuns(*view, 8).empty());
        // The test expects block-pair ranges on indicator 10 and diff highlights on indicator 15,
        // each set without disturbing the other.
        view->setBlockPairRanges({{0, 2}});
        view->setDiffHighlights({{4, 6}});
        QCOMPARE(indicatorRuns(*view, 10), (std::vector<MatchRange>{{0, 2}}));
        QCOMPARE(indicatorRuns(*view, 15), (std::vector<MatchRange>{{4, 6}}));
        // In minimap mode the test expects diff highlights to draw nothing, although the range
        // {1,2} is valid.
        view->setMinimapMode(true);
        view->setDiffHighlights({{1, 2}});
        QVERIFY(indicatorRuns(*view, 15).empty());
    }

    void searchMarks()
    {
        auto view = makeView("aaaa bbbb cccc");
        view->markRange({0, 4});
        view->markRange({10, 14});
        // The empty range {6,6} and {-2,1}, which starts before the text, are dropped, so
        // markedRanges keeps only the first two in order.
        view->markRange({6, 6});
        view->markRange({-2, 1});
        QCOMPARE(view->markedRanges(), (std::vector<MatchRange>{{0, 4}, {10, 14}}));
        view->clearMarks();
        QVERIFY(view->markedRanges().empty());
    }

    void lineMarkersAndFillers()
    {
        auto view = makeView("a\nb\nc\nd");
        view->setLineMarkers({{0, 0}, {1, 3}, {2, 7}, {9, 1}, {-1, 0}});
        QCOMPARE(sci(*view, SCI_MARKERGET, 0), (1 << 10) | (1 << 14));
        QCOMPARE(sci(*view, SCI_MARKERGET, 1), (1 << 13) | (1 << 17));
        QCOMPARE(sci(*view, SCI_MARKERGET, 2), 0);
        view->setLineMarkers({{3, 1}});
        QCOMPARE(sci(*view, SCI_MARKERGET, 0), 0);
        QCOMPARE(sci(*view, SCI_MARKERGET, 3), (1 << 11) | (1 << 15));

        view->setLineFillers({{3, 2}, {1, 1}, {1, 3}, {8, 1}});
        QCOMPARE(sci(*view, SCI_ANNOTATIONGETVISIBLE), ANNOTATION_STANDARD);
        QCOMPARE(sci(*view, SCI_ANNOTATIONGETLINES, 3), 2);
        QCOMPARE(sci(*view, SCI_ANNOTATIONGETLINES, 1), 3);
        // With no fillers the annotations are hidden entirely, not just emptied.
        view->setLineFillers({});
        QCOMPARE(sci(*view, SCI_ANNOTATIONGETVISIBLE), ANNOTATION_HIDDEN);
        QCOMPARE(sci(*view, SCI_ANNOTATIONGETLINES, 3), 0);
    }

    // Each row gives a diagnostic span and severity, the indicator the test expects it on, and the
    // single run expected, or -1 when nothing is drawn. The rows show spans narrower than three
    // bytes widened to three within their line. A point at 10 gives {10,13}; a point at the end of
    // "abcdef" grows backwards to {3,6}; {0,1} becomes {0,3}. A line of two bytes caps the run at
    // {0,2}. A span past the end lands on the last three bytes, {3,6}. An empty line or a reversed
    // span draws nothing, and a span of five bytes is kept as given.
    void diagnostics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("severity");
        QTest::addColumn<int>("indicator");
        QTest::addColumn<qint64>("runStart");
        QTest::addColumn<qint64>("runEnd");
        const QString line = "int value = compute(alpha, beta);";
        QTest::newRow("point in line") << line << qint64(10) << qint64(10) << 0 << 11 << qint64(10) << qint64(13);
        QTest::newRow("at line end") << "abcdef\nxyz" << qint64(6) << qint64(6) << 1 << 12 << qint64(3) << qint64(6);
        QTest::newRow("document start") << line << qint64(0) << qint64(1) << 2 << 13 << qint64(0) << qint64(3);
        QTest::newRow("empty line") << "abc\n\nxyz" << qint64(4) << qint64(4) << 3 << 14 << qint64(-1) << qint64(-1);
        // Severity 7 is outside the four used rows, and the test expects it to fall back to
        // indicator 11, the one for severity 0.
        QTest::newRow("odd severity") << line << qint64(4) << qint64(9) << 7 << 11 << qint64(4) << qint64(9);
        QTest::newRow("short line") << "ab\ncd" << qint64(0) << qint64(0) << 0 << 11 << qint64(0) << qint64(2);
        QTest::newRow("past end") << "abcdef" << qint64(50) << qint64(60) << 0 << 11 << qint64(3) << qint64(6);
        QTest::newRow("reversed") << line << qint64(9) << qint64(3) << 0 << 11 << qint64(-1) << qint64(-1);
    }
    void diagnostics()
    {
        QFETCH(QString, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, severity);
        QFETCH(int, indicator);
        QFETCH(qint64, runStart);
        QFETCH(qint64, runEnd);
        auto view = makeView(text.toStdString());
        Diagnostic diagnostic;
        diagnostic.start = start;
        diagnostic.end = end;
        diagnostic.severity = static_cast<DiagnosticSeverity>(severity);
        view->setDiagnostics({diagnostic});
        std::vector<MatchRange> all;
        // Indicators 11 to 14 are all scanned so the test also proves that no other severity
        // indicator received a run.
        for (int i = 11; i <= 14; ++i) {
            const auto runs = indicatorRuns(*view, i);
            if (i != indicator)
                QVERIFY(runs.empty());
            else
                all = runs;
        }
        if (runStart < 0)
            QVERIFY(all.empty());
        else
            QCOMPARE(all, (std::vector<MatchRange>{{runStart, runEnd}}));
        // clearDiagnostics must remove the run from the same indicator that setDiagnostics used.
        view->clearDiagnostics();
        QVERIFY(indicatorRuns(*view, indicator).empty());
    }

    void braceMatching()
    {
        auto view = makeView("f(a)(b) [x");
        view->setCaretPosition({0, 4, 0}); // between ")" and "("
        view->updateBraceMatchHighlight();
        // The brace before the caret wins; the matched pair gets the light style.
        QCOMPARE(sci(*view, SCI_BRACEMATCH, 3, 0), 1);
        // Column 9 follows the "[" at 8, which has no closing partner in the text.
        view->setCaretPosition({0, 9, 0});
        view->updateBraceMatchHighlight();
        QCOMPARE(sci(*view, SCI_BRACEMATCH, 8, 0), -1);
    }

    void styleSpans()
    {
        auto view = makeView("plain www.x.org end");
        view->setUrlHighlightEnabled(true);
        const auto spans = view->styleSpans(-5, 100);
        QCOMPARE(spans.size(), std::size_t(3));
        QCOMPARE(spans[0], (StyleSpan{0, 6, 0}));
        QCOMPARE(spans[1], (StyleSpan{6, 9, 30}));
        QCOMPARE(spans[2], (StyleSpan{15, 4, 0}));
        // An empty range yields no spans.
        QVERIFY(view->styleSpans(4, 4).empty());
    }

    void urlHighlightFollowsEdits()
    {
        auto view = makeView("see https://a.org now");
        QVERIFY(!view->isUrlHighlightEnabled());
        view->setUrlHighlightEnabled(true);
        QCOMPARE(sci(*view, SCI_GETSTYLEAT, 5), 30);
        // The appended URL is styled too, so the URL scan also covers text added after
        // highlighting was turned on.
        view->appendText(" and www.b.org");
        QCOMPARE(sci(*view, SCI_GETSTYLEAT, view->length() - 2), 30);
        QCOMPARE(view->urlRangeAt(4), 0);
        QCOMPARE(view->urlRangeAt(17), 0); // the end counts as inside
        QCOMPARE(view->urlRangeAt(1), -1);
        // Turning highlighting off clears both the style and the kept ranges that urlRangeAt
        // reads.
        view->setUrlHighlightEnabled(false);
        QCOMPARE(sci(*view, SCI_GETSTYLEAT, 5), 0);
        QCOMPARE(view->urlRangeAt(5), -1);
    }

    void urlScanStopsAboveTwoMebibytes()
    {
        // The text is padded to exactly 2,097,152 bytes, which the test expects to still be
        // scanned.
        std::string text = "http://x.org ";
        text += std::string(2'097'152 - text.size(), 'a');
        auto view = makeView(text);
        view->setUrlHighlightEnabled(true);
        QCOMPARE(sci(*view, SCI_GETSTYLEAT, 2), 30);
        // One more byte takes the document over the size that is scanned, and the kept URL ranges
        // are dropped.
        view->appendText("b");
        QCOMPARE(view->urlRangeAt(2), -1);
    }

    void urlAtCaretAndOpening()
    {
        auto view = makeView("first line\nlink: www.example.org/x.\n");
        // Column 0 of the second line is on "link:", where there is no URL, so nothing is returned
        // and nothing opens.
        view->setCaretPosition({1, 0, 0});
        QCOMPARE(view->urlAtCaret(), std::string());
        QVERIFY(!view->openUrlAtCaret());
        view->setCaretPosition({1, 23, 0}); // right after the last character
        QCOMPARE(view->urlAtCaret(), std::string("https://www.example.org/x"));
        QVERIFY(view->openUrlAtCaret());
        QCOMPARE(opener.opened, QList<QUrl>{QUrl("https://www.example.org/x")});
        opener.answer = false;
        // When the opener refuses, openUrlAtCaret reports the failure.
        QVERIFY(!view->openUrlAtCaret());

        // Also with highlighting on, through the kept ranges.
        view->setUrlHighlightEnabled(true);
        opener.answer = true;
        // The text holds a single URL, so only index 0 opens, and 1 and -1 are rejected.
        QVERIFY(view->openUrlRange(0));
        QVERIFY(!view->openUrlRange(1));
        QVERIFY(!view->openUrlRange(-1));
    }

    // A file: URL must never run a program or a launcher: its folder opens.
    void launchableFilesAreRevealedNotRun()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath("run.sh");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho owned\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        const QString launcher = dir.filePath("app.desktop");
        QFile desktop(launcher);
        QVERIFY(desktop.open(QIODevice::WriteOnly));
        desktop.write("[Desktop Entry]\nType=Application\nExec=sh -c 'echo owned'\n");
        desktop.close();
        const QString note = dir.filePath("note.txt");
        QFile plain(note);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        const std::string text = "file://" + script.toStdString() + " file://" + launcher.toStdString() + " file://"
                                 + note.toStdString();
        auto view = makeView(text);
        view->setUrlHighlightEnabled(true);
        // All three open calls succeed, but the executable script and the .desktop launcher each
        // yield their containing folder, while the plain text file is opened itself.
        QVERIFY(view->openUrlRange(0));
        QVERIFY(view->openUrlRange(1));
        QVERIFY(view->openUrlRange(2));
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(script).absolutePath());
        QCOMPARE(opener.opened, (QList<QUrl>{folder, folder, QUrl::fromLocalFile(note)}));
    }

    void hoverTipSize()
    {
        auto view = makeView("text");
        // An empty tip is shown before any tip widget exists, and the slot goes on normally after
        // it.
        view->showHoverTip("");
        // A long code line does not wrap, long prose runs far down.
        std::string markdown = "```\n" + std::string(400, 'w') + "\n```\n\n";
        for (int i = 0; i < 300; ++i)
            markdown += "some words of text ";
        view->showHoverTip(markdown);
        auto* tip = view->nativeHost()->findChild<QTextBrowser*>();
        QVERIFY(tip);
        QVERIFY(tip->isVisible());
        // The test expects the 400-character code line not to widen the tip past 500 pixels, and
        // the long prose to be cut to at most 360 pixels in height.
        QCOMPARE(tip->width(), 500);
        QVERIFY(tip->height() <= 360);
        view->hideHoverTip();
        QVERIFY(!tip->isVisible());
        view->showHoverTip("**bold**");
        QVERIFY(tip->isVisible());
        // Showing empty markdown hides a tip that is visible.
        view->showHoverTip("");
        QVERIFY(!tip->isVisible());
    }

    void callTips()
    {
        auto view = makeView("call(");
        // The host is sized and shown, as for the completion test below.
        view->nativeHost()->resize(400, 200);
        view->nativeHost()->show();
        view->setCaretPosition({0, 5, 0});
        view->showCallTip("call(int a, int b)", 5, 10);
        QVERIFY(sci(*view, SCI_CALLTIPACTIVE) != 0);
        view->hideCallTip();
        QVERIFY(sci(*view, SCI_CALLTIPACTIVE) == 0);
        // A non-empty tip followed by an empty one leaves no call tip active, so empty text hides
        // the tip.
        view->showCallTip("x", 0, 0);
        view->showCallTip("", 0, 0);
        QVERIFY(sci(*view, SCI_CALLTIPACTIVE) == 0);
    }

    void bookmarks()
    {
        auto view = makeView(std::string(19, '\n'));
        QCOMPARE(view->nextBookmark(0, true), -1);
        view->toggleBookmark(10);
        view->toggleBookmark(3);
        view->toggleBookmark(5);
        view->toggleBookmark(5);
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{3, 10}));
        // The search starts after the given line, so from 3 the next bookmark is 10. The second
        // argument allows wrapping round the document.
        QCOMPARE(view->nextBookmark(3, false), 10);
        QCOMPARE(view->nextBookmark(10, true), 3);
        QCOMPARE(view->previousBookmark(3, true), 10);
        QCOMPARE(view->previousBookmark(0, false), -1);
        view->clearBookmarks();
        QVERIFY(view->bookmarkedLines().empty());
    }

    // A candidate with "?" is shown and inserted whole.
    void completionCandidatesKeepQuestionMarks()
    {
        auto view = makeView("wh");
        view->nativeHost()->resize(400, 200);
        view->nativeHost()->show();
        view->setCaretPosition({0, 2, 0});
        QStringList accepted;
        std::vector<std::string> textSeen;
        // The callback records the document text at the moment it is called, which shows whether
        // the insertion has already happened.
        view->setOnCompletionAccepted([&](const std::string& text) {
            accepted << QString::fromStdString(text);
            textSeen.push_back(view->text());
        });
        // The second argument, 2, matches the length of the typed "wh". A "?" in Scintilla
        // autocompletion normally starts a type suffix, yet the candidates must be shown and
        // inserted with it.
        view->showCompletions({{"what?", 2}, {"which?x", 4}, {"while", 1}}, 2);
        QVERIFY(view->isCompletionActive());
        // The first candidate, "what?", is selected.
        QCOMPARE(sci(*view, SCI_AUTOCGETCURRENT), 0);
        sci(*view, SCI_AUTOCCOMPLETE);
        QVERIFY(!view->isCompletionActive());
        QCOMPARE(view->text(), std::string("what?"));
        // Told once the component has inserted the text and returned.
        QCOMPARE(accepted, QStringList{"what?"});
        QCOMPARE(textSeen, std::vector<std::string>{"what?"});

        view->setText("wh");
        view->setCaretPosition({0, 2, 0});
        view->showCompletions({{"what?", 2}, {"which?x", 4}}, 2);
        // Selects the first candidate that begins with "whi", which is "which?x", before
        // completing.
        sci(*view, SCI_AUTOCSELECT, 0, reinterpret_cast<std::intptr_t>("whi"));
        sci(*view, SCI_AUTOCCOMPLETE);
        QCOMPARE(view->text(), std::string("which?x"));
        // QTRY_COMPARE waits for the second notification instead of checking at once.
        QTRY_COMPARE(accepted.size(), 2);
        QCOMPARE(accepted.last(), QString("which?x"));

        // An empty candidate list opens no completion list.
        view->showCompletions({}, 0);
        QVERIFY(!view->isCompletionActive());
    }

private:
    RecordingOpener opener;
};

QTEST_MAIN(TestViewDecorations)
#include "tst_view_decorations.moc"
