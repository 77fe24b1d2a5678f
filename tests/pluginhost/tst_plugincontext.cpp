/*
 * Tests that a plug-in context hands out the host's own objects, returns its paths by value, and
 * shares one set of per-plug-in settings between its plug-in and document views. They also check
 * that the context destroys document settings before the plug-in settings those read, replaces
 * null settings with working ones, and that every do-nothing service answers with empty, false or
 * -1 results. Contexts come either from StubHost::makeContext or from constructing PluginContext
 * directly with StubHost members. destructionOrder is file-level state that both tracked settings
 * classes append to, and only the ordering test reads it.
 */
#include <QtTest>

#include <string>
#include <vector>

#include "StubServices.h"

using namespace zoqtest;
using namespace ZOQ::plugin_host::detail;

namespace {

// Records destructor calls in the order they happen. It is global so both tracked classes can
// append without holding a reference, and it lives across test functions, so the test that reads
// it clears it first.
std::vector<std::string> destructionOrder;

// An ISettings that stores nothing: each getter returns the caller's fallback, contains() is false
// and every setter is a no-op. Its only observable effect is appending "settings" to
// destructionOrder when destroyed.
class TrackedSettings final : public ISettings {
public:
    ~TrackedSettings() override { destructionOrder.push_back("settings"); }
    bool contains(std::string_view) const override { return false; }
    void remove(std::string_view) override {}
    bool getBool(std::string_view, bool f) const override { return f; }
    std::int64_t getInt(std::string_view, std::int64_t f) const override { return f; }
    double getDouble(std::string_view, double f) const override { return f; }
    std::string getString(std::string_view, std::string_view f) const override { return std::string(f); }
    ByteList getBytes(std::string_view) const override { return {}; }
    void setBool(std::string_view, bool) override {}
    void setInt(std::string_view, std::int64_t) override {}
    void setDouble(std::string_view, double) override {}
    void setString(std::string_view, std::string_view) override {}
    void setBytes(std::string_view, ByteList const&) override {}
    void sync() override {}
};

// Depends on a plug-in settings object for its whole life and touches it in its destructor. It
// logs "documentSettings" only after that read, so the logged order shows whether the plug-in
// settings were still alive at that point.
class TrackedDocumentSettings final : public IDocumentSettings {
public:
    explicit TrackedDocumentSettings(ISettings const& settings)
        : settings_(settings)
    {
    }
    ~TrackedDocumentSettings() override
    {
        // Reading the plug-in settings here fails loudly under a sanitizer if they went first.
        (void)settings_.contains("x");
        destructionOrder.push_back("documentSettings");
    }
    bool getBool(std::uint64_t, std::string_view, bool f) const override { return f; }
    std::int64_t getInt(std::uint64_t, std::string_view, std::int64_t f) const override { return f; }
    double getDouble(std::uint64_t, std::string_view, double f) const override { return f; }
    std::string getString(std::uint64_t, std::string_view, std::string_view f) const override { return std::string(f); }
    bool contains(std::uint64_t, std::string_view) const override { return false; }

private:
    // A non-owning reference, so the referenced ISettings must outlive this object;
    // documentSettingsGoBeforePluginSettings checks that the context keeps this order.
    ISettings const& settings_;
};

} // namespace

class TestPluginContext : public QObject {
    Q_OBJECT
private slots:
    // Compares addresses, not values, so a context that copied or wrapped a host service would
    // fail here.
    void accessorsReturnTheHostsObjects()
    {
        StubHost host;
        // The third argument becomes the diagnostics folder checked at the end of this test.
        auto context = host.makeContext("org.zoq.test", "/data/org.zoq.test", "/diag");
        IPluginContext& c = *context;
        QVERIFY(&c.editorService() == &host.editor);
        QVERIFY(&c.commandRegistry() == &host.commands);
        QVERIFY(&c.menuRegistry() == &host.menus);
        QVERIFY(&c.dockRegistry() == &host.docks);
        QVERIFY(&c.documentTypeRegistry() == &host.documentTypes);
        QVERIFY(&c.compareService() == &host.compare);
        QVERIFY(&c.diagnosticsSink() == &host.diagnostics);
        QVERIFY(&c.lineMarkerService() == &host.lineMarkers);
        QVERIFY(&c.eventBus() == &host.bus);
        QVERIFY(&c.logger() == &host.logger);
        QVERIFY(&c.completionRegistry() == &host.completion);
        QVERIFY(&c.hoverRegistry() == &host.hover);
        QVERIFY(&c.signatureHelpRegistry() == &host.signatureHelp);
        QVERIFY(&c.symbolRegistry() == &host.symbols);
        QVERIFY(&c.languageRegistry() == &host.languages);
        QVERIFY(&c.contextMenuRegistry() == &host.contextMenus);
        QVERIFY(&c.snippetSessionService() == &host.snippets);
        QVERIFY(&c.statusBar() == &host.statusBar);
        QVERIFY(&c.appSettings() == &host.appSettings);
        QVERIFY(&c.settingsRegistry() == &host.settingsRegistry);
        QVERIFY(&c.themePalette() == &host.palette);
        QVERIFY(&c.promptService() == &host.prompts);
        QVERIFY(&c.themeService() == &host.themes);
        // The per-plug-in settings are a different object from the host's application-wide
        // settings.
        QVERIFY(&c.settings() != &host.appSettings);
        QCOMPARE(c.diagnosticsDir(), std::filesystem::path("/diag"));
    }

