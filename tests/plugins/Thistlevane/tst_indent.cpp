// zoq::indent: detection, touched lines and the edits of one level, and the
// stored settings read and written by the Indentation page.
#include <QtTest>

#include <map>
#include <string>
#include <variant>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QWidget>

#include "plugins/Thistlevane/engine/Indent.h"
#include "plugins/Thistlevane/page/IndentationSettings.h"
#include "plugins/Thistlevane/page/IndentationSettingsPage.h"

using namespace zoq::indent;

namespace {

// Values as the real store gives them back: strings, ints and bools.
class MemorySettings final : public ZOQ::plugin::ISettings {
public:
    // std::less<> lets find take a string_view without building a std::string. Each getter returns
    // its fallback both when the key is missing and when the stored alternative has another type;
    // for example, getInt on a key set with setString returns the fallback.
    std::map<std::string, std::variant<bool, std::int64_t, std::string>, std::less<>> values;
    // Counts the calls to sync, so a test can check how often a page wrote its settings.
    int syncs = 0;

    bool contains(std::string_view key) const override { return values.find(key) != values.end(); }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    bool getBool(std::string_view key, bool fallback) const override
    {
        auto it = values.find(key);
        return it != values.end() && std::holds_alternative<bool>(it->second) ? std::get<bool>(it->second) : fallback;
    }
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const override
    {
        auto it = values.find(key);
        return it != values.end() && std::holds_alternative<std::int64_t>(it->second)
                   ? std::get<std::int64_t>(it->second)
                   : fallback;
    }
    // Doubles and bytes are never stored: their getters return the fallback or an empty list, and
    // their setters do nothing.
    double getDouble(std::string_view, double fallback) const override { return fallback; }
    std::string getString(std::string_view key, std::string_view fallback) const override
    {
        auto it = values.find(key);
        return it != values.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                     : std::string(fallback);
    }
    ZOQ::plugin::ByteList getBytes(std::string_view) const override { return {}; }
    void setBool(std::string_view key, bool value) override { values[std::string(key)] = value; }
    void setInt(std::string_view key, std::int64_t value) override { values[std::string(key)] = value; }
    void setDouble(std::string_view, double) override {}
    void setString(std::string_view key, std::string_view value) override
    {
        values[std::string(key)] = std::string(value);
    }
    void setBytes(std::string_view, ZOQ::plugin::ByteList const&) override {}
    void sync() override { ++syncs; }
};

QByteArray show(DetectedIndent d)
{
    // The bools print as 0 or 1; for example found true, useSpaces false, width 0 gives "1,0,0".
    return QByteArray::number(d.found) + "," + QByteArray::number(d.useSpaces) + "," + QByteArray::number(d.width);
}

} // namespace

