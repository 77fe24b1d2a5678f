/*
 * Tests for the language server settings page, built over in-memory settings with two languages,
 * cpp and python, and a restart callback that only counts calls. Each test seeds values through
 * the lsp:: setting helpers, calls build to create the widget, then edits the controls or clicks
 * buttons. It then checks what apply, differsFromSettings and reset store, and which restart
 * receiver fired. The Fixture helpers find each language's controls by object name: a group box
 * "server_<language>" holding a checkbox "enabled" and editors "path" and "args". AnsweringPrompts
 * takes the place of the prompt service so the browse test controls the chosen file.
 */
#include <QtTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "plugin/IPromptService.h"
#include "pluginhost/InMemorySettings.h"
#include "plugins/Ostrevane/discovery/ServerSettings.h"
#include "plugins/Ostrevane/ui/LspSettingsPage.h"

using namespace ZOQ;
using lsp::LspSettingsPage;

namespace {

// Answers the open-file question with a prepared path and records the asks.
class AnsweringPrompts final : public plugin::IPromptService {
public:
    // Returned as is by askOpenPath; the browse test treats the empty default as a cancelled
    // dialog that must leave the editor alone.
    std::string answer;
    // One entry per askOpenPath call, in call order, so the test can count the asks and inspect
    // caption, initial path and filter.
    std::vector<plugin::OpenFileRequest> asked;

    // Every other prompt answers with an empty, false or nullopt value; only askOpenPath is
    // exercised here.
    std::string askDirectory(plugin::DirectoryRequest const&) override { return {}; }
    std::string askOpenPath(plugin::OpenFileRequest const& request) override
    {
        asked.push_back(request);
        return answer;
    }
    std::vector<std::string> askOpenPaths(plugin::OpenFileRequest const&) override { return {}; }
    std::string askSavePath(plugin::SaveFileRequest const&) override { return {}; }
    std::optional<std::string> askText(plugin::TextInputRequest const&) override { return std::nullopt; }
    plugin::ItemPickResult askItem(plugin::ItemPickRequest const&) override { return {}; }
    void showWarning(plugin::MessageRequest const&) override {}
    void showInformation(plugin::MessageRequest const&) override {}
    bool askYesNo(plugin::QuestionRequest const&) override { return false; }
};

// Member order matters: settings and restarts are declared before page, so they exist when page is
// constructed. widget is declared after page, so it is destroyed before the page it came from.
struct Fixture {
    plugin_host::detail::InMemorySettings settings;
    int restarts = 0;
    // Each call of the page's languages-changed receiver appends the list it was given, so
    // {{"python"}} means exactly one call naming python.
    std::vector<std::vector<std::string>> languageRestarts;
    LspSettingsPage page;
    std::unique_ptr<QWidget> widget;

    // The lambda is the page's fallback restart action; applyWithoutLanguageReceiverRestartsAll
    // expects it to fire when no languages receiver is set. An empty definitions folder means no
    // "openDefinitions" button.
    explicit Fixture(std::string definitionsFolder = {})
        : page(settings, {{"cpp", "clangd"}, {"python", "pylsp / pyright-langserver"}}, std::move(definitionsFolder),
               [this] { ++restarts; })
    {
    }

    QWidget* build()
    {
        // reset deletes the previous widget before taking the new one; createWidget gets no
        // parent, so the fixture alone owns the result.
        widget.reset(page.createWidget(nullptr));
        return widget.get();
    }
    QGroupBox* group(const char* language) const
    {
        return widget->findChild<QGroupBox*>(QStringLiteral("server_") + QLatin1String(language));
    }
    QLineEdit* edit(const char* language, const char* name) const
    {
        // Searching inside the language's group makes the shared names "path" and "args" resolve
        // to that language's row.
        return group(language)->findChild<QLineEdit*>(QLatin1String(name));
    }
    QCheckBox* enabled(const char* language) const { return group(language)->findChild<QCheckBox*>("enabled"); }
};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

private slots:
    void rowsShowTheStoredValues();
    void applyWithoutChangeRestartsNothing();
    void applyRestartsOnlyTheChangedLanguage();
    void applyWithoutLanguageReceiverRestartsAll();
    void rescanStoresAndRestarts();
    void browseFillsThePath();
    void userDefinitionsFolder();
    void goneWidgetsAreSkipped();
};