    // Appending to a returned path must leave the stored path unchanged, which holds only if the
    // accessors return by value.
    void pathAccessorsReturnCopies()
    {
        StubHost host;
        auto context = host.makeContext("org.zoq.test", "/data/org.zoq.test");
        std::filesystem::path first = context->dataDir();
        first /= "changed";
        QCOMPARE(context->dataDir(), std::filesystem::path("/data/org.zoq.test"));
        // When makeContext gets no diagnostics argument, diagnosticsDir() is an empty path.
        QVERIFY(context->diagnosticsDir().empty());
        auto withDiagnostics = host.makeContext("org.zoq.test", "/data/org.zoq.test", "/diag");
        std::filesystem::path diagnostics = withDiagnostics->diagnosticsDir();
        diagnostics /= "changed";
        QCOMPARE(withDiagnostics->diagnosticsDir(), std::filesystem::path("/diag"));
    }

    // getInt answers with the fallback 3 until a value is written. After setInt(4), both
    // settings() and documentSettings() for document 1 return 4, even though the latter was asked
    // with fallback 0.
    void pluginSettingsKeepWritesForTheRun()
    {
        StubHost host;
        auto context = host.makeContext("org.zoq.test");
        QCOMPARE(context->settings().getInt("count", 3), std::int64_t(3));
        context->settings().setInt("count", 4);
        QCOMPARE(context->settings().getInt("count", 3), std::int64_t(4));
        QCOMPARE(context->documentSettings().getInt(1, "count", 0), std::int64_t(4));
    }

    // The inner block ends the context's life before the log is compared, so both destructors have
    // run by then.
    void documentSettingsGoBeforePluginSettings()
    {
        destructionOrder.clear();
        StubHost host;
        {
            auto settings = std::make_unique<TrackedSettings>();
            auto documentSettings = std::make_unique<TrackedDocumentSettings>(*settings);
            // The context takes ownership of both settings objects through the moved unique_ptrs.
            // The test only checks that their destruction order is correct.
            PluginContext context(host.editor, host.compare, host.diagnostics, host.lineMarkers, host.commands,
                                  host.menus, host.docks, host.documentTypes, host.bus, host.completion,
                                  host.contextMenus, host.hover, host.signatureHelp, host.symbols, host.languages,
                                  host.snippets, host.logger, host.statusBar, host.settingsRegistry, host.palette,
                                  host.appSettings, std::move(settings), std::move(documentSettings), {}, {},
                                  host.prompts, host.themes);
        }
        // Document settings must go first so that the read in their destructor still reaches a
        // live plug-in settings object.
        QCOMPARE(destructionOrder, (std::vector<std::string>{"documentSettings", "settings"}));
    }

    // Passing nullptr for both settings pointers still yields usable objects.
    void missingSettingsAreReplaced()
    {
        StubHost host;
        PluginContext context(host.editor, host.compare, host.diagnostics, host.lineMarkers, host.commands, host.menus,
                              host.docks, host.documentTypes, host.bus, host.completion, host.contextMenus, host.hover,
                              host.signatureHelp, host.symbols, host.languages, host.snippets, host.logger,
                              host.statusBar, host.settingsRegistry, host.palette, host.appSettings, nullptr, nullptr,
                              {}, {}, host.prompts, host.themes);
        context.settings().setString("k", "v");
        // A value written through settings() is read back through documentSettings() for an
        // arbitrary document id 7, so the replacements are linked the same way as the stub host's
        // pair.
        QCOMPARE(context.documentSettings().getString(7, "k", ""), std::string("v"));
    }

