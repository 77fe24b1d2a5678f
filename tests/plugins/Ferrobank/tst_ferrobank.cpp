// Find in files as a user has it: the plug-in loaded from the build's plug-in
// folder into a real main window, with real files, the real worker thread
// and the real dock.
#include "plugins/PluginTestFiles.h"
#include "plugins/SearchPluginWindow.h"

#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

#include "plugin/Events.h"

using namespace searchplugins;

namespace {

QDialog* dialog()
{
    return topLevel<QDialog>(QStringLiteral("findInFilesDialog"));
}

QStringList files(QTreeWidget* tree, QString const& root)
{
    QStringList paths;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        paths << QDir(root).relativeFilePath(tree->topLevelItem(i)->text(0));
    paths.sort();
    return paths;
}

} // namespace

class TestFerrobank : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    QTemporaryDir tree;
    std::unique_ptr<Window> window;

    // The panel's class lives in the plug-in's image: reach it by its names.
    QWidget* panelWidget() const { return (*window)->findChild<QWidget*>("findInFilesResultsPanel"); }
    QTreeWidget* results() const { return panelWidget()->findChild<QTreeWidget*>("resultsTree"); }
    QPushButton* stopButton() const { return panelWidget()->findChild<QPushButton*>("stopButton"); }
    QString panelStatus() const { return panelWidget()->findChild<QLabel*>("statusLabel")->text(); }
    bool searching() const { return stopButton()->isEnabled(); }

    QDialog* openDialog()
    {
        QMenu* search = window->menu("Search");
        if (!search)
            return nullptr;
        for (QAction* action : search->actions()) {
            if (ZOQ::MainWindowMenuBridge::stripMnemonic(action->text()) == QLatin1String("Find in Files..."))
                action->trigger();
        }
        return dialog();
    }

    void findAll(QDialog* d, QString const& query, QString const& filters, QString const& folder)
    {
        typeInto(d, "queryCombo", query);
        if (!folder.isEmpty()) {
            d->findChild<QRadioButton*>("folderRadio")->setEnabled(true);
            d->findChild<QRadioButton*>("folderRadio")->setChecked(true);
            typeInto(d, "directoryCombo", folder);
        }
        typeInto(d, "filterCombo", filters);
        click(d, "findAllButton");
    }

    bool waitDone(int ms = 30000)
    {
        return QTest::qWaitFor([this] { return !searching(); }, ms);
    }

