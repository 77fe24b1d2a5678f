/*
 * Checks what the window holds right after start: where the caret goes for file targets, `--diff`
 * comparisons, compare tabs restored from the stored session, files that do not exist yet,
 * read-only and viewer windows, and comparison sides that cannot be read. Some tests start the
 * real program through ProgramRun, with the temporary directory as the working directory so that
 * relative names such as a.txt resolve there, and judge it only by the info-level lines it writes
 * to stderr. The others build a MainWindow in this process from StartupOptions and inspect its
 * tabs and views. initTestCase writes a.txt and b.txt and turns safe mode off for every later
 * window.
 */
#include <QtTest>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "app/ProgramRun.h"
#include "documents/EditorTabWidget.h"
#include "compare/DiffCompareView.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"

using namespace ZOQ;

namespace {

// Gives one numbered line per count, starting at 1: a count of 3 yields "line number 1\n" through
// "line number 3\n", and a count of 0 yields an empty array.
QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "line number " + QByteArray::number(i) + "\n";
    return text;
}

// A line or column left at -1 is passed on as it is; the window itself decides what an unset
// position means.
StartupOptions::FileTarget target(const QString& path, int line = -1, int column = -1)
{
    StartupOptions::FileTarget file;
    file.path = path;
    file.line = line;
    file.column = column;
    return file;
}

QByteArray startedLine(const QString& path, int line, int column, bool readOnly)
{
    return QStringLiteral("start-up document '%1' at line %2, column %3%4.")
        .arg(QDir::toNativeSeparators(path))
        .arg(line)
        .arg(column)
        .arg(readOnly ? QStringLiteral(", read-only") : QString())
        .toUtf8();
}

} // namespace

