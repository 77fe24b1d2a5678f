// The manager's connections: one server per language, found on the search
// path or the login shell's, launched with its arguments and root, and
// handed its documents once it has answered "initialize"; a second root is
// added only for a server that takes folder changes; a missing or mistyped
// server is reported once and marked unavailable every time.
#include <QtTest>

#include <QJsonArray>

#include "plugins/Ostrevane/discovery/CompileDb.h"
#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/ManagerTestSupport.h"

using namespace ZOQ;
using lsp::LspManager;
using lsp::ServerState;

namespace {

// Records each onStateChanged call, so a test can check both the order of states and the count
// reported with each.
struct StateChange {
    std::string language;
    ServerState state;
    int count;
};

} // namespace

class TestConnections : public QObject, test::ManagerFixture {
    Q_OBJECT

    std::vector<StateChange> states;

    // makeManager replaces manager on every call, so the state hook must be attached after it; a
    // hook set on the previous manager would go with that manager.
    void make(std::vector<lsp::ServerConfig> configs)
    {
        makeManager(std::move(configs));
        manager->onStateChanged = [this](const std::string& language, ServerState state, int count) {
            states.push_back({language, state, count});
        };
    }
    // The text is stored in the fake editor before onDocumentOpened, so the manager finds it under
    // this id; the id is returned unchanged.
    std::uint64_t open(std::uint64_t id, const QString& path, std::string text = "text\n")
    {
        editor.texts[id] = std::move(text);
        manager->onDocumentOpened(id, path.toStdString());
        return id;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneServerPerLanguageStartsWithItsRootAndOpensDocumentsWhenReady();
    void startLineQuotesArguments();
    void serverWithoutRootHasNoWorkspaceFolders();
    void secondRootIsAddedOnlyForServersThatTakeFolderChanges();
    void loginShellPathIsSearchedWhenTheProcessPathHasNoServer();
    void configuredPathChoosesTheDefinitionOfItsProgram();
    void missingServerIsLoggedOnceAndUnavailableEveryTime_data();
    void missingServerIsLoggedOnceAndUnavailableEveryTime();
    void startFailuresLeaveNoConnection();
    void launchArgumentsExpandVariablesAndAddExtraArguments();
    void capabilitiesAreReadFromTheInitializeAnswer_data();
    void capabilitiesAreReadFromTheInitializeAnswer();
};

void TestConnections::initTestCase()
{
    // Programs in the first list are placed under programs and those in the second under
    // shellPrograms, which only the login-shell search reaches, as
    // loginShellPathIsSearchedWhenTheProcessPathHasNoServer shows.
    QVERIFY(makePrograms({"fakels", "otherls"}, {"shellls"}));
    QVERIFY(makeProject());
}

void TestConnections::init()
{
    // The fixture outlives each test function, so every recorder, transport switch, stored setting
    // and search counter is reset here; otherwise counts such as log.count or transports.made.size
    // would carry over from the previous function.
    states.clear();
    log.entries.clear();
    transports.made.clear();
    transports.startSucceeds = true;
    transports.returnsNone = false;
    editor.texts.clear();
    settings.remove("servers/fake/path");
    settings.remove("servers/fake/args");
    env->extendedSearches = 0;
}

void TestConnections::cleanup()
{
    // Each function builds its own manager through make, so the one left by the previous function
    // is dropped here.
    manager.reset();
}

void TestConnections::oneServerPerLanguageStartsWithItsRootAndOpensDocumentsWhenReady()
{
    make({test::definition("fake", "fakels", {".fk"})});
    const QString first = project + "/src/a.fk";
    const QString second = project + "/src/b.fk";
    open(1, first, "alpha\n");
    open(2, second, "beta\n");

    // Both documents have the same language, so the second open reuses the connection made for the
    // first and no second transport is made.
    QCOMPARE(transports.made.size(), std::size_t(1));
    test::MemoryTransport& transport = transports.latest();
    const lsp::ServerLaunch& launch = transport.launches.at(0);
    // The program is the full path found on the search path, and the working directory is the
    // documents' project root.
    QCOMPARE(launch.program, (programs + "/fakels").toStdString());
    QCOMPARE(launch.workingDirectory, project.toStdString());
    QVERIFY(log.has("Started fake language server (fakels): " + launch.program + " in " + project.toStdString()));
    QCOMPARE(manager->primaryRootForLanguage("fake"), project.toStdString());
    QCOMPARE(manager->languagesWithServers(), std::vector<std::string>{"fake"});
    QCOMPARE(manager->serverCommandForLanguage("fake"), std::string("fakels"));

    const std::vector<QJsonObject> initialize = transport.sentWith("initialize");
    QCOMPARE(initialize.size(), std::size_t(1));
    const QJsonObject params = initialize[0].value("params").toObject();
    QCOMPARE(params.value("rootPath").toString(), project);
    QCOMPARE(params.value("rootUri").toString().toStdString(), lsp::pathToFileUri(project.toStdString()));
    const QJsonArray folders = params.value("workspaceFolders").toArray();
    QCOMPARE(folders.size(), 1);
    // The folder name is the last component of the root path, here "project"; the second-root test
    // shows the same for "other".
    QCOMPARE(folders[0].toObject().value("name").toString(), QStringLiteral("project"));

    // Nothing is opened before the answer; both documents once after it.
    QVERIFY(transport.sentWith("textDocument/didOpen").empty());
    QCOMPARE(states.back().state, ServerState::Starting);
    // The text is changed after the open but before the answer, and the first didOpen carries
    // "alpha changed", so the text is read from the editor when didOpen is sent, not when the
    // document was opened.
    editor.texts[1] = "alpha changed\n";
    transport.answerInitialize();
    const std::vector<QJsonObject> opens = transport.sentWith("textDocument/didOpen");
    QCOMPARE(opens.size(), std::size_t(2));
    const QJsonObject firstOpen = opens[0].value("params").toObject().value("textDocument").toObject();
    QCOMPARE(firstOpen.value("uri").toString().toStdString(), lsp::pathToFileUri(first.toStdString()));
    QCOMPARE(firstOpen.value("text").toString(), QStringLiteral("alpha changed\n"));
    // A didOpen starts at version 1, and pendingOpens is emptied once the queued opens are sent.
    QCOMPARE(firstOpen.value("version").toInt(), 1);
    QCOMPARE(firstOpen.value("languageId").toString(), QStringLiteral("fake"));
    QCOMPARE(manager->connections.at("fake").state, ServerState::Ready);
    QCOMPARE(states.back().state, ServerState::Ready);
    QVERIFY(manager->connections.at("fake").pendingOpens.empty());

    // A third document of a ready server is opened at once.
    open(3, project + "/c.fk");
    // Three didOpen in all: the two queued ones plus this one, still over the one transport.
    QCOMPARE(transport.sentWith("textDocument/didOpen").size(), std::size_t(3));
    QCOMPARE(transports.made.size(), std::size_t(1));
    // The watchdog runs from the first launch, once a second.
    QVERIFY(manager->requestTimer);
    QCOMPARE(manager->requestTimer->interval(), 1000);
    QVERIFY(manager->requestTimer->isActive());
}

void TestConnections::startLineQuotesArguments()
{
    // The third argument is an empty string, which must still reach the server as an argument of
    // its own.
    make({test::definition("fake", "fakels", {".fk"}, {"--plain", "with space", ""})});
    open(1, project + "/a.fk");
    const std::string program = (programs + "/fakels").toStdString();
    // In the log line an argument with a space and an empty one are put in double quotes; the
    // launch itself gets them unquoted, as the next check shows. The last log entry is printed if
    // the check fails.
    QVERIFY2(log.has("Started fake language server (fakels): " + program + " --plain \"with space\" \"\" in "
                     + project.toStdString()),
             log.entries.back().second.c_str());
    QCOMPARE(transports.latest().launches.at(0).args, (std::vector<std::string>{"--plain", "with space", ""}));
}

void TestConnections::serverWithoutRootHasNoWorkspaceFolders()
{
    make({test::definition("fake", "fakels", {".fk"})});
    // With an empty root passed to ensureConnection, the working directory falls back to
    // workspaceRoot.
    manager->workspaceRoot = sandbox.path().toStdString();
    LspManager::Connection* conn = manager->ensureConnection("fake", "");
    QVERIFY(conn);
    QVERIFY(conn->roots.empty());
    const lsp::ServerLaunch& launch = transports.latest().launches.at(0);
    QCOMPARE(launch.workingDirectory, sandbox.path().toStdString());
    const QJsonObject params = transports.latest().sentWith("initialize").at(0).value("params").toObject();
    // Without a root, rootUri and rootPath are empty and workspaceFolders has no entry.
    QCOMPARE(params.value("rootUri").toString(), QString());
    QCOMPARE(params.value("rootPath").toString(), QString());
    QVERIFY(params.value("workspaceFolders").toArray().isEmpty());
    QVERIFY(log.linesWith("Started fake").at(0).ends_with(" (no project root)"));
}

void TestConnections::secondRootIsAddedOnlyForServersThatTakeFolderChanges()
{
    // A folder outside project, asked for as a second root in each of the three blocks below.
    const std::string other = sandbox.filePath("other").toStdString();
    {
        // Each block calls make again, replacing the manager, so transports.latest is the
        // transport of that block's own server.
        make({test::definition("fake", "fakels", {".fk"})});
        open(1, project + "/a.fk");
        test::MemoryTransport& transport = transports.latest();
        transport.answerInitialize(
            QJsonObject{{"workspace", QJsonObject{{"workspaceFolders", QJsonObject{{"changeNotifications", true}}}}}});
        // Asking twice for the same extra root sends one didChangeWorkspaceFolders and logs one
        // line; the root is appended after the primary one.
        QVERIFY(manager->ensureConnection("fake", other));
        QVERIFY(manager->ensureConnection("fake", other));
        const std::vector<QJsonObject> changes = transport.sentWith("workspace/didChangeWorkspaceFolders");
        QCOMPARE(changes.size(), std::size_t(1));
        const QJsonObject event = changes[0].value("params").toObject().value("event").toObject();
        QCOMPARE(event.value("added").toArray().at(0).toObject().value("name").toString(), QStringLiteral("other"));
        QVERIFY(event.value("removed").toArray().isEmpty());
        QCOMPARE(manager->connections.at("fake").roots, (std::vector<std::string>{project.toStdString(), other}));
        QCOMPARE(log.count("fake language server: added workspace folder " + other + "."), 1);
    }
    {
        // Without the capability, and before the answer, the root is only noted.
        make({test::definition("fake", "fakels", {".fk"})});
        open(1, project + "/a.fk");
        test::MemoryTransport& transport = transports.latest();
        // This call comes before the initialize answer and the one below after an answer with
        // changeNotifications false; each call writes the fallback line, hence a count of 2, and
        // roots keep only the primary.
        manager->ensureConnection("fake", other);
        transport.answerInitialize(
            QJsonObject{{"workspace", QJsonObject{{"workspaceFolders", QJsonObject{{"changeNotifications", false}}}}}});
        manager->ensureConnection("fake", other);
        QVERIFY(transport.sentWith("workspace/didChangeWorkspaceFolders").empty());
        QCOMPARE(log.count("fake language server: " + other
                           + " is outside its workspace and the server cannot take folder changes; it is served under "
                           + project.toStdString() + "."),
                 2);
        QCOMPARE(manager->connections.at("fake").roots, std::vector<std::string>{project.toStdString()});
    }
    {
        make({test::definition("fake", "fakels", {".fk"})});
        // A connection made with an empty root says "no root" when another root is asked for
        // later.
        QVERIFY(manager->ensureConnection("fake", ""));
        manager->ensureConnection("fake", other);
        QVERIFY(log.has("it is served under no root."));
    }
}

void TestConnections::loginShellPathIsSearchedWhenTheProcessPathHasNoServer()
{
    // Both definitions have the same language; initTestCase made no program named "nowhere", and
    // shellls lies only under shellPrograms, so the launch takes exactly one login-shell search.
    make({test::definition("fake", "nowhere", {".fk"}), test::definition("fake", "shellls", {".fk"})});
    open(1, project + "/a.fk");
    QCOMPARE(env->extendedSearches, 1);
    QCOMPARE(transports.made.size(), std::size_t(1));
    QCOMPARE(transports.latest().launches.at(0).program, (shellPrograms + "/shellls").toStdString());
    QVERIFY(log.has("Started fake language server (shellls)"));
}

void TestConnections::configuredPathChoosesTheDefinitionOfItsProgram()
{
    make({test::definition("fake", "fakels", {".fk"}), test::definition("fake", "otherls", {".fk"})});
    // The configured path picks the definition whose program it names, although fakels comes first
    // and is on the search path; no login-shell search is made.
    settings.setString("servers/fake/path", (programs + "/otherls").toStdString());
    open(1, project + "/a.fk");
    QVERIFY(log.has("Started fake language server (otherls): " + (programs + "/otherls").toStdString()));
    QCOMPARE(env->extendedSearches, 0);
}

void TestConnections::missingServerIsLoggedOnceAndUnavailableEveryTime_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("level");
    // An empty value means no setting is stored; the line names the docs anchors of the
    // definitions that have one, in definition order.
    QTest::newRow("not found") << QString()
                               << "No fake language server found; see the LSP docs (fake-a, fake-c) to "
                                  "install one."
                               << int(plugin::LogLevel::Info);
    // A configured single word that does not exist gives the same report; the expected text here
    // is only the first part of that line.
    QTest::newRow("one word that does not exist")
        << sandbox.filePath("bin/missing") << "No fake language server found; see the LSP docs (fake-a, fake-c)"
        << int(plugin::LogLevel::Info);
    // A configured value with a space is reported as a command line, at Warning rather than Info.
    QTest::newRow("a command line")
        << QStringLiteral("fakels --stdio")
        << "The fake server path looks like a command line rather than a path: \"fakels --stdio\". Put the "
           "executable in Preferences > Language Server > Executable path and its arguments in Extra arguments."
        << int(plugin::LogLevel::Warning);
}

