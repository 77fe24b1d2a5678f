/*
 * Checks MenuRegistry through a recording menu bridge. The cases cover which item and separator
 * requests are refused and with what log text, the ids and priorities that entries carry to the
 * bridge, how a lent priority table changes priority only while it is set, and which check and
 * enable calls get through. They also check that each entry is removed exactly once. Each case
 * compares the bridge's joined call log, so the text format of every call is part of the
 * expectation.
 */
#include <QtTest>

#include <map>
#include <string>

#include "RecordingBridges.h"
#include "pluginhost/MenuRegistry.h"

using ZOQ::plugin::MenuToken;
using ZOQ::plugin_host::detail::MenuRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;
using zoqtest::RecordingMenuBridge;

namespace {
// Members are built in declaration order, so the logger and bridge exist before the registry is
// constructed from them.
struct Fixture {
    RecordingLogger logger;
    RecordingMenuBridge bridge;
    MenuRegistry registry{logger, bridge};
};
} // namespace

class TestMenuRegistry : public QObject {
    Q_OBJECT
private slots:
    // The path is checked before the command id: the row with both empty gets the empty-path
    // message. Separators have their own wording.
    void refusals_data()
    {
        QTest::addColumn<bool>("separator");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("commandId");
        QTest::addColumn<QString>("message");
        QTest::newRow("item without path") << false << ""
                                           << "x.run"
                                           << "MenuRegistry: empty menu path; ignoring.";
        QTest::newRow("item without path or command") << false << ""
                                                      << ""
                                                      << "MenuRegistry: empty menu path; ignoring.";
        QTest::newRow("item without command")
            << false << "Lo&g Analyzer/Open as Log..."
            << ""
            << "MenuRegistry: empty command id for 'Lo&g Analyzer/Open as Log...'; ignoring.";
        QTest::newRow("separator without path") << true << ""
                                                << ""
                                                << "MenuRegistry: empty menu path for separator; ignoring.";
    }
    // Every refusal must give a dead token with id 0, exactly one error line and no bridge call.
    void refusals()
    {
        QFETCH(bool, separator);
        QFETCH(QString, path);
        QFETCH(QString, commandId);
        QFETCH(QString, message);
        Fixture f;
        MenuToken token = separator ? f.registry.addSeparator(path.toStdString())
                                    : f.registry.addItem(path.toStdString(), commandId.toStdString());
        QVERIFY(!token.isLive());
        QCOMPARE(token.id(), std::uint64_t(0));
        QCOMPARE(joined(errorsOf(f.logger)), message);
        QVERIFY(f.bridge.calls.empty());
    }

    // Items and separators draw ids from one counter starting at 1. With no table lent, each entry
    // reaches the bridge with priority 1000.
    void entriesReachTheBridgeWithTheirIds()
    {
        Fixture f;
        // The command need not be registered.
        MenuToken item = f.registry.addItem("Tools/Run Thing", "never.registered");
        MenuToken separator = f.registry.addSeparator("Tools");
        QCOMPARE(item.id(), std::uint64_t(1));
        QCOMPARE(separator.id(), std::uint64_t(2));
        QCOMPARE(joined(f.bridge.calls),
                 QString("item 1 Tools/Run Thing never.registered 1000 | separator 2 Tools 1000"));
        QVERIFY(f.logger.entries.empty());
    }

