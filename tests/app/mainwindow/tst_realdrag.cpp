// A tab dragged with the real pointer of an X server from one group's bar to
// the other's. Without a display the test starts itself again under
// xvfb-run; without either it skips.
#include <QtTest>

#include <dlfcn.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainWindowFixture.h"
#include "documents/DraggableTabBar.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

constexpr const char* childMarker = "ZOQ_REALDRAG_UNDER_XVFB";

// The XTest calls, loaded at run time: the machine has the libraries but not their headers.
class FakePointer {
public:
    FakePointer()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return;
        openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
        motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (openDisplay && closeDisplay && flush && motion && button)
            display = openDisplay(nullptr);
    }
    ~FakePointer()
    {
        if (display)
            closeDisplay(display);
        if (xtst)
            dlclose(xtst);
        if (x11)
            dlclose(x11);
    }
    bool usable() const { return display != nullptr; }
    void moveTo(QPoint global)
    {
        motion(display, -1, global.x(), global.y(), 0);
        flush(display);
    }
    void setPressed(bool down)
    {
        button(display, 1, down ? 1 : 0, 0);
        flush(display);
    }

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using Flush = int (*)(void*);
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned int, int, unsigned long);
    void* x11 = nullptr;
    void* xtst = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
    void* display = nullptr;
};

} // namespace

class TestRealDrag : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList files;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("No X display server and no xvfb-run: the real drag needs one.");
        useProgramSettingsIdentity();
        for (const char* name : {"left.txt", "middle.txt", "right.txt"}) {
            files << QDir(dir.path()).filePath(name);
            writeTextFile(files.back(), QByteArray("text of ") + name + "\n");
        }
    }

    void tabDraggedByThePointerMovesToTheOtherGroup()
    {
        FakePointer pointer;
        if (!pointer.usable())
            QSKIP("The X server offers no XTest pointer.");
        MainWindow window(openingFiles(files));
        window.resize(1000, 500);
        window.move(20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.peelTabToNewPane(-1);
        QCOMPARE(window.groupCount(), 2);
        QCoreApplication::processEvents();
        QTest::qWait(200);

        MainWindow::EditorGroup* left = window.groupAt(0);
        MainWindow::EditorGroup* right = window.groupAt(1);
        DraggableTabBar* from = left->tabWidget->draggableTabBar();
        DraggableTabBar* to = right->tabWidget->draggableTabBar();
        const std::uint64_t moved = left->editorTabs.front()->documentId;
        const QPoint start = from->mapToGlobal(from->tabRect(0).center());
        const QPoint below = start + QPoint(0, from->height() * 3);
        const QPoint end = to->mapToGlobal(QPoint(to->tabRect(0).left() + 2, to->height() / 2));

        // The drag runs its own event loop, so the later pointer steps come from timers.
        QList<QPoint> path;
        for (int i = 1; i <= 8; ++i)
            path << start + (below - start) * i / 8;
        for (int i = 1; i <= 12; ++i)
            path << below + (end - below) * i / 12;
        int step = 0;
        QTimer steps;
        steps.setInterval(40);
        connect(&steps, &QTimer::timeout, this, [&] {
            if (step < path.size()) {
                pointer.moveTo(path[step++]);
            } else if (step == path.size()) {
                pointer.setPressed(false);
                ++step;
                steps.stop();
            }
        });
        pointer.moveTo(start);
        QTest::qWait(100);
        pointer.setPressed(true);
        QTest::qWait(100);
        steps.start();
        QTRY_VERIFY_WITH_TIMEOUT(step > path.size(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(right->tabWidget->count(), 2, 5000);
        QCOMPARE(left->tabWidget->count(), 1);
        QCOMPARE(window.privateState()->groupOfDocument(moved), 1);
        QCOMPARE(right->tabWidget->currentIndex(), 0);
        QCOMPARE(window.activeGroup(), right);

        const QString shot = zoqtest::binaryPath() + "/realdrag-two-groups.png";
        QVERIFY(window.grab().save(shot));
        QVERIFY(QFileInfo(shot).size() > 0);
    }
};

int main(int argc, char** argv)
{
    // A display of our own when there is none: the same program under xvfb-run.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty(childMarker)) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (!xvfb.isEmpty()) {
            QCoreApplication launcher(argc, argv);
            QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                                  QString::fromLocal8Bit(argv[0])};
            for (int i = 1; i < argc; ++i)
                arguments << QString::fromLocal8Bit(argv[i]);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(xvfb, arguments);
            if (child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit)
                return child.exitCode();
            return 1;
        }
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestRealDrag test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realdrag.moc"
