// The real program with the HTML preview in its plug-in folder
// (ZOQ_PLUGIN_DIR), in the built-in server mode: while a PHP file is
// previewed its hidden copy lies beside it and php listens on 127.0.0.1 (as
// `ss -ltnp` shows); after the program quits both are gone.
#include <QtTest>

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/ProgramRun.h"

namespace {

// The pids of php processes listening on 127.0.0.1, from `ss -ltnp`.
QList<qint64> listeningPhp()
{
    // `ss -ltnp` lists listening TCP sockets together with their owning processes.
    QProcess ss;
    ss.start("ss", {"-ltnp"});
    ss.waitForFinished(5000);
    QList<qint64> pids;
    for (const QByteArray& line : ss.readAllStandardOutput().split('\n')) {
        if (!line.contains("127.0.0.1:") || !line.contains("\"php\""))
            continue;
        const qsizetype at = line.indexOf("pid=");
        // The pid is the digits between "pid=" and the next comma, as in
        // `users:(("php",pid=4321,fd=3))`.
        if (at >= 0)
            pids << line.mid(at + 4, line.indexOf(',', at) - at - 4).toLongLong();
    }
    return pids;
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the last ')' and its space, the state comes first and the parent pid second. The
    // result is -1 when the process is gone.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

} // namespace

class TestHtmlPreviewProgram : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString ini() const
    {
        // The program reads its settings from this ini file, which initTestCase fills before the
        // run.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvane/Tarnwick.ini";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(ProgramRun::program(ProgramRun::Build::WithTestHooks)));
        QDir().mkpath(dir.filePath("plugins"));
        QDir().mkpath(dir.filePath("site"));
        const QString library = QString::fromUtf8(ZOQ_KESTRELUNE_PLUGIN);
        QVERIFY(QFile::copy(library, dir.filePath("plugins/") + QFileInfo(library).fileName()));
        QVERIFY(QFile::copy(ZOQ_KESTRELUNE_WEBVIEW, dir.filePath("plugins/libKestreluneWebView.so")));
        QFile hello(dir.filePath("site/hello.php"));
        QVERIFY(hello.open(QIODevice::WriteOnly));
        hello.write("<?php echo \"<h1>Hi</h1>\";");
        QSettings settings(ini(), QSettings::IniFormat);
        settings.setValue("app/singleInstance/enabled", false);
        // The program loads the plug-in already in the built-in server mode, so it writes the
        // hidden copy at start-up.
        settings.setValue("plugins/org.zoq.htmlpreview/php/mode", "builtin");
    }

    void theHiddenFileAndTheServerLastAsLongAsTheProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZOQ_PLUGIN_DIR", dir.filePath("plugins"));
        environment.insert("ZOQ_LOG_NO_FILE", "1");
        environment.insert("ZOQ_TEST_CLOSE_AFTER_MS", "9000");
        environment.insert("ZOQ_TEST_ANSWER_PROMPTS", "reject");
        ProgramRun run(ProgramRun::Build::WithTestHooks);
        run.setEnvironment(environment);
        run.start({dir.filePath("site/hello.php")});

        QDir site(dir.filePath("site"));
        const QStringList pattern{".zoq-php-preview-*.php"};
        // The hidden name contains the program's pid, so it is found by pattern. QDir::Hidden is
        // needed because the name starts with a dot.
        QTRY_VERIFY_WITH_TIMEOUT(!site.entryList(pattern, QDir::Files | QDir::Hidden).isEmpty(), 8000);
        const QString hidden = site.entryList(pattern, QDir::Files | QDir::Hidden).first();
        QFile copy(site.filePath(hidden));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("<?php echo \"<h1>Hi</h1>\";"));
        // The name carries the program's process id.
        bool ok = false;
        // 17 is the length of ".zoq-php-preview-" and 4 is the length of ".php". For example,
        // ".zoq-php-preview-1a2b.php" leaves "1a2b", read as hexadecimal 6699.
        const qint64 program = hidden.mid(17, hidden.size() - 17 - 4).toLongLong(&ok, 16);
        QVERIFY2(ok, qPrintable(hidden));
        qint64 server = -1;
        // Only a php listener whose parent is the program counts, so other php servers on the
        // machine are ignored.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (qint64 pid : listeningPhp()) {
                    if (parentOf(pid) == program)
                        server = pid;
                }
                return server > 0;
            }(),
            8000);

        QVERIFY(run.waitForExit(30000));
        const QByteArray log = run.stderrText();
        QVERIFY2(log.contains("HTML Preview plugin initialised."), log.constData());
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(site.entryList(pattern, QDir::Files | QDir::Hidden).isEmpty());
        QTRY_VERIFY(!listeningPhp().contains(server));
        // Once the program has exited, the server's pid either no longer exists or now belongs to
        // a process with another parent.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(server)) || parentOf(server) != program);
    }
};

QTEST_MAIN(TestHtmlPreviewProgram)
#include "tst_htmlpreviewprogram.moc"
