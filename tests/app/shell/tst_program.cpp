// The short commands of the program, run as a real child process.
#include <cstring>

#include <elf.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/ProgramRun.h"
#include "support/TestPaths.h"

// The names of the symbols an ELF executable defines in its dynamic symbol
// table: what the dynamic linker and the plug-ins it loads can bind to.
QStringList definedDynamicSymbols(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole file is read once; every later read is a memcpy from this image at an offset that
    // fits has approved.
    const QByteArray image = file.readAll();
    // Tests offset + size <= image size without adding the two, so large values cannot wrap: with
    // a 1000-byte image, offset 990 and size 20 fail because 20 > 1000 - 990 = 10.
    auto fits = [&](quint64 offset, quint64 size) {
        return offset <= quint64(image.size()) && size <= quint64(image.size()) - offset;
    };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header))
        return {};
    // Copied into a local struct rather than cast in place, so the image buffer need not be
    // aligned for Elf64_Ehdr.
    std::memcpy(&header, image.constData(), sizeof header);
    // Accepts only a 64-bit ELF with standard-sized section entries whose whole section table lies
    // inside the image; the count is widened to 64 bits before multiplying, and past this check
    // section() may read any index below e_shnum.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr)
        || !fits(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr)))
        return {};
    // Callers must pass an index below e_shnum; the bound is not checked again here.
    auto section = [&](unsigned index) {
        Elf64_Shdr s;
        std::memcpy(&s, image.constData() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    QStringList names;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        // A dynamic symbol table names its string table through sh_link; a link out of range or a
        // table outside the image skips the section.
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header.e_shnum
            || !fits(symbols.sh_offset, symbols.sh_size))
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        // A string table outside the image ends the whole search with an empty list rather than
        // skipping this section.
        if (!fits(strings.sh_offset, strings.sh_size))
            return {};
        // Steps one 24-byte entry at a time and drops a trailing partial entry: sh_size 100 reads
        // offsets 0, 24, 48 and 72, then stops because 96 + 24 > 100.
        for (quint64 at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.constData() + symbols.sh_offset + at, sizeof symbol);
            const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
            // Keeps only symbols defined here with global or weak binding, since undefined entries
            // are imports; the null symbol at index 0 is undefined and drops out too.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)
                || symbol.st_name >= strings.sh_size)
                continue;
            const char* name = image.constData() + strings.sh_offset + symbol.st_name;
            // The length is capped at what remains of the string table: a 50-byte table and
            // st_name 45 allow at most 5 characters even without a terminator.
            names << QString::fromLatin1(name, qsizetype(qstrnlen(name, uint(strings.sh_size - symbol.st_name))));
        }
    }
    return names;
}

