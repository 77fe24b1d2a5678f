/*
 * Tests the logging layer: placeholder expansion in formatLogLine, level names, how LogConfig
 * merges settings with the ZOQ_LOG_* variables and configureLogger's command-line level, and
 * QtLogger's file output. The file tests cover size-based rotation, a private log folder, separate
 * terminal and file thresholds, the Qt message handler with its early-capture buffer, and whole
 * lines from concurrent threads. StderrCapture is used to read what reaches the terminal.
 * cleanup() unsets the environment variables after each test so one test's values do not leak into
 * the next.
 */
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "shell/Diagnostics.h"
#include "shell/LogConfig.h"
#include "shell/LogFormat.h"
#include "shell/QtLogger.h"
#include "StderrCapture.h"

using namespace ZOQ;
using plugin::LogLevel;

Q_DECLARE_METATYPE(LogLevel)

namespace {

// Returns '<missing>' when the file cannot be opened, so a missing file is never mistaken for an
// expected empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// On failure, QVERIFY returns only from this helper; the calling test is marked failed but keeps
// running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Formats a line as only its message, so file contents compare as plain lines.
LogConfig plainLines()
{
    LogConfig config;
    config.format = "%m";
    return config;
}

} // namespace

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (const char* name : {"ZOQ_LOG_LEVEL", "ZOQ_LOG_NO_FILE", "ZOQ_LOG_FILE"})
            qunsetenv(name);
    }

    void formatLine_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        // Fixed time and thread texts keep the output predictable; level 3 renders as 'warning'.
        QTest::newRow("default") << "%T [%L] %m" << 3 << "TIME [warning] x";
        QTest::newRow("doubled percent") << "100%% %m" << 2 << "100% x";
        // An unknown placeholder is copied literally, percent sign included.
        QTest::newRow("unknown letter stays") << "%q%m" << 2 << "%qx";
        QTest::newRow("trailing percent stays") << "%m%" << 2 << "x%";
        // A level outside 0 to 4 renders as 'log'.
        QTest::newRow("level out of range") << "%L" << 7 << "log";
        QTest::newRow("thread id") << "[%t] %m" << 0 << "[TID] x";
        QTest::newRow("no placeholders") << "plain" << 4 << "plain";
    }
    void formatLine()
    {
        QFETCH(QString, format);
        QFETCH(int, level);
        QFETCH(QString, expected);
        const std::string line = formatLogLine(format.toStdString(), static_cast<LogLevel>(level), "TIME", "TID", "x");
        QCOMPARE(QString::fromStdString(line), expected);
    }

    void messageIsInsertedUnchanged()
    {
        // Placeholders inside the message are not expanded, and its newline is kept.
        QCOMPARE(formatLogLine("%m", LogLevel::Info, "", "", "a%Tb\nc"), std::string("a%Tb\nc"));
    }

    void levelFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level"); // -1: refused
        // Names match case-insensitively onto trace 0, debug 1, info 2, warning 3 and error 4;
        // abbreviations and surrounding spaces are refused.
        QTest::newRow("capitals") << "WARNING" << 3;
        QTest::newRow("mixed case") << "Info" << 2;
        QTest::newRow("trace") << "trace" << 0;
        QTest::newRow("error") << "error" << 4;
        QTest::newRow("shortened") << "warn" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("leading space") << " info" << -1;
    }
    void levelFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        const auto parsed = logLevelFromName(name.toStdString());
        // has_value must agree with whether the row expects a level.
        QCOMPARE(parsed.has_value(), level >= 0);
        if (parsed)
            QCOMPARE(static_cast<int>(*parsed), level);
    }

    void configFromSettings_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QVariantMap>("environment");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("fileLevel");
        QTest::addColumn<bool>("fileEnabled");
        QTest::addColumn<qulonglong>("maxBytes");
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<QString>("format");
        const QVariantMap none;
        // Defaults: terminal at warning, file at info, file output on, 1048576 bytes, three files,
        // format '%T [%L] %m'.
        QTest::newRow("defaults") << none << none << 3 << 2 << true << 1048576ull << 3 << "%T [%L] %m";
        // log/level alone sets both thresholds, so 'debug' gives 1 and 1.
        QTest::newRow("level sets both") << QVariantMap{{"log/level", "debug"}} << none << 1 << 1 << true << 1048576ull
                                         << 3 << "%T [%L] %m";
        QTest::newRow("info on the terminal too")
            << QVariantMap{{"log/level", "info"}} << none << 2 << 2 << true << 1048576ull << 3 << "%T [%L] %m";
        // log/fileLevel overrides only the file threshold: trace with ERROR gives 0 and 4.
        QTest::newRow("file level of its own") << QVariantMap{{"log/level", "trace"}, {"log/fileLevel", "ERROR"}}
                                               << none << 0 << 4 << true << 1048576ull << 3 << "%T [%L] %m";
        QTest::newRow("bad level ignored")
            << QVariantMap{{"log/level", "loud"}} << none << 3 << 2 << true << 1048576ull << 3 << "%T [%L] %m";
        // Zero or negative byte limits fall back to the 1048576 default.
        QTest::newRow("zero bytes is the default")
            << QVariantMap{{"log/maxFileBytes", 0}} << none << 3 << 2 << true << 1048576ull << 3 << "%T [%L] %m";
        QTest::newRow("negative bytes is the default")
            << QVariantMap{{"log/maxFileBytes", -5}} << none << 3 << 2 << true << 1048576ull << 3 << "%T [%L] %m";
        // A file count below one is clamped to 1 rather than reset to 3, while a positive byte
        // limit is kept as given.
        QTest::newRow("max files below one") << QVariantMap{{"log/maxFiles", -4}, {"log/maxFileBytes", 500}} << none
                                             << 3 << 2 << true << 500ull << 1 << "%T [%L] %m";
        QTest::newRow("empty format") << QVariantMap{{"log/format", ""}} << none << 3 << 2 << true << 1048576ull << 3
                                      << "%T [%L] %m";
        // ZOQ_LOG_LEVEL overrides log/level and sets both thresholds: info in the settings and
        // error in the environment give 4 and 4.
        QTest::newRow("environment level wins")
            << QVariantMap{{"log/level", "info"}} << QVariantMap{{"ZOQ_LOG_LEVEL", "error"}} << 4 << 4 << true
            << 1048576ull << 3 << "%T [%L] %m";
        // An unrecognised environment level is ignored, leaving the settings' debug in force.
        QTest::newRow("bad environment level ignored")
            << QVariantMap{{"log/level", "debug"}} << QVariantMap{{"ZOQ_LOG_LEVEL", "verbose"}} << 1 << 1 << true
            << 1048576ull << 3 << "%T [%L] %m";
        QTest::newRow("ZOQ_LOG_FILE turns the file on")
            << QVariantMap{{"log/fileEnabled", false}} << QVariantMap{{"ZOQ_LOG_FILE", "1"}} << 3 << 2 << true
            << 1048576ull << 3 << "%T [%L] %m";
        // ZOQ_LOG_NO_FILE switches the file off even when set to an empty value, and it wins over
        // ZOQ_LOG_FILE.
        QTest::newRow("empty ZOQ_LOG_NO_FILE beats ZOQ_LOG_FILE")
            << none << QVariantMap{{"ZOQ_LOG_NO_FILE", ""}, {"ZOQ_LOG_FILE", "1"}} << 3 << 2 << false << 1048576ull << 3
            << "%T [%L] %m";
    }
    void configFromSettings()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QVariantMap, environment);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("t.ini"), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        // A fresh QSettings reads the synced file back, so values pass through their INI text form
        // as real settings do.
        QSettings reread(dir.filePath("t.ini"), QSettings::IniFormat);
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toString().toUtf8());

        const LogConfig config = LogConfig::fromSettings(reread);
        QTEST(static_cast<int>(config.level), "level");
        QTEST(static_cast<int>(config.fileLevel), "fileLevel");
        QTEST(config.fileEnabled, "fileEnabled");
        QTEST(static_cast<qulonglong>(config.maxFileBytes), "maxBytes");
        QTEST(config.maxFiles, "maxFiles");
        QTEST(QString::fromStdString(config.format), "format");
    }

    void commandLineWinsOverEnvironmentAndSettings()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("t.ini"), QSettings::IniFormat);
        settings.setValue("log/level", "info");
        qputenv("ZOQ_LOG_LEVEL", "error");
        QtLogger logger;
        // The third argument is the command-line level, and it beats both the environment's error
        // and the settings' info for both thresholds; the last argument is the folder under which
        // log/zoq.log is written.
        configureLogger(logger, settings, "debug", dir.path());
        QCOMPARE(logger.config().level, LogLevel::Debug);
        QCOMPARE(logger.config().fileLevel, LogLevel::Debug);
        logger.log(LogLevel::Debug, "Test: reaches the file");
        QVERIFY(readFile(dir.filePath("log/zoq.log")).contains("[debug] Test: reaches the file"));
    }

    void fileLineHasTimeLevelAndMessage()
    {
        QTemporaryDir dir;
        QtLogger logger;
        const QString path = dir.filePath("deep/log/zoq.log");
        // The missing 'deep/log' folders are created on demand, and zero limits still allow
        // writing.
        logger.setFileOutput(path.toStdString(), 0, 0);
        logger.writeToFile(LogLevel::Warning, "x");
        const QByteArray line = readFile(path);
        // The default format gives a UTC timestamp to the second, followed by the level in
        // brackets.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[warning\] x\n$)")
                     .match(QString::fromUtf8(line))
                     .hasMatch(),
                 line.constData());
    }

    // The log tells what the user opened and did: its folder is made theirs
    // alone by the logger itself, also when it was there with the usual rights.
    void logFolderIsPrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Diagnostics/log");
        // In the first pass the logger creates the folder; in the second pass the folder is set to
        // 0755 before the logger opens it.
        for (const bool existed : {false, true}) {
            if (existed)
                ::chmod(QFile::encodeName(folder).constData(), 0755);
            QtLogger logger;
            logger.setFileOutput((folder + "/zoq.log").toStdString(), 0, 0);
            logger.writeToFile(LogLevel::Warning, "x");
            QVERIFY(readFile(folder + "/zoq.log").contains("x"));
            struct stat info {};
            // lstat is used so that a link in place of the folder would not be followed.
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0700u);
        }
    }

    void rotation_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("three files") << 3 << QStringList{"zoq.log", "zoq.log.1", "zoq.log.2"}
                                     << QStringList{"zoq.log.3"};
        QTest::newRow("one file") << 1 << QStringList{"zoq.log"} << QStringList{"zoq.log.1"};
        // Zero and negative counts act like one: only the live file, with no numbered copies.
        QTest::newRow("zero") << 0 << QStringList{"zoq.log"} << QStringList{"zoq.log.1"};
        QTest::newRow("negative") << -4 << QStringList{"zoq.log"} << QStringList{"zoq.log.1"};
    }
    void rotation()
    {
        QFETCH(int, maxFiles);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("t.ini"), QSettings::IniFormat);
        settings.setValue("log/maxFiles", maxFiles);
        // 'line number N' plus its newline is 14 bytes, over the 10-byte limit, so every write
        // causes a rotation.
        settings.setValue("log/maxFileBytes", 10);
        settings.setValue("log/format", "%m");
        QtLogger logger;
        configureLogger(logger, settings, QString(), dir.path());
        // Each line reaches the limit, so the set rotates after every line.
        for (int i = 1; i <= 4; ++i)
            logger.writeToFile(LogLevel::Info, "line number " + std::to_string(i));
        const QDir logDir(dir.filePath("log"));
        for (const QString& name : present)
            QVERIFY2(logDir.exists(name), qPrintable(name));
        for (const QString& name : absent)
            QVERIFY2(!logDir.exists(name), qPrintable(name));
        QCOMPARE(readFile(logDir.filePath("zoq.log")), QByteArray());
        if (maxFiles >= 3) {
            QCOMPARE(readFile(logDir.filePath("zoq.log.1")), QByteArray("line number 4\n"));
            QCOMPARE(readFile(logDir.filePath("zoq.log.2")), QByteArray("line number 3\n"));
        }
    }

    void lineBelowLimitDoesNotRotate()
    {
        QTemporaryDir dir;
        QtLogger logger;
        logger.setConfig(plainLines());
        const QString path = dir.filePath("zoq.log");
        // 'short' plus its newline is 6 bytes, so two lines total 12, well below 100, and nothing
        // rotates.
        logger.setFileOutput(path.toStdString(), 100, 2);
        logger.writeToFile(LogLevel::Info, "short");
        logger.writeToFile(LogLevel::Info, "short");
        QCOMPARE(readFile(path), QByteArray("short\nshort\n"));
        QVERIFY(!QFile::exists(path + ".1"));
    }

    void leftoverAboveLimitRotatesAfterFirstLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("zoq.log");
        // 201 leftover bytes already exceed the 100-byte limit, and the check comes after the
        // write, so 'new' is appended before the whole file moves to .1.
        writeFile(path, QByteArray(200, 'o') + '\n');
        QtLogger logger;
        logger.setConfig(plainLines());
        logger.setFileOutput(path.toStdString(), 100, 2);
        logger.writeToFile(LogLevel::Info, "new");
        QCOMPARE(readFile(path), QByteArray());
        QCOMPARE(readFile(path + ".1"), QByteArray(200, 'o') + "\nnew\n");
    }

    void unopenableFileLeavesOutputOff()
    {
        QTemporaryDir dir;
        // A file sits where the log folder should be, so opening fails and the write that follows
        // goes nowhere.
        writeFile(dir.filePath("blocker"), "a file where a folder should be");
        QtLogger logger;
        logger.setFileOutput(dir.filePath("blocker/log/zoq.log").toStdString(), 10, 2);
        logger.writeToFile(LogLevel::Error, "goes nowhere");
        QVERIFY(!QFile::exists(dir.filePath("blocker/log/zoq.log")));
    }

    void consoleAndFileThresholdsAreSeparate()
    {
        QTemporaryDir dir;
        QtLogger logger;
        LogConfig config = plainLines();
        config.level = LogLevel::Trace;
        config.fileLevel = LogLevel::Error;
        logger.setConfig(config);
        const QString path = dir.filePath("zoq.log");
        logger.setFileOutput(path.toStdString(), 0, 0);
        StderrCapture capture;
        logger.log(LogLevel::Warning, "Test: a warning");
        logger.log(LogLevel::Error, "Test: an error");
        const QByteArray echoed = capture.text();
        // Both messages pass the Trace terminal threshold and carry a '[zoq] ' prefix that the
        // '%m' file format lacks; only the error passes the Error file threshold.
        QCOMPARE(echoed, QByteArray("[zoq] Test: a warning\n[zoq] Test: an error\n"));
        QCOMPARE(readFile(path), QByteArray("Test: an error\n"));
    }

    void consoleThresholdFilters()
    {
        QtLogger logger;
        LogConfig config;
        config.level = LogLevel::Error;
        // With the terminal threshold at Error, a warning prints nothing.
        logger.setConfig(config);
        StderrCapture capture;
        logger.log(LogLevel::Warning, "Test: hidden");
        QCOMPARE(capture.text(), QByteArray());
    }

    void qtMessagesGoThroughTheInstalledLogger()
    {
        QTemporaryDir dir;
        QtLogger logger;
        logger.setConfig(plainLines());
        const QString path = dir.filePath("zoq.log");
        logger.setFileOutput(path.toStdString(), 0, 0);
        logger.installAsQtMessageHandler();
        StderrCapture capture;
        qWarning("Test: from Qt");
        qDebug("Test: below the threshold");
        const QByteArray echoed = capture.text();
        // Qt messages reach the terminal without the '[zoq] ' prefix; qDebug is below both default
        // thresholds, so it reaches neither output.
        QCOMPARE(echoed, QByteArray("Test: from Qt\n"));
        QCOMPARE(readFile(path), QByteArray("Test: from Qt\n"));
    }

    void earlyCaptureKeepsTheFirstThousand()
    {
        // Starts a static buffer that holds Qt messages until a logger installs itself as the
        // handler.
        QtLogger::beginEarlyCapture();
        {
            // Information is kept for the file, not shown on the terminal.
            StderrCapture capture;
            // 1001 messages are sent, but only the first 1000 are kept, so 'early 1001' is lost.
            for (int i = 1; i <= 1001; ++i)
                qInfo("early %d", i);
            QCOMPARE(capture.text(), QByteArray());
        }
        QTemporaryDir dir;
        QtLogger logger;
        logger.setConfig(plainLines());
        const QString path = dir.filePath("zoq.log");
        logger.setFileOutput(path.toStdString(), 0, 0);
        // Installing the handler writes the buffer to the file set just before, so setFileOutput
        // must come first.
        logger.installAsQtMessageHandler();
        const QList<QByteArray> lines = readFile(path).split('\n');
        QCOMPARE(lines.size(), 1001); // 1000 lines and the empty rest after the last break
        QCOMPARE(lines.first(), QByteArray("early 1"));
        QCOMPARE(lines.at(999), QByteArray("early 1000"));

        // A second logger finds the buffer empty.
        QtLogger second;
        second.setConfig(plainLines());
        second.setFileOutput(dir.filePath("second.log").toStdString(), 0, 0);
        second.installAsQtMessageHandler();
        // The first install emptied the buffer, so this second file stays empty.
        QCOMPARE(readFile(dir.filePath("second.log")), QByteArray());
    }

    // Before the settings are read the terminal gets warnings and errors, or
    // what ZOQ_LOG_LEVEL asks for.
    void earlyCaptureShowsWarningsOnTheTerminal()
    {
        QtLogger::beginEarlyCapture();
        {
            StderrCapture capture;
            qInfo("Test: early information");
            qWarning("Test: early warning");
            qCritical("Test: early error");
            QCOMPARE(capture.text(), QByteArray("Test: early warning\nTest: early error\n"));
        }
        // The variable is set during capture and applies to the very next message.
        qputenv("ZOQ_LOG_LEVEL", "info");
        {
            StderrCapture capture;
            qInfo("Test: asked for");
            QCOMPARE(capture.text(), QByteArray("Test: asked for\n"));
        }
        QTemporaryDir dir;
        QtLogger drain;
        drain.setConfig(plainLines());
        drain.setFileOutput(dir.filePath("drain.log").toStdString(), 0, 0);
        drain.installAsQtMessageHandler();
        // The drain receives all four buffered messages in order, including those already echoed
        // to the terminal.
        QCOMPARE(readFile(dir.filePath("drain.log")),
                 QByteArray("Test: early information\nTest: early warning\nTest: early error\nTest: asked for\n"));
    }

    void destroyedLoggerRestoresQtHandler()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("zoq.log");
        {
            QtLogger logger;
            logger.setFileOutput(path.toStdString(), 0, 0);
            logger.installAsQtMessageHandler();
        }
        // The logger has gone out of scope, so this warning no longer reaches its file.
        qWarning("Test: after the logger");
        QCOMPARE(readFile(path), QByteArray());
    }

    void linesFromManyThreadsStayWhole()
    {
        QTemporaryDir dir;
        QtLogger logger;
        LogConfig config;
        config.format = "%t|%m|";
        // Terminal level Error keeps the 1200 Info messages off the terminal, while the file
        // threshold, still at its info default, takes them all.
        config.level = LogLevel::Error;
        logger.setConfig(config);
        const QString path = dir.filePath("zoq.log");
        // 4096-byte files force rotation during the run, so lines spread over several files; 50
        // files hold more than the roughly 50 KB written.
        logger.setFileOutput(path.toStdString(), 4096, 50);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < 300; ++i)
                    logger.log(LogLevel::Info, "thread " + std::to_string(t) + " message " + std::to_string(i));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Each line must hold exactly one thread id and one complete message; an interleaved write
        // would break this pattern.
        const QRegularExpression shape(R"(^0x[0-9a-f]+\|thread \d message \d+\|$)");
        int total = 0;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            for (const QByteArray& line : readFile(dir.filePath(name)).split('\n')) {
                if (line.isEmpty())
                    continue;
                QVERIFY2(shape.match(QString::fromUtf8(line)).hasMatch(), line.constData());
                ++total;
            }
        }
        // Four threads each log 300 messages, so no line may be lost across the rotated files.
        QCOMPARE(total, 1200);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