// Only python is seeded, disabled and with both overrides, so cpp shows the defaults.
void TestSettingsPage::rowsShowTheStoredValues()
{
    Fixture f;
    lsp::setServerEnabled(f.settings, "python", false);
    lsp::setServerPathOverride(f.settings, "python", "/opt/pylsp");
    lsp::setServerArgsOverride(f.settings, "python", "-v");
    f.build();
    QCOMPARE(f.page.category(), std::string("Language Server"));
    QCOMPARE(f.page.title(), std::string("Language Server"));
    QCOMPARE(f.page.scope(), std::string("plugins/org.zoq.lsp"));
    QCOMPARE(f.page.rows().size(), std::size_t(2));
    QCOMPARE(f.group("cpp")->title(), QStringLiteral("cpp"));
    // A language without stored values: switched on, both editors empty.
    QVERIFY(f.enabled("cpp")->isChecked());
    QCOMPARE(f.edit("cpp", "path")->text(), QString());
    QCOMPARE(f.edit("cpp", "args")->text(), QString());
    // The placeholder text is built from the hint "clangd" given for cpp in the Fixture
    // constructor.
    QCOMPARE(f.edit("cpp", "path")->placeholderText(), QStringLiteral("Auto-detect (e.g. clangd)"));
    QVERIFY(!f.enabled("python")->isChecked());
    QCOMPARE(f.edit("python", "path")->text(), QStringLiteral("/opt/pylsp"));
    QCOMPARE(f.edit("python", "args")->text(), QStringLiteral("-v"));
    // Without a definitions folder its button is not there.
    QVERIFY(!f.widget->findChild<QPushButton*>("openDefinitions"));

    // A second build replaces the rows.
    f.build();
    // Still two rows after the second build, so createWidget replaces the row list instead of
    // appending to it.
    QCOMPARE(f.page.rows().size(), std::size_t(2));
}

// An apply with untouched controls, and an apply where only whitespace around the stored path
// differs, must both leave everything as it was.
void TestSettingsPage::applyWithoutChangeRestartsNothing()
{
    Fixture f;
    lsp::setServerPathOverride(f.settings, "cpp", "/usr/bin/clangd");
    f.page.setOnLanguagesChanged([&](const std::vector<std::string>& l) { f.languageRestarts.push_back(l); });
    f.build();
    f.page.apply();
    // Blanks around the path are no change.
    f.edit("cpp", "path")->setText(QStringLiteral("  /usr/bin/clangd\t"));
    // Comparison trims the editor text, so "  /usr/bin/clangd\t" equals the stored
    // "/usr/bin/clangd".
    QVERIFY(!f.page.differsFromSettings());
    f.page.apply();
    QCOMPARE(f.restarts, 0);
    QVERIFY(f.languageRestarts.empty());
    QCOMPARE(lsp::serverPathOverride(f.settings, "cpp"), std::string("/usr/bin/clangd"));
}

// With a languages receiver set, a change is reported per language and the general restart counter
// stays at 0.
void TestSettingsPage::applyRestartsOnlyTheChangedLanguage()
{
    Fixture f;
    f.page.setOnLanguagesChanged([&](const std::vector<std::string>& l) { f.languageRestarts.push_back(l); });
    f.build();
    f.edit("python", "path")->setText(QStringLiteral(" /opt/pyright/bin/pyright-langserver "));
    f.edit("python", "args")->setText(QStringLiteral("--stdio"));
    QVERIFY(f.page.differsFromSettings());
    f.page.apply();
    // Both path and args of python changed, yet the receiver is called once, with python named
    // once.
    QCOMPARE(f.languageRestarts, (std::vector<std::vector<std::string>>{{"python"}}));
    QCOMPARE(f.restarts, 0);
    // The surrounding blanks typed into the editor are not stored.
    QCOMPARE(lsp::serverPathOverride(f.settings, "python"), std::string("/opt/pyright/bin/pyright-langserver"));
    QCOMPARE(lsp::serverArgsOverride(f.settings, "python"), std::string("--stdio"));
    QVERIFY(lsp::isServerEnabled(f.settings, "cpp"));

    // Unchecking the enabled box is a change too, and it reaches the receiver as its own call
    // naming only cpp.
    f.enabled("cpp")->setChecked(false);
    f.page.apply();
    QCOMPARE(f.languageRestarts.back(), std::vector<std::string>{"cpp"});
    QVERIFY(!lsp::isServerEnabled(f.settings, "cpp"));
}

