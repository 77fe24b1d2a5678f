/*
 * Drives a command palette over a real main window to check what it lists, in what order, and what
 * choosing a row does. Each test builds a PaletteFixture. The fixture gives the window File and
 * View menus whose actions append their plain text to a list when triggered, and keeps the
 * palette's recent lists in a fresh INI file so no test sees another's history. Tests set the
 * query through the query field or key clicks, then inspect visible() entries, list rows or that
 * trigger list. Choosing a row does not act at once, so the tests call
 * QCoreApplication::processEvents() before checking that a command, document or file callback ran.
 */
#include <memory>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "commands/CommandPalette.h"

using ZOQ::CommandPalette;
using ZOQ::PaletteEntry;
using Mode = ZOQ::CommandPalette::Mode;

namespace {

// Collects the displayed text of every row, the non-selectable summary row included, so tests
// compare what the user sees rather than the entries behind it.
QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Builds a file entry whose detail and filePath are both the path, which is how a row's "label
// (detail)" text comes to show the path.
PaletteEntry fileEntry(const QString& label, const QString& path)
{
    PaletteEntry e;
    e.label = label;
    e.detail = path;
    e.filePath = path;
    return e;
}

// Builds a symbol entry; every one points into the same /src/a.cpp, so only the line tells chosen
// symbols apart.
PaletteEntry symbol(const QString& name, const QString& detail, int line)
{
    PaletteEntry e;
    e.label = name;
    e.detail = detail;
    e.symbolPath = QStringLiteral("/src/a.cpp");
    e.line = line;
    return e;
}

} // namespace

// A window with a small menu bar and a palette over it, its recent lists in an
// INI file of its own.
class PaletteFixture {
public:
    PaletteFixture()
        : settings(dir.filePath("settings.ini"), QSettings::IniFormat)
    {
        window.resize(1000, 600);
        QMenu* file = window.menuBar()->addMenu("&File");
        for (const char* name : {"&New", "&Open...", "&Save", "Save &As...", "&Close", "&Print...", "E&xit"}) {
            QAction* a = file->addAction(QString::fromLatin1(name));
            // Each action records its text with the '&' mnemonic marker removed, so tests compare
            // against plain names like "Open...". The action itself is the connection's context
            // object, so the connection ends with it.
            QObject::connect(a, &QAction::triggered, a, [this, a] { triggered << a->text().remove('&'); });
        }
        QMenu* view = window.menuBar()->addMenu("&View");
        for (const char* name : {"Zoom &In", "Zoom &Out", "&Minimap", "Word &Wrap"}) {
            QAction* a = view->addAction(QString::fromLatin1(name));
            QObject::connect(a, &QAction::triggered, a, [this, a] { triggered << a->text().remove('&'); });
        }
        window.show();
        // The palette takes its commands from this menu bar and keeps its recent lists in the
        // fixture's settings.
        palette = new CommandPalette(&window, window.menuBar(), &settings);
    }

    // Searches every action under the menu bar, submenu actions included, by text with mnemonics
    // removed, and returns nullptr when none matches, so callers that dereference it rely on the
    // name existing.
    QAction* action(const QString& plainText) const
    {
        for (QAction* a : window.menuBar()->findChildren<QAction*>()) {
            if (a->text().remove('&') == plainText)
                return a;
        }
        return nullptr;
    }

    // Runs one command the way a user would: opens in Commands mode, types the query, chooses the
    // current best row, then lets the event loop deliver the queued trigger so it is recorded
    // before the next run.
    void run(const QString& query)
    {
        palette->open(Mode::Commands);
        palette->queryField()->setText(query);
        palette->activateCurrent();
        QCoreApplication::processEvents();
    }

    // Declared before settings because members are constructed in declaration order and settings
    // takes its file path from this directory.
    QTemporaryDir dir;
    QSettings settings;
    QMainWindow window;
    CommandPalette* palette = nullptr;
    // Plain texts of the triggered actions, in trigger order.
    QStringList triggered;
};