void TestConnections::missingServerIsLoggedOnceAndUnavailableEveryTime()
{
    QFETCH(QString, configured);
    QFETCH(QString, line);
    QFETCH(int, level);
    // None of the three programs exists; only the first and third get a docs anchor, so the line
    // lists fake-a and fake-c and nothing for absent2.
    std::vector<lsp::ServerConfig> configs{test::definition("fake", "absent1", {".fk"}),
                                           test::definition("fake", "absent2", {".fk"}),
                                           test::definition("fake", "absent3", {".fk"})};
    configs[0].docsAnchor = "fake-a";
    configs[2].docsAnchor = "fake-c";
    make(std::move(configs));
    if (!configured.isEmpty())
        settings.setString("servers/fake/path", configured.toStdString());
    // Two opens try the server twice: the line is logged once, yet each try reports Unavailable
    // with a count of 0, hence two state changes.
    open(1, project + "/a.fk");
    open(2, project + "/b.fk");
    QCOMPARE(log.count(line.toStdString()), 1);
    QCOMPARE(int(*log.levelOf(line.toStdString())), level);
    QVERIFY(manager->connections.empty());
    QVERIFY(transports.made.empty());
    QCOMPARE(states.size(), std::size_t(2));
    for (const StateChange& change : states) {
        QCOMPARE(change.state, ServerState::Unavailable);
        QCOMPARE(change.count, 0);
    }
    // The documents stay tracked without a server.
    QCOMPARE(manager->docs.size(), std::size_t(2));
}

