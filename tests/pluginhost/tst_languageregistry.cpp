/*
 * Exercises LanguageRegistry against a recording bridge and a recording logger, checking which
 * definitions are stopped before the bridge, how a bridge refusal is logged, how document 0 is
 * handled and how registrations are withdrawn. Each case builds its own logger, bridge and
 * registry. It then compares the joined error lines and the joined bridge call log against exact
 * strings, so the wording and order of both are part of what is checked.
 */
#include <QtTest>

#include <string>

#include "RecordingBridges.h"
#include "pluginhost/LanguageRegistry.h"
#include "pluginhost/NullLanguageBridge.h"

using ZOQ::plugin::LanguageDefinition;
using ZOQ::plugin::LanguageToken;
using ZOQ::plugin_host::detail::LanguageRegistry;
using ZOQ::plugin_host::detail::NullLanguageBridge;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLanguageBridge;
using zoqtest::RecordingLogger;

namespace {
// Gives every definition the same name and a single extension, so only the id and the lexer vary
// between cases. The lexer defaults to "cpp", so a call with just an id yields a complete
// definition.
LanguageDefinition language(std::string id, std::string lexer = "cpp")
{
    LanguageDefinition d;
    d.id = std::move(id);
    d.name = "Language";
    d.lexer = std::move(lexer);
    d.extensions = {"x"};
    return d;
}
} // namespace

class TestLanguageRegistry : public QObject {
    Q_OBJECT
private slots:
    // The refusal message quotes the id, so both rows without an id expect empty quotes whether or
    // not a lexer was given.
    void incompleteDefinitionsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("lexer");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lexer")
            << "zig"
            << ""
            << "LanguageRegistry: language definition needs both an id and a lexer; ignoring 'zig'.";
        QTest::newRow("no id") << ""
                               << "cpp"
                               << "LanguageRegistry: language definition needs both an id and a lexer; ignoring ''.";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "LanguageRegistry: language definition needs both an id and a lexer; ignoring ''.";
    }
    // A refused definition must give a dead token and one error line, and must never reach the
    // bridge.
    void incompleteDefinitionsAreRefused()
    {
        QFETCH(QString, id);
        QFETCH(QString, lexer);
        QFETCH(QString, message);
        RecordingLogger logger;
        RecordingLanguageBridge bridge;
        LanguageRegistry registry(logger, bridge);
        LanguageToken token = registry.registerLanguage(language(id.toStdString(), lexer.toStdString()));
        QVERIFY(!token.isLive());
        QCOMPARE(joined(errorsOf(logger)), message);
        QVERIFY(bridge.calls.empty());
    }

    // The refused attempt still consumes token id 1, so the accepted retry with the same language
    // id gets 2, and the bridge log shows both register calls.
    void bridgeRefusalIsLoggedAndUsesUpTheId()
    {
        RecordingLogger logger;
        RecordingLanguageBridge bridge;
        bridge.accept = false;
        LanguageRegistry registry(logger, bridge);
        LanguageToken refused = registry.registerLanguage(language("zig"));
        QVERIFY(!refused.isLive());
        QCOMPARE(joined(errorsOf(logger)), QString("LanguageRegistry: host refused language 'zig'."));
        bridge.accept = true;
        LanguageToken accepted = registry.registerLanguage(language("zig"));
        QCOMPARE(accepted.id(), std::uint64_t(2));
        QCOMPARE(joined(bridge.calls), QString("register 1 zig | register 2 zig"));
    }

    // A registry over NullLanguageBridge logs the same refusal text as a refusing recording
    // bridge, and every query returns empty or false.
    void nullBridgeRefusesEverything()
    {
        RecordingLogger logger;
        NullLanguageBridge bridge;
        LanguageRegistry registry(logger, bridge);
        QVERIFY(!registry.registerLanguage(language("toml")).isLive());
        QCOMPARE(joined(errorsOf(logger)), QString("LanguageRegistry: host refused language 'toml'."));
        QVERIFY(registry.availableLanguages().empty());
        QCOMPARE(registry.languageFor(3), std::string());
        QVERIFY(!registry.setLanguageFor(3, "cpp"));
        QVERIFY(!registry.autoDetectFor(3));
    }

    // The expected call log contains "languageFor 0" but no set or detect for document 0. So only
    // setLanguageFor and autoDetectFor are withheld for document 0 and return false, while the
    // lookup still reaches the bridge.
    void documentZeroIsNotForwarded()
    {
        RecordingLogger logger;
        RecordingLanguageBridge bridge;
        bridge.languages = {{"cpp", "C++"}, {"py", "Python"}};
        LanguageRegistry registry(logger, bridge);
        QVERIFY(!registry.setLanguageFor(0, "cpp"));
        QVERIFY(!registry.autoDetectFor(0));
        QCOMPARE(registry.languageFor(0), std::string());
        QVERIFY(registry.setLanguageFor(4, "py"));
        QVERIFY(registry.autoDetectFor(4));
        QCOMPARE(registry.languageFor(4), std::string("cpp"));
        QCOMPARE(joined(bridge.calls), QString("languageFor 0 | set 4 py | detect 4 | languageFor 4"));
        // availableLanguages keeps the bridge's order, so the second entry is the one given
        // second, Python.
        auto const languages = registry.availableLanguages();
        QCOMPARE(languages.size(), std::size_t(2));
        QCOMPARE(languages[1].name, std::string("Python"));
    }

    // Two registrations of the same language id are both accepted with distinct tokens. After
    // second.reset() and an explicit releaseToken of its id, the log holds a single "unregister
    // 2". Releasing the unknown id 99 adds neither a call nor an error. The first token is still
    // alive when the log is compared.
    void eachAcceptedRegistrationIsWithdrawnOnItsOwn()
    {
        RecordingLogger logger;
        RecordingLanguageBridge bridge;
        LanguageRegistry registry(logger, bridge);
        LanguageToken first = registry.registerLanguage(language("ini"));
        LanguageToken second = registry.registerLanguage(language("ini"));
        QVERIFY(first.id() != second.id());
        std::uint64_t const id = second.id();
        second.reset();
        registry.releaseToken(id);
        registry.releaseToken(99);
        QCOMPARE(joined(bridge.calls), QString("register 1 ini | register 2 ini | unregister 2"));
        QVERIFY(errorsOf(logger).empty());
    }
};

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TestLanguageRegistry)
#include "tst_languageregistry.moc"
