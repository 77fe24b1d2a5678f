/*
 * Drives PairHighlightController against a stub view of uniform three-byte lines. The controller
 * reads a window of lines around the caret, asks a rules provider for the view and a matcher for
 * ranges in window offsets, and hands the ranges back to the view in document offsets. LinesView
 * records the window asked for and the ranges set; Fixture counts rule requests and keeps the last
 * window the matcher saw.
 */
#include <QtTest>

#include "StubEditorView.h"
#include "editor/PairHighlightController.h"

using namespace ZOQ;
using Controller = PairHighlightController;

namespace {
// A view of `lines` lines of "ab\n" (3 bytes each) with a caret line and a language.
struct LinesView : test::StubEditorView {
    std::int64_t lines = 5000;
    std::int64_t caretLine = 0;
    std::string language = "lang";
    std::vector<plugin::MatchRange> set;
    std::int64_t firstAsked = -1, lastAsked = -1;
    std::string colorizerId() const override { return language; }
    std::int64_t lineCount() const override { return lines; }
    // The caret sits at column 1, so its document offset is line * 3 + 1.
    EditorPosition caretPosition() const override { return {caretLine, 1, caretLine * 3 + 1}; }
    std::int64_t positionForLine(std::int64_t line) const override { return line * 3; }
    std::string textOfLines(std::int64_t first, std::int64_t last) const override
    {
        // textOfLines is const in the interface, so const_cast lets the stub record the requested
        // window.
        const_cast<LinesView*>(this)->firstAsked = first;
        const_cast<LinesView*>(this)->lastAsked = last;
        std::string out;
        for (std::int64_t i = first; i <= last; ++i)
            out += "ab\n";
        return out;
    }
    // Each request gets one span starting where asked, with style 7, which Fixture's rules map to
    // Keyword.
    std::vector<StyleSpan> styleSpans(std::int64_t from, std::int64_t) const override { return {{from, 2, 7}}; }
    void setBlockPairRanges(const std::vector<plugin::MatchRange>& ranges) override { set = ranges; }
};

struct Fixture {
    int rulesAsked = 0;
    bool haveRules = true;
    Controller::Window seen;
    // The provider answers nullopt while haveRules is false; the counter shows whether a cached
    // answer was reused.
    Controller controller{[this](IEditorView&) -> std::optional<Controller::Rules> {
                              ++rulesAsked;
                              if (!haveRules)
                                  return std::nullopt;
                              Controller::Rules rules;
                              rules.blockPairs = {{"begin", {}, "end"}};
                              rules.styleCategories = {{7, plugin::SyntaxCategory::Keyword}};
                              return rules;
                          },
                          [this](const Controller::Window& w) {
                              seen = w;
                              return std::vector<plugin::MatchRange>{{w.caret, w.caret + 1}};
                          }};
};
} // namespace

class PairHighlightTest : public QObject {
    Q_OBJECT
private slots:
    void windowAroundCaret_data()
    {
        QTest::addColumn<qint64>("caretLine");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("top") << qint64(0) << qint64(0) << qint64(1000);
        QTest::newRow("bottom") << qint64(4500) << qint64(3500) << qint64(4999);
        QTest::newRow("middle") << qint64(2000) << qint64(1000) << qint64(3000);
    }
    void windowAroundCaret()
    {
        QFETCH(qint64, caretLine);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        Fixture f;
        LinesView view;
        view.caretLine = caretLine;
        f.controller.refresh(view);
        QCOMPARE(view.firstAsked, first);
        QCOMPARE(view.lastAsked, last);
        // The matcher works in window offsets; the view gets document offsets back.
        QCOMPARE(f.seen.caret, (caretLine - first) * 3 + 1);
        QCOMPARE(f.seen.regions.size(), std::size_t(1));
        // The span at the window's first byte arrives at window offset 0 with the Keyword
        // category.
        QCOMPARE(f.seen.regions[0].start, 0);
        QCOMPARE(f.seen.regions[0].category, plugin::SyntaxCategory::Keyword);
        // Adding the window start, 1000 * 3, turns 3001..3002 into document range 6001..6002.
        QCOMPARE(view.set, (std::vector<plugin::MatchRange>{{caretLine * 3 + 1, caretLine * 3 + 2}}));
    }

    void rulesCache()
    {
        Fixture f;
        LinesView a, b;
        f.controller.refresh(a);
        f.controller.refresh(b);
        QCOMPARE(f.rulesAsked, 1); // same language
        b.language = "other";
        f.haveRules = false;
        // A language without rules costs one lookup and leaves the view without ranges.
        f.controller.refresh(b);
        QCOMPARE(f.rulesAsked, 2);
        QVERIFY(b.set.empty());
        f.controller.refresh(b);
        QCOMPARE(f.rulesAsked, 2); // "no rules" is cached too
        f.haveRules = true;
        // invalidateRules drops the cache, including a cached absence, so the next refresh asks
        // again.
        f.controller.invalidateRules(); // the catalogue changed
        f.controller.refresh(b);
        QCOMPARE(f.rulesAsked, 3);
        QVERIFY(!b.set.empty());
    }

    void clearedWhenOffOrWithoutLanguage()
    {
        Fixture f;
        LinesView view;
        f.controller.refresh(view);
        QVERIFY(!view.set.empty());
        view.language.clear();
        f.controller.refresh(view);
        QVERIFY(view.set.empty());
        view.language = "lang";
        view.lines = 0;
        f.controller.refresh(view);
        QVERIFY(view.set.empty());
        view.lines = 10;
        Controller::Options off;
        off.enabled = false;
        off.debounceMs = 0;
        f.controller.setOptions(off);
        QSignalSpy requests(&f.controller, &Controller::refreshRequested);
        f.controller.scheduleRefresh();
        // The wait gives a zero-delay timer time to fire, so a count of 0 means no request was
        // made.
        QTest::qWait(20);
        QCOMPARE(requests.count(), 0);
        f.controller.refresh(view);
        QVERIFY(view.set.empty());
        Controller::Options on;
        on.debounceMs = 0;
        f.controller.setOptions(on);
        f.controller.scheduleRefresh();
        QVERIFY(requests.wait(1000));
    }

    // A caret move in a view without a language starts no timer while no
    // pair is shown; one shown there still gets cleared.
    void noTimerWithoutLanguageAndNothingShown()
    {
        Fixture f;
        LinesView view;
        view.language.clear();
        f.controller.scheduleRefresh(view);
        QVERIFY(!f.controller.refreshPending());
        f.controller.scheduleRefresh(); // the owner's own request still counts
        QVERIFY(f.controller.refreshPending());
        // QTRY_VERIFY polls until the pending request has fired, leaving the controller idle.
        QTRY_VERIFY(!f.controller.refreshPending());
        view.language = "lang";
        f.controller.scheduleRefresh(view);
        QVERIFY(f.controller.refreshPending());
        f.controller.refresh(view);
        QVERIFY(!view.set.empty());
        view.language.clear();
        // A pair was shown, so clearing the language still schedules the refresh that removes it.
        f.controller.scheduleRefresh(view);
        QVERIFY(f.controller.refreshPending());
        f.controller.refresh(view);
        QVERIFY(view.set.empty());
        QTRY_VERIFY(!f.controller.refreshPending());
        f.controller.scheduleRefresh(view);
        QVERIFY(!f.controller.refreshPending());
    }
};

QTEST_MAIN(PairHighlightTest)
#include "tst_pair_highlight.moc"
