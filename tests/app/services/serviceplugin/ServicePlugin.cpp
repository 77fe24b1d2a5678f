// A native plug-in that uses each main-window service through its plug-in
// context, so that a test can drive them inside the real window. It writes
// what it sees into its own settings, where the test reads it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include "plugin/Events.h"
#include "plugin/ICompareService.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"

namespace {

using namespace ZOQ::plugin;

// Every command id is this id, a dot and the command's name, as in
// "org.test.serviceplugin.sayHello".
constexpr const char* kId = "org.test.serviceplugin";
// The same type name registers the tab type and opens a tab of it.
constexpr const char* kTabType = "serviceplugin-tab";

// A dark theme given as JSON text to previewTheme.
const char* const kPreviewTheme = R"({"id": "service-preview", "name": "Service Preview", "variant": "dark",
    "defaultFore": "#fafafa", "defaultBack": "#101010"})";

// A tab that only shows a label and hands back its open parameters unchanged as its session
// parameters; it is never tracked as modified, cannot save and always agrees to close.
class ServiceTab final : public IDocumentTab {
public:
    explicit ServiceTab(DocumentTabOpenParams params)
        : params_(std::move(params))
        , widget_(new QLabel(QStringLiteral("Service tab")))
    {
        // The object name lets a test find the tab's widget in the window.
        widget_->setObjectName(QStringLiteral("serviceplugin.tab"));
    }
    // QPointer turns null if the label is deleted elsewhere, and deleting null does nothing, so
    // the label is freed once either way.
    ~ServiceTab() override { delete widget_.data(); }
    QWidget* nativeWidget() override { return widget_; }
    std::string title() const override { return "Service Tab"; }
    std::string tooltip() const override { return "made by the service test plug-in"; }
    TabModifiedState modifiedState() const override { return TabModifiedState::NotTracked; }
    TabSaveCapability saveCapability() const override { return TabSaveCapability::None; }
    bool canClose() override { return true; }
    DocumentTabOpenParams sessionParams() const override { return params_; }

private:
    DocumentTabOpenParams params_;
    QPointer<QLabel> widget_;
};

class ServiceTabFactory final : public IDocumentTabFactory {
public:
    // Each call makes a new tab holding a copy of the parameters.
    std::unique_ptr<IDocumentTab> create(DocumentTabOpenParams const& params) override
    {
        return std::make_unique<ServiceTab>(params);
    }
};

// A panel that only shows a label, freed in the same guarded way as the tab's.
class ServicePanel final : public IDockPanel {
public:
    ServicePanel()
        : widget_(new QLabel(QStringLiteral("Service panel")))
    {
    }
    // The dock owns the widget; a panel may still delete it itself.
    ~ServicePanel() override { delete widget_.data(); }
    QWidget* nativeWidget() override { return widget_; }
    std::string title() const override { return "Service Panel"; }

private:
    QPointer<QLabel> widget_;
};

class ServicePanelFactory final : public IDockPanelFactory {
public:
    std::unique_ptr<IDockPanel> create() override { return std::make_unique<ServicePanel>(); }
};

// The plug-in registers its commands, menu items, tab type, dock panel and language in initialize
// and keeps each returned token in a member; shutdown resets them all. Commands write their
// results into the plug-in's own settings, which report and selfTest read back.
class ServicePlugin final : public IPlugin {
public:
    PluginInfo info() const override
    {
        return {kId, "Service test plug-in", "1.0", "Tests", "Uses the main window's services."};
    }

