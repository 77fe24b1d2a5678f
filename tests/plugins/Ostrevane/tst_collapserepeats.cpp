/*
 * Table-driven check of collapseRepeats: a run of equal lines becomes one line ending "  (repeated
 * Nx)", and a block of up to four lines repeated back to back is kept once, followed by "  (block
 * repeated Nx)". Anything else passes through unchanged.
 */
#include <QtTest>

#include "plugins/Ostrevane/status/CollapseRepeats.h"

using ZOQ::lsp::collapseRepeats;
using Lines = std::vector<std::string>;

// Lets the vector of strings serve as a QTest data column.
Q_DECLARE_METATYPE(Lines)

class TestCollapseRepeats : public QObject {
    Q_OBJECT

private slots:
    void folds_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<Lines>("expected");
        QTest::newRow("empty") << Lines{} << Lines{};
        QTest::newRow("one line") << Lines{"a"} << Lines{"a"};
        QTest::newRow("two equal") << Lines{"a", "a"} << Lines{"a  (repeated 2x)"};
        QTest::newRow("run then other") << Lines{"a", "a", "a", "b"} << Lines{"a  (repeated 3x)", "b"};
        QTest::newRow("block of two") << Lines{"x", "y", "x", "y", "z"}
                                      << Lines{"x", "y", "  (block repeated 2x)", "z"};
        // Runs of single lines are folded first, so the repeated three-line block is never seen as
        // one.
        QTest::newRow("lines before blocks")
            << Lines{"a", "a", "b", "a", "a", "b"} << Lines{"a  (repeated 2x)", "b", "a  (repeated 2x)", "b"};
        QTest::newRow("block twice at the end")
            << Lines{"p", "1", "2", "3", "1", "2", "3"} << Lines{"p", "1", "2", "3", "  (block repeated 2x)"};
        QTest::newRow("block of four, three times") << Lines{"a", "b", "c", "d", "a", "b", "c", "d", "a", "b", "c", "d"}
                                                    << Lines{"a", "b", "c", "d", "  (block repeated 3x)"};
        // Ten lines are two copies of a five-line block, longer than any folded block, so they
        // stay as they are.
        QTest::newRow("block of five is not folded") << Lines{"a", "b", "c", "d", "e", "a", "b", "c", "d", "e"}
                                                     << Lines{"a", "b", "c", "d", "e", "a", "b", "c", "d", "e"};
        // A trailing space or a change of case makes lines differ.
        QTest::newRow("bytes compared exactly") << Lines{"a", "a ", "A"} << Lines{"a", "a ", "A"};
    }
    void folds()
    {
        QFETCH(Lines, lines);
        QFETCH(Lines, expected);
        QCOMPARE(collapseRepeats(lines), expected);
    }
};

QTEST_APPLESS_MAIN(TestCollapseRepeats)
#include "tst_collapserepeats.moc"
