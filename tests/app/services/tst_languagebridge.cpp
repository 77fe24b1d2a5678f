/*
 * Exercises the bridge that turns plug-in language definitions into syntax-catalog entries,
 * against a real main window made with no plug-ins loaded. Each test gets a fresh window plus its
 * own bridge, wired to the window's syntax controller, a recording logger and a catalogChanged
 * hook that collects every id the bridge reports. Registrations are keyed by a link number. The
 * tests check how several links for one id stack, how withdrawals unwind them, and how
 * contributions come back after a catalog reload. The last test uses the window's own bridge
 * instead, so that opening a file goes through the window's detection path.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "services/MainWindowLanguageBridge.h"
#include "editor/IEditorView.h"
#include "serviceplugin/ServiceTestSupport.h"
#include "syntax/SyntaxController.h"

using namespace ZOQ;

namespace {

// Builds a minimal definition with only id, name and lexer set; extensions and file names stay
// empty unless a test fills them in.
plugin::LanguageDefinition language(std::string id, std::string name, std::string lexer = "cpp")
{
    plugin::LanguageDefinition definition;
    definition.id = std::move(id);
    definition.name = std::move(name);
    definition.lexer = std::move(lexer);
    return definition;
}

} // namespace

class TestLanguageBridge : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    // Made in init() and destroyed in cleanup() after the bridge, so the bridge is never left
    // pointing at a destroyed syntax controller or private state.
    std::unique_ptr<MainWindow> window;
    servicetest::RecordingLogger log;
    std::unique_ptr<MainWindowLanguageBridge> bridge;
    // Ids handed to the bridge's catalogChanged hook, in call order; tests compare its length to
    // count notifications, not just to see which id changed.
    QStringList changed;

    SyntaxController& syntax() { return *window->privateState()->syntaxController; }

    std::string nameOf(const std::string& id)
    {
        const syntax::ColorizerDefinition* definition = syntax().catalog().findById(id);
        return definition ? definition->name : std::string("<none>");
    }

private slots:
    // Points the application at an empty temporary directory so no real plug-in contributes
    // languages behind the tests' backs.
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        window = servicetest::makeWindow();
        QVERIFY(window->privateState()->syntaxController);
        QVERIFY(window->privateState()->languageBridge);
        log.entries.clear();
        changed.clear();
        // This bridge is separate from the window's own languageBridge, which init only checks
        // for; tests drive this one directly.
        bridge = std::make_unique<MainWindowLanguageBridge>(syntax(), *window->privateState(), log);
        bridge->documentOps.catalogChanged = [this](const QString& id) { changed << id; };
    }

    void cleanup()
    {
        bridge.reset();
        window.reset();
    }

    // Extensions lose a leading dot and are lower-cased, and empty entries and a lone "." are
    // dropped, so {".XYZ", "", "Abc", "."} becomes {"xyz", "abc"}; file names are lower-cased the
    // same way, and detection still matches "B.XYZ" and "MyBuildFile".
    void extensionsAndFileNamesAreNormalisedAsShippedOnes()
    {
        plugin::LanguageDefinition definition = language("xyzlang", "XYZ");
        definition.extensions = {".XYZ", "", "Abc", "."};
        definition.filenames = {"MyBuildFile", ""};
        QVERIFY(bridge->onLanguageRegistered(1, definition));
        const syntax::ColorizerDefinition* stored = syntax().catalog().findById("xyzlang");
        QVERIFY(stored);
        QCOMPARE(stored->extensions, (std::vector<std::string>{"xyz", "abc"}));
        QCOMPARE(stored->filenames, (std::vector<std::string>{"mybuildfile"}));
        for (const char* path : {"/tmp/a.xyz", "/tmp/B.XYZ", "/tmp/c.abc", "/tmp/MyBuildFile"}) {
            const syntax::ColorizerDefinition* found = syntax().catalog().detect(path, "");
            QVERIFY2(found && found->id == "xyzlang", path);
        }
    }

    // Links stack per id: 10 then 11 both claim "ini", the newest (11) wins, withdrawing 11
    // restores 10's definition and withdrawing 10 restores the shipped one; each of the four steps
    // fires one "ini" notification.
    void withdrawingTheNewestHandsTheIdBack()
    {
        const std::string shipped = nameOf("ini");
        QVERIFY(shipped != "<none>");
        QVERIFY(bridge->onLanguageRegistered(10, language("ini", "A's ini", "props")));
        QVERIFY(bridge->onLanguageRegistered(11, language("ini", "B's ini", "props")));
        QCOMPARE(nameOf("ini"), std::string("B's ini"));
        QCOMPARE(bridge->ownerOf("ini"), 11u);
        bridge->onLanguageUnregistered(11);
        QCOMPARE(nameOf("ini"), std::string("A's ini"));
        bridge->onLanguageUnregistered(10);
        QCOMPARE(nameOf("ini"), shipped);
        QCOMPARE(changed, (QStringList{"ini", "ini", "ini", "ini"}));
    }

    // Withdrawing link 20 while 21 is on top changes nothing visible and sends no notification;
    // only the final withdrawal, which brings back the shipped definition, notifies once.
    void withdrawingAnOlderLinkKeepsTheNewest()
    {
        const std::string shipped = nameOf("ini");
        QVERIFY(bridge->onLanguageRegistered(20, language("ini", "A's ini", "props")));
        QVERIFY(bridge->onLanguageRegistered(21, language("ini", "B's ini", "props")));
        changed.clear();
        bridge->onLanguageUnregistered(20);
        QCOMPARE(nameOf("ini"), std::string("B's ini"));
        QVERIFY(changed.isEmpty());
        bridge->onLanguageUnregistered(21);
        QCOMPARE(nameOf("ini"), shipped);
        QCOMPARE(changed, QStringList{"ini"});
    }

    // An empty name falls back to the id; a new id has nothing shipped underneath, so withdrawing
    // it removes the entry; the second withdrawal of link 30 is ignored, leaving two
    // notifications, not three.
    void aNewIdGoesWithItsOnlyContributor()
    {
        QVERIFY(bridge->onLanguageRegistered(30, language("brandnew", "")));
        QCOMPARE(nameOf("brandnew"), std::string("brandnew"));
        QVERIFY(log.contains("Languages: plugin registered 'brandnew' (lexer 'cpp')."));
        bridge->onLanguageUnregistered(30);
        QCOMPARE(nameOf("brandnew"), std::string("<none>"));
        QVERIFY(log.contains("Languages: plugin withdrew 'brandnew'."));
        bridge->onLanguageUnregistered(30);
        QCOMPARE(changed, (QStringList{"brandnew", "brandnew"}));
    }

    // An empty id or an empty lexer makes registration return false, record no contribution and
    // log nothing.
    void definitionsWithoutIdOrLexerAreRefused()
    {
        QVERIFY(!bridge->onLanguageRegistered(40, language("", "x")));
        QVERIFY(!bridge->onLanguageRegistered(41, language("nolexer", "x", "")));
        QVERIFY(bridge->contributions().empty());
        QVERIFY(log.entries.empty());
    }

    // Reapplying with no contributions logs nothing. A reload drops plug-in entries ("extra"
    // vanishes), reapplying puts both back and logs the count 2, and the replaced pointer kept for
    // link 50 lets a withdrawal after the reload restore the shipped "ini".
    void contributionsReturnAfterAReload()
    {
        bridge->reapplyContributions();
        QVERIFY(log.entries.empty());
        QVERIFY(bridge->onLanguageRegistered(50, language("ini", "Mine", "props")));
        QVERIFY(bridge->onLanguageRegistered(51, language("extra", "Extra")));
        syntax().reload();
        QCOMPARE(nameOf("extra"), std::string("<none>"));
        bridge->reapplyContributions();
        QCOMPARE(nameOf("extra"), std::string("Extra"));
        QCOMPARE(nameOf("ini"), std::string("Mine"));
        QVERIFY(log.contains("Languages: re-applied 2 plugin-contributed language(s) after a catalog reload."));
        const std::string shipped = bridge->contributions().at(50).replaced->name;
        bridge->onLanguageUnregistered(50);
        QCOMPARE(nameOf("ini"), shipped);
    }

    // The empty id and "ini" are both accepted and reach applyLanguage, giving two calls; an
    // unknown id or a document id that does not exist is refused. autoDetectFor returns false
    // until documentOps.autoDetect is set.
    void documentLanguagesGoThroughTheWindow()
    {
        std::vector<std::pair<std::uint64_t, QString>> applied;
        bridge->documentOps.applyLanguage = [&applied](std::uint64_t doc, const QString& id) {
            applied.emplace_back(doc, id);
        };
        const std::uint64_t doc = window->privateState()->createUntitledDocument("text", "");
        QVERIFY(bridge->setLanguageFor(doc, ""));
        QVERIFY(bridge->setLanguageFor(doc, "ini"));
        QVERIFY(!bridge->setLanguageFor(doc, "not-a-language"));
        QVERIFY(!bridge->setLanguageFor(doc + 500, "ini"));
        QCOMPARE(applied.size(), 2u);
        QCOMPARE(applied.back().second, QStringLiteral("ini"));
        QCOMPARE(bridge->languageFor(doc + 500), std::string());
        QVERIFY(!bridge->autoDetectFor(doc));
        bool detected = false;
        bridge->documentOps.autoDetect = [&detected](std::uint64_t) { detected = true; };
        QVERIFY(bridge->autoDetectFor(doc));
        QVERIFY(detected);
        QVERIFY(!bridge->availableLanguages().empty());
    }

    // Uses the window's own bridge so openFileAsDocument detects the language: the upper-case
    // ".ZQI" becomes "zqi" and matches "sample.zqi". After the withdrawal the open document
    // reports no language.
    void theWindowsBridgeColoursAFileOfTheNewExtension()
    {
        MainWindowLanguageBridge& own = *window->privateState()->languageBridge;
        plugin::LanguageDefinition definition = language("plugin-ini", "Plug-in INI", "props");
        definition.extensions = {".ZQI"};
        QVERIFY(own.onLanguageRegistered(60, definition));
        const QString path = noPlugins.path() + QStringLiteral("/sample.zqi");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[section]\nkey=value\n");
        file.close();
        const std::uint64_t doc = window->openFileAsDocument(path);
        QVERIFY(doc != 0);
        QCOMPARE(own.languageFor(doc), std::string("plugin-ini"));
        own.onLanguageUnregistered(60);
        QCOMPARE(own.languageFor(doc), std::string());
    }
};

QTEST_MAIN(TestLanguageBridge)
#include "tst_languagebridge.moc"
