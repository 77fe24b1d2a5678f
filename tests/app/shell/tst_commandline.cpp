/*
 * Drives the command-line parser through table-driven Qt tests. The parse helper puts a program
 * path in front of each row's arguments, fileTarget checks how a path:line:column argument is
 * split, and parse compares every set boolean option as one space-joined string, plus errors, file
 * paths, log level and rendering mode. versionAndHelpTexts depends on initTestCase having set the
 * application name and version first. validateDiff builds a scratch directory with files, a folder
 * and links, and checks the messages validateDiffRequest returns for each pair.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "shell/CommandLine.h"

using namespace ZOQ;

class TestCommandLine : public QObject {
    Q_OBJECT

    static StartupOptions parse(const QStringList& arguments)
    {
        // Adds an absolute program path as the first argument so the rows list only options. The
        // version text takes its name from this path's base name, which is why it comes out in
        // lower case here.
        return parseCommandLine(QStringList{"/opt/tarnwick/bin/tarnwick"} + arguments);
    }

private slots:
    // Must run before versionAndHelpTexts, whose expected version string is the one set here.
    void initTestCase()
    {
        QCoreApplication::setApplicationName("Tarnwick");
        QCoreApplication::setApplicationVersion("1.0.1");
    }

    void fileTarget_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::newRow("line and column") << "a.txt:12:5"
                                         << "a.txt" << 12 << 5;
        QTest::newRow("line only") << "a.txt:12"
                                   << "a.txt" << 12 << -1;
        QTest::newRow("colon in the path") << "a:b:12:5"
                                           << "a:b" << 12 << 5;
        QTest::newRow("at most two numbers") << "x:1:2:3"
                                             << "x:1" << 2 << 3;
        // When the suffix does not parse, the whole argument stays the path and both line and
        // column are -1.
        QTest::newRow("empty suffix") << "a.txt:"
                                      << "a.txt:" << -1 << -1;
        QTest::newRow("colon first") << ":12"
                                     << ":12" << -1 << -1;
        QTest::newRow("not digits") << "a.txt:12x"
                                    << "a.txt:12x" << -1 << -1;
        // A number beyond int range makes the whole suffix fail rather than being clipped.
        QTest::newRow("too large") << "a.txt:99999999999"
                                   << "a.txt:99999999999" << -1 << -1;
        QTest::newRow("drive-like name") << "C:12"
                                         << "C" << 12 << -1;
        // Zero is a valid line and column, so -1, not 0, marks a value that was not given.
        QTest::newRow("zero accepted") << "f:0:0"
                                       << "f" << 0 << 0;
        QTest::newRow("plain") << "notes.md"
                               << "notes.md" << -1 << -1;
        // A minus sign is not a digit, so 'f:-3' stays a plain path.
        QTest::newRow("sign is not a digit") << "f:-3"
                                             << "f:-3" << -1 << -1;
    }
    void fileTarget()
    {
        QFETCH(QString, argument);
        const StartupOptions::FileTarget target = parseFileTarget(argument);
        QTEST(target.path, "path");
        // line and column are cast to int to match the int columns, where -1 means absent.
        QTEST(static_cast<int>(target.line), "line");
        QTEST(static_cast<int>(target.column), "column");
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("flags"); // the set flags, space-separated
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("logLevel");
        QTest::addColumn<QString>("rendering");
        const QStringList none;
        QTest::newRow("nothing") << none << "" << none << none << ""
                                 << "";
        // With both given, only version is set, so version takes precedence over help.
        QTest::newRow("help and version") << QStringList{"--help", "--version"} << "version" << none << none << ""
                                          << "";
        // Help ends parsing before the bad --log value is checked, so no error is reported and no
        // level is kept.
        QTest::newRow("help beats a bad level") << QStringList{"-h", "--log", "loud"} << "help" << none << none << ""
                                                << "";
        // Listing debug flags clears everything else: no error for the bad level and no files.
        QTest::newRow("debug-flag list beats everything")
            << QStringList{"--list-debug-flags", "--log=loud", "a.txt"} << "listDebugFlags" << none << none << ""
            << "";
        // Level names are stored in lower case whatever case was typed.
        QTest::newRow("level in capitals") << QStringList{"--log", "WARNING"} << "" << none << none << "warning"
                                           << "";
        // An unknown level records an error but still keeps the file arguments.
        QTest::newRow("unknown level")
            << QStringList{"--log=Verbose", "a.txt"} << ""
            << QStringList{"Unknown --log level 'Verbose' (use trace, debug, info, warning or error)."}
            << QStringList{"a.txt"} << ""
            << "";
        QTest::newRow("rendering in capitals") << QStringList{"--rendering", "CPU"} << "" << none << none << ""
                                               << "cpu";
        QTest::newRow("unknown rendering")
            << QStringList{"--rendering=vulkan"} << ""
            << QStringList{"Unknown --rendering mode 'vulkan' (use gpu or cpu)."} << none << ""
            << "";
        // Files keep command-line order, and the ':3' suffix is removed from the stored path.
        QTest::newRow("files in order") << QStringList{"b.txt:3", "a.txt"} << "" << none
                                        << QStringList{"b.txt", "a.txt"} << ""
                                        << "";
        QTest::newRow("viewer and read-only")
            << QStringList{"--viewer", "--readonly", "a"} << "viewer readOnly" << none << QStringList{"a"} << ""
            << "";
        // diffRequested and viewer are set even when the count is wrong, but diff stays empty and
        // the files are dropped.
        QTest::newRow("diff with three files") << QStringList{"--diff", "a", "b", "c"} << "diffRequested viewer"
                                               << QStringList{"--diff expects exactly two files (got 3)."} << none << ""
                                               << "";
        // A valid pair fills diff and leaves files empty; diffPairKeepsBothPaths checks the two
        // paths.
        QTest::newRow("diff with two files")
            << QStringList{"--diff", "a", "b"} << "diffRequested viewer diff" << none << none << ""
            << "";
        // An unknown option drops every file, even one given before it; the message names the
        // option without its dashes.
        QTest::newRow("unknown option drops the files") << QStringList{"a.txt", "--frobnicate", "b.txt"} << ""
                                                        << QStringList{"Unknown option 'frobnicate'."} << none << ""
                                                        << "";
        QTest::newRow("missing value") << QStringList{"--log"} << "" << QStringList{"Missing value after '--log'."}
                                       << none << ""
                                       << "";
        // Everything after '--' is a file, even text that looks like an option.
        QTest::newRow("files after --") << QStringList{"--", "--viewer"} << "" << none << QStringList{"--viewer"} << ""
                                        << "";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, flags);
        QFETCH(QStringList, files);
        const StartupOptions options = TestCommandLine::parse(arguments);
        QStringList set;
        // Each option has a fixed name in a fixed order, so the joined string is stable: '--diff a
        // b' gives 'diffRequested viewer diff'.
        const std::pair<const char*, bool> all[] = {{"help", options.showHelp},
                                                    {"version", options.showVersion},
                                                    {"listDebugFlags", options.listDebugFlags},
                                                    {"diffRequested", options.diffRequested},
                                                    {"viewer", options.viewer},
                                                    {"readOnly", options.readOnly},
                                                    {"diff", options.diff.has_value()}};
        for (const auto& [name, on] : all) {
            if (on)
                set.append(QString::fromLatin1(name));
        }
        QCOMPARE(set.join(' '), flags);
        // QTEST fetches the expected errors itself, so no QFETCH is needed for that column.
        QTEST(options.errors, "errors");
        QStringList paths;
        for (const StartupOptions::FileTarget& target : options.files)
            paths.append(target.path);
        QCOMPARE(paths, files);
        QTEST(options.logLevel, "logLevel");
        QTEST(options.rendering, "rendering");
    }

    void versionAndHelpTexts()
    {
        QCOMPARE(parse({"--version"}).versionText, QStringLiteral("tarnwick 1.0.1"));
        QCOMPARE(parseCommandLine({"C:\\Apps\\Tarnwick.exe", "-v"}).versionText, QStringLiteral("Tarnwick 1.0.1"));
        // Qt writes the process's own first argument into the usage line.
        const QString self = QCoreApplication::arguments().constFirst();
        const QString help = parseCommandLine({self, "--help"}).helpText;
        // The expected name is this test binary's own, because self is this process's first
        // argument.
        QVERIFY2(help.startsWith("Usage: tst_app_commandline [options] [files...]\n"), qPrintable(help));
        QVERIFY(help.contains("Tarnwick -- a modular, plugin-based text editor."));
        QVERIFY(help.contains("--list-debug-flags  List the recognised debug flags and exit."));
        // Checks the order of option lines in the help, not only that they appear.
        QVERIFY(help.indexOf("--log <level>") < help.indexOf("--rendering <mode>"));
        QVERIFY(help.indexOf("--viewer") < help.indexOf("--readonly"));
    }

    void diffPairKeepsBothPaths()
    {
        const StartupOptions options = parse({"--diff", "left.txt", "right.txt:3"});
        QVERIFY(options.diff);
        QCOMPARE(options.diff->left, QStringLiteral("left.txt"));
        // Unlike plain file arguments, diff paths keep their ':3' suffix unparsed.
        QCOMPARE(options.diff->right, QStringLiteral("right.txt:3"));
        QVERIFY(options.files.isEmpty());
    }

    void validateDiff_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("two files") << "a.txt"
                                   << "b.txt" << QStringList{};
        QTest::newRow("folder on the right")
            << "a.txt"
            << "folder"
            << QStringList{"--diff: 'folder' is a directory; comparing directories is not supported (use the "
                           "Folder Compare plugin)."};
        // Each side is checked on its own, giving one error per missing file, left first.
        QTest::newRow("two missing") << "gone1"
                                     << "gone2"
                                     << QStringList{"--diff: 'gone1' does not exist.",
                                                    "--diff: 'gone2' does not exist."};
        // A link to a regular file passes because the link is followed.
        QTest::newRow("link to a file") << "link"
                                        << "a.txt" << QStringList{};
        // A link whose target is missing counts as a file that does not exist.
        QTest::newRow("dangling link") << "dangling"
                                       << "a.txt" << QStringList{"--diff: 'dangling' does not exist."};
        // /dev/null exists but is not a regular file, so it gets its own message.
        QTest::newRow("not a regular file") << "/dev/null"
                                            << "a.txt" << QStringList{"--diff: '/dev/null' is not a regular file."};
    }
    void validateDiff()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QTemporaryDir dir;
        // The relative names in the rows resolve against this scratch directory, made current for
        // each row.
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile("a.txt").open(QIODevice::WriteOnly);
        QFile("b.txt").open(QIODevice::WriteOnly);
        QDir().mkdir("folder");
        QFile::link("a.txt", "link");
        // 'nowhere' is never created, so 'dangling' points at nothing.
        QFile::link("nowhere", "dangling");
        StartupOptions options;
        options.diff = StartupOptions::DiffRequest{left, right};
        QTEST(validateDiffRequest(options), "errors");
        // Options without a diff request always validate with no errors.
        QVERIFY(validateDiffRequest(StartupOptions{}).isEmpty());
        // Leaves the scratch directory so the current directory is not inside a folder that is
        // removed when dir goes out of scope.
        QDir::setCurrent(QDir::tempPath());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