void TestConnections::startFailuresLeaveNoConnection()
{
    make({test::definition("fake", "fakels", {".fk"})});
    // With returnsNone the factory yields no transport; no connection is kept and no "Failed to
    // start" line is written.
    transports.returnsNone = true;
    open(1, project + "/a.fk");
    QVERIFY(manager->connections.empty());
    QVERIFY(!log.has("Failed to start"));

    transports.returnsNone = false;
    // With startSucceeds false a transport is made but does not start: one Warning naming the
    // program path, the transport is not living, and requestTimer is never created.
    transports.startSucceeds = false;
    open(2, project + "/b.fk");
    QVERIFY(manager->connections.empty());
    QCOMPARE(log.count("Failed to start fake language server: " + (programs + "/fakels").toStdString()), 1);
    QCOMPARE(int(*log.levelOf("Failed to start")), int(plugin::LogLevel::Warning));
    QVERIFY(!transports.made.back().living());
    QVERIFY(!manager->requestTimer);

    // Without a definition or a factory nothing is tried and nothing said.
    manager = std::make_unique<LspManager>(editor, sink, log, settings, std::vector<lsp::ServerConfig>{}, *env,
                                           transports.factory());
    QVERIFY(!manager->ensureConnection("fake", project.toStdString()));
    // A definition but an empty TransportFactory also gives null, and no log line is written, as
    // the unchanged entry count shows.
    manager = std::make_unique<LspManager>(editor, sink, log, settings,
                                           std::vector<lsp::ServerConfig>{test::definition("fake", "fakels", {})}, *env,
                                           LspManager::TransportFactory{});
    const std::size_t lines = log.entries.size();
    QVERIFY(!manager->ensureConnection("fake", project.toStdString()));
    QCOMPARE(log.entries.size(), lines);
}