class TestStartupContent : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString a;
    QString b;

    QString file(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        // The program runs below are killed, as a user's may be, and each
        // leaves its start unfinished: after two of them the next start of
        // this test's own windows would ask, in a modal dialog, whether to
        // disable the plug-ins. That is not what these tests look at.
        QSettings().setValue(QStringLiteral("app/safeMode/enabled"), false);
        a = QFileInfo(file("a.txt")).absoluteFilePath();
        b = QFileInfo(file("b.txt")).absoluteFilePath();
        writeTextFile(a, numberedLines(30));
        writeTextFile(b, numberedLines(30));
    }

    // The program itself, started the way users start it.
    void programPlacesTheCaretOfTheFirstFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("expected");
        // The expected lines use canonical paths because the program logs files by their resolved
        // path, not by the relative name that was typed.
        const QString ca = QFileInfo(a).canonicalFilePath();
        const QString cb = QFileInfo(b).canonicalFilePath();
        QTest::newRow("line and column of the first only")
            << QStringList{"a.txt:10:5", "b.txt:20"}
            << QList<QByteArray>{startedLine(ca, 10, 5, false), startedLine(cb, 1, 1, false)};
        QTest::newRow("read-only") << QStringList{"--readonly", "a.txt:3"}
                                   << QList<QByteArray>{startedLine(ca, 3, 1, true)};
        // `--viewer` alone makes the document read-only, even though `--readonly` was not given.
        QTest::newRow("viewer") << QStringList{"--viewer", "b.txt"} << QList<QByteArray>{startedLine(cb, 1, 1, true)};
    }
    void programPlacesTheCaretOfTheFirstFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, expected);
        ProgramRun run;
        run.start(QStringList{"--log", "info"} + arguments, dir.path());
        // Each expected line must show up on stderr; when one does not, the whole stderr text
        // becomes the failure message.
        for (const QByteArray& line : expected)
            QVERIFY2(run.waitForStderr(line), run.stderrText().constData());
        run.stop();
    }

    // `--diff` with three separated changes: one compare tab, its summary in the log.
    void programComparesTheDiffPair()
    {
        writeTextFile(file("left.txt"), "1\nsame\n2\nsame\nsame\n3\n");
        writeTextFile(file("right.txt"), "one\nsame\ntwo\nsame\nsame\nthree\n");
        ProgramRun run;
        run.start({"--log", "info", "--diff", "left.txt", "right.txt"}, dir.path());
        QVERIFY2(run.waitForStderr("start-up comparison 'Compare: left.txt ↔ right.txt' (3 differences)."),
                 run.stderrText().constData());
        // A `--diff` start opens only the comparison, so no start-up document line may appear.
        QVERIFY(!run.stderrText().contains("start-up document"));
        run.stop();
    }

    // A run killed while saving its settings leaves an empty lock file, which
    // held the next run's first save for half a minute.
    void programStartsPastTheLockOfAKilledRun()
    {
        const QString lock = QSettings().fileName() + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(lock).absolutePath());
        // An empty lock file beside the settings file stands in for what a killed run leaves
        // behind. The 10 s wait requires the program to get past it well within the half minute
        // the lock would otherwise cost.
        writeTextFile(lock, QByteArray());
        writeTextFile(file("left.txt"), "1\nsame\n2\nsame\nsame\n3\n");
        writeTextFile(file("right.txt"), "one\nsame\ntwo\nsame\nsame\nthree\n");
        ProgramRun run;
        run.start({"--log", "info", "--diff", "left.txt", "right.txt"}, dir.path());
        QVERIFY2(run.waitForStderr("start-up comparison 'Compare: left.txt ↔ right.txt' (3 differences).", 10000),
                 run.stderrText().constData());
        QVERIFY(run.stderrText().contains("settings: removed 1 lock file(s) a stopped run left behind"));
        run.stop();
    }

    // A compare tab open when the program closed comes back at its next start,
    // from both files as they are then; windows that do not keep the session
    // (viewers, difftool runs, these tests' other windows) neither store nor reopen.
    void compareTabComesBackAtTheNextStart()
    {
        const QString left = file("session-left.txt");
        const QString right = file("session-right.txt");
        writeTextFile(left, "a\nb\n");
        writeTextFile(right, "a\nc\n");
        StartupOptions keeping;
        keeping.restoreSession = true;
        {
            MainWindow window(keeping);
            window.openStartupDiff(StartupOptions::DiffRequest{left, right});
            QCOMPARE(window.compareViews().size(), std::size_t(1));
            QVERIFY(window.close());
        }
        // Closing the session-keeping window must have stored the compare tab.
        QVERIFY(!QSettings().value("session/documentTabs").toString().isEmpty());
        {
            // A window built with default options neither reopens the stored tab nor overwrites it
            // on close, which is why the third window below still finds it.
            MainWindow plain;
            QCOMPARE(plain.compareViews().size(), std::size_t(0));
            QVERIFY(plain.close());
        }
        // The right file now reads a, c, d against a, b on the left: one changed block, which
        // shows that the reopened comparison is built from the files as they are now.
        writeTextFile(right, "a\nc\nd\n");
        {
            MainWindow window(keeping);
            QCOMPARE(window.compareViews().size(), std::size_t(1));
            DiffCompareView* view = window.compareViews().front();
            // sideTitle(true) is the left side, shown by its absolute path.
            QCOMPARE(view->sideTitle(true), QFileInfo(left).absoluteFilePath());
            QCOMPARE(view->summaryText(), QStringLiteral("1 difference"));
        }
        // The files gone, nothing comes back and nothing is in the way.
        QFile::remove(left);
        {
            MainWindow window(keeping);
            QCOMPARE(window.compareViews().size(), std::size_t(0));
        }
        // The stored value is not valid JSON, and its one entry has a number where an object is
        // expected. The window must reopen nothing, and once it closes the key must be empty.
        QSettings().setValue("session/documentTabs", "[{\"type\": \"diff-compare\", \"params\": 7}, oops");
        {
            MainWindow window(keeping);
            QCOMPARE(window.compareViews().size(), std::size_t(0));
            QVERIFY(window.close());
        }
        QVERIFY(QSettings().value("session/documentTabs").toString().isEmpty());
    }

    // The real program reopens what the last run stored.
    void programReopensTheStoredCompareTab()
    {
        writeTextFile(file("left.txt"), "1\nsame\n2\nsame\nsame\n3\n");
        writeTextFile(file("right.txt"), "one\nsame\ntwo\nsame\nsame\nthree\n");
        // The stored form the program reads back: a JSON array of tabs, each with a type and its
        // left and right paths.
        const QString stored =
            QStringLiteral("[{\"type\":\"diff-compare\",\"params\":{\"leftPath\":\"%1\",\"rightPath\":\"%2\"}}]")
                .arg(QFileInfo(file("left.txt")).absoluteFilePath(), QFileInfo(file("right.txt")).absoluteFilePath());
        {
            QSettings settings;
            settings.setValue("session/documentTabs", stored);
        }
        ProgramRun run;
        run.start({"--log", "info"}, dir.path());
        QVERIFY2(run.waitForStderr("reopened 1 tab(s) of the last session."), run.stderrText().constData());
        run.stop();
        // Removes the stored session so that windows in later tests start without it.
        QSettings().remove("session/documentTabs");
    }

    void caretGoesWhereTheFirstTargetAsks()
    {
        StartupOptions options;
        options.files = {target(a, 10, 5), target(b, 20)};
        MainWindow window(options);
        QCOMPARE(window.activeTabs()->count(), 2);
        const auto ids = window.privateState()->openDocumentIds();
        const EditorPosition first = window.privateState()->viewForDocument(ids[0])->caretPosition();
        QCOMPARE(first.line, 9);
        QCOMPARE(first.column, 4);
        QCOMPARE(window.privateState()->viewForDocument(ids[1])->caretPosition().line, 0);
    }

    void missingFileBecomesANewDocumentOfThatPath()
    {
        // notes.py does not exist. It must open as a new document that carries this path, and it
        // must not be created on disk.
        const QString fresh = file("notes.py");
        StartupOptions options;
        options.files = {target(fresh)};
        MainWindow window(options);
        QCOMPARE(window.activeTabs()->count(), 1);
        QCOMPARE(window.activeTabs()->tabText(0), QStringLiteral("notes.py"));
        QCOMPARE(window.activeTabs()->tabToolTip(0), QFileInfo(fresh).absoluteFilePath());
        QCOMPARE(window.currentEditorTab()->path, QFileInfo(fresh).absoluteFilePath());
        QVERIFY(!QFileInfo::exists(fresh));
        const SyntaxController* syntax = window.privateState()->syntaxController.get();
        // The python colorizer is checked only when a syntax catalog is loaded and contains it.
        if (syntax && syntax->catalog().findById("python"))
            QCOMPARE(window.currentEditor()->colorizerId(), std::string("python"));
    }

    void readOnlyLeavesAModifiedOpenDocumentEditable()
    {
        StartupOptions options;
        options.files = {target(a)};
        MainWindow window(options);
        IEditorView* view = window.currentEditor();
        view->appendText("changed");
        QVERIFY(view->isModified());
        StartupOptions later;
        later.files = {target(a), target(b)};
        later.readOnly = true;
        // a is already open and modified, so the read-only request leaves its view editable; b
        // opens fresh and read-only.
        window.activateAndOpen(later);
        QVERIFY(!view->isReadOnly());
        QVERIFY(window.currentEditor()->isReadOnly()); // b, opened fresh
    }

    void viewerWindowOpensNothingLater()
    {
        StartupOptions options;
        options.viewer = true;
        options.diff = StartupOptions::DiffRequest{a, b};
        MainWindow window(options);
        const int tabs = static_cast<int>(window.allTabs().size());
        // A viewer started with a diff holds the comparison and no editor tab at all.
        QCOMPARE(window.compareViews().size(), std::size_t(1)); // the comparison, and no editor tab
        QCOMPARE(tabs, 0);
        for (const MainWindow::EditorTab* tab : window.allTabs())
            QVERIFY(tab->view->isReadOnly());
        StartupOptions later;
        later.files = {target(file("later.txt"))};
        window.activateAndOpen(later);
        // Neither a later start request nor a direct open adds a tab to a viewer window.
        window.openStartupFile(file("later.txt"), false);
        QCOMPARE(static_cast<int>(window.allTabs().size()), tabs);
    }

    void unreadableDiffSideWarnsOnce()
    {
        MainWindow window;
        QStringList warnings;
        window.setMessageSink(
            [&warnings](const char* id, const QString&, const QString&) { warnings << QString::fromLatin1(id); });
        // With both sides missing, only one warning is given, because the right side is never
        // tried.
        window.openStartupDiff(StartupOptions::DiffRequest{file("gone-left.txt"), file("gone-right.txt")});
        QCOMPARE(warnings, QStringList{"compareOpenFailed"}); // the right side is not tried
        // An existing left side with a missing right one still warns, and no compare tab replaces
        // the window's empty document.
        window.openStartupDiff(StartupOptions::DiffRequest{a, file("gone-right.txt")});
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(window.allTabs().size(), std::size_t(1)); // still the one empty document
        QVERIFY(window.currentEditorTab()->path.isEmpty());
    }
};

QTEST_MAIN(TestStartupContent)
#include "tst_startupcontent.moc"