    // Each do-nothing service must accept every call without effect. Calls that return something
    // give an empty, false, null-token or -1 answer.
    void doNothingServicesAnswerTheirEmptyResults()
    {
        StubHost host;
        auto context = host.makeContext("org.zoq.test");

        IStatusBar& status = context->statusBar();
        status.showMessage("hello", 1000, StatusLevel::Warning);
        status.clearMessage();
        auto segment = status.addSegment("seg", 10);
        // The status bar returns a real segment, not null, so the setText and setVisible calls
        // below run on it.
        QVERIFY(segment != nullptr);
        segment->setText("text");
        segment->setVisible(false);

        CompareSource left{"left", std::nullopt, std::string("a")};
        CompareSource right{"right", std::filesystem::path("/tmp/b"), std::nullopt};
        // openCompare refuses even a valid mix of one in-memory source and one file-backed source.
        QVERIFY(!context->compareService().openCompare(left, right, CompareOptions{}));

        context->diagnosticsSink().publishDiagnostics(1, "src", {Diagnostic{0, 1, DiagnosticSeverity::Hint, "", "m"}});
        context->diagnosticsSink().clearDiagnostics(1);

        ILineMarkerService& markers = context->lineMarkerService();
        // A registration that is not live means the service kept nothing that could later need
        // unregistering.
        QVERIFY(!markers.registerKind(LineMarkerKind{LineMarkerGlyph::Circle, "c", "", 0}).isLive());
        QCOMPARE(markers.addMarker(1, 1, 0), std::uint64_t(0));
        markers.removeMarker(1);
        // -1 is the line reported for a marker id the service does not know.
        QCOMPARE(markers.lineOf(1), std::int64_t(-1));
        QVERIFY(markers.markers(1, 1).empty());
        markers.clearMarkers(1, 0);
        QVERIFY(!markers.claimMarginClick().isLive());

        // A local provider that would offer an empty insert; registering it must still return a
        // dead token.
        struct Provider : ISnippetExpansionProvider {
            std::optional<SnippetInsert> expansionAt(std::uint64_t) override { return SnippetInsert{}; }
        } provider;
        ISnippetSessionService& snippets = context->snippetSessionService();
        QVERIFY(!snippets.registerExpansionProvider(provider).isLive());
        QVERIFY(!snippets.beginSession(1, SnippetInsert{}));
        QVERIFY(!snippets.expandAtCaret(1));
        QVERIFY(!snippets.sessionActive(1));

        IPromptService& prompts = context->promptService();
        QVERIFY(prompts.askDirectory(DirectoryRequest{"dir", "Pick", "/", ""}).empty());
        QVERIFY(prompts.askOpenPath(OpenFileRequest{"open", "Open", "/", "*.txt"}).empty());
        QVERIFY(prompts.askOpenPaths(OpenFileRequest{}).empty());
        QVERIFY(prompts.askSavePath(SaveFileRequest{}).empty());
        QVERIFY(!prompts.askText(TextInputRequest{"t", "T", "Name", "x"}).has_value());
        // The request lists two items and carries 1, yet the answer is not accepted and its index
        // is -1.
        ItemPickResult const picked = prompts.askItem(ItemPickRequest{"i", "I", "L", {"a", "b"}, 1});
        QVERIFY(!picked.accepted);
        QCOMPARE(picked.index, -1);
        prompts.showWarning(MessageRequest{"w", "W", "warning"});
        prompts.showInformation(MessageRequest{"i", "I", "info"});
        QVERIFY(!prompts.askYesNo(QuestionRequest{"q", "Q", "sure?", true}));

        IThemeService& themes = context->themeService();
        QVERIFY(themes.themes().empty());
        // The active theme reads as "auto", but asking to switch to that same id still returns
        // false.
        QCOMPARE(themes.activeThemeId(), std::string("auto"));
        QVERIFY(!themes.setActiveTheme("auto"));
        QVERIFY(!themes.installTheme("{}"));
        QVERIFY(!themes.previewTheme("{}"));
        themes.endPreview();
    }
};

// Runs the slots under a non-GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestPluginContext)
#include "tst_plugincontext.moc"
