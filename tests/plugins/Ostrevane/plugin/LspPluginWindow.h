/*
 * Runs the language server plug-in inside a real main window for end-to-end tests, with checks on
 * the child processes left behind. Session::prepare copies the two built plug-in libraries into a
 * sandbox, points the host at sandbox folders through environment variables and puts a private bin
 * folder first on PATH. Session::open then builds the window with a plug-in host whose logger is
 * swapped for a RecordingLogger that keeps every line and passes it on. Session::close destroys
 * the window and clears QSettings. The /proc helpers let tests check that server processes have
 * gone.
 */
#pragma once

// The language server plug-in as a user has it: the built plug-in library
// (with the workspace plug-in beside it) loaded by the real host into a real
// main window, server definitions in the plug-in's own data folder, server
// programs in a folder put first on the search path, the host's log lines
// recorded, the prompts answered from a script, and a look at the child
// processes this test process has.

#include <QtTest>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>
#include <unistd.h>

#include "app/MainWindowFixture.h"
#include "app/UiServiceTestSupport.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/ILogger.h"
#include "plugins/Ostrevane/LspTestSupport.h"
#include "plugins/PluginTestFiles.h"
#include "plugins/PluginWindow.h"
#include "pluginhost/PluginHostFactory.h"
#include "services/MainWindowDockBridge.h"
#include "services/MainWindowStatusBar.h"
#include "support/TestPaths.h"

namespace lsptest {

// Keeps each message as a line, echoes it to qInfo when ZOQ_TEST_ECHO_LOG is set, and forwards it
// to inner; inner stays null until Session::open wires in the host's own logger.
class RecordingLogger final : public ZOQ::plugin::ILogger {
public:
    ZOQ::plugin::ILogger* inner = nullptr;
    QStringList lines;

    void log(ZOQ::plugin::LogLevel level, std::string_view message) override
    {
        lines << QString::fromUtf8(message.data(), qsizetype(message.size()));
        if (qEnvironmentVariableIsSet("ZOQ_TEST_ECHO_LOG"))
            qInfo("log: %.*s", int(message.size()), message.data());
        if (inner)
            inner->log(level, message);
    }
    bool has(const QString& part) const { return count(part) > 0; }
    // Counts lines, not occurrences: a line holding the part twice adds one.
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    QString all() const { return lines.join('\n'); }
};

// The processes below this one that are still alive (not zombies), with their names.
inline QStringList liveDescendants()
{
    QMap<int, QPair<int, QString>> table; // pid -> (parent, name)
    // Entries that are not numbers, or processes gone before their stat file opens, are skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name lies between the first '(' and the last ')', since a name may itself hold
        // brackets or spaces; for "123 (a (b) c) S 100 ..." the name is "a (b) c", the state S and
        // the parent 100.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // After ") " the first field is the state and the second the parent pid; zombies (state Z)
        // are left out.
        if (rest.size() < 2 || rest[0] == "Z")
            continue;
        table.insert(pid, {rest[1].toInt(), QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    QStringList found;
    // Breadth-first from this process: each child found is queued in turn, so grandchildren are
    // found too, each reported as "pid name".
    QList<int> parents{int(getpid())};
    while (!parents.isEmpty()) {
        const int parent = parents.takeFirst();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it.value().first == parent) {
                found << QStringLiteral("%1 %2").arg(it.key()).arg(it.value().second);
                parents << it.key();
            }
        }
    }
    return found;
}

// The processes anywhere whose command line is exactly this (words joined by spaces).
inline QStringList processesRunning(const QString& commandLine)
{
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = cmdline.readAll();
        // cmdline holds the arguments separated and ended by NUL bytes; the last one is dropped
        // and the others become spaces, so "clangd\0--log=error\0" compares as "clangd
        // --log=error".
        if (text.endsWith('\0'))
            text.chop(1);
        if (QString::fromLocal8Bit(text.replace('\0', ' ')) == commandLine)
            found << entry;
    }
    return found;
}

struct Session {
    // The sandbox lives as long as the Session, so every folder and environment path below stays
    // valid for the whole test case.
    QTemporaryDir sandbox;
    QString bin;         // first on the search path
    QString definitions; // the plug-in's user definitions folder
    RecordingLogger logger;
    std::shared_ptr<uitest::ScriptedProvider> prompts;
    std::unique_ptr<ZOQ::MainWindow> window;