    // The rows show that the table is keyed by the text before the first slash, or by the whole
    // path when there is none. The match is exact: a different mnemonic or case falls back to
    // 1000.
    void priorityComesFromTheLentTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("priority");
        QTest::newRow("listed title") << "Lo&g Analyzer/Open as Log..." << 50;
        QTest::newRow("nested menus") << "Lo&g Analyzer/Recent/first.log" << 50;
        QTest::newRow("path without slash") << "Lo&g Analyzer" << 50;
        QTest::newRow("other listed title") << "Search/Find Next" << 100;
        QTest::newRow("mnemonic differs") << "Log Analyzer/Open as Log..." << 1000;
        QTest::newRow("case differs") << "lo&g analyzer/Open as Log..." << 1000;
        QTest::newRow("unlisted title") << "Tools/Run" << 1000;
    }
    // The registry receives only a pointer to the table, so it is cleared back to nullptr while
    // the local table is still in scope. Entries added while it is set, separators included, take
    // its priority; the one added after takes 1000 again.
    void priorityComesFromTheLentTable()
    {
        QFETCH(QString, path);
        QFETCH(int, priority);
        Fixture f;
        MenuRegistry::MenuPriorities const priorities{{"Lo&g Analyzer", 50}, {"Search", 100}};
        std::string const p = path.toStdString();
        QCOMPARE(f.registry.priorityForPath(p), 1000);

        f.registry.setCurrentMenuPriorities(&priorities); // as while initialize() runs
        QCOMPARE(f.registry.priorityForPath(p), priority);
        MenuToken during = f.registry.addItem(p, "x.run");
        MenuToken separatorDuring = f.registry.addSeparator(p);
        f.registry.setCurrentMenuPriorities(nullptr);
        MenuToken after = f.registry.addItem(p, "x.run");

        // For the "listed title" row the expected log is "item 1 Lo&g Analyzer/Open as Log...
        // x.run 50 | separator 2 Lo&g Analyzer/Open as Log... 50 | item 3 Lo&g Analyzer/Open as
        // Log... x.run 1000".
        QString const n = QString::number(priority);
        QCOMPARE(joined(f.bridge.calls),
                 QString("item 1 %1 x.run %2 | separator 2 %1 %2 | item 3 %1 x.run 1000").arg(path, n));
    }

    // Ids run 1 for the item, 2 for the separator and 3 for the released entry. The log is cleared
    // so only the setter calls are compared. Calls for id 0, the released id 3 and the unknown id
    // 77 produce nothing, while enabling the separator does reach the bridge.
    void checkAndEnableReachOnlyLiveEntries()
    {
        Fixture f;
        MenuToken item = f.registry.addItem("Tools/Toggle", "x.toggle");
        MenuToken separator = f.registry.addSeparator("Tools");
        MenuToken gone = f.registry.addItem("Tools/Gone", "x.gone");
        std::uint64_t const goneId = gone.id();
        gone.reset();
        f.bridge.calls.clear();

        f.registry.setItemChecked(0, true);
        f.registry.setItemEnabled(0, false);
        f.registry.setItemChecked(goneId, true);
        f.registry.setItemEnabled(goneId, false);
        f.registry.setItemChecked(77, true);
        f.registry.setItemChecked(item.id(), true);
        f.registry.setItemEnabled(item.id(), false);
        f.registry.setItemEnabled(separator.id(), false);
        QCOMPARE(joined(f.bridge.calls), QString("checked 1 on | enabled 1 off | enabled 2 off"));
        QVERIFY(f.logger.entries.empty());
    }

    // Resetting the item and then releasing its id yields one "removed 1", and ids 0 and 12345 add
    // nothing. Moving the separator into an outer token keeps it alive past its scope. Only
    // assigning an empty token to the holder produces "removed 2".
    void releaseRemovesOnce()
    {
        Fixture f;
        {
            MenuToken item = f.registry.addItem("Tools/Run", "x.run");
            std::uint64_t const id = item.id();
            item.reset();
            f.registry.releaseToken(id);
            f.registry.releaseToken(0);
            f.registry.releaseToken(12345);
        }
        MenuToken moved;
        {
            MenuToken separator = f.registry.addSeparator("Tools");
            moved = std::move(separator);
        }
        moved = MenuToken();
        QCOMPARE(joined(f.bridge.calls),
                 QString("item 1 Tools/Run x.run 1000 | removed 1 | separator 2 Tools 1000 | removed 2"));
    }
};

QTEST_GUILESS_MAIN(TestMenuRegistry)
#include "tst_menuregistry.moc"
