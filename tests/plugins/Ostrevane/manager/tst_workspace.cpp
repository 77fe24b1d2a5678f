// A new workspace root and the servers already running: every document's
// root chosen again (the workspace root over project markers), a server that
// takes folder changes and keeps its primary root told the folders added and
// removed, any other whose roots change restarted on the new roots, and
// documents without a server opened again. The fake server as a real process
// shows the notification arriving.
#include <QtTest>

#include <QJsonArray>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::LspManager;
using lsp::ServerState;

namespace {

// Builds the capabilities a fake server answers initialize with, nesting the given value under
// workspace.workspaceFolders.changeNotifications; the data rows pass true, a string, false, or an
// empty object instead.
QJsonObject foldersCapability(const QJsonValue& changeNotifications)
{
    return QJsonObject{
        {"workspace", QJsonObject{{"workspaceFolders", QJsonObject{{"changeNotifications", changeNotifications}}}}}};
}

// Takes each folder's "name" in order, giving an empty string for an entry that is not an object
// or has no name, so added and removed folders compare as plain name lists.
QStringList folderNames(const QJsonArray& folders)
{
    QStringList names;
    for (const QJsonValue& folder : folders)
        names << folder.toObject().value("name").toString();
    return names;
}

} // namespace

// The sandbox folders are built once in initTestCase and stay fixed, while init gives each slot a
// fresh manager, log, transport list and editor texts.
class TestWorkspace : public QObject, test::ManagerFixture {
    Q_OBJECT

    QString primary; // a project with its own marker
    QString outer;   // a folder holding a marked project
    QString nested;  // the marked project inside outer
    QString loose;   // a folder without any marker