    // Call from initTestCase.
    void prepare()
    {
        // Runs before any window exists, since the environment variables set here are read when
        // the host starts.
        useProgramSettingsIdentity();
        const QString plugins = sandbox.filePath("plugins");
        QDir().mkpath(plugins);
        // Both libraries are copied so the workspace plug-in sits beside the language server
        // plug-in in the one plug-in folder the host is pointed at.
        for (const char* library : {ZOQ_OSTREVANE_PLUGIN, ZOQ_NETTLEWYN_PLUGIN}) {
            const QString file = QString::fromUtf8(library);
            QVERIFY2(QFile::copy(file, plugins + QLatin1Char('/') + QFileInfo(file).fileName()), library);
        }
        qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", QByteArray());
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
        // Matches the plug-in's data folder under ZOQ_PLUGIN_DATA_DIR, so JSON files written here
        // are read as the user's server definitions.
        definitions = sandbox.filePath("plugindata/org.zoq.lsp/lsp-servers");
        bin = sandbox.filePath("bin");
        QDir().mkpath(definitions);
        QDir().mkpath(bin);
        // Put first, so programs made in bin are found before any installed program of the same
        // name.
        qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    }

    // A program on the search path that runs the fake server with its arguments.
    void fakeServerProgram(const QString& name) const
    {
        const QString path = bin + QLatin1Char('/') + name;
        // The script execs python3 on the fixture server and passes every argument through "$@";
        // the permissions then make it executable for the owner only.
        plugintest::write(path, QByteArray("#!/bin/sh\nexec '") + ZOQ::test::python3Program().c_str() + "' '"
                                    + ZOQ::test::lspFixture("fake_lsp_server.py").toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void definition(const QString& name, const QByteArray& json) const
    {
        // Each definition is a JSON file named after its server; clearDefinitions removes only
        // *.json files.
        plugintest::write(definitions + QLatin1Char('/') + name + ".json", json);
    }
    void clearDefinitions() const
    {
        for (const QString& file : QDir(definitions).entryList({"*.json"}, QDir::Files))
            QFile::remove(definitions + QLatin1Char('/') + file);
    }

    void open(ZOQ::StartupOptions options = {})
    {
        // Each opening starts with an empty log and a fresh prompt script, so lines and answers
        // never carry over from an earlier window.
        logger.lines.clear();
        prompts = std::make_shared<uitest::ScriptedProvider>();
        // The host's own logger is kept as inner and replaced by the recorder, so every line is
        // recorded and still reaches the host's log.
        ZOQ::PluginHostMaker maker = [this](ZOQ::MainWindow&, ZOQ::plugin_host::PluginHostServices services) {
            logger.inner = services.logger;
            services.logger = &logger;
            return ZOQ::plugin_host::PluginHostFactory::create(std::move(services));
        };
        window = std::make_unique<ZOQ::MainWindow>(std::move(options), maker);
        // Messages are dropped so no dialog can block the test.
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        window->setPromptProvider(prompts);
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Fails unless the window was shown and the plug-in came up active.
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.lsp"));
    }
    void close()
    {
        // The window is destroyed before the settings are cleared.
        window.reset();
        QSettings().clear();
    }

    ZOQ::MainWindowEditorService& editor() const { return *window->privateState()->editorService; }
    ZOQ::plugin_host::IPluginHost& host() const { return *window->privateState()->pluginHost; }
    QString status() const { return window->privateState()->statusBar->messageText(); }
    // The text of the plug-in's status segment, empty while it is hidden or absent.
    QString segment() const
    {
        // Found by the "LSP: " prefix among the status bar's segment labels; a hidden label gives
        // an empty string, as does a missing one.
        for (QLabel* label : window->privateState()->statusBar->segmentLabels()) {
            if (label->text().startsWith(QLatin1String("LSP: ")))
                return label->isVisibleTo(window.get()) ? label->text() : QString();
        }
        return {};
    }
    // Finds menu actions by their path of titles.
    QAction* entry(const QStringList& path) const { return plugintest::menuEntry(*window, path); }
    QAction* codeNavigation(const QString& title) const { return entry({"Search", "Code Navigation", title}); }
    QAction* editEntry(const QString& title) const { return entry({"Edit", title}); }
    std::uint64_t openFile(const QString& path) const { return window->openFileAsDocument(path); }
};

} // namespace lsptest
