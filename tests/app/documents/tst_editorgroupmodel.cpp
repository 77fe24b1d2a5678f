/*
 * Checks the split-view helpers: tabInsertIndexForX turns an x position over tab spans into an
 * insert index, reorderTargetIndex turns a drop target into a final index for four tabs, and
 * EditorGroupModel keeps a group count and an active index valid as groups are closed and added.
 */
#include <QtTest>

#include "documents/EditorGroupModel.h"

using namespace ZOQ::splitview;

class TestEditorGroupModel : public QObject {
    Q_OBJECT

private slots:
    void insertIndexForX_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("left half of the first") << 48 << 0;
        // For spans {0,99} and {100,199}, the first midpoint is 49, so x=48 inserts before the
        // first tab and x=49 after it; 149 lies past both midpoints, and an empty bar always gives
        // 0.
        QTest::newRow("at the first midpoint") << 49 << 1;
        QTest::newRow("past every midpoint") << 149 << 2;
        QTest::newRow("left of the bar") << -5 << 0;
    }
    void insertIndexForX()
    {
        QFETCH(int, x);
        QTEST(tabInsertIndexForX(x, {{0, 99}, {100, 199}}), "expected");
        QCOMPARE(tabInsertIndexForX(x, {}), 0);
    }

    void reorderTarget_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expected");
        // With 4 tabs, a target past the end (5) or negative (-1) gives the last index, 3; moving
        // tab 0 to insertion point 1 leaves it at 0.
        QTest::newRow("to the end") << 2 << 5 << 3;
        QTest::newRow("to the front") << 1 << 0 << 0;
        QTest::newRow("onto its own right edge") << 0 << 1 << 0;
        QTest::newRow("negative means the end") << 3 << -1 << 3;
    }
    void reorderTarget()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QTEST(reorderTargetIndex(from, to, 4), "expected");
    }

    void closingGroups()
    {
        // Three groups with group 2 active: closing 2 moves active to 1, closing 0 then moves it
        // to 0, and the last remaining group cannot be closed.
        EditorGroupModel model{3, 2};
        QVERIFY(model.closeGroup(2));
        QCOMPARE(model.count, 2);
        QCOMPARE(model.active, 1);
        QVERIFY(model.closeGroup(0));
        QCOMPARE(model.count, 1);
        QCOMPARE(model.active, 0);
        QVERIFY(!model.closeGroup(0));
        QCOMPARE(model.count, 1);

        EditorGroupModel before{3, 2};
        // Closing a group before the active one moves the active index down by one (2 to 1);
        // closing the active middle group 1 gives 0, and index 5 is out of range and refused.
        QVERIFY(before.closeGroup(0)); // a group before the active one
        QCOMPARE(before.active, 1);
        EditorGroupModel middle{3, 1};
        QVERIFY(middle.closeGroup(1));
        QCOMPARE(middle.active, 0);
        QVERIFY(!middle.closeGroup(5));
        // After the close, only groups 0 and 1 exist, so activating 2 is refused.
        QVERIFY(!middle.setActiveGroup(2));
    }

    void addingAndNeighbours()
    {
        // A default model holds one group with no neighbour (-1); addGroupAfter returns the new
        // index and makes it active, and the positions -1 and 7 clamp into range.
        EditorGroupModel one;
        QCOMPARE(one.neighbourOf(0), -1);
        QCOMPARE(one.addGroupAfter(0), 1);
        QCOMPARE(one.active, 1);
        QCOMPARE(one.neighbourOf(0), 1);
        QCOMPARE(one.neighbourOf(1), 0);
        EditorGroupModel other;
        QCOMPARE(other.addGroupAfter(-1), 1);
        EditorGroupModel three{3, 1};
        QCOMPARE(three.addGroupAfter(7), 3); // clamped to the last group
    }
};

QTEST_APPLESS_MAIN(TestEditorGroupModel)
#include "tst_editorgroupmodel.moc"
