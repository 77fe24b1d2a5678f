/*
 * Exercises the application's start-up path with Qt Test. It covers the probe that decides whether
 * plug-ins need shared OpenGL, and how MainWindow opens the file targets in StartupOptions, both
 * when it is built and on later activateAndOpen calls. It also covers how FileOpenForwarder holds
 * QFileOpenEvents until a window is attached, and the order in which endRun tears things down.
 * Each test builds its files in a QTemporaryDir, so they vanish when the test returns, and
 * inspects results through the tab widget and the Scintilla view in each tab.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "ScintillaEditBase.h"
#include "Scintilla.h"

#include "shell/FileOpenForwarder.h"
#include "mainwindow/MainWindow.h"
#include "shell/RunEnd.h"
#include "shell/SharedOpenGLProbe.h"
#include "shell/SingleInstance.h"

using namespace ZOQ;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open records a test failure and returns from this helper before anything is
    // written.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QTabWidget* tabsOf(MainWindow& window)
{
    // Takes the first QTabWidget among the window's descendants; the tests rely on it holding one
    // tab per open file.
    return window.findChild<QTabWidget*>();
}

ScintillaEditBase* viewAt(MainWindow& window, int index)
{
    // The editor sits somewhere under each tab page, so the page is searched rather than used
    // directly.
    return tabsOf(window)->widget(index)->findChild<ScintillaEditBase*>();
}

void sendFileOpen(const QString& path)
{
    QFileOpenEvent event(path);
    // sendEvent is synchronous, so an event filter installed on qApp has handled the event before
    // this returns.
    QCoreApplication::sendEvent(qApp, &event);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These names decide where QSettings and QStandardPaths put their files, so they are set
        // before any window reads settings or writes its log.
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Registers StartupOptions with Qt's meta-type system so it can travel through QVariant
        // and queued calls.
        qRegisterMetaType<StartupOptions>();
    }

    void sharedOpenGLProbe_data()
    {
        QTest::addColumn<QStringList>("layout"); // "<place>=<plug-in>" with plug-in shared or plain
        QTest::addColumn<bool>("expected");
        // Only a shared-OpenGL library at the top of the folder or one subfolder down counts;
        // deeper files, names that are not libraries and symbolic links (a leading "@") do not.
        QTest::newRow("empty folder") << QStringList{} << false;
        QTest::newRow("plain plug-in") << QStringList{"libplain.so=plain"} << false;
        QTest::newRow("in the folder") << QStringList{"libplain.so=plain", "libgl.so=shared"} << true;
        QTest::newRow("in a subfolder") << QStringList{"sub/libgl.so=shared"} << true;
        QTest::newRow("two levels down") << QStringList{"sub/deeper/libgl.so=shared"} << false;
        QTest::newRow("not named as a library") << QStringList{"gl.txt=shared"} << false;
        QTest::newRow("symbolic link") << QStringList{"libgl.so=@shared"} << false;
    }
    void sharedOpenGLProbe()
    {
        QFETCH(QStringList, layout);
        QTemporaryDir dir;
        for (const QString& entry : layout) {
            // "sub/libgl.so=shared" splits into the place "sub/libgl.so" inside the temporary
            // folder and the kind "shared".
            const QString place = dir.filePath(entry.section('=', 0, 0));
            QString kind = entry.section('=', 1);
            const bool link = kind.startsWith('@');
            kind.remove('@');
            // The two macros are paths to real library files supplied at compile time, so the
            // probe inspects actual plug-ins rather than names.
            const QString source = kind == "shared" ? QStringLiteral(ZOQ_SHARED_GL_PLUGIN)
                                                    : QStringLiteral(ZOQ_PLAIN_PLUGIN);
            // Subfolder rows need their parent folders before the copy or link can be made.
            QDir().mkpath(QFileInfo(place).path());
            QVERIFY(link ? QFile::link(source, place) : QFile::copy(source, place));
        }
        QTEST(pluginsRequireSharedOpenGL(dir.path()), "expected");
    }

    void sharedOpenGLProbeWithoutFolder()
    {
        // An empty path and a missing folder both answer false instead of failing.
        QVERIFY(!pluginsRequireSharedOpenGL(QString()));
        QVERIFY(!pluginsRequireSharedOpenGL("/nonexistent/Plugins"));
    }

    void windowOpensTargets()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "one\ntwo\nthree\n");
        writeFile(dir.filePath("b.txt"), "bee");
        StartupOptions options;
        // Each target is path, line and column; -1 leaves that part unset.
        options.files = {{dir.filePath("a.txt"), 2, 3}};
        MainWindow window(options);
        QCOMPARE(tabsOf(window)->count(), 1);
        ScintillaEditBase* a = viewAt(window, 0);
        QCOMPARE(a->send(SCI_GETCURRENTPOS), 6); // line 2, column 3
        QCOMPARE(a->send(SCI_GETREADONLY), 0);

        StartupOptions more;
        // "./a.txt" spells the open file differently, so the count below holds only if paths are
        // compared after normalisation.
        more.files = {{dir.filePath("b.txt"), -1, -1}, {dir.filePath("./a.txt"), 3, -1}};
        more.readOnly = true;
        window.activateAndOpen(more);
        QCOMPARE(tabsOf(window)->count(), 2); // a.txt was already open
        QCOMPARE(viewAt(window, 1)->send(SCI_GETREADONLY), 1);
        // The tab of the already open a.txt is expected to become current, not the new b.txt tab.
        QCOMPARE(tabsOf(window)->currentIndex(), 0);
        QCOMPARE(a->send(SCI_GETCURRENTPOS), 6); // only the first target's line and column apply
        QVERIFY(window.isVisible());

        const QString log = MainWindow::diagnosticsDirectory() + "/log/zoq.log";
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The logged path is canonical, so it is compared with canonicalFilePath rather than the
        // raw temporary path.
        QVERIFY(file.readAll().contains(
            "MainWindow: opened '" + QFileInfo(dir.filePath("b.txt")).canonicalFilePath().toUtf8() + "' read-only."));
    }

    void untitledGivesWayToTheFirstFile()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("c.txt"), "c");
        MainWindow window(StartupOptions{});
        QCOMPARE(tabsOf(window)->count(), 1);
        // A window started with no files shows one untitled tab, and the first real file replaces
        // it instead of adding a second.
        window.activateAndOpen({.files = {{dir.filePath("c.txt"), -1, -1}}});
        QCOMPARE(tabsOf(window)->count(), 1);
        QCOMPARE(tabsOf(window)->tabText(0), QStringLiteral("c.txt"));
    }

    void viewerOpensNothingLater()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("v.txt"), "v");
        writeFile(dir.filePath("w.txt"), "w");
        StartupOptions options;
        options.viewer = true;
        options.files = {{dir.filePath("v.txt"), -1, -1}};
        MainWindow window(options);
        QCOMPARE(viewAt(window, 0)->send(SCI_GETREADONLY), 1);
        // In viewer mode later activateAndOpen calls are expected to add no tab and leave the
        // window hidden.
        window.activateAndOpen({.files = {{dir.filePath("w.txt"), -1, -1}}});
        QCOMPARE(tabsOf(window)->count(), 1);
        QVERIFY(!window.isVisible());
    }

    void fileOpenEventsAreQueuedThenForwarded()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("e1.txt"), "1");
        writeFile(dir.filePath("e2.txt"), "2");
        FileOpenForwarder forwarder;
        qApp->installEventFilter(&forwarder);
        sendFileOpen(dir.filePath("e1.txt"));
        // An empty path is expected to be dropped, which is why only one target comes back queued.
        sendFileOpen(QString());

        auto window = std::make_unique<MainWindow>(StartupOptions{});
        // attach returns the events received so far as targets with unset line and column, and
        // from then on hands new ones to the callback.
        const QList<StartupOptions::FileTarget> queued = forwarder.attach(
            window.get(),
            [target = window.get()](StartupOptions options) { target->activateAndOpen(std::move(options)); });
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].path, dir.filePath("e1.txt"));
        QCOMPARE(queued[0].line, -1);

        sendFileOpen(dir.filePath("e2.txt"));
        // The new tab is current at once, so forwarding runs synchronously inside sendEvent.
        QCOMPARE(tabsOf(*window)->tabText(tabsOf(*window)->currentIndex()), QStringLiteral("e2.txt"));

        window.reset();
        sendFileOpen(dir.filePath("e1.txt")); // must not reach the destroyed window
        // The forwarder lives on the stack, so it is removed from qApp before it goes out of
        // scope.
        qApp->removeEventFilter(&forwarder);
    }

    void endOfRunOrder_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("plain exit") << false;
        QTest::newRow("restart") << true;
    }
    void endOfRunOrder()
    {
        QFETCH(bool, restart);
        // The row value goes into the socket name so the two rows never share one.
        const QString name = QStringLiteral("zoq-test-end-%1").arg(restart);
        auto instance = std::make_unique<single_instance::SingleInstance>();
        QCOMPARE(instance->tryAcquire(name, {}), single_instance::AcquireResult::Listening);
        auto window = std::make_unique<MainWindow>(StartupOptions{});
        QStringList order;
        connect(window.get(), &QObject::destroyed, this, [&order] { order << "window"; });
        connect(instance.get(), &QObject::destroyed, this, [&order] { order << "socket"; });
        bool copyCouldListen = false;
        // The callback stands in for starting a new copy; it must run only on restart, after both
        // objects are gone.
        endRun(std::move(window), std::move(instance), restart, [&] {
            order << "copy";
            // The new copy finds the socket free and the old window gone.
            single_instance::SingleInstance next;
            copyCouldListen = next.tryAcquire(name, {}) == single_instance::AcquireResult::Listening;
        });
        if (restart) {
            // The socket is released before the window and both before the copy, so the copy can
            // claim the name.
            QCOMPARE(order, (QStringList{"socket", "window", "copy"}));
            QVERIFY(copyCouldListen);
        } else {
            QCOMPARE(order, (QStringList{"window", "socket"}));
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
