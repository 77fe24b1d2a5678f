/*
 * Tests how the command palette of a shown MainWindow gathers entries over two temporary text
 * files: open tabs ahead of workspace files, recent files from settings, symbols with their kind
 * and container, and menu commands. It also tests how the window's activate and open-at calls act
 * on documents and carets. Each case builds its own window, mostly from openBoth. initTestCase
 * must run first, because it fills alpha and beta and sets the settings identity and INI format
 * that later cases read and clear.
 */
#include <QtTest>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "app/PaletteTestSupport.h"
#include "commands/CommandPalette.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "commands/PaletteEntry.h"
#include "editor/IEditorView.h"
#include "plugin/ISymbolRegistry.h"

using namespace ZOQ;

// The palette's sources over a real window: tabs, workspace files, recent
// files, documents brought forward, files opened at a position, symbols.
class TestPaletteSources : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths of the two fixture files inside dir. They stay empty until initTestCase fills them.
    QString alpha;
    QString beta;

    // Startup options that open alpha, then beta, in that order, with -1 in both further fields of
    // each file entry.
    StartupOptions openBoth() const
    {
        StartupOptions options;
        options.files.append({alpha, -1, -1});
        options.files.append({beta, -1, -1});
        return options;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        // Settings go to INI files under the identity set above, so a key written by one case is
        // still there for later windows unless a case removes it.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        alpha = QDir(dir.path()).filePath("alpha.txt");
        beta = QDir(dir.path()).filePath("beta.txt");
        writeTextFile(alpha, "line 0\nline 1\nline 2\nline 3\n");
        writeTextFile(beta, "b0\nb1\nb2\nb3\nb4\nb5\n");
    }

    void fileEntriesListTabsThenWorkspaceFiles()
    {
        MainWindow window(openBoth());
        const QString folder = QDir(dir.path()).path();
        // The first two paths name alpha and beta in non-canonical forms (a doubled slash, a ./
        // and a ../ step) and merge into the open tabs rather than adding entries. Alpha.txt
        // differs only in case and stays a separate entry, so four entries remain: two tabs, then
        // two workspace files.
        std::vector<plugin::events::WorkspaceFileEntry> files{
            {(folder + "//alpha.txt").toStdString(), "alpha.txt"},
            {(folder + "/./sub/../beta.txt").toStdString(), "beta.txt"},
            {(folder + "/Alpha.txt").toStdString(), "Alpha.txt"},
            {(folder + "/src/main.cpp").toStdString(), "src/main.cpp"},
        };
        window.setWorkspaceFiles(files);
        const std::vector<PaletteEntry> entries = window.paletteFileEntries();
        QCOMPARE(labelsOf(entries), (QStringList{"alpha.txt", "beta.txt", "Alpha.txt", "main.cpp"}));
        // A tab entry carries the canonical path as detail and a positive document id, with no
        // file path. A workspace entry is the reverse: relative name as detail, full path in
        // filePath and documentId -1.
        QCOMPARE(entries[0].detail, QFileInfo(alpha).canonicalFilePath());
        QVERIFY(entries[0].documentId > 0);
        QVERIFY(entries[0].filePath.isEmpty());
        QCOMPARE(entries[3].detail, QStringLiteral("src/main.cpp"));
        QCOMPARE(entries[3].filePath, folder + "/src/main.cpp");
        QCOMPARE(entries[3].documentId, -1);
    }

    void untitledTabHasNoDetail()
    {
        // A default window holds one untitled tab, so there are two entries: that tab with no
        // detail, then alpha from the workspace list.
        MainWindow window;
        window.setWorkspaceFiles({{alpha.toStdString(), "alpha.txt"}});
        const std::vector<PaletteEntry> entries = window.paletteFileEntries();
        QCOMPARE(entries.size(), std::size_t{2});
        QVERIFY(entries[0].detail.isEmpty());
        QVERIFY(entries[0].documentId > 0);
        QCOMPARE(entries[1].filePath, alpha);
    }

    void goToAnythingListsTabsAndRecentFiles()
    {
        MainWindow window(openBoth());
        window.resize(1000, 600);
        window.show();
        // The recent paths name files that do not exist. They still follow the two tabs, labelled
        // by file name only.
        window.privateState()->settings->setValue("palette/recentFiles",
                                                  QStringList{"/nowhere/gone.txt", "/nowhere/other.md"});
        window.onViewGoToAnything();
        CommandPalette* palette = window.ensurePalette();
        QVERIFY(palette->isVisible());
        QCOMPARE(palette->currentMode(), CommandPalette::Mode::GoToAnything);
        QCOMPARE(labelsOf(palette->visible()), (QStringList{"alpha.txt", "beta.txt", "gone.txt", "other.md"}));
        // ensurePalette hands back the same palette on each call.
        QCOMPARE(window.ensurePalette(), palette);

        // Choosing the first tab brings it forward once control returns to the loop.
        palette->queryField()->setText("alp");
        palette->activateCurrent();
        // Activation is queued, so the tab switch happens only once processEvents runs it, and the
        // check must come after this call.
        QCoreApplication::processEvents();
        QCOMPARE(window.currentEditorTab()->path, QFileInfo(alpha).canonicalFilePath());
    }

    // Opening a file records it among the recent files: Go to File still
    // lists it once, as its document, and once when it is shown in two groups.
    void goToFileListsAnOpenFileOnce()
    {
        // Without this the recent list would also hold paths from earlier cases, so the Go to File
        // list below would no longer be just the two open files.
        QSettings().remove("palette/recentFiles"); // what earlier cases stored
        MainWindow window(openBoth());
        window.resize(1000, 600);
        window.show();
        const QStringList recent = window.privateState()->settings->value("palette/recentFiles").toStringList();
        QVERIFY(recent.contains(QFileInfo(alpha).canonicalFilePath()));
        window.onViewGoToAnything();
        CommandPalette* palette = window.ensurePalette();
        QCOMPARE(labelsOf(palette->visible()), (QStringList{"alpha.txt", "beta.txt"}));
        palette->hide();

        // Splitting shows the current document in a second group, giving three tabs for two
        // documents, yet each document is still listed once.
        window.onViewSplitDocumentRight();
        QCOMPARE(window.allTabs().size(), std::size_t(3));
        QCOMPARE(labelsOf(window.paletteFileEntries()), (QStringList{"alpha.txt", "beta.txt"}));
        window.onViewGoToAnything();
        QCOMPARE(labelsOf(palette->visible()), (QStringList{"alpha.txt", "beta.txt"}));
    }

    void activatingAMissingDocumentDoesNothing()
    {
        MainWindow window(openBoth());
        const std::uint64_t before = window.activeEditorDocumentId();
        // Neither an unknown id nor -1 changes the active document.
        window.paletteActivateDocument(987654);
        window.paletteActivateDocument(-1);
        QCOMPARE(window.activeEditorDocumentId(), before);
    }

    void openAtMovesTheCaretOfTheOpenedFile()
    {
        MainWindow window(StartupOptions{});
        window.paletteOpenAt(beta, 4, 1);
        MainWindow::EditorTab* tab = window.currentEditorTab();
        QVERIFY(tab);
        QCOMPARE(tab->path, QFileInfo(beta).canonicalFilePath());
        QCOMPARE(tab->view->caretPosition().line, 4);
        QCOMPARE(tab->view->caretPosition().column, 1);

        // With an empty path the caret of the current document moves.
        window.paletteOpenAt(QString(), 2, 0);
        QCOMPARE(tab->view->caretPosition().line, 2);
    }

    void failedOpenLeavesTheCurrentCaretAlone()
    {
        MainWindow window(openBoth());
        QStringList warnings;
        // The sink collects message ids in place of a shown dialog, so exactly one warning must
        // come from the missing file.
        window.setMessageSink([&](const char* id, const QString&, const QString&) { warnings << id; });
        MainWindow::EditorTab* current = window.currentEditorTab();
        QVERIFY(current);
        EditorPosition start;
        start.line = 1;
        start.column = 2;
        // A known caret position, so the check can show that the failed open leaves it untouched.
        current->view->setCaretPosition(start);

        window.paletteOpenAt(QDir(dir.path()).filePath("does-not-exist.txt"), 4, 0);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(window.currentEditorTab(), current);
        QCOMPARE(current->view->caretPosition().line, 1);
        QCOMPARE(current->view->caretPosition().column, 2);

        // A folder cannot be opened either.
        window.paletteOpenAt(dir.path(), 3, 0);
        QCOMPARE(current->view->caretPosition().line, 1);
    }

    void symbolEntries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("detail");
        // The expected detail is the kind's name and the container joined by a middle dot. Kind 0
        // has no name and 26 is the last named kind. Kind 27 lies past them, so with no container
        // the detail is empty.
        QTest::newRow("kind and container") << 5 << "Foo" << QString::fromUtf8("Class \u00b7 Foo");
        QTest::newRow("unknown kind") << 0 << "Foo"
                                      << "Foo";
        QTest::newRow("no container") << 12 << ""
                                      << "Function";
        QTest::newRow("last kind") << 26 << ""
                                   << "Type Parameter";
        QTest::newRow("past the last kind") << 27 << ""
                                            << "";
    }

    void symbolEntries()
    {
        QFETCH(int, kind);
        QFETCH(QString, container);
        QFETCH(QString, detail);
        MainWindow window;
        plugin::SymbolInfo symbol;
        symbol.name = "run";
        symbol.kind = kind;
        symbol.container = container.toStdString();
        symbol.path = "/src/a.cpp";
        symbol.line = 7;
        symbol.column = 3;
        // Symbol entries pass symbolPath, line and column straight through and carry no document
        // id.
        const std::vector<PaletteEntry> entries = window.buildSymbolEntries({symbol});
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(entries[0].label, QStringLiteral("run"));
        QCOMPARE(entries[0].detail, detail);
        QCOMPARE(entries[0].symbolPath, QStringLiteral("/src/a.cpp"));
        QCOMPARE(entries[0].line, 7);
        QCOMPARE(entries[0].column, 3);
        QCOMPARE(entries[0].documentId, -1);
    }

    void paletteActionOpensThePaletteOverTheCommands()
    {
        MainWindow window;
        window.resize(1000, 600);
        window.show();
        QAction* action = nullptr;
        // The action is found by its menu text among all menu-bar actions, skipping those that own
        // a submenu.
        for (QAction* a : window.menuBar()->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("Command &Palette...") && !a->menu())
                action = a;
        }
        QVERIFY2(action, "the View menu has no Command Palette item");
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
        action->trigger();
        CommandPalette* palette = window.ensurePalette();
        QVERIFY(palette->isVisible());
        QCOMPARE(palette->currentMode(), CommandPalette::Mode::Commands);
        // More than ten entries shows the palette filled with the window's commands rather than
        // files.
        QVERIFY(palette->visible().size() > 10);
    }

    void commandsFromTheWindowMenus()
    {
        MainWindow window;
        window.resize(1000, 600);
        window.show();
        QAction* open = nullptr;
        for (QAction* a : window.menuBar()->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("&Open...") && !a->menu())
                open = a;
        }
        QVERIFY2(open, "the File menu has no Open item");
        window.onViewCommandPalette();
        CommandPalette* palette = window.ensurePalette();
        palette->queryField()->setText("fo");
        QVERIFY(!palette->visible().empty());
        // The top match for "fo" is labelled with its menu title and item text joined by a single
        // right-pointing angle quote.
        QCOMPARE(palette->visible().front().label, QString::fromUtf8("File \u203A Open..."));
    }
};

QTEST_MAIN(TestPaletteSources)
#include "tst_palettesources.moc"
