// The compile databases of a server that takes one, through the manager: the
// folder passed at launch, the one notice per project root without one (to
// the plug-in's callback, with the remembered "don't ask"), what the generate
// command learns about a document, and the restart once a database appears.
#include <QtTest>

#include "plugins/Ostrevane/manager/ManagerTestSupport.h"

using namespace ZOQ;
using lsp::LspManager;

// Each test gets a new project folder with a CMakeLists.txt but no compile database, and builds
// its manager on the fixture's fake editor, transports, settings and log.
class TestCompileDbs : public QObject, test::ManagerFixture {
    Q_OBJECT

    std::vector<lsp::CompileDbNotice> notices;
    // Each note the manager sends, with its language.
    std::vector<std::pair<std::string, std::string>> notes;

    // One "cpp" server for ".cc". With takesDatabase it gets a --db=${dir} argument, where ${dir}
    // becomes the database folder at launch. Calling make again replaces the manager.
    void make(bool takesDatabase = true)
    {
        lsp::ServerConfig config = test::definition("cpp", "fakels", {".cc"});
        if (takesDatabase)
            config.compileCommandsArg = "--db=${dir}";
        makeManager({config});
        manager->onCompileDbNotice = [this](const lsp::CompileDbNotice& notice) { notices.push_back(notice); };
        manager->onNote = [this](const std::string& language, const std::string& note) {
            notes.emplace_back(language, note);
        };
    }
    void open(std::uint64_t id, const QString& file)
    {
        // Every document opens with the same one-line text.
        editor.texts[id] = "int x;\n";
        manager->onDocumentOpened(id, file.toStdString());
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingDatabaseIsAnnouncedOncePerRoot();
    void dontAskIsRememberedAndGenerateAsksAgain();
    void generateCommandLearnsAboutTheDocument();
    void reloadRestartsTheLanguageWithTheNewFolder();
};

void TestCompileDbs::initTestCase()
{
    // Both programs must be found; the tests expect cmake to be reported as available.
    QVERIFY(makePrograms({"fakels", "cmake"}));
}

void TestCompileDbs::init()
{
    // A new folder for each test keeps announced roots, databases and the per-root "don't ask" key
    // from carrying over.
    static int round = 0;
    QVERIFY(makeProject(QStringLiteral("project%1").arg(++round)));
    // CMakeLists.txt is present but no compile_commands.json, so each root starts without a
    // database.
    QVERIFY(test::touch(project + "/CMakeLists.txt"));
    log.entries.clear();
    transports.made.clear();
    notices.clear();
    notes.clear();
}

void TestCompileDbs::cleanup()
{
    manager.reset();
}

void TestCompileDbs::missingDatabaseIsAnnouncedOncePerRoot()
{
    make();
    open(1, project + "/a.cc");
    open(2, project + "/b.cc");
    // Two documents under one root give a single notice.
    QCOMPARE(notices.size(), std::size_t(1));
    QCOMPARE(notices[0].language, std::string("cpp"));
    QCOMPARE(notices[0].root, project.toStdString());
    QCOMPARE(notices[0].cmakeAvailable, true);
    QCOMPARE(notices[0].promptSuppressed, false);
    QCOMPARE(manager->connections.at("cpp").compileDbNote, std::string("no compile database"));
    QCOMPARE(log.count("LSP: no compile_commands.json for " + project.toStdString()), 1);
    QVERIFY(!notes.empty());
    QCOMPARE(notes.back().second, std::string("no compile database"));

    // A restart of everything announces it again.
    manager->restartAll();
    // restartAll forgets which roots were announced, so the same root is announced once more.
    QCOMPARE(notices.size(), std::size_t(2));
}

void TestCompileDbs::dontAskIsRememberedAndGenerateAsksAgain()
{
    make();
    const std::string root = project.toStdString();
    manager->suppressCompileDbPrompt(root);
    // The key is "noCompileDbPrompt/" followed by 16 characters derived from the root.
    const std::string key = manager->compileDb.promptKey(root);
    QVERIFY(key.rfind("noCompileDbPrompt/", 0) == 0);
    QCOMPARE(key.size(), std::string("noCompileDbPrompt/").size() + 16);
    QCOMPARE(settings.getBool(key, false), true);
    open(1, project + "/a.cc");
    QCOMPARE(notices.size(), std::size_t(1));
    // The notice is still sent, flagged as suppressed, so the callback can stay quiet.
    QCOMPARE(notices[0].promptSuppressed, true);

    // The generate command lets it ask again and announce the root afresh.
    manager->allowCompileDbPrompt(root);
    // Allowing removes the key rather than storing false.
    QVERIFY(!settings.contains(key));
    manager->reloadCompileDatabases();
    QCOMPARE(notices.size(), std::size_t(2));
    QCOMPARE(notices[1].promptSuppressed, false);
    // Empty roots are passed to both calls too; the test only requires that they return.
    manager->suppressCompileDbPrompt("");
    manager->allowCompileDbPrompt("");
}

void TestCompileDbs::generateCommandLearnsAboutTheDocument()
{
    make();
    open(1, project + "/a.cc");
    const lsp::CompileDbTarget target = manager->compileDbTargetForDocument(1);
    QCOMPARE(target.eligible, true);
    QCOMPARE(target.language, std::string("cpp"));
    QCOMPARE(target.root, project.toStdString());
    QVERIFY(target.hasCompileCommandsArg && target.hasCMakeLists && target.cmakeFound);

    // An untracked document gives an empty target.
    const lsp::CompileDbTarget untracked = manager->compileDbTargetForDocument(9);
    QVERIFY(!untracked.eligible && untracked.root.empty() && untracked.language.empty() && !untracked.cmakeFound);

    // Without the database argument the document is not eligible, even with a CMakeLists.txt.
    make(false);
    open(1, project + "/a.cc");
    const lsp::CompileDbTarget without = manager->compileDbTargetForDocument(1);
    QCOMPARE(without.hasCompileCommandsArg, false);
    QCOMPARE(without.eligible, false);
    QCOMPARE(without.hasCMakeLists, true);
}

void TestCompileDbs::reloadRestartsTheLanguageWithTheNewFolder()
{
    make();
    open(1, project + "/a.cc");
    // The first server is initialized and running before any reload.
    transports.latest().answerInitialize();
    QCOMPARE(transports.made.size(), std::size_t(1));
    // With no database found, the server was launched without arguments.
    QCOMPARE(transports.latest().launches.at(0).args, std::vector<std::string>{});

    // Nothing changed: nothing restarts.
    manager->reloadCompileDatabases();
    QCOMPARE(transports.made.size(), std::size_t(1));

    // A database appears in the folder the manager looks in under the root.
    QVERIFY(test::touch(project + "/.zoq-compile-commands/compile_commands.json"));
    manager->reloadCompileDatabases();
    // The reload started a second transport and stopped the first.
    QCOMPARE(transports.made.size(), std::size_t(2));
    QVERIFY(!transports.made[0].living());
    const std::string folder = (project + "/.zoq-compile-commands").toStdString();
    QCOMPARE(transports.latest().launches.at(0).args, std::vector<std::string>{"--db=" + folder});
    QCOMPARE(manager->connections.at("cpp").compileDbDir, folder);
    // Document 1 waits in pendingOpens for the new server.
    QCOMPARE(manager->connections.at("cpp").pendingOpens, std::vector<std::uint64_t>{1});
    QVERIFY(log.has("LSP: using the compilation database in " + folder + "."));
    // The "no compile database" note is cleared with an empty note.
    QCOMPARE(notes.back().second, std::string());
}

QTEST_GUILESS_MAIN(TestCompileDbs)
#include "tst_compiledbs.moc"
