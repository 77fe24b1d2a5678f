// zoq::column: numbers in every base, padded, repeated and negative, and the
// dialog's reading of its controls.
#include <QtTest>

#include <QRadioButton>
#include <QSpinBox>

#include "plugins/Umberlith/engine/ColumnEditorDialog.h"
#include "plugins/Umberlith/engine/NumberFormat.h"

using namespace zoq::column;

class TestNumberFormat : public QObject {
    Q_OBJECT

    static QStringList sequence(int count, NumberSpec const& spec)
    {
        QStringList texts;
        for (const std::string& text : sequenceFor(count, spec))
            texts << QString::fromStdString(text);
        return texts;
    }

private slots:
    void formats_data()
    {
        QTest::addColumn<qint64>("initial");
        QTest::addColumn<qint64>("increment");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        // The rows expect the following. Padding 1 pads with zeros after the minus sign ("-007"),
        // and padding 2 pads with spaces before it. Width is ignored without padding, and a longer
        // number is never cut. Repeat 0 acts as 1, and the unknown padding 7 gives an empty
        // string. The smallest qint64 prints its full magnitude in hex.
        QTest::newRow("repeat 2") << 1LL << 1LL << 2 << 10 << 0 << 0 << 4 << QStringList{"1", "1", "2", "2"};
        QTest::newRow("octal") << 8LL << 1LL << 1 << 8 << 0 << 0 << 3 << QStringList{"10", "11", "12"};
        QTest::newRow("hex") << 255LL << 1LL << 1 << 16 << 0 << 0 << 1 << QStringList{"FF"};
        QTest::newRow("hex zeros") << 255LL << 1LL << 1 << 16 << 1 << 4 << 1 << QStringList{"00FF"};
        QTest::newRow("hex spaces") << 255LL << 1LL << 1 << 16 << 2 << 4 << 1 << QStringList{"  FF"};
        QTest::newRow("negative zeros") << -7LL << 1LL << 1 << 10 << 1 << 4 << 1 << QStringList{"-007"};
        QTest::newRow("negative spaces") << -7LL << 1LL << 1 << 10 << 2 << 4 << 1 << QStringList{"  -7"};
        QTest::newRow("negative plain") << -7LL << 1LL << 1 << 10 << 0 << 4 << 1 << QStringList{"-7"};
        QTest::newRow("zero in binary") << 0LL << 1LL << 1 << 2 << 0 << 0 << 3 << QStringList{"0", "1", "10"};
        QTest::newRow("never cut") << 12345LL << 1LL << 1 << 10 << 1 << 2 << 1 << QStringList{"12345"};
        QTest::newRow("downwards") << 10LL << -5LL << 1 << 10 << 0 << 0 << 4 << QStringList{"10", "5", "0", "-5"};
        QTest::newRow("repeat below 1") << 3LL << 1LL << 0 << 10 << 0 << 0 << 2 << QStringList{"3", "4"};
        QTest::newRow("unknown padding") << 3LL << 1LL << 1 << 10 << 7 << 0 << 1 << QStringList{""};
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << 1LL << 1 << 16 << 0 << 0 << 1
                                       << QStringList{"-8000000000000000"};
        QTest::newRow("none") << 1LL << 1LL << 1 << 10 << 0 << 0 << 0 << QStringList{};
    }

    void formats()
    {
        QFETCH(qint64, initial);
        QFETCH(qint64, increment);
        QFETCH(int, repeat);
        QFETCH(int, base);
        QFETCH(int, padding);
        QFETCH(int, width);
        QFETCH(int, count);
        // The fields go in order: initial, increment, repeat, base, padding, minimum width,
        // uppercase; true asks for uppercase digits.
        NumberSpec spec{initial, increment, repeat, base, padding, width, true};
        QTEST(sequence(count, spec), "expected");
    }

    void lowercaseDigits()
    {
        NumberSpec spec{171, 1, 1, 16, 0, 0, false};
        // 171 is hex ab, so index 0 gives "ab"; index -3 also gives "ab", the first value.
        QCOMPARE(QString::fromStdString(formatNumber(0, spec)), QStringLiteral("ab"));
        QCOMPARE(QString::fromStdString(formatNumber(-3, spec)), QStringLiteral("ab"));
    }

    void dialogReadsItsControls()
    {
        ColumnEditorDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Column Editor"));
        // A new dialog starts in mode 0 and counts from 0 by 1 in base 10, with no padding.
        QCOMPARE(dialog.mode(), 0);
        NumberSpec spec = dialog.numberSpec();
        QCOMPARE(spec.initial, 0);
        QCOMPARE(spec.increment, 1);
        QCOMPARE(spec.base, 10);
        QCOMPARE(spec.padding, 0);
        dialog.findChild<QRadioButton*>("numberChoice")->setChecked(true);
        dialog.findChild<QRadioButton*>("hex")->setChecked(true);
        dialog.findChild<QRadioButton*>("leadingSpaces")->setChecked(true);
        // The negative start is read back unchanged, while the width of 99 comes back as 64.
        dialog.findChild<QSpinBox*>("initial")->setValue(-1000000000);
        dialog.findChild<QSpinBox*>("minimumWidth")->setValue(99);
        QCOMPARE(dialog.mode(), 1);
        spec = dialog.numberSpec();
        QCOMPARE(spec.base, 16);
        QCOMPARE(spec.padding, 2);
        QCOMPARE(spec.initial, -1000000000);
        QCOMPARE(spec.minimumWidth, 64);
        QVERIFY(spec.uppercase);
    }
};

QTEST_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
