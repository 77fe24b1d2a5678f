// The workspace plug-in, loaded by the real plug-in host into the real main
// window: Open Folder, the dock and its tree, the index on the event bus, the
// watcher with writers from a shell, saves, Close Folder, the panel's file
// operations with the freedesktop trash, and its preferences page.
#include <QtTest>

#include <atomic>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "services/MainWindowEditorService.h"
#include "app/MainWindowFixture.h"
#include "services/MainWindowMenuBridge.h"
#include "services/MainWindowStatusBar.h"
#include "app/UiServiceTestSupport.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using uitest::ScriptedProvider;
using Button = ZOQ::prompt::Button;

namespace {

// Prefix of the plug-in's keys in the window's QSettings. Tests append "lastFolder", "maxFiles" or
// "ignoreDirs" to it, and init and cleanup remove the whole group without the trailing slash.
constexpr const char* kKeyPrefix = "plugins/org.zoq.workspace/";

// Creates a file with the given bytes, making its parent folders first, since QFile does not
// create missing folders. The default empty bytes give a zero-length file. Any failure calls
// qFatal and ends the whole run, not just the current test.
void touch(QString const& path, QByteArray const& bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // write returns -1 on error or a short count, and both differ from bytes.size().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Finds an entry of the File menu by its text with the mnemonic ampersand stripped. The menu is
// matched through MainWindowMenuBridge::logicalKeyOf, not its shown title. Returns nullptr when
// nothing matches, so callers that trigger the result rely on the entry existing.
QAction* fileMenuItem(QMenuBar const* bar, QString const& text)
{
    for (QAction* top : bar->actions()) {
        if (!top->menu() || MainWindowMenuBridge::logicalKeyOf(top) != QLatin1String("File"))
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (MainWindowMenuBridge::stripMnemonic(action->text()) == text)
                return action;
        }
    }
    return nullptr;
}

// Keeps the index's own order, so comparing the lists also checks the order the plug-in published.
QStringList displayPaths(std::vector<plugin::events::WorkspaceFileEntry> const& files)
{
    QStringList paths;
    for (auto const& entry : files)
        paths << QString::fromStdString(entry.displayPath);
    return paths;
}

// Chooses the entry of the next context menu that opens, as a user does.
void chooseInNextMenu(QString const& text)
{
    // The zero timer defers the lookup until the event loop next turns. By then the caller's
    // following call has put the menu up.
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            qFatal("no context menu open");
        // Matches the exact text, including the ellipsis character. When nothing matches, the menu
        // is closed with nothing chosen, so the caller's call still returns.
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                // Making the action active and pressing Return triggers it the way a keyboard user
                // would.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

// Written by each recordNextMenu and read by the test after the menu call returns; a separator is
// recorded as "-".
QStringList menuEntries;
void recordNextMenu()
{
    QTimer::singleShot(0, [] {
        menuEntries.clear();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            qFatal("no context menu open");
        for (QAction* action : menu->actions())
            menuEntries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Closing the menu without choosing anything lets the pending context-menu call return.
        menu->close();
    });
}

} // namespace

// Each test runs against a fresh main window built in init, with the plug-in's settings group
// cleared. The sandbox lives for the whole run, so every test gets its own numbered folder from
// newFolder.
class TestWorkspacePlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Resetting it destroys the window and the host that loaded the plug-in.
    std::unique_ptr<MainWindow> window;
    // Scripted answers for every prompt the window shows; it also records the requests made. A new
    // one is made per test, so recorded requests start empty.
    std::shared_ptr<ScriptedProvider> prompts;
    // Bus subscriptions of the current window. They are cleared before each window.reset, so they
    // end before the host and its bus go.
    std::vector<plugin::SubscriptionToken> tokens;
    // Count of WorkspaceFilesChanged events since makeWindow; tests compare it before and after an
    // action to count index publications.
    int filesEvents = 0;
    // Each root published by WorkspaceRootChanged, in order. Closing a folder appends an empty
    // string.
    QStringList roots;
    int folders = 0;

