/*
 * Table-driven checks of two pure helpers. Bookmark navigation picks the next or previous
 * bookmarked line from a sorted list within a line count, optionally wrapping. Editor font choice
 * keeps a requested size or family only when it is acceptable and otherwise falls back. No widgets
 * are made, so the test runs without an application object.
 */
#include <QtTest>

#include "editor/BookmarkNavigation.h"
#include "editor/EditorFontChoice.h"

using namespace ZOQ;

class TestBookmarksAndFonts : public QObject {
    Q_OBJECT
private slots:
    void navigation_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<qint64>("lineCount");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<qint64>("expected");
        const QList<qint64> two{3, 10};
        QTest::newRow("next from 3") << true << qint64(3) << two << qint64(20) << false << qint64(10);
        QTest::newRow("next from 10") << true << qint64(10) << two << qint64(20) << false << qint64(-1);
        QTest::newRow("next from 10 wrap") << true << qint64(10) << two << qint64(20) << true << qint64(3);
        QTest::newRow("next from negative") << true << qint64(-5) << two << qint64(20) << false << qint64(3);
        QTest::newRow("next none") << true << qint64(0) << QList<qint64>{} << qint64(20) << true << qint64(-1);
        QTest::newRow("next stale") << true << qint64(3) << QList<qint64>{3, 25} << qint64(20) << false << qint64(-1);
        QTest::newRow("next stale wrap") << true << qint64(3) << QList<qint64>{3, 25} << qint64(20) << true
                                         << qint64(3);
        QTest::newRow("prev from 3") << false << qint64(3) << two << qint64(20) << false << qint64(-1);
        QTest::newRow("prev from 3 wrap") << false << qint64(3) << two << qint64(20) << true << qint64(10);
        QTest::newRow("prev from 0 wrap") << false << qint64(0) << two << qint64(20) << true << qint64(10);
        QTest::newRow("prev from 0") << false << qint64(0) << two << qint64(20) << false << qint64(-1);
        QTest::newRow("prev from 15") << false << qint64(15) << two << qint64(20) << false << qint64(10);
        // From 99, past the end, the previous bookmark is 3, because 25 lies beyond the line
        // count.
        QTest::newRow("prev past end") << false << qint64(99) << QList<qint64>{3, 25} << qint64(20) << false
                                       << qint64(3);
        QTest::newRow("prev no lines") << false << qint64(5) << two << qint64(0) << true << qint64(-1);
    }
    void navigation()
    {
        QFETCH(bool, next);
        QFETCH(qint64, from);
        QFETCH(QList<qint64>, lines);
        QFETCH(qint64, lineCount);
        QFETCH(bool, wrap);
        QFETCH(qint64, expected);
        // Rows list their lines in ascending order, matching the sorted vector the helpers are
        // given.
        const std::vector<std::int64_t> sorted(lines.begin(), lines.end());
        const auto result = next ? bookmarks::nextBookmarkLine(from, sorted, lineCount, wrap)
                                 : bookmarks::previousBookmarkLine(from, sorted, lineCount, wrap);
        QCOMPARE(result, expected);
    }

    void fontSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        // Sizes 6 through 72 are kept, ends included; anything outside, negatives too, becomes 11.
        QTest::newRow("5") << 5 << 11;
        QTest::newRow("6") << 6 << 6;
        QTest::newRow("72") << 72 << 72;
        QTest::newRow("73") << 73 << 11;
        QTest::newRow("negative") << -3 << 11;
    }
    void fontSize()
    {
        QFETCH(int, size);
        QFETCH(int, expected);
        QCOMPARE(editor::chooseEditorFontSize(size), expected);
    }

    void fontFamily()
    {
        const auto none = [](const std::string&) { return false; };
        const auto onlyDejaVu = [](const std::string& f) { return f == "DejaVu Sans Mono"; };
        // An empty request or a rejecting check with an empty fallback gives "Menlo"; an empty
        // check function accepts the request as is; a rejecting check with a fallback gives the
        // fallback.
        QCOMPARE(editor::chooseEditorFontFamily("", {}, "Fallback"), std::string("Menlo"));
        QCOMPARE(editor::chooseEditorFontFamily("Wanted", {}, "Fallback"), std::string("Wanted"));
        QCOMPARE(editor::chooseEditorFontFamily("Wanted", none, ""), std::string("Menlo"));
        QCOMPARE(editor::chooseEditorFontFamily("Wanted", none, "Fallback"), std::string("Fallback"));
        QCOMPARE(editor::chooseEditorFontFamily("DejaVu Sans Mono", onlyDejaVu, "x"), std::string("DejaVu Sans Mono"));
        // Both rules apply together: "Nope" is rejected so "Mono" is used, and 200 is out of range
        // so the size is 11.
        const auto choice = editor::chooseEditorFont("Nope", 200, none, "Mono");
        QCOMPARE(choice.family, std::string("Mono"));
        QCOMPARE(choice.size, 11);
    }
};

// APPLESS: no QApplication is created, which these pure functions do not need.
QTEST_APPLESS_MAIN(TestBookmarksAndFonts)
#include "tst_bookmarks_and_fonts.moc"
