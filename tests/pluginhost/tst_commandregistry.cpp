/*
 * Qt Test cases for the command registry. Each case builds a Fixture that pairs the registry with
 * a recording logger; once observe() is called, the Fixture also records registration and
 * withdrawal notices as strings. The cases check four things: bad registrations are refused with
 * one logged error and a dead token; invoke() runs handlers and contains their exceptions; the
 * displayed and effective shortcuts are chosen by platform and provider; commands() comes back in
 * byte order. They also check that a token withdraws its command exactly once, however it is
 * reset, moved or released. Tokens are declared after the Fixture, so they are released while the
 * registry still exists.
 */
#include <QtTest>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/CommandRegistry.h"

using ZOQ::plugin::CommandDescriptor;
using ZOQ::plugin::CommandToken;
using ZOQ::plugin::LogLevel;
using ZOQ::plugin_host::CommandInfo;
using ZOQ::plugin_host::detail::CommandRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;

namespace {

// Builds a descriptor whose title is derived from the id, so 'a.info' gets 'Title of a.info'. A
// macos shortcut is stored only when it is non-empty, so a case that needs an explicitly empty
// macos entry must set it itself.
CommandDescriptor command(std::string id, std::string shortcut = {}, std::string macos = {})
{
    CommandDescriptor d;
    d.id = std::move(id);
    d.title = "Title of " + d.id;
    d.category = "Tools";
    d.shortcut = std::move(shortcut);
    if (!macos.empty())
        d.platformShortcuts["macos"] = macos;
    return d;
}

// The logger is declared before the registry because the registry is constructed with a reference
// to it; member order makes the logger exist first and be destroyed last.
struct Fixture {
    RecordingLogger logger;
    CommandRegistry registry{logger};
    std::vector<std::string> observed;

    // Records each registration with the shortcut the registry reports for it, and each withdrawal
    // by id. With an empty shortcut the entry ends in a trailing space, as in 'registered a.late
    // '.
    void observe()
    {
        registry.setCommandObserver(
            [this](CommandDescriptor const& d, std::string const& shortcut) {
                observed.push_back("registered " + d.id + " " + shortcut);
            },
            [this](std::string const& id) { observed.push_back("withdrawn " + id); });
    }
};

} // namespace

