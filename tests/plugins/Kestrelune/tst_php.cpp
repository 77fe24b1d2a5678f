// The PHP side of the HTML preview on its own: the suffix and mode tables,
// the server address of a file, the interpreter search, the command-line
// runner and the built-in server runner with Debian's php and with fake
// interpreters for the failure paths, and the PHP preferences page over a
// real settings file.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "pluginhost/QSettingsStore.h"
#include "plugins/Kestrelune/php/PhpConfig.h"
#include "plugins/Kestrelune/php/PhpRunners.h"

using namespace ZOQ::htmlpreview;
using ZOQ::plugin_host::detail::QSettingsStore;

Q_DECLARE_METATYPE(PhpRunStatus)

namespace {

constexpr const char* kPhp = "/usr/bin/php";

// Runs the text and waits for the one result.
PhpRunResult runOnce(PhpCliRunner& runner, const QString& code, const QString& folder, int waitMs = 15000)
{
    std::optional<PhpRunResult> result;
    // The calls are counted apart from the result because a second delivery would only overwrite
    // result and would otherwise go unnoticed.
    int calls = 0;
    // The callback only stores into this optional. qWaitFor keeps the event loop running until it
    // is set, which is what lets the runner's process signals arrive at all.
    runner.run(code, folder, [&](const PhpRunResult& r) {
        ++calls;
        result = r;
    });
    // A timeout only warns. The fallback below then gives a Crashed result reading "<no result>",
    // so the caller's comparisons fail with a readable value.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, waitMs))
        qWarning("no result within %d ms", waitMs);
    // Another 50 ms of event processing gives a stray second callback the chance to arrive before
    // calls is checked.
    QTest::qWait(50);
    if (calls != 1)
        qWarning("the callback ran %d times", calls);
    // When nothing arrived, value_or gives the made-up Crashed result with exit code -1 and empty
    // output.
    return result.value_or(PhpRunResult{PhpRunStatus::Crashed, {}, QStringLiteral("<no result>"), -1});
}

PhpServerRunner::Status ensureOnce(PhpServerRunner& runner, const QString& root, int waitMs = 10000)
{
    std::optional<PhpServerRunner::Status> status;
    runner.ensureRunning(root, [&](const PhpServerRunner::Status& s) { status = s; });
    (void)QTest::qWaitFor([&] { return status.has_value(); }, waitMs);
    return status.value_or(PhpServerRunner::Status{PhpServerRunner::ServerState::NotResponding, {}, "<none>"});
}

// One HTTP GET over loopback; the body, or empty.
QByteArray httpGet(int port, const QByteArray& path)
{
    // Only blocking socket calls are used, so no event loop is needed here, and each wait is
    // capped at 3 s.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(3000))
        return {};
    // HTTP/1.0 asks the server to close after one reply. The read loop below can then end at the
    // close instead of waiting out its 3 s timeout.
    socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(3000))
        reply += socket.readAll();
    // The headers end at the first blank line, and the body starts four bytes after it. For
    // "HTTP/1.0 200 OK\r\n...\r\n\r\nthree" the result is "three". A reply without a blank line,
    // including no reply at all, gives an empty array.
    const qsizetype body = reply.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : reply.mid(body + 4);
}

// Only tries to connect. False within 500 ms is how the server tests see that a stopped server's
// port has gone quiet.
bool portAnswers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(500);
}

} // namespace