    // Each call gives a new root under its own parent. For example, the first gives ws1/root and
    // the second ws2/root, so sibling folders such as "Root" or "ROOT" made next to it cannot
    // clash with another test's folder.
    QString newFolder()
    {
        const QString path = sandbox.filePath(QStringLiteral("ws%1/root").arg(++folders));
        QDir().mkpath(path);
        return path;
    }
    // These accessors read the window's private state directly, so results are checked without
    // going through the UI.
    QSettings& settings() { return *window->privateState()->settings; }
    MainWindowEditorService& editor() { return *window->privateState()->editorService; }
    std::vector<plugin::events::WorkspaceFileEntry> const& files() const
    {
        return window->privateState()->workspaceFiles;
    }
    QString status() const { return window->privateState()->statusBar->messageText(); }
    // Returns nullptr for an entry that is not in the File menu.
    QAction* item(char const* text) const { return fileMenuItem(window->menuBar(), QLatin1String(text)); }

    // The names in the tree's top level, in its order.
    static QStringList topRows(const QTreeView& tree)
    {
        QStringList names;
        // Counts children of the tree's rootIndex, not of the model's invalid index, because the
        // view's root is the opened folder. The count can be zero while the model is still
        // filling, so callers poll with QTRY.
        for (int r = 0; r < tree.model()->rowCount(tree.rootIndex()); ++r)
            names << tree.model()->index(r, 0, tree.rootIndex()).data().toString();
        return names;
    }
    QWidget* panel() const
    {
        // Matched by meta-object class name, so the test needs no header of the plug-in. Returns
        // nullptr until the panel has been created.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("ZOQ::workspace::WorkspacePanel"))
                return w;
        }
        return nullptr;
    }

    void makeWindow()
    {
        // A new window has its own bus, so the counters restart and fresh subscriptions are added.
        window = servicetest::makeWindow();
        window->setPromptProvider(prompts);
        filesEvents = 0;
        roots.clear();
        auto& bus = window->pluginHost()->eventBus();
        tokens.push_back(bus.subscribe<plugin::events::WorkspaceFilesChanged>(
            [this](plugin::events::WorkspaceFilesChanged const&) { ++filesEvents; }));
        tokens.push_back(bus.subscribe<plugin::events::WorkspaceRootChanged>(
            [this](plugin::events::WorkspaceRootChanged const& e) { roots << QString::fromStdString(e.root); }));
    }

    // Open Folder through the File menu, waiting for the first index.
    void openFolder(QString const& root)
    {
        // The scripted provider answers the folder prompt with this path.
        prompts->directory = root;
        // The count is taken before triggering, and any later publication within 20 s counts as
        // the first index.
        const int before = filesEvents;
        item("Open Folder...")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(filesEvents > before, 20000);
    }

    void runShell(QString const& script)
    {
        // Runs the script through sh -c and requires it to finish within 30 s with exit code 0. A
        // QVERIFY failure here returns only from this helper; the calling test records the failure
        // but keeps running.
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
    }

    // Returns the plug-in's preferences page by its scope string, or nullptr when the host lists
    // none.
    ZOQ::plugin::ISettingsPage* page() const
    {
        for (auto* p : window->pluginHost()->settingsPages()) {
            if (p->scope() == "plugins/org.zoq.workspace")
                return p;
        }
        return nullptr;
    }

    // The freedesktop trash of the user, under $XDG_DATA_HOME/Trash. initTestCase checks that the
    // variable is set, since otherwise this would be "/Trash".
    QString trashDir() const { return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash"); }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        const QString plugins = sandbox.filePath("plugins");
        QDir().mkpath(plugins);
        // Copies the built plug-in into a fresh folder and points ZOQ_PLUGIN_DIR there; the
        // plug-in path variable is set empty.
        QVERIFY(QFile::copy(QStringLiteral(ZOQ_NETTLEWYN_PLUGIN),
                            plugins + QLatin1Char('/') + QFileInfo(ZOQ_NETTLEWYN_PLUGIN).fileName()));
        qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", QByteArray());
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        // User and plug-in data go into the sandbox, so settings and state from earlier runs do
        // not leak in.
        qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
        QVERIFY(!qgetenv("XDG_DATA_HOME").isEmpty());
        // The file manager is a script that writes down what it was asked to show.
        const QString bin = sandbox.filePath("bin");
        // A fake xdg-open that appends each argument as a line to the sandbox's "revealed" file.
        // It is given owner-only execute rights and put first on PATH, so it is found before any
        // real one.
        touch(bin + "/xdg-open",
              QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '") + sandbox.filePath("revealed").toUtf8() + "'\n");
        QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    }

    void init()
    {
        prompts = std::make_shared<ScriptedProvider>();
        makeWindow();
        // Removed after the window is built, so a lastFolder left by an aborted earlier test does
        // not carry into later windows.
        settings().remove(QStringLiteral("plugins/org.zoq.workspace"));
    }

    void cleanup()
    {
        // The next window must not open this test's folder again.
        if (window)
            settings().remove(QStringLiteral("plugins/org.zoq.workspace"));
        // Subscriptions are dropped before the window is destroyed.
        tokens.clear();
        window.reset();
        // The trash is removed both as a folder and as a file, because one test puts a plain file
        // at its path.
        QDir(trashDir()).removeRecursively();
        QFile::remove(trashDir());
    }

    void thePluginRegistersItsCommandsDockAndPage()
    {
        bool active = false;
        // The OR makes the result independent of the order in which the host lists plug-ins.
        for (auto const& plugin : window->pluginHost()->loadedPlugins())
            active = active || (plugin.info.id == "org.zoq.workspace" && plugin.active);
        QVERIFY(active);
        QVERIFY(item("Open Folder...") && item("Close Folder") && item("Refresh Workspace Index"));
        // Before any folder is open, only Open Folder is enabled; Close and Refresh have nothing
        // to act on.
        QVERIFY(item("Open Folder...")->isEnabled());
        QVERIFY(!item("Close Folder")->isEnabled());
        QVERIFY(!item("Refresh Workspace Index")->isEnabled());
        auto* dock = window->findChild<QDockWidget*>(QStringLiteral("workspace.tree"));
        QVERIFY(dock);
        // The dock exists from start-up but stays hidden until a folder is opened.
        QVERIFY(dock->isHidden());
        QCOMPARE(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        QVERIFY(page());
        QCOMPARE(page()->category(), std::string("Workspace"));
    }

    void openFolderShowsTheTreeAndPublishesTheIndex()
    {
        const QString root = newFolder();
        // node_modules and .hidden are expected to be left out of the index, while the tree still
        // lists node_modules but not .hidden.
        for (char const* f : {"src/main.cpp", "node_modules/x.js", ".hidden/y", "img9.png", "img10.png"})
            touch(root + QLatin1Char('/') + QLatin1String(f));
        // Shown, so the visibility checks on the dock and tree below mean something.
        window->show();
        openFolder(root);

        QCOMPARE(prompts->directoryRequests.back().id, std::string("workspace.openFolder"));
        QCOMPARE(prompts->directoryRequests.back().caption, QStringLiteral("Open Folder"));
        // With no stored lastFolder, the prompt starts in the home folder.
        QCOMPARE(prompts->directoryRequests.back().directory, QDir::homePath());
        QCOMPARE(roots, QStringList{root});
        QCOMPARE(QString::fromStdString(window->privateState()->workspaceRoot), root);
        // The index is in plain string order, so "img10.png" sorts before "img9.png". That differs
        // from the tree's numeric order checked below.
        QCOMPARE(displayPaths(files()), (QStringList{"img10.png", "img9.png", "src/main.cpp"}));
        // path is absolute, while displayPath is relative to the root.
        QCOMPARE(QString::fromStdString(files().back().path), root + "/src/main.cpp");
        // Three files remain after node_modules and the hidden folder are skipped.
        QCOMPARE(status(), QStringLiteral("Indexed 3 file(s)."));
        QVERIFY(item("Close Folder")->isEnabled());
        QVERIFY(item("Refresh Workspace Index")->isEnabled());
        QCOMPARE(settings().value(QLatin1String(kKeyPrefix) + "lastFolder").toString(), root);

        auto* dock = window->findChild<QDockWidget*>(QStringLiteral("workspace.tree"));
        QVERIFY(dock->isVisible());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Workspace"));
        auto* tree = panel()->findChild<QTreeView*>();
        QVERIFY(tree->isVisible());
        const auto rows = [tree] { return topRows(*tree); };
        // Folders first, numbers by value; hidden entries are not shown.
        QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{"node_modules", "src", "img9.png", "img10.png"}), 10000);

        // Activating a file opens it in the editor; a folder only expands.
        emit tree->activated(tree->model()->index(2, 0, tree->rootIndex()));
        QCOMPARE(QString::fromStdString(*editor().filePath(editor().activeDocument())), root + "/img9.png");
        const auto open = editor().openDocuments();
        emit tree->activated(tree->model()->index(1, 0, tree->rootIndex()));
        QCOMPARE(editor().openDocuments(), open);

        // The same walk again publishes again but says nothing new.
        const int events = filesEvents;
        item("Refresh Workspace Index")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(filesEvents > events, 10000);
        // The status still shows the Indexing message, since an identical result posts no new
        // "Indexed" message.
        QCOMPARE(status(), QStringLiteral("Indexing %1...").arg(root));
    }

    void aWriterInTheFolderReindexesOnceAfterTheQuietTime()
    {
        const QString root = newFolder();
        touch(root + "/a.txt");
        QDir().mkpath(root + "/sub");
        openFolder(root);
        const int before = filesEvents;
        // Started only after the shell has finished, so it measures from the last write.
        QElapsedTimer sinceLastWrite;
        // A burst of writes from a shell, a level down too: one walk.
        runShell(
            QStringLiteral("cd '%1' && for i in 1 2 3 4 5; do touch new$i.txt; sleep 0.1; done && touch sub/deep.txt")
                .arg(root));
        sinceLastWrite.start();
        // Writes 0.1 s apart keep restarting the quiet time, so only one walk follows the whole
        // burst.
        QTRY_VERIFY_WITH_TIMEOUT(filesEvents > before, 15000);
        QCOMPARE(filesEvents, before + 1);
        // The event comes at least 1.5 s after the last write, which shows that the reindex waited
        // for a quiet time.
        QVERIFY2(sinceLastWrite.elapsed() >= 1500, qPrintable(QString::number(sinceLastWrite.elapsed())));
        // sub/deep.txt shows that writes in a subfolder are watched as well.
        QCOMPARE(displayPaths(files()),
                 (QStringList{"a.txt", "new1.txt", "new2.txt", "new3.txt", "new4.txt", "new5.txt", "sub/deep.txt"}));
        QCOMPARE(status(), QStringLiteral("Indexed 7 file(s)."));
    }

    void aSavedFileJoinsTheIndexAtOnceUnlessItIsOutsideTheRoot()
    {
        const QString root = newFolder();
        touch(root + "/a.txt");
        openFolder(root);
        // Written after the walk, so only the save can bring it in.
        touch(root + "/build/out.txt", "x");
        // "Root" differs from the opened "root" only in case.
        const QString sibling = QFileInfo(root).absolutePath() + "/Root";
        touch(sibling + "/other.txt", "y");

        const std::uint64_t doc = editor().openFile((root + "/build/out.txt").toStdString());
        editor().setText(doc, "changed");
        const int before = filesEvents;
        QVERIFY(editor().saveDocument(doc));
        // The publication happens during saveDocument itself, with no waiting.
        QCOMPARE(filesEvents, before + 1);
        QCOMPARE(displayPaths(files()), (QStringList{"a.txt", "build/out.txt"}));

        // Saved again: already there. A folder differing only in case is
        // another folder on this file system.
        QVERIFY(editor().saveDocument(doc));
        const std::uint64_t outside = editor().openFile((sibling + "/other.txt").toStdString());
        editor().setText(outside, "changed");
        QVERIFY(editor().saveDocument(outside));
        // The count is unchanged, so neither the repeat save nor the save in the case-different
        // sibling published again.
        QCOMPARE(filesEvents, before + 1);
    }

    void closeFolderClosesItsDocumentsOrStaysOpenWhenOneRefuses()
    {
        const QString root = newFolder();
        touch(root + "/one.txt", "1");
        touch(root + "/two.txt", "2");
        touch(root + "/three.txt", "3");
        // "ROOT" differs from "root" only in case, so kept.txt lies outside the workspace.
        const QString sibling = QFileInfo(root).absolutePath() + "/ROOT";
        touch(sibling + "/kept.txt", "k");
        openFolder(root);
        const std::uint64_t one = editor().openFile((root + "/one.txt").toStdString());
        const std::uint64_t two = editor().openFile((root + "/two.txt").toStdString());
        const std::uint64_t three = editor().openFile((root + "/three.txt").toStdString());
        const std::uint64_t kept = editor().openFile((sibling + "/kept.txt").toStdString());
        editor().setText(two, "modified");

        // Cancel answers the prompt for the modified "two". one, already unmodified, is closed
        // first; two refuses; three is never reached. So closing stops at the first refusal, and
        // the root is kept.
        prompts->answer = [](ZOQ::prompt::Request const&) { return Button::Cancel; };
        item("Close Folder")->trigger();
        QCOMPARE(status(), QStringLiteral("Close Folder cancelled; the folder is still open."));
        const auto open = editor().openDocuments();
        auto isOpen = [&open](std::uint64_t d) { return std::find(open.begin(), open.end(), d) != open.end(); };
        QVERIFY(!isOpen(one));
        QVERIFY(isOpen(two));
        QVERIFY(isOpen(three));
        QCOMPARE(QString::fromStdString(window->privateState()->workspaceRoot), root);
        QVERIFY(item("Close Folder")->isEnabled());

        // Discard lets the modified document close unsaved, so every document under the root
        // closes and only kept stays.
        prompts->answer = [](ZOQ::prompt::Request const&) { return Button::Discard; };
        const int before = filesEvents;
        item("Close Folder")->trigger();
        const auto after = editor().openDocuments();
        QVERIFY(std::find(after.begin(), after.end(), two) == after.end());
        QVERIFY(std::find(after.begin(), after.end(), three) == after.end());
        QVERIFY(std::find(after.begin(), after.end(), kept) != after.end());
        QCOMPARE(roots.back(), QString());
        QCOMPARE(filesEvents, before + 1);
        QVERIFY(files().empty());
        QVERIFY(!item("Close Folder")->isEnabled());
        // Closing clears the stored folder, so the next start opens none.
        QCOMPARE(settings().value(QLatin1String(kKeyPrefix) + "lastFolder").toString(), QString());
        // Nothing to refresh; a settings change still publishes an empty index.
        item("Refresh Workspace Index")->trigger();
        QCOMPARE(filesEvents, before + 1);
    }

    void theLimitIsClampedAndReported()
    {
        const QString root = newFolder();
        for (int i = 0; i < 1200; ++i)
            touch(root + QStringLiteral("/f%1.txt").arg(i));
        // 10 is below the page's minimum of 1000. The walk clamps it to 1000, and with 1200 files
        // the limit is reached.
        settings().setValue(QLatin1String(kKeyPrefix) + "maxFiles", 10);
        openFolder(root);
        QCOMPARE(files().size(), std::size_t(1000));
        QCOMPARE(status(), QStringLiteral("Indexed 1000 file(s) - limit reached, later files are not listed."));
    }

    void theLastFolderIsOpenedAgainAtStart()
    {
        const QString root = newFolder();
        touch(root + "/kept.txt");
        // sync writes the value out before the next window reads it.
        settings().setValue(QLatin1String(kKeyPrefix) + "lastFolder", root);
        settings().sync();
        tokens.clear();
        window.reset();
        makeWindow();
        // Reopening at start-up needs no prompt; the test only waits for the walk.
        QTRY_COMPARE_WITH_TIMEOUT(displayPaths(files()), QStringList{"kept.txt"}, 10000);
        QCOMPARE(roots, QStringList{root});
        auto* dock = window->findChild<QDockWidget*>(QStringLiteral("workspace.tree"));
        // Unlike Open Folder, reopening at start-up leaves the dock hidden.
        QVERIFY(dock->isHidden());

        // The tree is made when the dock is first shown (here from the Window
        // menu), and then shows the folder opened at the start.
        QVERIFY(!panel());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        dock->toggleViewAction()->trigger();
        QVERIFY(dock->isVisible());
        QVERIFY(panel());
        auto* tree = panel()->findChild<QTreeView*>();
        QVERIFY(tree && tree->isVisible());
        const auto rows = [tree] { return topRows(*tree); };
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{"kept.txt"}, 10000);
        emit tree->activated(tree->model()->index(0, 0, tree->rootIndex()));
        QCOMPARE(QString::fromStdString(*editor().filePath(editor().activeDocument())), root + "/kept.txt");

        // A stored folder that is gone is ignored.
        settings().setValue(QLatin1String(kKeyPrefix) + "lastFolder", root + "-gone");
        settings().sync();
        tokens.clear();
        window.reset();
        makeWindow();
        // Lets any queued start-up work run before checking that nothing was opened.
        QCoreApplication::processEvents();
        QVERIFY(roots.isEmpty());
        QVERIFY(!item("Close Folder")->isEnabled());
    }

    void shutdownWaitsForTheWalk()
    {
        // Enough folders that the walk is still running when the window goes.
        const QString root = newFolder();
        // 3000 folders with two files each, 6000 files in all.
        for (int d = 0; d < 3000; ++d) {
            touch(root + QStringLiteral("/d%1/a").arg(d));
            touch(root + QStringLiteral("/d%1/b").arg(d));
        }
        prompts->directory = root;
        // Triggered without waiting for the first index.
        item("Open Folder...")->trigger();
        const int events = filesEvents;
        tokens.clear();
        window.reset(); // shutdown, then the library is unloaded
        QCOMPARE(filesEvents, events);
        // A walk thread still running code of the unloaded library would
        // crash the process on the next turns of the event loop.
        QElapsedTimer spin;
        spin.start();
        // Keeps the event loop turning for 500 ms in steps of at most 50 ms, so queued work posted
        // by a leftover thread would run here.
        while (spin.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    void contextMenuEntriesFollowWhatWasClicked()
    {
        const QString root = newFolder();
        touch(root + "/file.txt");
        window->show();
        openFolder(root);
        auto* tree = panel()->findChild<QTreeView*>();
        // Waits for the single row before taking its rectangle.
        QTRY_COMPARE_WITH_TIMEOUT(tree->model()->rowCount(tree->rootIndex()), 1, 10000);
        const QRect fileRect = tree->visualRect(tree->model()->index(0, 0, tree->rootIndex()));

        recordNextMenu();
        // Calls the panel's slot by name with a viewport point instead of sending a right click.
        // recordNextMenu was queued first, so it reads the menu once the menu is up.
        QMetaObject::invokeMethod(panel(), "onContextMenu", Q_ARG(QPoint, fileRect.center()));
        QCOMPARE(menuEntries, (QStringList{"New File\u2026", "New Folder\u2026", "-", "Rename\u2026", "Delete\u2026",
                                           "-", "Reveal in Explorer"}));
        // Near the bottom of the viewport, below the only row, so the click hits empty space;
        // there Rename and Delete are not offered.
        const QPoint below(fileRect.center().x(), tree->viewport()->height() - 2);
        recordNextMenu();
        QMetaObject::invokeMethod(panel(), "onContextMenu", Q_ARG(QPoint, below));
        QCOMPARE(menuEntries, (QStringList{"New File\u2026", "New Folder\u2026", "-", "Reveal in Explorer"}));

        // New File in empty space makes the file in the root and opens it.
        prompts->textResult = {true, QStringLiteral("made.txt")};
        chooseInNextMenu(QStringLiteral("New File\u2026"));
        QMetaObject::invokeMethod(panel(), "onContextMenu", Q_ARG(QPoint, below));
        QVERIFY(QFileInfo(root + "/made.txt").isFile());
        // The new file is created empty.
        QCOMPARE(QFileInfo(root + "/made.txt").size(), 0);
        QCOMPARE(QString::fromStdString(*editor().filePath(editor().activeDocument())), root + "/made.txt");

        // Reveal on a file shows its folder.
        chooseInNextMenu(QStringLiteral("Reveal in Explorer"));
        QMetaObject::invokeMethod(panel(), "onContextMenu", Q_ARG(QPoint, fileRect.center()));
        // Polled, since the file appears only once the fake xdg-open has run.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(sandbox.filePath("revealed")).size() > 0, 10000);
        QFile revealed(sandbox.filePath("revealed"));
        QVERIFY(revealed.open(QIODevice::ReadOnly));
        // For a file, the argument is its folder as a file URL, not the file itself.
        QCOMPARE(QString::fromUtf8(revealed.readAll()).trimmed(), QUrl::fromLocalFile(root).toString());
    }

    void fileOperationsWarnUnderTheirPromptIds()
    {
        const QString root = newFolder();
        touch(root + "/a.txt");
        openFolder(root);
        QWidget* p = panel();
        // Id of the last warning asked, or an empty string when none was asked yet.
        auto lastWarning = [this] { return prompts->asked.empty() ? std::string() : prompts->asked.back().id; };

        prompts->textResult = {true, QStringLiteral("a.txt")};
        // Slots are called directly with the target folder, skipping the menu.
        QMetaObject::invokeMethod(p, "createFileIn", Q_ARG(QString, root));
        QCOMPARE(prompts->textRequests.back().id, std::string("workspace.newFileName"));
        QCOMPARE(lastWarning(), std::string("workspace.newFileExists"));
        QCOMPARE(prompts->asked.back().text, QStringLiteral("'a.txt' already exists."));

        // The name holds folders that do not exist, and creation fails rather than making them.
        prompts->textResult = {true, QStringLiteral("no/such/dir.txt")};
        QMetaObject::invokeMethod(p, "createFileIn", Q_ARG(QString, root));
        QCOMPARE(lastWarning(), std::string("workspace.newFileFailed"));

        prompts->textResult = {true, QStringLiteral("sub")};
        QMetaObject::invokeMethod(p, "createFolderIn", Q_ARG(QString, root));
        QVERIFY(QFileInfo(root + "/sub").isDir());
        // The same folder name a second time fails because "sub" now exists.
        QMetaObject::invokeMethod(p, "createFolderIn", Q_ARG(QString, root));
        QCOMPARE(lastWarning(), std::string("workspace.newFolderFailed"));

        // The unchanged name does nothing; an existing one warns; a new one renames.
        const std::size_t warnings = prompts->asked.size();
        prompts->textResult = {true, QStringLiteral("a.txt")};
        QMetaObject::invokeMethod(p, "renamePath", Q_ARG(QString, root + "/a.txt"));
        // The rename prompt starts with the current file name.
        QCOMPARE(prompts->textRequests.back().initialText, QStringLiteral("a.txt"));
        QCOMPARE(prompts->asked.size(), warnings);
        prompts->textResult = {true, QStringLiteral("sub")};
        // "sub" exists as a folder, so renaming the file onto it warns.
        QMetaObject::invokeMethod(p, "renamePath", Q_ARG(QString, root + "/a.txt"));
        QCOMPARE(lastWarning(), std::string("workspace.renameExists"));
        prompts->textResult = {true, QStringLiteral("b.txt")};
        QMetaObject::invokeMethod(p, "renamePath", Q_ARG(QString, root + "/a.txt"));
        QVERIFY(QFileInfo(root + "/b.txt").isFile());
        QVERIFY(!QFileInfo::exists(root + "/a.txt"));

        // A cancelled name prompt does nothing.
        prompts->textResult = {false, QString()};
        QMetaObject::invokeMethod(p, "createFileIn", Q_ARG(QString, root));
        // Two entries remain: b.txt and the sub folder.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    }

    void deleteMovesToTheTrash()
    {
        const QString root = newFolder();
        touch(root + "/doomed.txt", "bytes");
        touch(root + "/kept.txt", "bytes");
        openFolder(root);
        std::vector<std::string> ids;
        // Says No for kept.txt and Yes for anything else, recording each prompt id.
        prompts->answer = [&ids](ZOQ::prompt::Request const& r) {
            ids.push_back(r.id);
            return r.text.contains(QLatin1String("kept")) ? Button::No : Button::Yes;
        };
        QMetaObject::invokeMethod(panel(), "deletePath", Q_ARG(QString, root + "/kept.txt"));
        QVERIFY(QFileInfo(root + "/kept.txt").isFile());
        // No is the default button, so a plain Enter keeps the file.
        QCOMPARE(prompts->asked.back().defaultButton, Button::No);
        QCOMPARE(prompts->asked.back().text,
                 QStringLiteral("Delete 'kept.txt'?\nThis moves it to the Recycle Bin if possible."));

        QMetaObject::invokeMethod(panel(), "deletePath", Q_ARG(QString, root + "/doomed.txt"));
        QVERIFY(!QFileInfo::exists(root + "/doomed.txt"));
        // The freedesktop layout: the content moves to files/, and a .trashinfo record goes to
        // info/.
        QFile trashed(trashDir() + "/files/doomed.txt");
        QVERIFY(trashed.open(QIODevice::ReadOnly));
        QCOMPARE(trashed.readAll(), QByteArray("bytes"));
        QVERIFY(QFileInfo(trashDir() + "/info/doomed.txt.trashinfo").isFile());
        // Both confirmations used the same id, one per delete.
        QCOMPARE(ids, (std::vector<std::string>{"workspace.deleteConfirm", "workspace.deleteConfirm"}));
    }

    void deleteAsksAgainBeforeDeletingForGoodWhenTheTrashFails()
    {
        const QString root = newFolder();
        touch(root + "/first.txt", "1");
        touch(root + "/folder/inner.txt", "2");
        openFolder(root);
        // A file where the trash folder should be: nothing can be moved there.
        touch(trashDir(), "not a folder");

        std::vector<std::string> ids;
        bool permanently = false;
        prompts->answer = [&](ZOQ::prompt::Request const& r) {
            ids.push_back(r.id);
            if (r.id == "workspace.deletePermanently")
                return permanently ? Button::Yes : Button::No;
            return Button::Yes;
        };
        // The first confirmation is answered Yes, the trash move fails, and the second prompt is
        // answered No, so the file stays.
        QMetaObject::invokeMethod(panel(), "deletePath", Q_ARG(QString, root + "/first.txt"));
        QVERIFY(QFileInfo(root + "/first.txt").isFile());
        // Nothing went to a trash of the working folder instead.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("files")));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("info")));
        QCOMPARE(ids, (std::vector<std::string>{"workspace.deleteConfirm", "workspace.deletePermanently"}));
        QCOMPARE(prompts->asked.back().defaultButton, Button::No);

        permanently = true;
        // With the second prompt answered Yes, a folder and its contents are removed for good.
        QMetaObject::invokeMethod(panel(), "deletePath", Q_ARG(QString, root + "/folder"));
        QVERIFY(!QFileInfo::exists(root + "/folder"));
    }

    void thePreferencesPageEditsTheSkipSetAndLimit()
    {
        ZOQ::plugin::ISettingsPage* p = page();
        QVERIFY(p);
        QCOMPARE(p->title(), std::string("Workspace"));
        QWidget dialog;
        // The dialog owns the widget, so it goes with the dialog unless deleted first.
        QWidget* widget = p->createWidget(&dialog);
        auto* edit = widget->findChild<QPlainTextEdit*>(QStringLiteral("ignoreDirsEdit"));
        auto* spin = widget->findChild<QSpinBox*>(QStringLiteral("maxFilesSpin"));
        QVERIFY(edit && spin);
        // 17 default folder names, stored sorted one per line.
        QCOMPARE(edit->toPlainText().split('\n').size(), 17);
        QVERIFY(edit->toPlainText().startsWith(QLatin1String(".cache\n.git\n")));
        // Default limit 50000, with the spin box range 1000 to 500000.
        QCOMPARE(spin->value(), 50000);
        QCOMPARE(spin->minimum(), 1000);
        QCOMPARE(spin->maximum(), 500000);

        const QString ignoreKey = QLatin1String(kKeyPrefix) + "ignoreDirs";
        const QString maxKey = QLatin1String(kKeyPrefix) + "maxFiles";
        // Without a change both keys are stored and nothing is rescanned (a
        // rescan without a folder publishes an empty index).
        int events = filesEvents;
        // Nothing changed, so both keys are written but no rescan publishes.
        p->apply();
        QCOMPARE(filesEvents, events);
        QCOMPARE(settings().value(maxKey).toInt(), 50000);
        QCOMPARE(settings().value(ignoreKey).toString().split('\n').size(), 17);

        // Each line is trimmed, blank lines are dropped, CRLF counts as a line end and duplicates
        // are removed. The set is stored sorted, giving "alpha\nzeta" and one rescan.
        edit->setPlainText(QStringLiteral("  zeta \n\n\nalpha\r\nalpha"));
        p->apply();
        QCOMPARE(filesEvents, events + 1);
        QCOMPARE(settings().value(ignoreKey).toString(), QStringLiteral("alpha\nzeta"));
        // The same set in another order with a trailing newline counts as unchanged, so no rescan
        // follows.
        edit->setPlainText(QStringLiteral("zeta\nalpha\n"));
        p->apply();
        QCOMPARE(filesEvents, events + 1);

        // A changed limit rescans, like a changed skip set.
        spin->setValue(60000);
        p->apply();
        QCOMPARE(filesEvents, events + 2);
        QCOMPARE(settings().value(maxKey).toInt(), 60000);

        // Restore defaults shows them; only apply stores them.
        widget->findChild<QPushButton*>(QStringLiteral("restoreDefaultsButton"))->click();
        QCOMPARE(spin->value(), 50000);
        QCOMPARE(settings().value(maxKey).toInt(), 60000);
        // reset reloads the stored values into the widgets, undoing the shown defaults.
        p->reset();
        QCOMPARE(spin->value(), 60000);
        QCOMPARE(edit->toPlainText(), QStringLiteral("alpha\nzeta"));

        // An empty skip set is kept and skips nothing.
        edit->clear();
        // An empty box is stored as an empty string rather than falling back to the defaults, so
        // "build" is indexed.
        p->apply();
        QCOMPARE(settings().value(ignoreKey).toString(), QString());
        const QString root = newFolder();
        touch(root + "/build/out.o");
        openFolder(root);
        QCOMPARE(displayPaths(files()), QStringList{"build/out.o"});

        // A stored limit out of range is shown clamped; a gone widget is skipped.
        settings().setValue(maxKey, 10000000);
        p->reset();
        QCOMPARE(spin->value(), 500000);
        delete widget;
        p->apply();
        p->reset();
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the main window need.
QTEST_MAIN(TestWorkspacePlugin)
#include "tst_workspaceplugin.moc"