class TestCommandRegistry : public QObject {
    Q_OBJECT
private slots:
    // Each row tries one faulty second registration while 'x.taken' is already registered, and
    // gives the single error expected. When the id is empty and the handler is null, only the
    // empty-id message is logged.
    void refusals_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty id, null handler") << "" << false << "CommandRegistry: refusing command with empty id.";
        QTest::newRow("empty id") << "" << true << "CommandRegistry: refusing command with empty id.";
        QTest::newRow("null handler") << "x.run" << false
                                      << "CommandRegistry: refusing command 'x.run' with null handler.";
        QTest::newRow("duplicate") << "x.taken" << true << "CommandRegistry: duplicate command id 'x.taken'; ignoring.";
    }
    void refusals()
    {
        QFETCH(QString, id);
        QFETCH(bool, withHandler);
        QFETCH(QString, message);
        Fixture f;
        f.observe();
        int firstRuns = 0;
        // This valid first registration must survive every refusal; the final invoke checks that
        // through firstRuns.
        CommandToken taken = f.registry.registerCommand(command("x.taken"), [&] { ++firstRuns; });
        // Clearing here limits the later empty check to notices caused by the refused
        // registration.
        f.observed.clear();

        int secondRuns = 0;
        std::function<void()> handler;
        if (withHandler)
            handler = [&] { ++secondRuns; };
        // In the rows without a handler, the default-constructed std::function is passed as the
        // null handler.
        CommandToken refused = f.registry.registerCommand(command(id.toStdString()), handler);

        QVERIFY(!refused.isLive());
        // A refused token is dead and reports id 0.
        QCOMPARE(refused.id(), std::uint64_t(0));
        QCOMPARE(joined(errorsOf(f.logger)), message);
        QVERIFY(f.observed.empty());
        // commands() still lists only 'x.taken', so the refused registration added nothing.
        QCOMPARE(f.registry.commands().size(), std::size_t(1));
        f.registry.invoke("x.taken");
        QCOMPARE(firstRuns, 1);
        QCOMPARE(secondRuns, 0);
    }

    // Invoking an unknown id runs nothing and is logged as a warning, not as an error.
    void invokeRunsTheHandlerAndWarnsForUnknownIds()
    {
        Fixture f;
        int runs = 0;
        auto token = f.registry.registerCommand(command("a.run"), [&] { ++runs; });
        f.registry.invoke("a.run");
        f.registry.invoke("a.missing");
        QCOMPARE(runs, 1);
        QCOMPARE(joined(zoqtest::messagesAt(f.logger, LogLevel::Warning)),
                 QString("CommandRegistry: invoke() of unknown command 'a.missing'."));
        QVERIFY(f.registry.exists("a.run"));
        QVERIFY(!f.registry.exists("a.missing"));
    }

    // Both rows make the handler throw. A std::exception contributes its what() text to the
    // message; any other thrown value gets a fixed phrase.
    void throwingHandlerIsLoggedAndContained_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("message");
        QTest::newRow("std::exception") << true << "CommandRegistry: command 'a.boom' threw: disk full; ignoring it.";
        QTest::newRow("anything else")
            << false << "CommandRegistry: command 'a.boom' threw: an exception of unknown type; ignoring it.";
    }
    void throwingHandlerIsLoggedAndContained()
    {
        QFETCH(bool, standard);
        QFETCH(QString, message);
        Fixture f;
        auto token = f.registry.registerCommand(command("a.boom"), [standard] {
            if (standard)
                throw std::runtime_error("disk full");
            throw 42;
        });
        // invoke() must not let the exception escape; it logs the exception instead.
        f.registry.invoke("a.boom");
        QCOMPARE(joined(errorsOf(f.logger)), message);
        // The command stays registered after its handler threw, so one failure does not withdraw
        // it.
        QVERIFY(f.registry.exists("a.boom"));
    }

    // The handler withdraws its own command mid-call and then registers 64 more commands. It reads
    // its by-value copy of label last, which checks that the running handler object stays alive
    // until it returns, even after its entry is gone.
    void handlerMayWithdrawItsOwnCommand()
    {
        Fixture f;
        CommandToken token;
        std::vector<CommandToken> fillers;
        std::string seen;
        std::string const label = "still here";
        token = f.registry.registerCommand(command("a.once"), [&, label] {
            // Resetting the token releases the command while its handler is still on the stack.
            token.reset();
            // Grow the table, so that a handler still inside it would be moved or overwritten.
            for (int i = 0; i < 64; ++i)
                fillers.push_back(f.registry.registerCommand(command("filler." + std::to_string(i)), [] {}));
            seen = label;
        });
        f.registry.invoke("a.once");
        QCOMPARE(seen, label);
        QVERIFY(!f.registry.exists("a.once"));
    }

    // The "macos" entry counts on macOS only: Meta there is Control, elsewhere the Super key.
    void shortcutPrefersANonEmptyMacosEntryOnMacosOnly_data()
    {
        // The columns give the default shortcut, whether a macos entry exists and its text, and
        // the expected result on macOS and elsewhere. An empty macos entry falls back to the
        // default, as the 'macos empty' row shows.
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("hasMacos");
        QTest::addColumn<QString>("macos");
        QTest::addColumn<QString>("onMacos");
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("default only") << "Ctrl+K" << false << ""
                                      << "Ctrl+K"
                                      << "Ctrl+K";
        QTest::newRow("macos empty") << "Ctrl+K" << true << ""
                                     << "Ctrl+K"
                                     << "Ctrl+K";
        QTest::newRow("macos set") << "Ctrl+K" << true << "Meta+K"
                                   << "Meta+K"
                                   << "Ctrl+K";
        QTest::newRow("macos without default") << "" << true << "Meta+J"
                                               << "Meta+J"
                                               << "";
        QTest::newRow("none") << "" << false << ""
                              << ""
                              << "";
    }
    void shortcutPrefersANonEmptyMacosEntryOnMacosOnly()
    {
        QFETCH(QString, shortcut);
        QFETCH(bool, hasMacos);
        QFETCH(QString, macos);
        QFETCH(QString, onMacos);
        QFETCH(QString, elsewhere);
#ifdef Q_OS_MACOS
        QString const expected = onMacos;
#else
        QString const expected = elsewhere;
#endif
        Fixture f;
        f.observe();
        // The user binding must never reach the observer or the info.
        f.registry.setEffectiveShortcutProvider([](std::string_view) { return std::string("Alt+U"); });
        CommandDescriptor d = command("a.key", shortcut.toStdString());
        // A linux entry is added in every row but never chosen: the expected value elsewhere is
        // always the default shortcut.
        d.platformShortcuts["linux"] = "Ctrl+L";
        if (hasMacos)
            d.platformShortcuts["macos"] = macos.toStdString();
        auto token = f.registry.registerCommand(d, [] {});

        // shortcut(), commandInfo() and the observer all report the same platform-chosen value,
        // while effectiveShortcut() alone returns the provider's answer.
        QCOMPARE(QString::fromStdString(f.registry.shortcut("a.key")), expected);
        QCOMPARE(QString::fromStdString(f.registry.commandInfo("a.key")->shortcut), expected);
        QCOMPARE(joined(f.observed), QString("registered a.key ") + expected);
        QCOMPARE(f.registry.effectiveShortcut("a.key"), std::string("Alt+U"));
    }

    void effectiveShortcut_data()
    {
        QTest::addColumn<int>("provider"); // 0 none, 1 answers "Alt+X", 2 answers "", 3 answers nothing
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("asked");
        // The rows trace the provider's answer. 'Alt+X' replaces Ctrl+K. An empty string removes
        // the binding, so the result is empty. nullopt falls back to the declared Ctrl+K. An
        // unknown id returns empty without calling the provider, so asked is 0.
        QTest::newRow("no provider") << 0 << "a.key"
                                     << "Ctrl+K" << 0;
        QTest::newRow("user binding") << 1 << "a.key"
                                      << "Alt+X" << 1;
        QTest::newRow("binding removed") << 2 << "a.key"
                                         << "" << 1;
        QTest::newRow("no binding") << 3 << "a.key"
                                    << "Ctrl+K" << 1;
        QTest::newRow("unknown id") << 1 << "a.unknown"
                                    << "" << 0;
    }
    void effectiveShortcut()
    {
        QFETCH(int, provider);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QFETCH(int, asked);
        Fixture f;
        auto token = f.registry.registerCommand(command("a.key", "Ctrl+K"), [] {});
        int calls = 0;
        if (provider != 0) {
            f.registry.setEffectiveShortcutProvider([&](std::string_view) -> std::optional<std::string> {
                ++calls;
                if (provider == 1)
                    return "Alt+X";
                if (provider == 2)
                    return "";
                return std::nullopt;
            });
        }
        QCOMPARE(QString::fromStdString(f.registry.effectiveShortcut(id.toStdString())), expected);
        QCOMPARE(calls, asked);
        // Clearing the provider with an empty function restores the declared shortcut.
        f.registry.setEffectiveShortcutProvider({});
        QCOMPARE(f.registry.effectiveShortcut("a.key"), std::string("Ctrl+K"));
    }

    // Ids come back in byte order: uppercase letters (from 0x41) precede lowercase (from 0x61),
    // and '.' (0x2E) sorts before 'b', so 'a' < 'a.b' < 'ab'.
    void commandsAreSortedByBytes()
    {
        Fixture f;
        QVERIFY(f.registry.commands().empty());
        std::vector<CommandToken> tokens;
        for (char const* id : {"b", "ab", "B", "a", "A", "a.b", "Zed"})
            tokens.push_back(f.registry.registerCommand(command(id), [] {}));
        std::vector<std::string> ids;
        for (auto const& info : f.registry.commands())
            ids.push_back(info.id);
        QCOMPARE(joined(ids), QString("A | B | Zed | a | a.b | ab | b"));
    }

    // The 'writable only' row shows that requiring a writable editor also sets the editor flag in
    // the info.
    void infoDescribesTheCommand_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("infoEditor");
        QTest::addColumn<bool>("infoWritable");
        QTest::newRow("none") << false << false << false << false;
        QTest::newRow("editor") << true << false << true << false;
        QTest::newRow("writable only") << false << true << true << true;
        QTest::newRow("both") << true << true << true << true;
    }
    void infoDescribesTheCommand()
    {
        QFETCH(bool, editor);
        QFETCH(bool, writable);
        QFETCH(bool, infoEditor);
        QFETCH(bool, infoWritable);
        Fixture f;
        CommandDescriptor d = command("a.info", "Ctrl+I");
        d.requiresEditor = editor;
        d.requiresWritableEditor = writable;
        auto token = f.registry.registerCommand(d, [] {});
        CommandInfo const expected{"a.info", "Title of a.info", "Tools", "Ctrl+I", infoEditor, infoWritable};
        QVERIFY(f.registry.commandInfo("a.info") == expected);
        QVERIFY(f.registry.commands() == std::vector<CommandInfo>{expected});
        QCOMPARE(f.registry.title("a.info"), std::string("Title of a.info"));
        QCOMPARE(f.registry.category("a.info"), std::string("Tools"));
    }

    // Queries about an unknown id return empty strings or nullopt and log nothing at all.
    void unknownIdsDescribeNothing()
    {
        Fixture f;
        QVERIFY(!f.registry.commandInfo("nope").has_value());
        QCOMPARE(f.registry.title("nope"), std::string());
        QCOMPARE(f.registry.category("nope"), std::string());
        QCOMPARE(f.registry.shortcut("nope"), std::string());
        QVERIFY(f.logger.entries.empty());
    }

    // Two resets, a releaseToken for the already released id and one for the never-issued id 9999
    // must together produce exactly one withdrawal notice.
    void releaseWithdrawsOnce()
    {
        Fixture f;
        f.observe();
        // The observer reports the Meta+G entry only on macOS; elsewhere it reports the default
        // Ctrl+G.
        auto token = f.registry.registerCommand(command("a.gone", "Ctrl+G", "Meta+G"), [] {});
        std::uint64_t const id = token.id();
        QVERIFY(token.isLive());
        token.reset();
        token.reset();
        f.registry.releaseToken(id);
        f.registry.releaseToken(9999);
#ifdef Q_OS_MACOS
        QCOMPARE(joined(f.observed), QString("registered a.gone Meta+G | withdrawn a.gone"));
#else
        QCOMPARE(joined(f.observed), QString("registered a.gone Ctrl+G | withdrawn a.gone"));
#endif
        QVERIFY(!f.registry.exists("a.gone"));
        // Invoking the withdrawn id logs no error.
        f.registry.invoke("a.gone");
        QCOMPARE(errorsOf(f.logger).size(), std::size_t(0));

        // The id is free again, under a new token id.
        auto again = f.registry.registerCommand(command("a.gone"), [] {});
        QVERIFY(again.isLive());
        // Token ids are not reused: the new token's id is larger than the released one.
        QVERIFY(again.id() > id);
    }

    // Move-assigning leaves inner empty, so its destruction at the inner brace releases nothing.
    // The command is withdrawn only when outer goes out of scope.
    void movedTokensReleaseOnce()
    {
        Fixture f;
        f.observe();
        {
            CommandToken outer;
            {
                CommandToken inner = f.registry.registerCommand(command("a.move"), [] {});
                outer = std::move(inner);
            }
            QVERIFY(f.registry.exists("a.move"));
        }
        // The double space comes from the empty shortcut that sits between the id and the
        // separator.
        QCOMPARE(joined(f.observed), QString("registered a.move  | withdrawn a.move"));
    }

    // Calling observe() after a registration does not report that registration. Clearing the
    // observer with empty functions stops the withdrawal notice for 'late'.
    void observerIsNotReplayed()
    {
        Fixture f;
        auto early = f.registry.registerCommand(command("a.early"), [] {});
        f.observe();
        auto late = f.registry.registerCommand(command("a.late"), [] {});
        QCOMPARE(joined(f.observed), QString("registered a.late "));
        f.registry.setCommandObserver({}, {});
        late.reset();
        QCOMPARE(f.observed.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestCommandRegistry)
#include "tst_commandregistry.moc"