class TestIndent : public QObject {
    Q_OBJECT

private slots:
    void detect_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // The rows expect the following. The first indented line with text decides, and a
        // whitespace-only line before it is passed over. When no line has text, the first
        // whitespace-only line counts, so three spaces give width 3. Twenty spaces give 16, so the
        // width is capped there. CRLF endings do not add to the width. With no indentation at all,
        // found is 0 and the defaults are spaces of width 4.
        QTest::newRow("four spaces") << QByteArray("x\n    y\n") << QByteArray("1,1,4");
        QTest::newRow("two spaces") << QByteArray("def f():\n  return 1\n  \n") << QByteArray("1,1,2");
        QTest::newRow("tab") << QByteArray("\tx\n") << QByteArray("1,0,0");
        QTest::newRow("text line decides") << QByteArray("  \n\tx\n") << QByteArray("1,0,0");
        QTest::newRow("first blank-ish line") << QByteArray("   \n\t\n") << QByteArray("1,1,3");
        QTest::newRow("tab then space") << QByteArray("\t \n") << QByteArray("1,0,0");
        QTest::newRow("twenty spaces") << QByteArray(20, ' ') + "x" << QByteArray("1,1,16");
        QTest::newRow("crlf spaces") << QByteArray("a\r\n   \r\n  b\r\n") << QByteArray("1,1,2");
        QTest::newRow("no indent") << QByteArray("abc") << QByteArray("0,1,4");
        QTest::newRow("empty") << QByteArray() << QByteArray("0,1,4");
    }

    void detect()
    {
        QFETCH(QByteArray, text);
        // The view is built from the data pointer and the size, so the empty QByteArray becomes an
        // empty view.
        QTEST(show(detectIndent(std::string_view(text.constData(), std::size_t(text.size())))), "expected");
    }

    void linesAndEdits()
    {
        // There is one start per line plus one after a final newline, so "a\nb\n" gives 0,2,4 and
        // empty text still gives {0}.
        QCOMPARE(computeLineStarts("a\nb\n"), (std::vector<std::int64_t>{0, 2, 4}));
        QCOMPARE(computeLineStarts(""), (std::vector<std::int64_t>{0}));
        const std::vector<std::int64_t> starts{0, 2, 4};
        QCOMPARE(affectedLines(starts, 0, 2), (std::vector<std::uint64_t>{0}));
        QCOMPARE(affectedLines(starts, 0, 3), (std::vector<std::uint64_t>{0, 1}));
        QCOMPARE(affectedLines(starts, 3, 3), (std::vector<std::uint64_t>{1}));
        QVERIFY(affectedLines(starts, 3, 1).empty());
        QVERIFY(affectedLines(starts, -1, 2).empty());
        QCOMPARE(affectedLines(starts, 5, 9), (std::vector<std::uint64_t>{2}));

        const std::string text = "a\n\nb";
        const auto inc = increaseIndentEdits(text, computeLineStarts(text), {0, 1, 2}, {true, 2});
        QCOMPARE(inc, (std::vector<Edit>{{0, 0, "  "}, {2, 2, "  "}, {3, 3, "  "}}));
        QCOMPARE(increaseIndentEdits("x", {0}, {0, 5}, {false, 4}), (std::vector<Edit>{{0, 0, "\t"}}));
        // A width of 0 still gives one space.
        QCOMPARE(indentString({true, 0}), std::string(" "));

        const auto dec = [](std::string const& t, IndentConfig config) {
            return decreaseIndentEdits(t, computeLineStarts(t),
                                       affectedLines(computeLineStarts(t), 0, std::int64_t(t.size())), config);
        };
        // One leading tab is one level, whatever the width. In tab mode, width 4 removes four of
        // six spaces. When fewer spaces than the width are present, all of them go. Removal stops
        // at a tab that follows spaces, and lines without leading whitespace give no edit.
        QCOMPARE(dec("\t\tx", {true, 4}), (std::vector<Edit>{{0, 1, ""}}));
        QCOMPARE(dec("      x", {false, 4}), (std::vector<Edit>{{0, 4, ""}}));
        QCOMPARE(dec("  x", {true, 4}), (std::vector<Edit>{{0, 2, ""}}));
        QCOMPARE(dec("\tx\n  y", {true, 4}), (std::vector<Edit>{{0, 1, ""}, {3, 5, ""}}));
        QCOMPARE(dec("  \tx", {true, 4}), (std::vector<Edit>{{0, 2, ""}}));
        QVERIFY(dec("x\n\ny", {true, 4}).empty());
    }

    void positionsFollowTheEdits()
    {
        const std::vector<Edit> inserts{{0, 0, "  "}, {4, 4, "  "}};
        // An insertion at the position itself moves the position past the insertion, so 0 maps to
        // 2. Position 4 sits at or after both insertions and gains 4. Position 3 gains only the
        // first insertion, giving 5.
        QCOMPARE(mapPosition(0, inserts), std::int64_t(2));
        QCOMPARE(mapPosition(4, inserts), std::int64_t(8));
        QCOMPARE(mapPosition(3, inserts), std::int64_t(5));
        const std::vector<Edit> removals{{0, 4, ""}, {6, 7, ""}};
        // A position inside a removed range lands at that range's start, 0. Position 5 loses 4 and
        // becomes 1. Position 6 is the start of the second removal and loses only the first 4,
        // giving 2. Position 9 loses 4 and 1, giving 4.
        QCOMPARE(mapPosition(2, removals), std::int64_t(0));
        QCOMPARE(mapPosition(5, removals), std::int64_t(1));
        QCOMPARE(mapPosition(6, removals), std::int64_t(2));
        QCOMPARE(mapPosition(9, removals), std::int64_t(4));
    }

    void storedSettings()
    {
        MemorySettings settings;
        // Tabs is the default. An older useSpaces bool is honoured until a "mode" string exists,
        // and then the string wins, matched without regard to case.
        QCOMPARE(readMode(settings), Mode::Tabs);
        settings.setBool("useSpaces", true);
        QCOMPARE(readMode(settings), Mode::Spaces);
        settings.setString("mode", "tabs");
        QCOMPARE(readMode(settings), Mode::Tabs);
        settings.setString("mode", "Spaces");
        QCOMPARE(readMode(settings), Mode::Spaces);
        settings.setString("mode", "auto");
        QCOMPARE(readMode(settings), Mode::Auto);
        QCOMPARE(readWidth(settings), 4);
        // The width defaults to 4; 0 is raised to 1 and 40 is capped at 16. An unknown wrapIndent
        // value falls back to Same.
        settings.setInt("spacesPerIndent", 0);
        QCOMPARE(readWidth(settings), 1);
        settings.setInt("spacesPerIndent", 40);
        QCOMPARE(readWidth(settings), 16);
        QCOMPARE(readWrapIndent(settings), ZOQ::plugin::WrapIndentMode::Same);
        settings.setString("wrapIndent", "indent");
        QCOMPARE(readWrapIndent(settings), ZOQ::plugin::WrapIndentMode::Indent);
        settings.setString("wrapIndent", "sideways");
        QCOMPARE(readWrapIndent(settings), ZOQ::plugin::WrapIndentMode::Same);
    }

    void pageShowsAndWrites()
    {
        MemorySettings settings;
        settings.setBool("useSpaces", true);
        settings.setInt("spacesPerIndent", 40);
        settings.setString("wrapIndent", "left");
        IndentationSettingsPage page(settings);
        QCOMPARE(page.scope(), std::string("plugins/org.zoq.indentation"));
        QWidget parent;
        QWidget* widget = page.createWidget(&parent);
        auto* style = widget->findChild<QComboBox*>("indentStyle");
        auto* width = widget->findChild<QSpinBox*>("spacesPerIndent");
        auto* wrap = widget->findChild<QComboBox*>("wrapIndent");
        auto* paste = widget->findChild<QCheckBox*>("smartPaste");
        QVERIFY(style && width && wrap && paste);
        // Index 1 shows spaces taken from the useSpaces bool alone; the stored 40 is shown capped
        // at 16, and a missing smartPaste shows checked.
        QCOMPARE(style->currentIndex(), 1);
        QCOMPARE(style->itemText(2), QStringLiteral("Auto (detect from document)"));
        QCOMPARE(width->value(), 16);
        QCOMPARE(wrap->currentData().toString(), QStringLiteral("left"));
        QVERIFY(paste->isChecked());

        style->setCurrentIndex(2);
        width->setValue(2);
        wrap->setCurrentIndex(2);
        paste->setChecked(false);
        page.apply();
        // The mode is written as the string "auto", the older useSpaces key stays in place, and
        // apply syncs exactly once.
        QCOMPARE(settings.getString("mode", ""), std::string("auto"));
        QCOMPARE(settings.getInt("spacesPerIndent", 0), std::int64_t(2));
        QCOMPARE(settings.getString("wrapIndent", ""), std::string("indent"));
        QCOMPARE(settings.getBool("smartPaste", true), false);
        QVERIFY(settings.contains("useSpaces"));
        QCOMPARE(settings.syncs, 1);

        // The dialog destroys the widget; the page outlives it.
        delete widget;
        // After the widget is deleted, reset and apply still complete and sync a second time, so
        // the page keeps no dependence on the destroyed controls for this path.
        page.reset();
        page.apply();
        QCOMPARE(settings.syncs, 2);
    }
};

QTEST_MAIN(TestIndent)
#include "tst_indent.moc"