    bool initialize(IPluginContext& context) override
    {
        // context_ is set first because command() registers through it.
        context_ = &context;
        ISettings& settings = context.settings();
        settings.setBool("initialized", true);
        settings.setInt("helloCount", 0);
        // sync writes the two starting values at once, so a test reading the settings file sees
        // them before any command runs.
        settings.sync();

        // Each run adds one to helloCount, read with 0 as the fallback.
        command("sayHello", "Say Hello", "File/Say Hello", [this] {
            ISettings& own = context_->settings();
            own.setInt("helloCount", own.getInt("helloCount", 0) + 1);
        });
        command("openTab", "Open Tab", "Service Tools/Open Tab", [this] {
            // The new tab's id is kept in tabId_ for closeTab and report.
            tabId_ = context_->documentTypeRegistry().openTab(kTabType, DocumentTabOpenParams{{{"name", "hello"}}});
            report();
        });
        command("closeTab", "Close Tab", "Service Tools/Close Tab", [this] {
            context_->settings().setBool("closed", context_->documentTypeRegistry().closeTab(tabId_));
            report();
        });
        command("withdrawTabType", "Withdraw Tab Type", "Service Tools/Withdraw Tab Type", [this] {
            // Only the token is dropped here; report then shows whether the tab opened earlier is
            // still open and listed.
            tabType_.reset();
            report();
        });
        command("previewTheme", "Preview Theme", "Service Tools/Preview Theme", [this] {
            // Records whether the preview was taken and which theme id is active straight after
            // it.
            context_->settings().setBool("previewed", context_->themeService().previewTheme(kPreviewTheme));
            context_->settings().setString("activeTheme", context_->themeService().activeThemeId());
        });
        command("endPreview", "End Preview", "Service Tools/End Preview",
                [this] { context_->themeService().endPreview(); });
        command("withdrawLanguage", "Withdraw Language", "Service Tools/Withdraw Language",
                [this] { language_.reset(); });
        // Compares two texts, or the two files named in its settings.
        command("compareContent", "Compare Content", "Service Tools/Compare Content", [this] {
            // The two texts share their first line and differ in the second.
            CompareSource left{"Plug-in Left", std::nullopt, std::string("alpha\nbeta\n")};
            CompareSource right{"Plug-in Right", std::nullopt, std::string("alpha\ngamma\n")};
            context_->settings().setBool("compareContentOpened",
                                         context_->compareService().openCompare(left, right, CompareOptions{}));
        });
        command("comparePaths", "Compare Paths", "Service Tools/Compare Paths", [this] {
            ISettings& own = context_->settings();
            // With no stored path, a side is built from an empty path.
            CompareSource left{"", std::filesystem::path(own.getString("compareLeft", "")), std::nullopt};
            CompareSource right{"", std::filesystem::path(own.getString("compareRight", "")), std::nullopt};
            own.setBool("comparePathsOpened", context_->compareService().openCompare(left, right, CompareOptions{}));
        });
        command("compareNothing", "Compare Nothing", "Service Tools/Compare Nothing", [this] {
            // Both sides are default-constructed, with neither a path nor text.
            context_->settings().setBool("compareNothingOpened",
                                         context_->compareService().openCompare({}, {}, CompareOptions{}));
        });
        command("reportLanguage", "Report Language", "Service Tools/Report Language", [this] {
            IEditorService& editor = context_->editorService();
            // Records the colourizer id of whichever document is active.
            context_->settings().setString("activeLanguage", editor.colorizerId(editor.activeDocument()));
        });

        tabType_ = context.documentTypeRegistry().registerType({kTabType, "Service Tab", 0},
                                                               std::make_unique<ServiceTabFactory>());
        DockPanelDescriptor panel;
        panel.id = "org.test.serviceplugin.panel";
        panel.title = "Service Panel";
        panel.area = DockArea::Right;
        panel.initiallyVisible = true;
        // The panel starts visible in the right dock area at a proportional size of a quarter.
        panel.proportionalSize = 0.25;
        panel_ = context.dockRegistry().addPanel(panel, std::make_unique<ServicePanelFactory>());

        // Over the shipped INI language, with an extension of its own.
        LanguageDefinition ini;
        // The id repeats that of the shipped INI language, under a name of its own.
        ini.id = "ini";
        ini.name = "Service INI";
        ini.lexer = "props";
        ini.extensions = {".SVC", "ini"};
        ini.styles = {{"comment", "comment"}, {"section", "keyword"}};
        language_ = context.languageRegistry().registerLanguage(ini);
        // Records whether registration gave back a token that tests true.
        settings.setBool("languageRegistered", static_cast<bool>(language_));
        // Run inside the real program, it goes through its services once the
        // window is on screen and writes what it saw to the log.
        if (qEnvironmentVariableIsSet("ZOQ_SERVICEPLUGIN_SELFTEST"))
            shown_ = context.eventBus().subscribe<events::HostWindowShown>(
                [this](events::HostWindowShown const&) { selfTest(); });
        return true;
    }

