/*
 * Checks the language server pieces that need no window. These are the status bar segment text
 * built from per-language state and notes, and parsing of the server's capabilities JSON. They
 * also include the command table of ids, titles and menu paths, when a command is enabled for a
 * document's server status, which commands a context menu offers, and whether a selection names
 * the clicked target. Out-of-range enum values are fed in to check that each function falls back
 * to empty or permissive results.
 */
#include <QtTest>

#include <optional>
#include <string>

#include "plugins/Ostrevane/status/LspCommands.h"
#include "plugins/Ostrevane/status/LspStatusModel.h"
#include "plugins/Ostrevane/status/ServerCapabilities.h"
#include "tests/plugins/Ostrevane/status/LspFakes.h"

using namespace ZOQ::lsp;

// QTest data columns and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<std::int32_t>)
Q_DECLARE_METATYPE(ZOQ::lsp::ServerState)

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

class TestStatusModel : public QObject {
    Q_OBJECT

private slots:
    // The segment text is "language symbol[attempt] · note" per language, entries joined by two
    // spaces and sorted by byte value. An empty model gives an empty string.
    void segmentListsLanguagesInByteOrderWithNotes()
    {
        LspStatusModel model;
        QCOMPARE(q(model.segmentText()), QString());
        model.setState("lua", ServerState::Restarting, 2);
        model.setNote("cpp", "no compile database");
        model.setState("cpp", ServerState::Ready, 0);
        QCOMPARE(q(model.segmentText()), QString::fromUtf8("cpp ✓ · no compile database  lua ↻2"));

        // A new state keeps the note; a new note keeps the state.
        model.setState("cpp", ServerState::Failed, 5);
        QCOMPARE(q(model.segmentText()), QString::fromUtf8("cpp ⚠ · no compile database  lua ↻2"));
        model.setNote("cpp", "");
        // Setting an empty note removes the cpp note. A note for a language with no state creates
        // an entry shown as starting, "…".
        model.setNote("Zig", "x");
        // Upper case sorts before lower case byte-wise; a note alone makes a starting entry.
        QCOMPARE(q(model.segmentText()), QString::fromUtf8("Zig … · x  cpp ⚠  lua ↻2"));

        model.remove("lua");
        // Removing a language that was never added changes nothing.
        model.remove("absent");
        QCOMPARE(q(model.segmentText()), QString::fromUtf8("Zig … · x  cpp ⚠"));
        model.clear();
        QVERIFY(model.empty());
        QCOMPARE(q(model.segmentText()), QString());
    }

    // The detail number shows only for Restarting and only when it is non-zero: 1 gives "↻1", and
    // 0 gives a bare "↻". An unknown state value such as 17 leaves the name and a space with no
    // symbol.
    void eachStateHasItsSymbol_data()
    {
        QTest::addColumn<ServerState>("state");
        QTest::addColumn<int>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("starting") << ServerState::Starting << 0 << QString::fromUtf8("py …");
        QTest::newRow("ready") << ServerState::Ready << 0 << QString::fromUtf8("py ✓");
        QTest::newRow("unavailable") << ServerState::Unavailable << 0 << QString::fromUtf8("py ✗");
        QTest::newRow("first restart") << ServerState::Restarting << 1 << QString::fromUtf8("py ↻1");
        QTest::newRow("restart without attempt") << ServerState::Restarting << 0 << QString::fromUtf8("py ↻");
        QTest::newRow("given up") << ServerState::Failed << 5 << QString::fromUtf8("py ⚠");
        QTest::newRow("ready ignores detail") << ServerState::Ready << 3 << QString::fromUtf8("py ✓");
        QTest::newRow("unknown state") << ServerState(17) << 0 << QString::fromUtf8("py ");
    }
    void eachStateHasItsSymbol()
    {
        QFETCH(ServerState, state);
        QFETCH(int, detail);
        QFETCH(QString, text);
        LspStatusModel model;
        model.setState("py", state, detail);
        QCOMPARE(q(model.segmentText()), text);
    }