class PaletteTest : public QObject {
    Q_OBJECT
private slots:
    void placedOverTheWindow_data();
    void placedOverTheWindow();
    void commandRunsQueuedAndComesFirstNextTime();
    void recentCommandsKeepEightAndIgnoreUnknown();
    void commandPrefixOnlyInGoToAnything();
    void recentFilesAppendedAfterSources();
    void manyMatchesAreCapped();
    void keysSkipDisabledRows();
    void allDisabledMeansNoChoice();
    void choosingFilesAndDocumentsGoesToSources();
    void documentSymbolsFilteredLocally();
    void workspaceSymbolsDebouncedAndLateAnswersDropped();
    void escapeHides();
};

void PaletteTest::placedOverTheWindow_data()
{
    QTest::addColumn<int>("hostWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    // Each row's x is (hostWidth − width) / 2 at y 80, e.g. (700 − 420) / 2 = 140. The widths fit
    // half the host width held between 420 and 640, and the "lower bound" row sits exactly on 840
    // / 2 = 420.
    QTest::newRow("middle") << 1000 << 500 << 250;
    QTest::newRow("narrow") << 700 << 420 << 140;
    QTest::newRow("wide") << 2000 << 640 << 680;
    QTest::newRow("lower bound") << 840 << 420 << 210;
}

void PaletteTest::placedOverTheWindow()
{
    QFETCH(int, hostWidth);
    QFETCH(int, width);
    QFETCH(int, x);
    PaletteFixture f;
    f.window.resize(hostWidth, 600);
    // Placed while hidden: the offscreen platform shifts shown windows by a pretend frame.
    f.palette->updateGeometryForWindow();
    // Width and position must already hold before open(), and open() must keep the same width.
    QCOMPARE(f.palette->width(), width);
    QCOMPARE(f.palette->pos(), f.window.mapToGlobal(QPoint(x, 80)));
    f.palette->open(Mode::Commands);
    QCOMPARE(f.palette->width(), width);
    QVERIFY(f.palette->isVisible());
    // Commands mode shows no placeholder, unlike the symbol modes tested below.
    QVERIFY(f.palette->queryField()->placeholderText().isEmpty());
}

void PaletteTest::commandRunsQueuedAndComesFirstNextTime()
{
    PaletteFixture f;
    f.palette->open(Mode::Commands);
    f.palette->queryField()->setText("fo");
    // With "fo", F starts "File" and O starts "Open...", so this label leads; it scores 6 in the
    // matching tests.
    QCOMPARE(f.palette->visible().front().label, QString::fromUtf8("File \u203A Open..."));
    f.palette->activateCurrent();
    QVERIFY(!f.palette->isVisible());
    QVERIFY2(f.triggered.isEmpty(), "the command runs after control returns to the event loop");
    QCoreApplication::processEvents();
    QCOMPARE(f.triggered, QStringList{"Open..."});

    // Reopening with an empty query puts the command just run first and selects it.
    f.palette->open(Mode::Commands);
    QCOMPARE(f.palette->visible().front().label, QString::fromUtf8("File \u203A Open..."));
    QCOMPARE(f.palette->list()->currentRow(), 0);

    // A disabled recent command sorts after every enabled one.
    f.action("Open...")->setEnabled(false);
    f.palette->open(Mode::Commands);
    QCOMPARE(f.palette->visible().front().label, QString::fromUtf8("File \u203A New"));
    QCOMPARE(f.palette->visible().back().label, QString::fromUtf8("File \u203A Open..."));
}

void PaletteTest::recentCommandsKeepEightAndIgnoreUnknown()
{
    PaletteFixture f;
    // Nine distinct commands, one more than the eight recent slots, so the first one run, "File ›
    // New", must drop out while the last, Minimap, leads.
    const QStringList queries{"new", "open", "save", "save as", "close", "print", "zoom in", "zoom out", "minimap"};
    for (const QString& q : queries)
        f.run(q);
    QCOMPARE(f.triggered.size(), 9);
    const QStringList recent = f.settings.value("palette/recentCommands").toStringList();
    QCOMPARE(recent.size(), 8);
    QCOMPARE(recent.front(), QString::fromUtf8("View \u203A Minimap"));
    QVERIFY(!recent.contains(QString::fromUtf8("File \u203A New")));

    // "Gone › Away" names no menu action and must be skipped, neither shown nor taking a place.
    f.settings.setValue("palette/recentCommands",
                        QStringList{"Gone \u203A Away", QString::fromUtf8("View \u203A Zoom In"),
                                    QString::fromUtf8("File \u203A Save")});
    f.palette->open(Mode::Commands);
    QStringList firstThree;
    for (int i = 0; i < 3; ++i)
        firstThree << f.palette->visible()[static_cast<std::size_t>(i)].label;
    // The two known recent commands lead in stored order, and the rest follow in menu order, so
    // File › New comes third.
    QCOMPARE(firstThree, (QStringList{QString::fromUtf8("View \u203A Zoom In"), QString::fromUtf8("File \u203A Save"),
                                      QString::fromUtf8("File \u203A New")}));
}

void PaletteTest::commandPrefixOnlyInGoToAnything()
{
    PaletteFixture f;
    // Only the entry source is given; the document and open-file callbacks are null because
    // nothing is chosen here.
    f.palette->setGoToSources([] { return std::vector<PaletteEntry>{fileEntry("salad.txt", "/w/salad.txt")}; }, nullptr,
                              nullptr);
    f.palette->open(Mode::GoToAnything);
    // In GoToAnything a leading '>' switches to menu commands, so every row then carries an
    // action.
    f.palette->queryField()->setText(">sa");
    QCOMPARE(f.palette->visible().front().label, QString::fromUtf8("File \u203A Save"));
    for (const PaletteEntry& e : f.palette->visible())
        QVERIFY(e.action);
    f.palette->queryField()->setText("sa");
    QCOMPARE(f.palette->visible().size(), std::size_t{1});
    QCOMPARE(f.palette->visible().front().label, QStringLiteral("salad.txt"));
    // Only labels match: the folder in the detail does not find the file.
    f.palette->queryField()->setText("w/");
    QVERIFY(f.palette->visible().empty());

    // In Commands mode '>' is no prefix but part of the query, and no command label contains it.
    f.palette->open(Mode::Commands);
    f.palette->queryField()->setText(">sa");
    QVERIFY(f.palette->visible().empty());
}

void PaletteTest::recentFilesAppendedAfterSources()
{
    PaletteFixture f;
    // Four recent paths: one matches an open document, one a listed source entry, one is a Windows
    // path and one names a file that does not exist.
    f.settings.setValue("palette/recentFiles",
                        QStringList{"/w/a.txt", "/w/listed.txt", "C:\\docs\\b.md", "/gone/never-there.txt"});
    f.palette->setGoToSources(
        [] {
            PaletteEntry open;
            open.label = "a.txt";
            open.detail = "/w/a.txt";
            open.documentId = 3;
            return std::vector<PaletteEntry>{open, fileEntry("listed.txt", "/w/listed.txt")};
        },
        nullptr, nullptr);
    f.palette->open(Mode::GoToAnything);
    // The open a.txt is listed once, as its document, not again as a recent file.
    QCOMPARE(rowTexts(f.palette->list()),
             (QStringList{"a.txt  (/w/a.txt)", "listed.txt  (/w/listed.txt)", "b.md  (C:\\docs\\b.md)",
                          "never-there.txt  (/gone/never-there.txt)"}));
    // Rows read label, two spaces, then detail in parentheses. The Windows path gets "b.md" as its
    // label, and the missing file is still listed. Only the source's document keeps its id; recent
    // files carry their filePath and a negative id.
    QCOMPARE(f.palette->visible()[0].documentId, 3);
    QCOMPARE(f.palette->visible()[2].filePath, QStringLiteral("C:\\docs\\b.md"));
    QVERIFY(f.palette->visible()[2].documentId < 0);
}

void PaletteTest::manyMatchesAreCapped()
{
    PaletteFixture f;
    f.palette->setGoToSources(
        [] {
            std::vector<PaletteEntry> many;
            for (int i = 0; i < 250; ++i)
                many.push_back(fileEntry(QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0')), "/w/x"));
            return many;
        },
        nullptr, nullptr);
    f.palette->open(Mode::GoToAnything);
    QListWidget* list = f.palette->list();
    // 250 matches are capped at 200 rows plus one summary row: 250 − 200 = 50 more.
    QCOMPARE(list->count(), 201);
    QCOMPARE(list->item(200)->text(), QString::fromUtf8("\u2026 50 more \u2014 keep typing to narrow the list"));
    QVERIFY(!(list->item(200)->flags() & Qt::ItemIsEnabled));
    // PageUp below moves from 190 to 180, a page of ten rows. Nineteen presses reach row 190, and
    // further presses would land on row 200, the summary row, so the current row stays at 190.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f.palette->queryField(), Qt::Key_PageDown);
    // The last step would land on the summary row, which cannot be chosen.
    QCOMPARE(list->currentRow(), 190);
    QTest::keyClick(f.palette->queryField(), Qt::Key_PageUp);
    QCOMPARE(list->currentRow(), 180);
}

void PaletteTest::keysSkipDisabledRows()
{
    PaletteFixture f;
    f.palette->setGoToSources(
        [] {
            std::vector<PaletteEntry> entries;
            for (const char* name : {"a1", "a2", "a3", "a4"})
                entries.push_back(fileEntry(name, QStringLiteral("/w/") + name));
            // a1 and a4 are disabled, so after sorting only rows 0 and 1 (a2, a3) can become
            // current.
            entries[0].enabled = false;
            entries[3].enabled = false;
            return entries;
        },
        nullptr, nullptr);
    f.palette->open(Mode::GoToAnything);
    QListWidget* list = f.palette->list();
    // Disabled rows sort last: a2, a3, a1, a4.
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(f.palette->queryField(), Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(f.palette->queryField(), Qt::Key_Down);
    // Down from the last enabled row neither steps onto disabled a1 nor wraps; Up at the top
    // likewise stays put.
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(f.palette->queryField(), Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(f.palette->queryField(), Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    // Typing still edits the query after the arrow keys were handled by the palette.
    QTest::keyClicks(f.palette->queryField(), "a");
    QCOMPARE(f.palette->queryField()->text(), QStringLiteral("a"));
}

void PaletteTest::allDisabledMeansNoChoice()
{
    PaletteFixture f;
    int opened = 0;
    f.palette->setGoToSources(
        [] {
            PaletteEntry e = fileEntry("only.txt", "/w/only.txt");
            e.enabled = false;
            return std::vector<PaletteEntry>{e};
        },
        nullptr, [&opened](const QString&) { ++opened; });
    f.palette->open(Mode::GoToAnything);
    // Row -1 because the only entry is disabled, so Return neither hides the palette nor opens the
    // file.
    QCOMPARE(f.palette->list()->currentRow(), -1);
    QTest::keyClick(f.palette->queryField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(f.palette->isVisible());
    QCOMPARE(opened, 0);
}

void PaletteTest::choosingFilesAndDocumentsGoesToSources()
{
    PaletteFixture f;
    QStringList calls;
    f.palette->setGoToSources(
        [] {
            PaletteEntry doc;
            doc.label = "doc.txt";
            doc.documentId = 7;
            // The third entry has an empty path, so choosing it has nowhere to go.
            return std::vector<PaletteEntry>{doc, fileEntry("file.txt", "/w/file.txt"), fileEntry("nowhere", "")};
        },
        [&calls](std::int64_t id) { calls << QStringLiteral("activate %1").arg(id); },
        [&calls](const QString& path) { calls << "open " + path; });
    f.palette->open(Mode::GoToAnything);
    // The document row comes first, so Return activates document 7, but only once the event loop
    // runs.
    QTest::keyClick(f.palette->queryField(), Qt::Key_Return);
    QVERIFY(calls.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(calls, QStringList{"activate 7"});
    f.palette->open(Mode::GoToAnything);
    f.palette->queryField()->setText("file");
    // Key_Enter, the keypad key, chooses like Return.
    QTest::keyClick(f.palette->queryField(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    QCOMPARE(calls, (QStringList{"activate 7", "open /w/file.txt"}));
    f.palette->open(Mode::GoToAnything);
    f.palette->queryField()->setText("nowhere");
    // Choosing the entry with an empty path calls neither callback yet still hides the palette.
    f.palette->activateCurrent();
    QCoreApplication::processEvents();
    QCOMPARE(calls.size(), 2);
    QVERIFY(!f.palette->isVisible());
}

void PaletteTest::documentSymbolsFilteredLocally()
{
    PaletteFixture f;
    int requests = 0;
    QStringList openedAt;
    f.palette->setSymbolSources(
        [&requests](CommandPalette::ResultCallback reply) {
            ++requests;
            reply({symbol("parseLine", "Function", 4), symbol("Parser", "Class \u00b7 io", 1),
                   symbol("other", "Function \u00b7 parse", 9)});
        },
        nullptr,
        [&openedAt](const QString& path, int line, int column) {
            openedAt << QStringLiteral("%1:%2:%3").arg(path).arg(line).arg(column);
        });
    f.palette->open(Mode::GoToSymbol);
    QCOMPARE(f.palette->queryField()->placeholderText(), QString::fromUtf8("Go to symbol in file\u2026"));
    QCOMPARE(requests, 1);
    QCOMPARE(f.palette->list()->count(), 3);
    // Typing filters the symbols already received, so the request count stays at one.
    f.palette->queryField()->setText("pars");
    QCOMPARE(requests, 1);
    // The container "parse" of the third symbol is not matched.
    QCOMPARE(rowTexts(f.palette->list()), (QStringList{"Parser  (Class \u00b7 io)", "parseLine  (Function)"}));
    QTest::keyClick(f.palette->queryField(), Qt::Key_Down);
    QTest::keyClick(f.palette->queryField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(openedAt, QStringList{"/src/a.cpp:4:0"});
}

void PaletteTest::workspaceSymbolsDebouncedAndLateAnswersDropped()
{
    PaletteFixture f;
    QStringList queries;
    std::vector<CommandPalette::ResultCallback> pending;
    f.palette->setSymbolSources(
        nullptr,
        [&](const QString& query, CommandPalette::ResultCallback reply) {
            queries << query;
            pending.push_back(std::move(reply));
        },
        nullptr);
    f.palette->open(Mode::GoToWorkspaceSymbol);
    QCOMPARE(f.palette->queryField()->placeholderText(), QString::fromUtf8("Go to symbol in workspace\u2026"));
    // Opening asks at once with an empty query.
    QCOMPARE(queries, QStringList{""});
    // Three keystrokes restart one 180 ms debounce timer rather than sending three requests;
    // QTRY_COMPARE then waits for a single request carrying the whole text.
    QTest::keyClicks(f.palette->queryField(), "foo");
    QCOMPARE(queries.size(), 1);
    QVERIFY(f.palette->debounceTimer()->isActive());
    QCOMPARE(f.palette->debounceTimer()->interval(), 180);
    QTRY_COMPARE(queries.size(), 2);
    QCOMPARE(queries.back(), QStringLiteral("foo"));
    QVERIFY(!f.palette->debounceTimer()->isActive());

    // The answer to the first request arrives after the second began: dropped.
    pending[0]({symbol("stale", "", 1)});
    QCOMPARE(f.palette->list()->count(), 0);
    // Shown in the provider's order, without local filtering.
    pending[1]({symbol("zeta", "", 1), symbol("alpha", "", 2), symbol("unrelated", "", 3)});
    QCOMPARE(rowTexts(f.palette->list()), (QStringList{"zeta", "alpha", "unrelated"}));

    // Reopening clears the symbols and starts a new generation.
    f.palette->open(Mode::GoToWorkspaceSymbol);
    QCOMPARE(f.palette->list()->count(), 0);
    // The reply stored for "foo" belongs to the earlier generation, so it is ignored as well.
    pending[1]({symbol("late", "", 1)});
    QCOMPARE(f.palette->list()->count(), 0);
}

void PaletteTest::escapeHides()
{
    PaletteFixture f;
    f.palette->open(Mode::Commands);
    QVERIFY(f.palette->isVisible());
    // Escape hides the palette without choosing the current row, so no action is triggered.
    QTest::keyClick(f.palette->queryField(), Qt::Key_Escape);
    QVERIFY(!f.palette->isVisible());
    QVERIFY(f.triggered.isEmpty());
}

QTEST_MAIN(PaletteTest)
#include "tst_palette.moc"