    // One definition only: server "fake", run as fakels, for .fk files, so every connection in
    // these slots is looked up under "fake".
    void make() { makeManager({test::definition("fake", "fakels", {".fk"})}); }
    // The text goes into the fake editor under the same id before the manager hears of the
    // opening.
    void open(std::uint64_t id, const QString& path)
    {
        editor.texts[id] = "text\n";
        manager->onDocumentOpened(id, path.toStdString());
    }
    // at() throws for an id that was never opened, so a wrong id fails the slot loudly instead of
    // giving an empty root.
    std::string rootOf(std::uint64_t id) const { return manager->docs.at(id).root; }
    // Also throws if no "fake" connection exists, for example after every server was released.
    LspManager::Connection& connection() { return manager->connections.at("fake"); }
    // Only transports still living are counted, so a stopped and released server drops out;
    // callers compare against a count taken just before the root change.
    std::size_t folderNotifications() const
    {
        std::size_t count = 0;
        for (const auto& made : transports.made) {
            if (made.living())
                count += made.transport->sentWith("workspace/didChangeWorkspaceFolders").size();
        }
        return count;
    }
    // A server that answered with the capabilities, serving the primary
    // project and the nested one as its second folder.
    void startTwoRootServer(const QJsonObject& capabilities)
    {
        // The first open starts the server and the answer follows at once, so the second document
        // arrives at a server that has its capabilities.
        open(1, primary + "/a.fk");
        transports.latest().answerInitialize(capabilities);
        open(2, nested + "/b.fk");
        // The roots are set outright, so every row starts from exactly {primary, nested}, whatever
        // the manager did on the second open.
        connection().roots = {primary.toStdString(), nested.toStdString()};
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void folderNamesAndTheProbe();
    void rootsFollowTheWorkspaceRootBeforeProjectMarkers();
    void sameRootAgainChangesNothing();
    void serverKeepingItsPrimaryRootIsReScopedWhenItTakesFolderChanges_data();
    void serverKeepingItsPrimaryRootIsReScopedWhenItTakesFolderChanges();
    void serverWhosePrimaryRootChangesIsRestarted();
    void reorderedRootsAreStillAnnounced();
    void serverWithoutDocumentsIsRestartedIntoNothing();
    void documentsWithoutAServerAreOpenedAgain();
    void realServerReceivesTheFolderChange();
};

void TestWorkspace::initTestCase()
{
    // The fake program, the .git markers and the files are made once; no slot changes them, so
    // they serve every slot.
    QVERIFY(makePrograms({"fakels"}));
    primary = sandbox.filePath("primary");
    outer = sandbox.filePath("outer");
    nested = outer + "/nested";
    loose = sandbox.filePath("loose");
    // A .git folder marks primary and nested as projects; loose/deep has no marker, so its
    // document takes its own folder as root.
    QVERIFY(QDir().mkpath(primary + "/.git"));
    QVERIFY(QDir().mkpath(nested + "/.git"));
    QVERIFY(QDir().mkpath(loose + "/deep"));
    QVERIFY(test::touch(primary + "/a.fk"));
    QVERIFY(test::touch(nested + "/b.fk"));
}

void TestWorkspace::init()
{
    // The enabled setting is removed too, so a slot that turned the server off does not carry that
    // into the next slot.
    log.entries.clear();
    transports.made.clear();
    editor.texts.clear();
    settings.remove("servers/fake/enabled");
    make();
}

void TestWorkspace::cleanup()
{
    // The manager is destroyed after each slot, before init makes the next one against cleared
    // fakes.
    manager.reset();
}

void TestWorkspace::folderNamesAndTheProbe()
{
    // The name is the last path segment: "/home/u/proj" gives "proj", a trailing slash leaves the
    // whole path as the name, and a bare "proj" names itself.
    QCOMPARE(manager->folderFor("/home/u/proj").name, std::string("proj"));
    QCOMPARE(manager->folderFor("/home/u/proj").uri, lsp::pathToFileUri("/home/u/proj"));
    QCOMPARE(manager->folderFor("/home/u/proj/").name, std::string("/home/u/proj/"));
    QCOMPARE(manager->folderFor("proj").name, std::string("proj"));

    // The probe answers from the real file system: the .git folder exists, primary holds a .fk
    // file but no .sln, and a missing .editorconfig is no editorconfig root.
    const lsp::ProjectProbe probe = manager->probe();
    QVERIFY(probe.exists((primary + "/.git").toStdString()));
    QVERIFY(!probe.exists((primary + "/missing").toStdString()));
    QVERIFY(probe.hasFileWithExtension(primary.toStdString(), ".fk"));
    QVERIFY(!probe.hasFileWithExtension(primary.toStdString(), ".sln"));
    QVERIFY(!probe.isEditorConfigRoot((primary + "/.editorconfig").toStdString()));
}

void TestWorkspace::rootsFollowTheWorkspaceRootBeforeProjectMarkers()
{
    // With the server turned off only root choice is under test, and no transport is made.
    settings.setBool("servers/fake/enabled", false); // roots only, no server
    open(1, nested + "/b.fk");
    open(2, primary + "/a.fk");
    open(3, loose + "/deep/c.fk");
    QCOMPARE(rootOf(1), nested.toStdString());
    QCOMPARE(rootOf(3), (loose + "/deep").toStdString());

    // With outer as workspace root, document 1 under outer/nested takes outer, document 2 outside
    // outer keeps its marker root primary, and document 3 keeps loose/deep.
    manager->setWorkspaceRoot(outer.toStdString());
    QCOMPARE(rootOf(1), outer.toStdString()); // the nearer marker loses inside the workspace
    QCOMPARE(rootOf(2), primary.toStdString());
    QCOMPARE(rootOf(3), (loose + "/deep").toStdString());

    // Letter case counts on Linux: a folder named like the root in capitals is outside it.
    QCOMPARE(manager->rootForDocument((outer.toUpper() + "/x.fk").toStdString()), (outer.toUpper()).toStdString());

    // An empty string clears the workspace root, and the marker root nested comes back for
    // document 1.
    manager->setWorkspaceRoot("");
    QCOMPARE(rootOf(1), nested.toStdString());
}

void TestWorkspace::sameRootAgainChangesNothing()
{
    open(1, nested + "/b.fk");
    // The answer gives no folder capability, so the move of the root from nested to outer restarts
    // the server: a second transport.
    transports.latest().answerInitialize();
    manager->setWorkspaceRoot(outer.toStdString());
    QCOMPARE(transports.made.size(), std::size_t(2)); // restarted once on the new root
    QVERIFY(log.has("Workspace root changed (none -> " + outer.toStdString()
                    + "); restarting 1 language server(s) "
                      "that cannot be re-scoped in place."));

    log.entries.clear();
    manager->docs.at(1).root = "sentinel"; // would be chosen again by a real change
    // The same root again must do nothing: the sentinel root survives, nothing is logged, and no
    // transport is made.
    manager->setWorkspaceRoot(outer.toStdString());
    QCOMPARE(rootOf(1), std::string("sentinel"));
    QVERIFY(log.entries.empty());
    QCOMPARE(transports.made.size(), std::size_t(2));

    // The real root is put back and the restarted server answered, so clearing the root restarts
    // it once more, this time launched in nested, the marker root.
    manager->docs.at(1).root = outer.toStdString();
    transports.latest().answerInitialize();
    manager->setWorkspaceRoot("");
    QVERIFY(log.has("Workspace root changed (" + outer.toStdString() + " -> none); restarting 1 language server(s)"));
    QCOMPARE(transports.latest().launches.at(0).workingDirectory, nested.toStdString());
}

void TestWorkspace::serverKeepingItsPrimaryRootIsReScopedWhenItTakesFolderChanges_data()
{
    // A true value or a registration id string both mean the server takes folder changes; false or
    // no entry at all mean it does not.
    QTest::addColumn<QJsonObject>("capabilities");
    QTest::addColumn<bool>("reScoped");
    QTest::newRow("changeNotifications true") << foldersCapability(true) << true;
    QTest::newRow("a registration id") << foldersCapability("reg-7") << true;
    QTest::newRow("changeNotifications false") << foldersCapability(false) << false;
    QTest::newRow("nothing said") << QJsonObject{} << false;
}

void TestWorkspace::serverKeepingItsPrimaryRootIsReScopedWhenItTakesFolderChanges()
{
    QFETCH(QJsonObject, capabilities);
    QFETCH(bool, reScoped);
    startTwoRootServer(capabilities);
    // Taken after the start, so only a notification caused by the root change raises the count.
    const std::size_t before = folderNotifications();
    test::MemoryTransport& server = transports.latest();

    // The nested project's document moves to the outer folder; the primary stays.
    manager->setWorkspaceRoot(outer.toStdString());

    // Re-scoped: the same transport lives on and gets one notification adding outer and removing
    // nested; the roots become {primary, outer} with primary still first, and no restart is
    // logged.
    if (reScoped) {
        QCOMPARE(transports.made.size(), std::size_t(1));
        QVERIFY(!server.stopped);
        QCOMPARE(folderNotifications(), before + 1);
        const QJsonObject event = server.sentWith("workspace/didChangeWorkspaceFolders")
                                      .back()
                                      .value("params")
                                      .toObject()
                                      .value("event")
                                      .toObject();
        QCOMPARE(folderNames(event.value("added").toArray()), QStringList{"outer"});
        QCOMPARE(folderNames(event.value("removed").toArray()), QStringList{"nested"});
        QCOMPARE(event.value("added").toArray().at(0).toObject().value("uri").toString().toStdString(),
                 lsp::pathToFileUri(outer.toStdString()));
        QCOMPARE(connection().roots, (std::vector<std::string>{primary.toStdString(), outer.toStdString()}));
        QCOMPARE(log.count("fake language server: workspace folders updated (1 added, 1 removed)."), 1);
        QVERIFY(!log.has("Workspace root changed"));
    } else {
        // Not re-scoped: the first transport is gone, a second was made, and both documents queue
        // until the new server answers.
        QVERIFY(!transports.made[0].living());
        QCOMPARE(transports.made.size(), std::size_t(2));
        QVERIFY(log.has("restarting 1 language server(s) that cannot be re-scoped in place."));
        QVERIFY(!log.has("workspace folders updated"));
        // Both documents wait for the new server.
        QCOMPARE(connection().pendingOpens.size(), std::size_t(2));
    }
}

void TestWorkspace::serverWhosePrimaryRootChangesIsRestarted()
{
    // Document 1 alone gives the server the single root nested; outer replaces that primary root,
    // so even a server that takes folder changes is relaunched, in outer.
    open(1, nested + "/b.fk");
    transports.latest().answerInitialize(foldersCapability(true));
    manager->setWorkspaceRoot(outer.toStdString());
    QVERIFY(!transports.made[0].living());
    QCOMPARE(transports.made.size(), std::size_t(2));
    QCOMPARE(transports.latest().launches.at(0).workingDirectory, outer.toStdString());
    QCOMPARE(connection().roots, std::vector<std::string>{outer.toStdString()});
    QCOMPARE(connection().pendingOpens, std::vector<std::uint64_t>{1});
}

void TestWorkspace::reorderedRootsAreStillAnnounced()
{
    open(1, primary + "/a.fk");
    transports.latest().answerInitialize(foldersCapability(true));
    open(2, nested + "/b.fk");
    open(3, loose + "/deep/c.fk");
    // The roots the documents want, in their opening order, with the last
    // two swapped: the same folders, the same primary, another order.
    const std::vector<std::string> wanted{primary.toStdString(), nested.toStdString(), (loose + "/deep").toStdString()};
    // The stored roots hold the same three folders with the same primary but in another order than
    // the documents' opening order.
    connection().roots = {wanted[0], wanted[2], wanted[1]};
    const std::size_t before = folderNotifications();

    // A root containing none of the documents leaves every document's root as it was; the order
    // difference alone still sends one notification with empty added and removed lists, and the
    // roots are rewritten in opening order with no restart.
    manager->setWorkspaceRoot(sandbox.filePath("elsewhere").toStdString());
    QCOMPARE(folderNotifications(), before + 1);
    const QJsonObject event = transports.latest()
                                  .sentWith("workspace/didChangeWorkspaceFolders")
                                  .back()
                                  .value("params")
                                  .toObject()
                                  .value("event")
                                  .toObject();
    QVERIFY(event.value("added").toArray().isEmpty());
    QVERIFY(event.value("removed").toArray().isEmpty());
    QVERIFY(log.has("fake language server: workspace folders updated (0 added, 0 removed)."));
    QCOMPARE(connection().roots, wanted);
    QCOMPARE(transports.made.size(), std::size_t(1));
}

void TestWorkspace::serverWithoutDocumentsIsRestartedIntoNothing()
{
    open(1, primary + "/a.fk");
    transports.latest().answerInitialize(foldersCapability(true));
    // Closing the only document keeps the connection, so the later root change finds one server
    // with no documents left.
    manager->onDocumentClosed(1);
    QCOMPARE(manager->connections.size(), std::size_t(1));
    manager->setWorkspaceRoot(outer.toStdString());
    // Released with its connection (so it may only be asked whether it lives).
    QVERIFY(!*transports.made.back().alive);
    // Restarting into nothing drops the connection and launches no new transport, yet the log
    // counts it as one restarted server.
    QVERIFY(manager->connections.empty());
    QCOMPARE(transports.made.size(), std::size_t(1));
    QVERIFY(log.has("restarting 1 language server(s)"));
}

void TestWorkspace::documentsWithoutAServerAreOpenedAgain()
{
    // With the server turned off the document opens with no connection and no transport.
    settings.setBool("servers/fake/enabled", false);
    open(1, primary + "/a.fk");
    QVERIFY(manager->connections.empty());
    QVERIFY(transports.made.empty());

    settings.setBool("servers/fake/enabled", true);
    // Once the server is enabled, the root change opens the document again: one transport starts
    // with document 1 pending, and no restart message appears because none was running.
    manager->setWorkspaceRoot(outer.toStdString());
    QCOMPARE(transports.made.size(), std::size_t(1));
    QCOMPARE(connection().pendingOpens, std::vector<std::uint64_t>{1});
    QVERIFY(!log.has("Workspace root changed")); // nothing had to restart
}

void TestWorkspace::realServerReceivesTheFolderChange()
{
    // The manager is built here instead of through make(): the definition passes "mirror" and a
    // folders option to the fake server, and the factory makes QProcessTransport, so the server
    // runs as a real child process.
    manager = std::make_unique<LspManager>(
        editor, sink, log, settings,
        std::vector<lsp::ServerConfig>{test::definition("fake", "fakels", {".fk"}, {"mirror", R"({"folders": true})"})},
        *env, [] { return std::make_unique<lsp::QProcessTransport>(); });
    open(1, primary + "/a.fk");
    // A real process may be slow to start, hence the long wait for Ready.
    QTRY_VERIFY_WITH_TIMEOUT(connection().state == ServerState::Ready, 20000);
    open(2, nested + "/b.fk");
    // Polled, as the line about the added folder may arrive after this open returns.
    QTRY_VERIFY(log.has("added workspace folder " + nested.toStdString()));
    QCOMPARE(connection().roots, (std::vector<std::string>{primary.toStdString(), nested.toStdString()}));

    manager->setWorkspaceRoot(outer.toStdString());
    // The manager's own line is there as soon as setWorkspaceRoot returns, while the server's echo
    // of the event must still be polled below.
    QVERIFY(log.has("fake language server: workspace folders updated (1 added, 1 removed)."));
    // The server reports what it was told in a log message.
    const std::string expected = "folders {\"added\": [{\"name\": \"outer\", \"uri\": \""
                                 + lsp::pathToFileUri(outer.toStdString())
                                 + "\"}], \"removed\": [{\"name\": \"nested\", \"uri\": \""
                                 + lsp::pathToFileUri(nested.toStdString()) + "\"}]}";
    QTRY_VERIFY_WITH_TIMEOUT(log.has(expected), 10000);
    // The server is still listed for its language after being re-scoped.
    QCOMPARE(manager->languagesWithServers(), std::vector<std::string>{"fake"});
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
