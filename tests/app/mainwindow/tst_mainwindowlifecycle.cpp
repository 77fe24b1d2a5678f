/*
 * Qt Test suite for MainWindow's life cycle: the teardown order set against plug-ins, the one-time
 * window-shown announcement, opening files handed to an already running window, viewer mode, and
 * the file-watch host interface the window's private state offers. Tests that watch plug-in
 * traffic build the window with recordingHostMaker, whose journal records host events and hooks as
 * strings. They clear the journal after setup so that only the steps under test are compared.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"

using namespace ZOQ;

class TestMainWindowLifecycle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed organization and application name with the INI format put every QSettings the
        // windows read under this test's own names.
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }

    void shutdownTearsDownDocumentsBeforePlugins()
    {
        auto journal = std::make_shared<QStringList>();
        auto window = std::make_unique<MainWindow>(StartupOptions{}, recordingHostMaker(journal));
        window->peelTabToNewPane(-1); // one tab only: refused
        window->addEditorTab(QString(), true);
        window->peelTabToNewPane(-1);
        QCOMPARE(window->groupCount(), 2);
        // Each editor view reports its destruction into the journal, so its place in the teardown
        // order can be checked.
        for (MainWindow::EditorTab* tab : window->allTabs())
            tab->view->setOnDestroyed([journal] { *journal << "view destroyed"; });
        // A plug-in's document tab whose teardown calls back into its plug-in.
        auto pluginTab = std::make_unique<MainWindow::PluginTab>();
        pluginTab->tabId = 1;
        pluginTab->widget = new QWidget;
        window->groupAt(0)->tabWidget->addTab(pluginTab->widget, QStringLiteral("Plug-in"));
        pluginTab->onDestroy = [journal] { *journal << "plug-in tab destroyed"; };
        // The group takes ownership of the plug-in tab, so the window's teardown destroys it.
        window->groupAt(0)->pluginTabs.push_back(std::move(pluginTab));

        journal->clear();
        window.reset();
        // Plug-ins hear of the quit first; next come the plug-in tab and both editor views, and
        // plug-ins are shut down only after every document is gone.
        QCOMPARE(*journal, (QStringList{"AppAboutToQuit", "plug-in tab destroyed", "view destroyed", "view destroyed",
                                        "shutdownAll"}));
    }

    void windowShownIsPublishedOnce()
    {
        auto journal = std::make_shared<QStringList>();
        MainWindow window(StartupOptions{}, recordingHostMaker(journal));
        journal->clear();
        window.show();
        // Publishing happens after the show is processed, so the flag is polled; a hide and a
        // second show, or an explicit publish, send no second event.
        QTRY_VERIFY(window.windowShownWasPublished());
        window.hide();
        window.show();
        window.publishWindowShown();
        QTest::qWait(50);
        QCOMPARE(journal->count(QStringLiteral("HostWindowShown")), 1);
    }

    void windowThatIsNeverExposedStillAnnouncesItself()
    {
        auto journal = std::make_shared<QStringList>();
        MainWindow window(StartupOptions{}, recordingHostMaker(journal));
        journal->clear();
        // Shown events without a native window: the wait gives up after its attempts.
        QShowEvent event;
        // A show event sent straight to a window that was never shown, so no native window gets
        // exposed.
        QCoreApplication::sendEvent(&window, &event);
        // The generous timeout leaves room for the wait's attempts to run out before the
        // announcement goes out anyway.
        QTRY_VERIFY_WITH_TIMEOUT(window.windowShownWasPublished(), 5000);
        QCOMPARE(journal->count(QStringLiteral("HostWindowShown")), 1);
    }

    void activateAndOpenPlacesOnlyTheFirstCaret()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        const QString b = dir.filePath("b.txt");
        writeTextFile(a, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
        writeTextFile(b, "x\ny\nz\n");
        MainWindow window;
        // The window starts minimized; activateAndOpen must restore it.
        window.showMinimized();
        StartupOptions options;
        options.files = {{a, 1000, 0}, {b, 2, 2}};
        window.activateAndOpen(options);
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.activeTabs()->count(), 2);
        QCOMPARE(window.currentEditor()->caretPosition().line, 0); // b.txt: its line is not applied
        window.privateState()->activateDocument(window.privateState()->openDocumentIds()[0]);
        QCOMPARE(window.currentEditor()->caretPosition().line, 10); // clamped to the last (empty) line
    }

    void viewerWindowOpensNothingLater()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        writeTextFile(a, "a");
        StartupOptions viewer;
        viewer.viewer = true;
        MainWindow window(viewer);
        // A viewer window takes no further files: the request adds no second tab and does not show
        // the window.
        window.activateAndOpen({.files = {{a, -1, -1}}});
        QCOMPARE(window.activeTabs()->count(), 1);
        QVERIFY(window.currentEditor()->isReadOnly());
        QVERIFY(!window.isVisible());
    }

    void fileWatcherReachesDocuments()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        writeTextFile(a, "old");
        StartupOptions options;
        options.files = {{a, -1, -1}};
        MainWindow window(options);
        // The window's private state acts as the file-watch host, and the calls below go through
        // that interface.
        IFileWatchHost& host = *window.privateState();
        const std::uint64_t doc = window.privateState()->openDocumentIds()[0];
        writeTextFile(a, "new text");
        // The disk changed but the buffer was not edited, so the document counts as unmodified and
        // may be reloaded.
        QVERIFY(!host.isDocumentModified(doc));
        host.reloadDocumentFromDisk(doc);
        QCOMPARE(window.currentEditor()->text(), std::string("new text"));
        host.markDocumentMissing(doc);
        QCOMPARE(window.activeTabs()->tabText(0), QStringLiteral("\u26A0 a.txt"));
        // Reading from offset 3 of "new text" appends " text" and returns 8, the file size and the
        // next offset to read from.
        QCOMPARE(host.appendTailFromDisk(doc, 3), 8);
        QCOMPARE(window.currentEditor()->text(), std::string("new text text"));
        QVERIFY(!host.isDocumentModified(12345));
        // An unknown id is reported unmodified, and its offset comes back unchanged.
        QCOMPARE(host.appendTailFromDisk(12345, 7), 7);

        // A large append is taken one bounded block at a time.
        {
            QFile log(a);
            QVERIFY(log.open(QIODevice::Append));
            QVERIFY(log.write(QByteArray(qsizetype(kTailBlockBytes) + 10, 'z')) == kTailBlockBytes + 10);
        }
        // One call reads at most one block: from 8 it reaches 8 plus kTailBlockBytes, and the
        // editor grows from 13 to 13 plus one block; the next call takes the 10 bytes left.
        QCOMPARE(host.appendTailFromDisk(doc, 8), 8 + kTailBlockBytes);
        QCOMPARE(window.currentEditor()->length(), 13 + kTailBlockBytes);
        QCOMPARE(host.appendTailFromDisk(doc, 8 + kTailBlockBytes), 18 + kTailBlockBytes);
        QCOMPARE(window.currentEditor()->length(), 23 + kTailBlockBytes);

        // A save reaches the file and clears the marks.
        window.currentEditor()->setText("saved");
        // The save writes the editor text to the file, and the tab label loses its warning mark.
        QCOMPARE(window.saveDocumentChecked(doc).status, SaveOutcome::Status::Saved);
        QFile file(a);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("saved"));
        QCOMPARE(window.activeTabs()->tabText(0), QStringLiteral("a.txt"));
    }
};

QTEST_MAIN(TestMainWindowLifecycle)
#include "tst_mainwindowlifecycle.moc"