    // shown_ is released first because its handler runs selfTest, which uses context_; context_ is
    // cleared last, after every token taken through it.
    void shutdown() override
    {
        shown_.reset();
        language_.reset();
        panel_.reset();
        tabType_.reset();
        items_.clear();
        commands_.clear();
        context_ = nullptr;
    }

private:
    // Registers the command under kId plus its name in category "Service Tests", puts a menu item
    // for it at path, and keeps both tokens until shutdown clears them.
    void command(const std::string& name, const std::string& title, const std::string& path,
                 std::function<void()> handler)
    {
        CommandDescriptor descriptor;
        descriptor.id = std::string(kId) + "." + name;
        descriptor.title = title;
        descriptor.category = "Service Tests";
        commands_.push_back(context_->commandRegistry().registerCommand(descriptor, std::move(handler)));
        items_.push_back(context_->menuRegistry().addItem(path, descriptor.id));
    }

    // Writes the current tab id, whether that tab is open and how many tabs the registry lists,
    // then syncs so a test reading the file sees them.
    void report()
    {
        ISettings& own = context_->settings();
        own.setInt("tabId", static_cast<std::int64_t>(tabId_));
        own.setBool("tabOpen", context_->documentTypeRegistry().isTabOpen(tabId_));
        own.setInt("snapshotCount",
                   static_cast<std::int64_t>(context_->documentTypeRegistry().openTabsSnapshot().size()));
        own.sync();
    }

    // Every line is logged at Info with a "ServicePlugin: " prefix.
    void say(const std::string& line) { context_->logger().log(LogLevel::Info, "ServicePlugin: " + line); }

    // Runs the commands by id through the command registry, as a menu would, and logs what each
    // left in the settings. The file named by ZOQ_SERVICEPLUGIN_FILE is opened and its language
    // logged while the plug-in's language is still registered; the language is then withdrawn and
    // the list shows what "ini" is called afterwards. A theme preview is taken and ended last.
    void selfTest()
    {
        ICommandRegistry& commands = context_->commandRegistry();
        ISettings& own = context_->settings();
        commands.invoke(std::string(kId) + ".sayHello");
        say("hello ran " + std::to_string(own.getInt("helloCount", 0)) + " time(s)");
        commands.invoke(std::string(kId) + ".openTab");
        say("tab " + std::to_string(tabId_) + " open " + (own.getBool("tabOpen", false) ? "yes" : "no") + ", listed "
            + std::to_string(own.getInt("snapshotCount", 0)));
        commands.invoke(std::string(kId) + ".closeTab");
        say(std::string("tab closed ") + (own.getBool("closed", false) ? "yes" : "no"));
        say(std::string("panel visible ") + (context_->dockRegistry().isPanelVisible(panel_.id()) ? "yes" : "no"));
        IEditorService& editor = context_->editorService();
        const std::uint64_t doc = editor.openFile(qEnvironmentVariable("ZOQ_SERVICEPLUGIN_FILE").toStdString());
        say("file language '" + editor.colorizerId(doc) + "'");
        language_.reset();
        for (const LanguageSummary& known : context_->languageRegistry().availableLanguages()) {
            if (known.id == "ini")
                say("ini is now '" + known.name + "'");
        }
        const bool previewed = context_->themeService().previewTheme(kPreviewTheme);
        say(std::string("preview ") + (previewed ? "yes" : "no") + ", active theme '"
            + context_->themeService().activeThemeId() + "'");
        context_->themeService().endPreview();
        own.setString("selfTest", "done");
        own.sync();
        say("self test done");
    }

    // Not owned; set in initialize and null after shutdown.
    IPluginContext* context_ = nullptr;
    SubscriptionToken shown_;
    std::vector<CommandToken> commands_;
    std::vector<MenuToken> items_;
    DocumentTypeToken tabType_;
    DockPanelToken panel_;
    LanguageToken language_;
    // 0 until openTab stores the id the registry returns.
    std::uint64_t tabId_ = 0;
};

} // namespace

// Qt's plugin loader creates this factory from the metadata in plugin.json; Q_INTERFACES lets it
// be cast to IPluginFactory, and each create call makes a new ServicePlugin.
class ServicePluginFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<ServicePlugin>(); }
};

#include "ServicePlugin.moc"