private slots:
    void initTestCase()
    {
        prepareApplication(sandbox);
        const QString root = tree.path();
        plugintest::write(root + "/x.cpp", "int needle = 1;\n");
        plugintest::write(root + "/y.h", "// needle\n");
        plugintest::write(root + "/Makefile", "needle:\n");
        plugintest::write(root + "/.hid/z.cpp", "needle\n");
        plugintest::write(root + "/n.TXT", "needle\n");
        plugintest::write(root + "/u/wide.cpp", "// \xC3\xA4\xC3\xB6\xE2\x82\xAC needle here\n");
    }

    void init()
    {
        window = std::make_unique<Window>();
        QVERIFY(QTest::qWaitForWindowExposed(&**window));
    }

    void cleanup()
    {
        if (QDialog* d = dialog())
            d->close();
        window.reset();
        QSettings().clear();
    }

    void itLoadsWithItsMenuEntriesAndShortcut()
    {
        QVERIFY(window->isLoaded("org.zoq.findinfiles"));
        const QStringList texts = window->menuTexts("Search");
        const int at = int(texts.indexOf("Find in Files..."));
        QVERIFY(at >= 0);
        QCOMPARE(texts.mid(at, 3), (QStringList{"Find in Files...", "Show Find Results", "-"}));
        ZOQ::plugin_host::IPluginHost& host = *(*window)->privateState()->pluginHost;
        QCOMPARE(host.commandShortcut("findinfiles.open"), std::string("Ctrl+Shift+F"));
        // The results panel is made when first shown: "Show Find Results" shows it empty.
        QVERIFY(!panelWidget());
        for (QAction* action : window->menu("Search")->actions()) {
            if (ZOQ::MainWindowMenuBridge::stripMnemonic(action->text()) == QLatin1String("Show Find Results"))
                action->trigger();
        }
        QVERIFY(panelWidget());
        QVERIFY(results() && results()->topLevelItemCount() == 0);
        auto* dock = (*window)->findChild<QDockWidget*>("findinfiles.results");
        QVERIFY(dock && !dock->isHidden());
    }

    // Ctrl+Shift+F on a saved document: its folder, then the filters pick the
    // files rg picks, and the status gives the count.
    void ctrlShiftFSearchesTheDocumentsFolder()
    {
        const QString root = QDir(tree.path() + "/..").canonicalPath() + "/" + QFileInfo(tree.path()).fileName();
        // A text file: a C++ one would start the language server, whose
        // notice about the missing compile database takes the status bar.
        QVERIFY((*window)->openFileAsDocument(tree.path() + "/n.TXT") != 0);
        window->press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QDialog* d = dialog();
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        QCOMPARE(items(d, "directoryCombo").value(0), tree.path());
        // No workspace root: the folder is filled in, open documents is chosen.
        QVERIFY(checked(d, "openDocumentsRadio"));

        findAll(d, "needle", "*.cpp;*.h", tree.path());
        QVERIFY(waitDone());
        QCOMPARE(files(results(), tree.path()), (QStringList{"u/wide.cpp", "x.cpp", "y.h"}));
        QCOMPARE(window->status(), QStringLiteral("Found 3 match(es) in 3 file(s)."));
        QVERIFY(panelStatus().startsWith("Done. Scanned 3 file(s), 3 match(es)."));
        QVERIFY((*window)->findChild<QDockWidget*>("findinfiles.results")->isVisible());
        Q_UNUSED(root);
    }

    // The editor takes byte columns: a hit after "äö€" must select the match.
    void activatingAHitSelectsTheMatchAfterNonAsciiText()
    {
        QDialog* d = openDialog();
        QVERIFY(d);
        findAll(d, "needle", "wide.cpp", tree.path());
        QVERIFY(waitDone());
        QTreeWidgetItem* node = results()->topLevelItem(0);
        QVERIFY(node && node->childCount() == 1);
        QCOMPARE(node->child(0)->text(1), QStringLiteral("8")); // UTF-16 units; the editor gets bytes
        emit results()->itemActivated(node->child(0), 0);
        QTRY_COMPARE(window->editor().selectedText(window->doc()), std::string("needle"));
        QVERIFY(window->editor().filePath(window->doc())->ends_with("wide.cpp"));
    }

    void openDocumentsAreSearchedWithTheirLabels()
    {
        const std::uint64_t first = window->open("alpha\r\nbeta alpha\n");
        window->open("no\nalpha");
        QDialog* d = openDialog();
        QVERIFY(d);
        d->findChild<QRadioButton*>("openDocumentsRadio")->setChecked(true);
        typeInto(d, "queryCombo", "alpha");
        click(d, "findAllButton");
        QVERIFY(!searching());
        QStringList labels;
        for (int i = 0; i < results()->topLevelItemCount(); ++i)
            labels << results()->topLevelItem(i)->text(0);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.count(QStringLiteral("Untitled")) + labels.count(QStringLiteral("Untitled-2")), 2);
        QTreeWidgetItem* firstNode = results()->topLevelItem(0);
        QCOMPARE(firstNode->childCount() + results()->topLevelItem(1)->childCount(), 3);
        // A hit in an untitled document opens that document.
        for (int i = 0; i < results()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = results()->topLevelItem(i);
            if (node->childCount() == 2) {
                emit results()->itemActivated(node->child(1), 0);
                QCOMPARE(window->doc(), first);
                QCOMPARE(window->selection().start, qint64(12));
                QCOMPARE(window->selection().end, qint64(17));
            }
        }
    }

    // A second Find All during a long search ends the first; the second one
    // must finish with its own results, not hang or take the first's. The
    // slow query holds no literal, so no prefilter skips the filler lines, and
    // its look-ahead reads forty characters at every letter: the search lasts
    // over a second (twenty times the plain query), not the few milliseconds
    // a loaded machine may take between seeing it run and pressing Stop.
    void aRestartedSearchFinishesWithItsOwnResults()
    {
        const QString slowQuery = QStringLiteral("(?=[a-z ]{40})[a-z]+[0-9]");
        QTemporaryDir big;
        QByteArray block;
        for (int i = 0; i < 20000; ++i)
            block += "a line of filler text that the slow query reads through\n";
        for (int f = 0; f < 100; ++f) {
            QFile file(big.path() + QStringLiteral("/f%1.txt").arg(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int b = 0; b < 2; ++b)
                QVERIFY(file.write(block) == block.size());
        }
        QByteArray seconds;
        for (int i = 0; i < 5000; ++i)
            seconds += "second\n";
        plugintest::write(big.path() + "/only.txt", seconds); // many batches: the new search needs its flow
        QDialog* d = openDialog();
        QVERIFY(d);
        auto* regex = d->findChild<QRadioButton*>("regexRadio");
        auto* normal = d->findChild<QRadioButton*>("normalRadio");
        regex->setChecked(true);
        findAll(d, slowQuery, "*.txt", big.path());
        QTest::qWait(50);
        QVERIFY(searching());
        normal->setChecked(true);
        findAll(d, "second", "*.txt", big.path());
        QVERIFY(waitDone());
        QCOMPARE(panelStatus(), QStringLiteral("Done. Scanned 101 file(s), 5000 match(es)."));
        QTest::qWait(300); // anything the first search still had queued
        QCOMPARE(files(results(), big.path()), QStringList{"only.txt"});
        QCOMPARE(results()->topLevelItem(0)->childCount(), 5000);
        QCOMPARE(panelStatus(), QStringLiteral("Done. Scanned 101 file(s), 5000 match(es)."));
        QCOMPARE(window->status(), QStringLiteral("Found 5000 match(es) in 101 file(s)."));

        // Stop ends a long search at once, with its line and message.
        regex->setChecked(true);
        findAll(d, slowQuery, "*.txt", big.path());
        QTest::qWait(50);
        QVERIFY(searching());
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(stopButton(), Qt::LeftButton);
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(waitDone(2000));
        QVERIFY(panelStatus().startsWith("Canceled. Scanned "));
        QCOMPARE(window->status(), QStringLiteral("Find in Files canceled."));

        // Closing the window during a search: the plug-in goes first, and
        // nothing the worker still sends may reach it.
        findAll(d, slowQuery, "*.txt", big.path());
        QTest::qWait(50);
        QVERIFY(searching());
        window.reset();
        QTest::qWait(100);
    }

    void aLargeTreeEndsWithTheTruncationLine()
    {
        QTemporaryDir big;
        QByteArray lines;
        for (int i = 0; i < 5000; ++i)
            lines += "match " + QByteArray::number(i) + "\n";
        for (int f = 0; f < 5; ++f)
            plugintest::write(big.path() + QStringLiteral("/f%1.txt").arg(f), lines);
        QDialog* d = openDialog();
        QVERIFY(d);
        // The window keeps answering while the rows arrive.
        QElapsedTimer timer;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        timer.start();
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, timer.restart()); });
        tick.start();
        findAll(d, "match", "*.txt", big.path());
        QVERIFY(waitDone());
        tick.stop();
        QCOMPARE(panelStatus(), QStringLiteral("Done. Scanned 4 file(s), 20000 match(es). Results truncated "
                                               "at 20000 matches - narrow the filter."));
        QCOMPARE(window->status(), QStringLiteral("Results truncated at 20000 matches - narrow the filter."));
        int rows = 0;
        for (int i = 0; i < results()->topLevelItemCount(); ++i)
            rows += results()->topLevelItem(i)->childCount();
        QCOMPARE(rows, 20000);
        qInfo("longest gap between timer ticks while rows arrived: %lld ms", longest);
    }

    void workspaceRootIsPreferredAndHistoriesAreKept()
    {
        QTemporaryDir root;
        ZOQ::plugin::IEventBus& bus = (*window)->privateState()->pluginHost->eventBus();
        bus.publish(ZOQ::plugin::events::WorkspaceRootChanged{root.path().toStdString()});
        window->open("text");
        QDialog* d = openDialog();
        QVERIFY(d);
        QCOMPARE(items(d, "directoryCombo").value(0), root.path());
        QVERIFY(checked(d, "folderRadio"));
        findAll(d, "alpha", "*.c", root.path());
        QVERIFY(waitDone());
        window.reset();
        QSettings settings;
        settings.beginGroup("plugins/org.zoq.findinfiles");
        QVERIFY(settings.value("history/query").toString().startsWith("alpha"));
        QVERIFY(settings.value("history/directory").toString().startsWith(root.path()));
        QCOMPARE(settings.value("history/filter").toString().split(QChar(0x1F)),
                 (QStringList{"*.c", "*.*", "*.cpp;*.h", "*.txt", "*.md"}));
    }
};

QTEST_MAIN(TestFerrobank)
#include "tst_ferrobank.moc"