// Every test shares the one temporary directory, so fake interpreters and site files pile up in
// it. Script names carry the data tag or a distinct name, and each server test writes its own
// folder, to keep them apart.
class TestPhp : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Writes body after a "#!/bin/sh" line and returns the path, for use as a fake php binary.
    // Open and write failures are not checked here.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("#!/bin/sh\n" + body);
        file.close();
        // Permissions are set once the file is closed. The owner-only read, write and execute bits
        // are enough for the test process to run it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    void write(const QString& path, const QByteArray& bytes)
    {
        // Parent folders are created first, so paths such as "site/part.php" work in the fresh
        // temporary directory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        // The real-PHP tests depend on this binary. A failure in initTestCase stops the whole run
        // instead of leaving scattered failures later.
        QVERIFY2(QFileInfo(kPhp).isExecutable(), "Debian's php-cli is needed (scripts/bootstrap.sh installs it)");
    }

    void suffixesAndModes()
    {
        // The matches ignore case but are exact: "Xhtml" passes, while "html5" and the empty
        // string fail, so no prefix matching is done.
        for (const char* s : {"html", "HTML", "htm", "Xhtml"})
            QVERIFY2(isHtmlExtension(s), s);
        for (const char* s : {"html5", "", "php", "xml"})
            QVERIFY2(!isHtmlExtension(s), s);
        // php3, php4 and "pHtml" are accepted but php5 and phps are refused, so the set is a fixed
        // list rather than a pattern.
        for (const char* s : {"php", "PHP", "php3", "php4", "pHtml"})
            QVERIFY2(isPhpExtension(s), s);
        for (const char* s : {"php5", "", "html", "phps"})
            QVERIFY2(!isPhpExtension(s), s);

        // Parsing ignores case ("CLI", "server") but not white space. "builtin " with a trailing
        // space falls back to Disabled, as the empty string does.
        QCOMPARE(phpModeFromString("BuiltIn"), PhpMode::BuiltIn);
        QCOMPARE(phpModeFromString("CLI"), PhpMode::Cli);
        QCOMPARE(phpModeFromString("server"), PhpMode::Server);
        QCOMPARE(phpModeFromString("builtin "), PhpMode::Disabled);
        QCOMPARE(phpModeFromString(""), PhpMode::Disabled);
        // Every mode survives a round trip through its string form, and the next line pins that
        // form as lower case.
        for (PhpMode mode : {PhpMode::Disabled, PhpMode::Cli, PhpMode::BuiltIn, PhpMode::Server})
            QCOMPARE(phpModeFromString(phpModeToString(mode)), mode);
        QCOMPARE(phpModeToString(PhpMode::BuiltIn), std::string("builtin"));
    }

    // Each row holds a base URL, a document root, a file path and the expected URL. An empty
    // expected value means buildPhpServerUrl returned an empty string.
    void serverAddresses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QString base = "http://127.0.0.1:8000/";
        QTest::newRow("under the root") << base << "/srv/www"
                                        << "/srv/www/a/b.php"
                                        << "http://127.0.0.1:8000/a/b.php";
        // A trailing slash on the root must neither double the slash nor eat the first letter of
        // the relative path.
        QTest::newRow("root with a slash") << base << "/srv/www/"
                                           << "/srv/www/a/b.php"
                                           << "http://127.0.0.1:8000/a/b.php";
        QTest::newRow("outside the root") << base << "/srv/www"
                                          << "/tmp/x.php"
                                          << "";
        // "/srv/wwwx" starts with the text "/srv/www" but is not inside it, so the check has to
        // compare whole path components.
        QTest::newRow("beside the root") << base << "/srv/www"
                                         << "/srv/wwwx/b.php"
                                         << "";
        // With no root only the file name is kept, so "/srv/www/a/b.php" becomes ".../b.php".
        QTest::newRow("no root: the name alone") << base << ""
                                                 << "/srv/www/a/b.php"
                                                 << "http://127.0.0.1:8000/b.php";
        QTest::newRow("base of slashes only") << "///"
                                              << ""
                                              << "/srv/b.php"
                                              << "";
        QTest::newRow("no file") << base << ""
                                 << ""
                                 << "";
        // Each path segment is percent-encoded as UTF-8 while the separating slashes stay. "q?/a
        // b#1.php" becomes "q%3F/a%20b%231.php", and the é below becomes %C3%A9.
        QTest::newRow("space") << base << "/srv/www"
                               << "/srv/www/a b.php"
                               << "http://127.0.0.1:8000/a%20b.php";
        QTest::newRow("number sign") << base << "/srv/www"
                                     << "/srv/www/a#b.php"
                                     << "http://127.0.0.1:8000/a%23b.php";
        QTest::newRow("per cent") << base << "/srv/www"
                                  << "/srv/www/100%.php"
                                  << "http://127.0.0.1:8000/100%25.php";
        QTest::newRow("question mark in a folder") << base << "/srv/www"
                                                   << "/srv/www/q?/a b#1.php"
                                                   << "http://127.0.0.1:8000/q%3F/a%20b%231.php";
        QTest::newRow("non-ASCII") << base << "" << QString::fromUtf8("/srv/caf\u00e9.php")
                                   << "http://127.0.0.1:8000/caf%C3%A9.php";
    }

    void serverAddresses()
    {
        QFETCH(QString, base);
        QFETCH(QString, root);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // The strings pass through std::string because buildPhpServerUrl takes and returns
        // standard strings.
        QCOMPARE(QString::fromStdString(buildPhpServerUrl(base.toStdString(), root.toStdString(), file.toStdString())),
                 expected);
    }

    void theInterpreterSearch()
    {
        // An empty configured path makes the search fall back to the system interpreter.
        QCOMPARE(resolvePhpExecutable(QString()), QString(kPhp));
        // A configured path that is missing is not replaced by the one on the search path.
        QCOMPARE(resolvePhpExecutable("/nonexistent/php"), QString());
        const QString fake = script("myphp", "exit 0\n");
        // An executable file given by path is returned as it is.
        QCOMPARE(resolvePhpExecutable(fake), fake);
        // A directory is refused even though it carries the execute bit.
        QCOMPARE(resolvePhpExecutable(dir.path()), QString());
    }

    void realPhpRunsTheTextInTheDocumentsFolder()
    {
        // The include target sits beside the code in "site". The second run works only if the
        // runner uses the given folder as the working directory for relative includes.
        write(dir.filePath("site/part.php"), "<?php echo 'from the include';");
        PhpCliRunner runner;
        // Output is compared exactly, so the runner must add nothing before or after the page.
        PhpRunResult result = runOnce(runner, "<?php echo \"<h1>Hi</h1>\";", dir.filePath("site"));
        QCOMPARE(result.status, PhpRunStatus::Ok);
        QCOMPARE(result.output, QStringLiteral("<h1>Hi</h1>"));

        result = runOnce(runner, "<?php include 'part.php'; echo ' and caf\u00e9';", dir.filePath("site"));
        QCOMPARE(result.status, PhpRunStatus::Ok);
        // The é has to come back intact, so the interpreter's output is read as UTF-8.
        QCOMPARE(result.output, QString::fromUtf8("from the include and caf\u00e9"));

        // A non-zero exit gives ExitError and keeps the code. Standard error goes only into
        // errorOutput, never into output.
        result = runOnce(runner, "<?php file_put_contents('php://stderr', 'it broke'); exit(1);", dir.filePath("site"));
        QCOMPARE(result.status, PhpRunStatus::ExitError);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.output.isEmpty());
        QCOMPARE(result.errorOutput, QStringLiteral("it broke"));
    }

    void realPhpInAnEndlessLoopIsStopped()
    {
        PhpCliRunner runner;
        // The limit drops to 700 ms, and the 5 s bound on the elapsed time checks that this short
        // limit was the one used.
        runner.setTimeoutForTesting(700);
        QElapsedTimer clock;
        clock.start();
        // flush() sends "so far" out before the endless loop, which shows that output read before
        // the kill is kept in a TimedOut result.
        const PhpRunResult result = runOnce(runner, "<?php echo 'so far'; flush(); while (1);", dir.path());
        QCOMPARE(result.status, PhpRunStatus::TimedOut);
        QCOMPARE(result.output, QStringLiteral("so far"));
        QVERIFY(clock.elapsed() < 5000);
    }

    // Each row scripts a fake interpreter. A false executable means the execute bit is removed
    // after the script is written.
    void failuresOfTheInterpreter_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<PhpRunStatus>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errorOutput");
        // The script kills itself with SIGSEGV. Death by a signal is Crashed, and what it wrote to
        // standard error is still kept.
        QTest::newRow("crash") << QByteArray("echo dying >&2; kill -SEGV $$\n") << true << PhpRunStatus::Crashed << ""
                               << "dying\n";
        // "cat >/dev/null" first drains what the runner writes to standard input. A page printed
        // before a non-zero exit is still returned along with ExitError.
        QTest::newRow("non-zero exit with a page")
            << QByteArray("cat >/dev/null; echo '<p>page</p>'; echo warn >&2; exit 3\n") << true
            << PhpRunStatus::ExitError << "<p>page</p>\n"
            << "warn\n";
        // Without the execute bit the status is FailedToStart, not NotFound, and both outputs stay
        // empty.
        QTest::newRow("not executable") << QByteArray("exit 0\n") << false << PhpRunStatus::FailedToStart << ""
                                        << "";
        // exec replaces the shell with sleep. Killing that one process on timeout then leaves no
        // child holding the output pipes, and the earlier "partial\n" is still returned.
        QTest::newRow("endless") << QByteArray("echo partial; exec sleep 30\n") << true << PhpRunStatus::TimedOut
                                 << "partial\n"
                                 << "";
    }

    void failuresOfTheInterpreter()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, executable);
        QFETCH(PhpRunStatus, status);
        QFETCH(QString, output);
        QFETCH(QString, errorOutput);
        // The data tag goes into the name, so each row gets its own script in the shared
        // directory.
        const QString fake = script(QStringLiteral("fake-%1").arg(QTest::currentDataTag()), body);
        // This replaces the mode set by script(), leaving read and write only.
        if (!executable)
            QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner);
        PhpCliRunner runner;
        runner.setPhpPath(fake);
        runner.setTimeoutForTesting(800);
        const PhpRunResult result = runOnce(runner, "<?php", dir.path());
        QCOMPARE(result.status, status);
        QCOMPARE(result.output, output);
        QCOMPARE(result.errorOutput, errorOutput);
    }

    // There is no waiting here: for a path that does not exist, run() must call back before it
    // returns.
    void aMissingInterpreterIsReportedAtOnce()
    {
        PhpCliRunner runner;
        runner.setPhpPath("/nonexistent");
        int calls = 0;
        PhpRunStatus status = PhpRunStatus::Ok;
        runner.run("<?php", dir.path(), [&](const PhpRunResult& result) {
            ++calls;
            status = result.status;
        });
        // This is checked without entering the event loop, so the single call happened inside
        // run() itself.
        QCOMPARE(calls, 1);
        QCOMPARE(status, PhpRunStatus::NotFound);
    }

    void aNewRunDropsTheFirstCallback()
    {
        PhpCliRunner runner;
        int first = 0;
        // The first run sleeps 300 ms, so it is still busy when the second run begins.
        runner.run("<?php usleep(300000); echo 'one';", dir.path(), [&](const PhpRunResult&) { ++first; });
        const PhpRunResult second = runOnce(runner, "<?php echo 'two';", dir.path());
        QCOMPARE(second.output, QStringLiteral("two"));
        // Another 600 ms passes the point where the first run would have finished. first staying 0
        // shows its callback was dropped, not merely delayed.
        QTest::qWait(600);
        QCOMPARE(first, 0);

        // Cancelled: nothing is reported at all.
        int cancelled = 0;
        runner.run("<?php echo 'three';", dir.path(), [&](const PhpRunResult&) { ++cancelled; });
        // Cancelling before the event loop runs at all must suppress even a run that would finish
        // quickly.
        runner.cancel();
        QTest::qWait(500);
        QCOMPARE(cancelled, 0);
    }

    void theBuiltInServerIsReusedPerFolder()
    {
        // The two folders print different text, so each reply shows which root is being served.
        // basename(__FILE__) also shows that the request reached the file on disk.
        write(dir.filePath("one/page.php"), "<?php echo 'one:' . basename(__FILE__);");
        write(dir.filePath("two/page.php"), "<?php echo 'two';");
        PhpServerRunner runner;
        QCOMPARE(runner.isRunning(), false);
        const PhpServerRunner::Status ready = ensureOnce(runner, dir.filePath("one"));
        QCOMPARE(ready.state, PhpServerRunner::ServerState::Ready);
        // The base URL has no trailing slash and uses the port the runner reports.
        QCOMPARE(ready.baseUrl, QStringLiteral("http://127.0.0.1:%1").arg(runner.serverPort()));
        QVERIFY(runner.isRunning());
        const int firstPort = runner.serverPort();
        QCOMPARE(httpGet(firstPort, "/page.php"), QByteArray("one:page.php"));

        // The same folder answers at once, with the same server.
        int calls = 0;
        QString again;
        // For a folder already served, the callback runs inside ensureRunning, which is why calls
        // is checked without any wait.
        runner.ensureRunning(dir.filePath("one"), [&](const PhpServerRunner::Status& s) {
            ++calls;
            again = s.baseUrl;
        });
        QCOMPARE(calls, 1);
        QCOMPARE(again, ready.baseUrl);

        // Another folder: the old server is gone and a new one serves it.
        const PhpServerRunner::Status other = ensureOnce(runner, dir.filePath("two"));
        QCOMPARE(other.state, PhpServerRunner::ServerState::Ready);
        QCOMPARE(httpGet(runner.serverPort(), "/page.php"), QByteArray("two"));
        // The old port can be probed only if the new server got a different one. QTRY_VERIFY
        // retries because shutdown is not immediate.
        if (runner.serverPort() != firstPort)
            QTRY_VERIFY(!portAnswers(firstPort));

        const int lastPort = runner.serverPort();
        runner.stop();
        QVERIFY(!runner.isRunning());
        // stop() resets the port to 0 as well as ending the process.
        QCOMPARE(runner.serverPort(), 0);
        QTRY_VERIFY(!portAnswers(lastPort));
    }

    void aServerStillStartingIsReadyOnlyOnceItAnswers()
    {
        write(dir.filePath("three/page.php"), "<?php echo 'three';");
        PhpServerRunner runner;
        int ready = 0;
        int answering = 0;
        const auto check = [&](const PhpServerRunner::Status& status) {
            if (status.state != PhpServerRunner::ServerState::Ready)
                return;
            ++ready;
            // Checked inside the callback, so it reflects the moment Ready is reported.
            answering += portAnswers(runner.serverPort()) ? 1 : 0;
        };
        // The second call comes while the first start is still pending. Both callbacks must report
        // Ready, and each only once the port accepts connections.
        runner.ensureRunning(dir.filePath("three"), check);
        runner.ensureRunning(dir.filePath("three"), check);
        QTRY_COMPARE_WITH_TIMEOUT(ready, 2, 5000);
        QCOMPARE(answering, 2);
    }

    void serverFailures()
    {
        PhpServerRunner runner;
        // A missing binary gives NotFound at once, as the CLI runner does.
        runner.setPhpPath("/nonexistent");
        int calls = 0;
        runner.ensureRunning(dir.path(), [&](const PhpServerRunner::Status& s) {
            ++calls;
            // On failure QCOMPARE returns only from the lambda, but the failure is still recorded.
            // The count check below catches a callback that never ran.
            QCOMPARE(s.state, PhpServerRunner::ServerState::NotFound);
        });
        QCOMPARE(calls, 1);

        // A server that exits before answering reports what it wrote.
        runner.setPhpPath(script("quitting-server", "echo 'Failed to listen on 127.0.0.1' >&2; exit 1\n"));
        PhpServerRunner::Status status = ensureOnce(runner, dir.path());
        QCOMPARE(status.state, PhpServerRunner::ServerState::FailedToStart);
        // The message is the server's standard error word for word, including the trailing
        // newline.
        QCOMPARE(status.message, QStringLiteral("Failed to listen on 127.0.0.1\n"));
        QVERIFY(!runner.isRunning());

        // One that neither answers nor exits is left running, reported as not responding.
        runner.setPhpPath(script("silent-server", "exec sleep 30\n"));
        // sleep neither listens nor exits, so the result comes only after the runner gives up
        // waiting. The process is kept, and stop() has to end it.
        status = ensureOnce(runner, dir.path());
        QCOMPARE(status.state, PhpServerRunner::ServerState::NotResponding);
        QVERIFY(runner.isRunning());
        runner.stop();
        QVERIFY(!runner.isRunning());
    }

    void theSettingsPage()
    {
        const QString ini = dir.filePath("page.ini");
        QSettings file(ini, QSettings::IniFormat);
        // The store prefixes every key with this scope, so "php/mode" lands at
        // "plugins/org.zoq.htmlpreview/php/mode" in the INI file.
        auto store = std::make_unique<QSettingsStore>(file, "plugins/org.zoq.htmlpreview");
        PhpPreviewPage page(*store, "plugins/org.zoq.htmlpreview");
        QCOMPARE(page.category(), std::string("HTML Preview"));
        QCOMPARE(page.title(), std::string("HTML Preview"));
        QCOMPARE(page.scope(), std::string("plugins/org.zoq.htmlpreview"));

        // The widget is created without a parent, so the unique_ptr owns it. The test destroys it
        // itself at the end, in place of the dialog.
        auto widget = std::unique_ptr<QWidget>(page.createWidget(nullptr));
        auto* mode = widget->findChild<QComboBox*>("php.mode");
        auto* run = widget->findChild<QGroupBox*>("php.runGroup");
        auto* server = widget->findChild<QGroupBox*>("php.serverGroup");
        auto* hint = widget->findChild<QLabel*>("php.modeHint");
        auto* path = widget->findChild<QLineEdit*>("php.path");
        QVERIFY(mode && run && server && hint && path);
        QCOMPARE(mode->count(), 4);
        QCOMPARE(mode->currentText(), QStringLiteral("Disabled (show instructions)"));
        QCOMPARE(path->text(), QString());
        QVERIFY(!widget->findChild<QCheckBox*>("php.liveRefresh")->isChecked());
        QCOMPARE(widget->findChild<QLineEdit*>("php.baseUrl")->text(), QStringLiteral("http://127.0.0.1:8000"));
        QCOMPARE(widget->findChild<QLineEdit*>("php.docRoot")->text(), QString());
        // Disabled enables neither group, and its hint opens with the same words as the CLI and
        // server hints.
        QVERIFY(!run->isEnabled() && !server->isEnabled());
        QVERIFY(hint->text().startsWith("Runs the file through PHP"));

        // Items are found by their data strings. builtin enables only the run group, and server
        // only the server group.
        mode->setCurrentIndex(mode->findData("builtin"));
        QVERIFY(run->isEnabled() && !server->isEnabled());
        QVERIFY(hint->text().startsWith("Serves the file through PHP's built-in web server"));
        mode->setCurrentIndex(mode->findData("server"));
        QVERIFY(!run->isEnabled() && server->isEnabled());
        QVERIFY(hint->text().startsWith("Runs the file through PHP"));

        mode->setCurrentIndex(mode->findData("cli"));
        // Surrounding spaces in the path and root are trimmed before storing, as the stored values
        // below show.
        path->setText("  /usr/bin/php  ");
        widget->findChild<QLineEdit*>("php.docRoot")->setText(" /srv/www ");
        page.apply();
        {
            // A second QSettings on the same file shows what apply() wrote. The block scope ends
            // it before the test goes on.
            QSettings stored(ini, QSettings::IniFormat);
            QCOMPARE(stored.value("plugins/org.zoq.htmlpreview/php/mode").toString(), QStringLiteral("cli"));
            QCOMPARE(stored.value("plugins/org.zoq.htmlpreview/php/path").toString(), QStringLiteral("/usr/bin/php"));
            QCOMPARE(stored.value("plugins/org.zoq.htmlpreview/php/server/docRoot").toString(),
                     QStringLiteral("/srv/www"));
        }
        // loadPhpConfig reads through the same store and turns the stored text into the enum and
        // path.
        PhpConfig config = loadPhpConfig(*store);
        QCOMPARE(config.mode, PhpMode::Cli);
        QCOMPARE(config.phpPath, std::string("/usr/bin/php"));

        // Reset brings back what is stored.
        path->setText("/elsewhere");
        mode->setCurrentIndex(0);
        // reset() throws away the unsaved edits to the path and mode and reloads both from the
        // store.
        page.reset();
        QCOMPARE(path->text(), QStringLiteral("/usr/bin/php"));
        QCOMPARE(mode->currentData().toString(), QStringLiteral("cli"));

        // A mode stored in capitals reads in any case and is written back in lower case.
        store->setString("php/mode", "BUILTIN");
        // The mode stored as "BUILTIN" is read without regard to case, and apply() rewrites it as
        // "builtin".
        page.reset();
        QCOMPARE(mode->currentData().toString(), QStringLiteral("builtin"));
        page.apply();
        QCOMPARE(store->getString("php/mode", ""), std::string("builtin"));

        // Once the dialog destroyed the widget, apply writes nothing.
        widget.reset();
        // After the widget is destroyed, apply() must leave the store alone: "kept" and "builtin"
        // both survive.
        store->setString("php/path", "kept");
        page.apply();
        QCOMPARE(store->getString("php/path", ""), std::string("kept"));
        QCOMPARE(store->getString("php/mode", ""), std::string("builtin"));
    }
};

QTEST_MAIN(TestPhp)
#include "tst_php.moc"