void TestConnections::launchArgumentsExpandVariablesAndAddExtraArguments()
{
    // ${dataDir} and ${rootHash} in the definition's arguments expand to manager->dataDir and
    // projectRootHash of the root.
    lsp::ServerConfig config = test::definition("fake", "fakels", {".fk"}, {"--data=${dataDir}", "--hash=${rootHash}"});
    // compileCommandsArg is added only when a compile database directory is given: with "/build"
    // it is the third argument, with "" it is left out.
    config.compileCommandsArg = "--db=${dir}";
    make({config});
    manager->dataDir = "/data/lsp";
    // Extra arguments from settings are split with their quotes honoured, so "a b" stays one
    // argument; they come after all others.
    settings.setString("servers/fake/args", "--log \"a b\"");
    const std::string root = project.toStdString();
    const std::string hash = lsp::projectRootHash(root, false);
    QCOMPARE(manager->launchArgs(manager->configs[0], root, "/build"),
             (std::vector<std::string>{"--data=/data/lsp", "--hash=" + hash, "--db=/build", "--log", "a b"}));
    QCOMPARE(manager->launchArgs(manager->configs[0], root, ""),
             (std::vector<std::string>{"--data=/data/lsp", "--hash=" + hash, "--log", "a b"}));

    // A compilation database in a build folder of the root is passed on.
    QVERIFY(test::touch(project + "/build/compile_commands.json"));
    open(1, project + "/a.fk");
    QCOMPARE(manager->connections.at("fake").compileDbDir, (project + "/build").toStdString());
    QCOMPARE(transports.latest().launches.at(0).args.at(2), "--db=" + (project + "/build").toStdString());
    // The project is shared by all test functions, so the file is removed to keep later launches
    // free of the --db argument.
    QFile::remove(project + "/build/compile_commands.json");
}

