/*
 * Checks the matching helpers behind the palette on plain values: the byte-wise fuzzy score,
 * filtering and ranking of entries, turning a menu bar into labelled entries, the bounded
 * most-recent list and the '>' command prefix. Each check compares results directly, with labelsOf
 * from the test support header reducing entries to their labels.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "app/PaletteTestSupport.h"
#include "commands/PaletteMatching.h"

using ZOQ::PaletteEntry;
namespace palette = ZOQ::palette;

namespace {

// Builds an entry with only a label and an enabled flag; other fields keep their defaults.
PaletteEntry entry(const QString& label, bool enabled = true)
{
    PaletteEntry e;
    e.label = label;
    e.enabled = enabled;
    return e;
}

} // namespace

class PaletteMatchingTest : public QObject {
    Q_OBJECT
private slots:
    void scores_data();
    void scores();
    void filterRemovesAndRanks_data();
    void filterRemovesAndRanks();
    void blankQuerySortsOnlyByEnabled();
    void collectsMenuPathsAndShortcuts();
    void touchRecentMovesAndTrims();
    void commandPrefix_data();
    void commandPrefix();
};

void PaletteMatchingTest::scores_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<int>("score");
    // The expected scores fit one point per matched byte, two more when the byte starts a word and
    // three more when it directly follows the previous match: "abc" on "abc" gives 3 + 2 + 3 + 3 =
    // 11, "a_b_c" gives 3 + 3 × 2 = 9 and "aXbXc" gives 3 + 2 = 5.
    QTest::newRow("word start then consecutive") << QByteArray("abc") << QByteArray("abc") << 11;
    QTest::newRow("underscore word starts") << QByteArray("abc") << QByteArray("a_b_c") << 9;
    QTest::newRow("scattered") << QByteArray("abc") << QByteArray("aXbXc") << 5;
    QTest::newRow("consecutive camel hump") << QByteArray("ab") << QByteArray("aB") << 9;
    QTest::newRow("after dash") << QByteArray("ab") << QByteArray("a-b") << 6;
    QTest::newRow("menu path") << QByteArray("fo") << QString::fromUtf8("File \u203A Open...").toUtf8() << 6;
    QTest::newRow("case folds") << QByteArray("ABC") << QByteArray("abc") << 11;
    QTest::newRow("empty query") << QByteArray() << QByteArray("anything") << 0;
    QTest::newRow("missing byte") << QByteArray("abz") << QByteArray("abc") << -1;
    QTest::newRow("order matters") << QByteArray("ba") << QByteArray("ab") << -1;
    // Matching is greedy: 'a' is taken at index 0, so 'c' at index 3 follows a letter and earns no
    // bonus, giving 4 even though the later "ac" would score more.
    QTest::newRow("greedy first match") << QByteArray("ac") << QByteArray("a ac") << 4;
    // Scores work on UTF-8 bytes: é is two bytes matched at the end of "café", the second
    // consecutive, giving 5. Case folding does not bridge É and é, so the other-case row finds no
    // match.
    QTest::newRow("accent same case") << QString::fromUtf8("\u00e9").toUtf8() << QString::fromUtf8("caf\u00e9").toUtf8()
                                      << 5;
    QTest::newRow("accent other case") << QString::fromUtf8("\u00c9").toUtf8()
                                       << QString::fromUtf8("caf\u00e9").toUtf8() << -1;
    QTest::newRow("query longer") << QByteArray("abcd") << QByteArray("abc") << -1;
}

void PaletteMatchingTest::scores()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, candidate);
    QFETCH(int, score);
    // Passes the raw bytes with their explicit length; an empty QByteArray becomes an empty view.
    QCOMPARE(palette::fuzzyScore(std::string_view(query.constData(), static_cast<std::size_t>(query.size())),
                                 std::string_view(candidate.constData(), static_cast<std::size_t>(candidate.size()))),
             score);
}

void PaletteMatchingTest::filterRemovesAndRanks_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("non-matching removed, best first")
        << QStringList{"aXbXc", "zzz", "abc", "a_b_c"} << QList<bool>{true, true, true, true} << "abc"
        << QStringList{"abc", "a_b_c", "aXbXc"};
    // Every label scores 3 for "a", so ties fall to label order by code point, where capitals sort
    // first: "Ab x", "aB", "ab x".
    QTest::newRow("ties by label, capitals first") << QStringList{"ab x", "Ab x", "aB"} << QList<bool>{true, true, true}
                                                   << "a" << QStringList{"Ab x", "aB", "ab x"};
    // The disabled "abc" scores 11 yet still sorts after the enabled "aXbXc" at 5.
    QTest::newRow("disabled after enabled whatever the score")
        << QStringList{"abc", "aXbXc"} << QList<bool>{false, true} << "abc" << QStringList{"aXbXc", "abc"};
    QTest::newRow("query trimmed") << QStringList{"Save", "Open"} << QList<bool>{true, true} << "  sa "
                                   << QStringList{"Save"};
    QTest::newRow("only labels are matched") << QStringList{"main.cpp"} << QList<bool>{true} << "src" << QStringList{};
}

void PaletteMatchingTest::filterRemovesAndRanks()
{
    QFETCH(QStringList, labels);
    QFETCH(QList<bool>, enabled);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    std::vector<PaletteEntry> entries;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        PaletteEntry e = entry(labels[i], enabled[i]);
        // Each detail contains "/src/", so the "src" row shows detail text is never matched.
        e.detail = QStringLiteral("/src/") + labels[i];
        entries.push_back(e);
    }
    palette::filterAndSort(entries, query);
    QCOMPARE(labelsOf(entries), expected);
    for (const PaletteEntry& e : entries)
        QVERIFY(e.score >= 0);
}

void PaletteMatchingTest::blankQuerySortsOnlyByEnabled()
{
    // A blank query removes nothing and reorders only by enabled, keeping relative order within
    // each group, and it leaves the existing score of 42 alone.
    std::vector<PaletteEntry> entries{entry("d", false), entry("c"), entry("b", false), entry("a")};
    entries[1].score = 42;
    palette::filterAndSort(entries, QStringLiteral("   "));
    QCOMPARE(labelsOf(entries), (QStringList{"c", "a", "d", "b"}));
    QCOMPARE(entries[0].score, 42);
}

void PaletteMatchingTest::collectsMenuPathsAndShortcuts()
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    // Separators and the bare "&" action, empty once its mnemonic is removed, yield no entries.
    file->addSeparator();
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."));
    saveAs->setEnabled(false);
    file->addAction(QStringLiteral("&"));
    QMenu* recent = file->addMenu(QStringLiteral("Open &Recent"));
    QAction* hidden = recent->addAction(QStringLiteral("a.txt"));
    // The hidden action and the hidden View menu are still collected, as the expected list shows,
    // while the action under the "&&" menu is not.
    hidden->setVisible(false);
    QMenu* ampersandOnly = file->addMenu(QStringLiteral("&&"));
    ampersandOnly->addAction(QStringLiteral("Lost"));
    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    view->menuAction()->setVisible(false);
    view->addAction(QStringLiteral("&Zoom In"));

    const std::vector<PaletteEntry> entries = palette::collectMenuActions(&bar);
    const QString sep = QStringLiteral(" \u203A ");
    // Labels join menu titles and action text, mnemonics removed, with " › ".
    QCOMPARE(labelsOf(entries), (QStringList{"File" + sep + "Open...", "File" + sep + "Save As...",
                                             "File" + sep + "Open Recent" + sep + "a.txt", "View" + sep + "Zoom In"}));
    QCOMPARE(entries[0].action, open);
    // The shortcut becomes the detail in the platform's native text; the disabled action without a
    // shortcut gets an empty detail and enabled false.
    QCOMPARE(entries[0].detail, QKeySequence(QStringLiteral("Ctrl+O")).toString(QKeySequence::NativeText));
    QVERIFY(entries[0].enabled);
    QVERIFY(!entries[1].enabled);
    QVERIFY(entries[1].detail.isEmpty());
    QCOMPARE(entries[0].documentId, -1);
    QCOMPARE(entries[0].line, -1);
    QVERIFY(palette::collectMenuActions(nullptr).empty());
}

void PaletteMatchingTest::touchRecentMovesAndTrims()
{
    QList<QString> list{"a", "b", "c"};
    // Touching an existing item moves it to the front and keeps the others' order.
    QCOMPARE(palette::touchRecent(list, "b", 8), (QList<QString>{"b", "a", "c"}));
    QList<QString> eight;
    for (int i = 1; i <= 8; ++i)
        eight.prepend(QString::number(i));
    const QList<QString> nine = palette::touchRecent(eight, "9", 8);
    QCOMPARE(nine.size(), 8);
    QCOMPARE(nine.front(), QStringLiteral("9"));
    QVERIFY(!nine.contains("1"));
    // Duplicates already present collapse into one when that item is touched.
    QCOMPARE(palette::touchRecent({"x", "x"}, "x", 20), (QList<QString>{"x"}));
}

void PaletteMatchingTest::commandPrefix_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("command");
    QTest::addColumn<QString>("stripped");
    // Only a leading '>' marks a command query; stripping removes just that character and keeps
    // any following space.
    QTest::newRow("prefix only") << ">" << true << "";
    QTest::newRow("prefix space word") << "> save" << true << " save";
    QTest::newRow("no prefix") << "save" << false << "save";
    QTest::newRow("prefix later") << "a>b" << false << "a>b";
}

void PaletteMatchingTest::commandPrefix()
{
    QFETCH(QString, query);
    QFETCH(bool, command);
    QFETCH(QString, stripped);
    QCOMPARE(palette::isCommandQuery(query), command);
    QCOMPARE(palette::stripCommandPrefix(query), stripped);
    if (command) {
        std::vector<PaletteEntry> entries{entry("Save"), entry("Open")};
        // An empty stripped query keeps every entry, and " save" is trimmed before matching, so
        // both command rows leave something.
        palette::filterAndSort(entries, palette::stripCommandPrefix(query));
        QVERIFY(!entries.empty());
    }
}

QTEST_MAIN(PaletteMatchingTest)
#include "tst_palettematching.moc"