// Runs the built program as a child through ProgramRun to check exit status and output, and
// inspects the program files themselves for strings and exported symbols.
class TestProgram : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Stops early if the program is missing; a.txt and folder are named relatively by the data
        // rows, because shortCommands starts the program in m_dir.
        QVERIFY(QFile::exists(ProgramRun::program()));
        QFile a(m_dir.filePath("a.txt"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
    }

    void shortCommands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        // Each flag appears with its stored value, (unset) when none is stored, and an indented
        // description, ending in a blank line; the row below shows that a bad --log value and a
        // file leave this listing and status 0 unchanged.
        const QByteArray listing = "debug/pluginLoadTiming = (unset)\n"
                                   "    Log the aggregate plugin initialization time at startup.\n"
                                   "debug/fileWatchVerbose = (unset)\n"
                                   "    Log every raw filesystem change signal from the file watcher.\n"
                                   "debug/openFileTiming = (unset)\n"
                                   "    Log how long each stage of opening a file took (read+decode, setText, "
                                   "syntax, DocumentOpened fan-out, indent, activate).\n\n";
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("tarnwick 1.0.1\n");
        // With both --help and -v only the version line is printed, so the version request wins.
        QTest::newRow("help and version") << QStringList{"--help", "-v"} << 0 << QByteArray("tarnwick 1.0.1\n");
        QTest::newRow("debug-flag list with more")
            << QStringList{"--list-debug-flags", "--log=loud", "a.txt"} << 0 << listing;
        // Usage errors exit with status 2 and name the problem.
        QTest::newRow("diff with one file")
            << QStringList{"--diff", "a.txt"} << 2 << QByteArray("--diff expects exactly two files (got 1).\n");
        // Both missing files are reported, in argument order.
        QTest::newRow("diff with two missing files")
            << QStringList{"--diff", "gone1", "gone2"} << 2
            << QByteArray("--diff: 'gone1' does not exist.\n--diff: 'gone2' does not exist.\n");
        QTest::newRow("diff with a folder")
            << QStringList{"--diff", "a.txt", "folder"} << 2
            << QByteArray("--diff: 'folder' is a directory; comparing directories is not supported (use the "
                          "Folder Compare plugin).\n");
        // The bad --log level is reported before the --diff problem; a.txt exists in m_dir, so
        // only 'gone' is named.
        QTest::newRow("diff errors after option errors")
            << QStringList{"--diff", "--log", "loud", "a.txt", "gone"} << 2
            << QByteArray("Unknown --log level 'loud' (use trace, debug, info, warning or error).\n"
                          "--diff: 'gone' does not exist.\n");
    }
    void shortCommands()
    {
        QFETCH(QStringList, arguments);
        ProgramRun run;
        run.start(arguments, m_dir.path());
        QVERIFY(run.waitForExit());
        // Checked before the code so that a crash is not read as a status.
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QTEST(run.exitCode(), "status");
        QTEST(run.stdoutText(), "output");
    }

    void helpNamesTheProgramAndEveryOption()
    {
        ProgramRun run;
        run.start({"--help"});
        QVERIFY(run.waitForExit());
        QCOMPARE(run.exitCode(), 0);
        const QByteArray help = run.stdoutText();
        QVERIFY2(help.startsWith("Usage: tarnwick [options] [files...]\nTarnwick -- a modular, plugin-based text "
                                 "editor.\n"),
                 help.constData());
        // The failure message names the option missing from the help.
        for (const char* option : {"--log <level>", "--rendering <mode>", "--list-debug-flags", "--diff", "--viewer",
                                   "--readonly", "path:line[:column]"})
            QVERIFY2(help.contains(option), option);
        QVERIFY(!help.contains(zoqtest::binaryPathBytes()));
    }

    // A user's terminal gets warnings and errors only, --help included; the
    // information lines go to the log file.
    void terminalGetsNoInformationLines()
    {
        ProgramRun help;
        help.keepDefaultTerminalOutput();
        help.start({"--help"});
        QVERIFY(help.waitForExit());
        QCOMPARE(help.exitCode(), 0);
        // Information lines must stay off stderr even for --help, while the usage text still
        // reaches stdout.
        QVERIFY2(!help.stderrText().contains("window composition"), help.stderrText().constData());
        QVERIFY(help.stdoutText().startsWith("Usage: tarnwick"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This run opens a.txt in the test-hooks build with the variable set and must then exit on
        // its own with status 0 within the 30-second wait.
        environment.insert("ZOQ_TEST_CLOSE_AFTER_MS", "300");
        ProgramRun run(ProgramRun::Build::WithTestHooks);
        run.keepDefaultTerminalOutput();
        run.setEnvironment(environment);
        run.start({m_dir.filePath("a.txt")}, m_dir.path());
        QVERIFY(run.waitForExit(30000));
        QCOMPARE(run.exitCode(), 0);
        const QByteArray terminal = run.stderrText();
        QVERIFY2(!terminal.contains("window composition") && !terminal.contains("[info]"), terminal.constData());
        // The information line missing from stderr must instead be in the log file under the
        // generic data location.
        const QString log = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + "/Quorvane/Tarnwick/Diagnostics/log/zoq.log";
        QFile file(log);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(log));
        QVERIFY(file.readAll().contains("[info] window composition: "));
    }

    void shortCommandsNeedNoDisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The xcb platform with neither display variable set has no display to reach, so these
        // commands pass only if they finish without one.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        for (const QStringList& arguments :
             {QStringList{"--version"}, QStringList{"--help"}, QStringList{"--list-debug-flags"}}) {
            ProgramRun run;
            run.setEnvironment(environment);
            run.start(arguments);
            QVERIFY(run.waitForExit());
            QCOMPARE(run.exitStatus(), QProcess::NormalExit);
            QCOMPARE(run.exitCode(), 0);
        }
    }

    void listingShowsStoredValues()
    {
        const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + "/Quorvane/Tarnwick.ini";
        {
            // The inner block destroys QSettings, writing the value to the file before the child
            // starts.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("debug/openFileTiming", "Yes");
        }
        ProgramRun run;
        run.start({"--list-debug-flags"});
        QVERIFY(run.waitForExit());
        QVERIFY2(run.stdoutText().contains("debug/openFileTiming = Yes\n"), run.stdoutText().constData());
        QFile::remove(ini);
    }

    // The program users run has no code that reads the test variables; the
    // build for the tests has, which shows that the search finds them.
    void onlyTheTestBuildReadsTheTestVariables_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("answer prompts") << QByteArray("ZOQ_TEST_ANSWER_PROMPTS");
        QTest::newRow("close after") << QByteArray("ZOQ_TEST_CLOSE_AFTER_MS");
    }
    void onlyTheTestBuildReadsTheTestVariables()
    {
        QFETCH(QByteArray, variable);
        // A plain byte search over the whole file, so the name stored as a string anywhere in the
        // binary counts.
        QFile shipped(ProgramRun::program());
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QVERIFY(!shipped.readAll().contains(variable));
        QFile hooked(ProgramRun::program(ProgramRun::Build::WithTestHooks));
        QVERIFY(hooked.open(QIODevice::ReadOnly));
        // Finding the name in the test-hooks build shows the search works, which gives its absence
        // from the shipped build meaning.
        QVERIFY(hooked.readAll().contains(variable));
    }

    // Plug-ins find Lexilla's library interface in the program; the program's
    // own symbols stay inside it, so that the libraries and plug-ins loaded
    // after it do not look up their symbols among some eight thousand of them.
    void exportsTheLexillaInterfaceAndLittleElse()
    {
        for (const ProgramRun::Build build : {ProgramRun::Build::Shipped, ProgramRun::Build::WithTestHooks}) {
            const QStringList exported = definedDynamicSymbols(ProgramRun::program(build));
            // Empty means the file could not be read as a 64-bit ELF or defines no dynamic
            // symbols.
            QVERIFY2(!exported.isEmpty(), qPrintable(ProgramRun::program(build)));
            for (const char* name :
                 {"CreateLexer", "GetLexerCount", "GetLexerName", "GetLexerFactory", "LexerNameFromID",
                  "GetLibraryPropertyNames", "SetLibraryProperty", "GetNameSpace"})
                QVERIFY2(exported.contains(QLatin1String(name)), name);
            // Beside those, only what the linker itself defines (_start, _init, the
            // section bounds) and symbols the libraries ask the program for.
            QVERIFY2(exported.size() < 100, qPrintable(QString::number(exported.size())));
            QVERIFY(!exported.contains(QStringLiteral("main")));
        }
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