void TestConnections::capabilitiesAreReadFromTheInitializeAnswer_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<int>("sync"); // -1: not said
    // Same convention: -1 when changeNotifications is absent, 1 when it is true or a string, 0
    // when it is false.
    QTest::addColumn<int>("folders");
    QTest::newRow("nothing") << "{}" << -1 << -1;
    QTest::newRow("number") << R"({"textDocumentSync":2})" << 2 << -1;
    QTest::newRow("object") << R"({"textDocumentSync":{"change":1}})" << 1 << -1;
    // An object without "change" leaves the sync kind unset.
    QTest::newRow("object without change") << R"({"textDocumentSync":{"openClose":true}})" << -1 << -1;
    QTest::newRow("folders true") << R"({"workspace":{"workspaceFolders":{"changeNotifications":true}}})" << -1 << 1;
    QTest::newRow("folders id") << R"({"workspace":{"workspaceFolders":{"changeNotifications":"reg"}}})" << -1 << 1;
    QTest::newRow("folders false") << R"({"workspace":{"workspaceFolders":{"changeNotifications":false}}})" << -1 << 0;
    // QJsonDocument::fromJson gives a null document for "{", whose object() is empty, so this row
    // reads like "nothing".
    QTest::newRow("not JSON") << "{" << -1 << -1;
}

void TestConnections::capabilitiesAreReadFromTheInitializeAnswer()
{
    QFETCH(QString, capabilities);
    QFETCH(int, sync);
    QFETCH(int, folders);
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, project + "/a.fk");
    // The answer passes through the connection, which stores the parsed capabilities on itself.
    transports.latest().answerInitialize(QJsonDocument::fromJson(capabilities.toUtf8()).object());
    const lsp::ServerCapabilities read = manager->connections.at("fake").capabilities;
    QCOMPARE(read.textDocumentSync.value_or(-1), sync);
    QCOMPARE(read.workspaceFolderChanges ? int(*read.workspaceFolderChanges) : -1, folders);
    // parseCapabilities reads the raw text directly and must agree on the sync kind, the malformed
    // row included.
    const lsp::ServerCapabilities direct = lsp::parseCapabilities(capabilities.toStdString());
    QCOMPARE(direct.textDocumentSync.value_or(-1), sync);
}

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