// No setOnLanguagesChanged here, so a change falls back to the restart callback passed at
// construction.
void TestSettingsPage::applyWithoutLanguageReceiverRestartsAll()
{
    Fixture f;
    f.build();
    f.edit("cpp", "args")->setText(QStringLiteral("--log=verbose"));
    f.page.apply();
    QCOMPARE(f.restarts, 1);
}

// The rescan button restarts even with nothing edited; after an edit it also stores the trimmed
// path, with one restart per click (2 in total, not 3).
void TestSettingsPage::rescanStoresAndRestarts()
{
    Fixture f;
    f.build();
    auto* rescan = f.widget->findChild<QPushButton*>("rescan");
    QVERIFY(rescan);
    QCOMPARE(rescan->text(), QStringLiteral("Re-scan / restart servers"));
    QTest::mouseClick(rescan, Qt::LeftButton);
    QCOMPARE(f.restarts, 1);
    f.edit("cpp", "path")->setText(QStringLiteral("/x/clangd "));
    QTest::mouseClick(rescan, Qt::LeftButton);
    QCOMPARE(f.restarts, 2);
    QCOMPARE(lsp::serverPathOverride(f.settings, "cpp"), std::string("/x/clangd"));
}

// The first click gets the empty default answer and must keep "/keep"; the second gets a path that
// replaces only the cpp editor.
void TestSettingsPage::browseFillsThePath()
{
    Fixture f;
    AnsweringPrompts prompts;
    f.page.setPromptService(&prompts);
    f.build();
    auto* browse = f.group("cpp")->findChild<QPushButton*>("browse");
    QVERIFY(browse);
    QCOMPARE(browse->text(), QStringLiteral("Browse..."));
    // Cancelled: nothing changes.
    f.edit("cpp", "path")->setText(QStringLiteral("/keep"));
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(f.edit("cpp", "path")->text(), QStringLiteral("/keep"));
    prompts.answer = "/opt/llvm/bin/clangd";
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(f.edit("cpp", "path")->text(), QStringLiteral("/opt/llvm/bin/clangd"));
    QCOMPARE(f.edit("python", "path")->text(), QString());
    // Both clicks ask, the cancelled one included.
    QCOMPARE(prompts.asked.size(), std::size_t(2));
    QCOMPARE(prompts.asked[0].caption, std::string("Select language server executable"));
    // The request carries no initial path even though the editor held "/keep" when it was made.
    QCOMPARE(prompts.asked[0].initialPath, std::string());
    QCOMPARE(prompts.asked[0].filter, std::string());
}

// The folder sits below a temporary directory and does not exist before the click; the test
// expects the click to create it and hand its local file URL to the opener.
void TestSettingsPage::userDefinitionsFolder()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/data/lsp-servers");
    Fixture f(folder.toStdString());
    QList<QUrl> shown;
    // The opener records each URL and reports success, so no real desktop service is asked.
    f.page.setUrlOpener([&](const QUrl& url) {
        shown.append(url);
        return true;
    });
    f.build();
    auto* open = f.widget->findChild<QPushButton*>("openDefinitions");
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open user server definitions folder"));
    QVERIFY(open->toolTip().startsWith(QStringLiteral("A *.json file here adds a language server")));
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(shown, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

// After the widget is destroyed, the page must not act on the edit made in it: nothing differs,
// apply stores nothing and restarts nothing, and reset runs without the controls.
void TestSettingsPage::goneWidgetsAreSkipped()
{
    Fixture f;
    f.build();
    f.edit("cpp", "path")->setText(QStringLiteral("/changed"));
    f.widget.reset();
    QVERIFY(!f.page.differsFromSettings());
    f.page.apply();
    f.page.reset();
    QCOMPARE(f.restarts, 0);
    QCOMPARE(lsp::serverPathOverride(f.settings, "cpp"), std::string());
}

// QTEST_MAIN provides the application object that widgets and mouse clicks need; the two engine
// tests use QTEST_APPLESS_MAIN instead.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