    // Rules traced by the rows: a boolean provider value is taken as is, an object counts as true,
    // and anything else is unknown. Text that is empty, malformed or not an object leaves every
    // field unknown.
    void capabilitiesAreReadFromTheServersAnswer_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<bool>>("rename");
        QTest::addColumn<std::optional<bool>>("definition");
        QTest::addColumn<std::optional<std::int32_t>>("sync");
        QTest::addColumn<std::optional<bool>>("folders");
        const std::optional<bool> unknown;
        const std::optional<std::int32_t> noSync;
        QTest::newRow("empty text") << QString() << unknown << unknown << noSync << unknown;
        QTest::newRow("malformed") << "{\"renameProvider\": tru" << unknown << unknown << noSync << unknown;
        QTest::newRow("array") << "[true]" << unknown << unknown << noSync << unknown;
        QTest::newRow("booleans")
            << "{\"renameProvider\": false, \"definitionProvider\": true, \"textDocumentSync\": 2}"
            << std::optional<bool>(false) << std::optional<bool>(true) << std::optional<std::int32_t>(2) << unknown;
        QTest::newRow("objects count as true")
            << "{\"renameProvider\": {\"prepareProvider\": true}, \"definitionProvider\": {}}"
            << std::optional<bool>(true) << std::optional<bool>(true) << noSync << unknown;
        QTest::newRow("strings, nulls and numbers are unknown")
            << "{\"renameProvider\": null, \"definitionProvider\": \"yes\", \"textDocumentSync\": \"2\"}" << unknown
            << unknown << noSync << unknown;
        // textDocumentSync may be a number or an object, and only its change member counts, here
        // 1. An object without change leaves sync unknown.
        QTest::newRow("sync object with change") << "{\"textDocumentSync\": {\"openClose\": true, \"change\": 1}}"
                                                 << unknown << unknown << std::optional<std::int32_t>(1) << unknown;
        QTest::newRow("sync object without change")
            << "{\"textDocumentSync\": {\"openClose\": true}}" << unknown << unknown << noSync << unknown;
        QTest::newRow("sync not a whole number")
            << "{\"textDocumentSync\": 1.5}" << unknown << unknown << noSync << unknown;
        // 1.5 is not whole, and 1e12 is beyond the 32-bit range, so neither is kept.
        QTest::newRow("sync out of range") << "{\"textDocumentSync\": 1e12}" << unknown << unknown << noSync << unknown;
        QTest::newRow("folder changes as boolean")
            << "{\"workspace\": {\"workspaceFolders\": {\"supported\": true, \"changeNotifications\": false}}}"
            << unknown << unknown << noSync << std::optional<bool>(false);
        // changeNotifications is taken as is when it is a boolean; a string counts as true.
        // workspaceFolders given as a plain value, or workspace not an object, leaves it unknown.
        QTest::newRow("folder changes as registration id")
            << "{\"workspace\": {\"workspaceFolders\": {\"changeNotifications\": \"reg-1\"}}}" << unknown << unknown
            << noSync << std::optional<bool>(true);
        QTest::newRow("folder changes level missing")
            << "{\"workspace\": {\"workspaceFolders\": true}}" << unknown << unknown << noSync << unknown;
        QTest::newRow("workspace not an object") << "{\"workspace\": 3}" << unknown << unknown << noSync << unknown;
    }
    void capabilitiesAreReadFromTheServersAnswer()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<bool>, rename);
        QFETCH(std::optional<bool>, definition);
        QFETCH(std::optional<std::int32_t>, sync);
        QFETCH(std::optional<bool>, folders);
        const ServerCapabilities caps = parseCapabilities(json.toStdString());
        QCOMPARE(caps.rename, rename);
        QCOMPARE(caps.definition, definition);
        QCOMPARE(caps.textDocumentSync, sync);
        QCOMPARE(caps.workspaceFolderChanges, folders);
    }

    // Each flag is read from its own key: referencesProvider, documentFormattingProvider,
    // documentSymbolProvider and workspaceSymbolProvider. signatureHelpProvider as an object
    // counts as true.
    void everyProviderFlagHasItsKey()
    {
        const ServerCapabilities caps = parseCapabilities(
            "{\"definitionProvider\": true, \"referencesProvider\": false, \"documentFormattingProvider\": true,"
            "\"renameProvider\": false, \"signatureHelpProvider\": {\"triggerCharacters\": [\"(\"]},"
            "\"documentSymbolProvider\": false, \"workspaceSymbolProvider\": true}");
        QCOMPARE(caps.definition, std::optional<bool>(true));
        QCOMPARE(caps.references, std::optional<bool>(false));
        QCOMPARE(caps.formatting, std::optional<bool>(true));
        QCOMPARE(caps.rename, std::optional<bool>(false));
        QCOMPARE(caps.signatureHelp, std::optional<bool>(true));
        QCOMPARE(caps.documentSymbol, std::optional<bool>(false));
        QCOMPARE(caps.workspaceSymbol, std::optional<bool>(true));
    }

    void commandTable()
    {
        QCOMPARE(QString(commandId(LspCommand::GoToDefinition)), "org.zoq.lsp.goToDefinition");
        QCOMPARE(QString(commandId(LspCommand::FindReferences)), "org.zoq.lsp.findReferences");
        QCOMPARE(QString(commandId(LspCommand::FormatDocument)), "org.zoq.lsp.formatDocument");
        QCOMPARE(QString(commandId(LspCommand::Rename)), "org.zoq.lsp.rename");
        QCOMPARE(QString(commandTitle(LspCommand::Rename)), "Rename Symbol");
        QCOMPARE(q(commandMenuPath(LspCommand::GoToDefinition)), "Search/Code Navigation/Go to Definition");
        QCOMPARE(q(commandMenuPath(LspCommand::FindReferences)), "Search/Code Navigation/Find References");
        QCOMPARE(q(commandMenuPath(LspCommand::FormatDocument)), "Edit/Format Document");
        QCOMPARE(q(commandMenuPath(LspCommand::Rename)), "Edit/Rename Symbol");
        // Values outside the four listed commands give empty id, title and menu path rather than
        // another command's strings.
        for (const auto outside : {LspCommand(4), LspCommand(-1)}) {
            QCOMPARE(QString(commandId(outside)), QString());
            QCOMPARE(QString(commandTitle(outside)), QString());
            QCOMPARE(q(commandMenuPath(outside)), QString());
        }
    }

    // A command needs a tracked document whose server is Ready; any other state or an untracked
    // document disables it. After that, only a capability stated false disables it, so an
    // unparsable "odd" value and an unknown command value 9 stay enabled.
    void commandsNeedARunningServerThatHasTheCapability()
    {
        DocumentServerStatus status = lsptest::readyStatus();
        for (const LspCommand command :
             {LspCommand::GoToDefinition, LspCommand::FindReferences, LspCommand::FormatDocument, LspCommand::Rename})
            QVERIFY(commandEnabled(command, status));

        for (const ServerState state :
             {ServerState::Starting, ServerState::Restarting, ServerState::Unavailable, ServerState::Failed}) {
            DocumentServerStatus notRunning = status;
            notRunning.state = state;
            QVERIFY(!commandEnabled(LspCommand::GoToDefinition, notRunning));
            QVERIFY(!commandEnabled(LspCommand(9), notRunning));
        }
        DocumentServerStatus untracked = status;
        untracked.tracked = false;
        QVERIFY(!commandEnabled(LspCommand::FindReferences, untracked));

        status.capabilities = parseCapabilities(
            "{\"renameProvider\": false, \"definitionProvider\": \"odd\","
            "\"referencesProvider\": false, \"documentFormattingProvider\": false}");
        QVERIFY(!commandEnabled(LspCommand::Rename, status));
        QVERIFY(!commandEnabled(LspCommand::FindReferences, status));
        QVERIFY(!commandEnabled(LspCommand::FormatDocument, status));
        QVERIFY(commandEnabled(LspCommand::GoToDefinition, status)); // a string says nothing usable
        QVERIFY(commandEnabled(LspCommand(9), status));
        status.capabilities = parseCapabilities("{\"renameProvider\": {\"prepareProvider\": true}}");
        QVERIFY(commandEnabled(LspCommand::Rename, status));
    }

    // Nothing is offered until facts.applicable is set. The full order is definition, references,
    // rename, format. Read-only keeps only the first two. Capabilities stated false remove their
    // items. A non-Ready state empties the list.
    void contextMenuOffersWhatTheDocumentAllows()
    {
        ContextMenuFacts facts;
        facts.status = lsptest::readyStatus();
        QVERIFY(contextMenuCommands(facts).empty()); // not applicable

        facts.applicable = true;
        const std::vector<LspCommand> all{LspCommand::GoToDefinition, LspCommand::FindReferences, LspCommand::Rename,
                                          LspCommand::FormatDocument};
        QVERIFY(contextMenuCommands(facts) == all);

        facts.readOnly = true;
        const std::vector<LspCommand> reading{LspCommand::GoToDefinition, LspCommand::FindReferences};
        QVERIFY(contextMenuCommands(facts) == reading);

        facts.readOnly = false;
        facts.status.capabilities = parseCapabilities("{\"referencesProvider\": false, \"renameProvider\": false}");
        const std::vector<LspCommand> some{LspCommand::GoToDefinition, LspCommand::FormatDocument};
        QVERIFY(contextMenuCommands(facts) == some);

        facts.status.state = ServerState::Restarting;
        QVERIFY(contextMenuCommands(facts).empty());
    }

    // The rows show that a selection names the target only when 0 <= start < end and start <=
    // offset <= end. For 2..9, offsets 2 and 9 count, but 1 and 10 do not. An empty, reversed or
    // negative-start selection never counts.
    void selectionNamesTarget_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("names");
        QTest::newRow("empty selection") << qint64(5) << qint64(5) << qint64(5) << false;
        QTest::newRow("offset at the end") << qint64(2) << qint64(9) << qint64(9) << true;
        QTest::newRow("offset at the start") << qint64(2) << qint64(9) << qint64(2) << true;
        QTest::newRow("offset before") << qint64(2) << qint64(9) << qint64(1) << false;
        QTest::newRow("offset after") << qint64(2) << qint64(9) << qint64(10) << false;
        QTest::newRow("negative start") << qint64(-1) << qint64(9) << qint64(3) << false;
        QTest::newRow("reversed") << qint64(9) << qint64(2) << qint64(5) << false;
    }
    void selectionNamesTarget()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, offset);
        QFETCH(bool, names);
        QCOMPARE(ZOQ::lsp::selectionNamesTarget(start, end, offset), names);
    }
};

QTEST_GUILESS_MAIN(TestStatusModel)
#include "tst_statusmodel.moc"
