#include "plugins/Rathvelle/Rathvelle.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QTimer>

#include "plugin/Events.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugins/Rathvelle/engine/DocumentStats.h"
#include "plugins/Rathvelle/ui/DocumentStatsPage.h"
#include "plugins/Rathvelle/ui/DocumentStatsPanel.h"
#include "plugins/Rathvelle/ui/StatsSettings.h"
#include "shared/WidgetDockPanel.h"

namespace ZOQ::docstats {

namespace {

namespace ev = plugin::events;

constexpr const char* kPluginId = "org.zoq.documentstats";
constexpr const char* kScope = "plugins/org.zoq.documentstats";
constexpr const char* kPanelTitle = "Document Statistics";
constexpr const char* kShowCommand = "documentstats.showPanel";

class Rathvelle final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    void configurePanel(DocumentStatsPanel* created);
    void loadConfig();
    void scheduleUpdate();
    void recompute();

    plugin::IEditorService* editor = nullptr;
    plugin::IEventBus* events = nullptr;
    plugin::IDockRegistry* docks = nullptr;
    plugin::ISettings* settings = nullptr;
    plugin::ILogger* logger = nullptr;
    std::unique_ptr<plugin::IStatusSegment> statusSegment;
    Config config;
    QPointer<DocumentStatsPanel> panel;
    plugin::DockPanelToken dockToken;
    plugin::CommandToken showCommandToken;
    plugin::MenuToken showMenuToken;
    plugin::SettingsPageToken pageToken;
    std::vector<plugin::SubscriptionToken> subscriptions;
};

plugin::PluginInfo Rathvelle::info() const
{
    return {kPluginId,
            "Document Statistics",
            "1.0.1",
            "ZOQ",
            "Live line/word/character counts, line-ending mix and reading time in a dock panel and the status bar.",
            1,
            0};
}

bool Rathvelle::initialize(plugin::IPluginContext& context)
{
    editor = &context.editorService();
    events = &context.eventBus();
    docks = &context.dockRegistry();
    statusSegment = context.statusBar().addSegment("documentstats", 100);
    settings = &context.settings();
    loadConfig();

    plugin::DockPanelDescriptor descriptor;
    descriptor.id = "documentstats.panel";
    descriptor.title = kPanelTitle;
    descriptor.area = plugin::DockArea::Right;
    descriptor.initiallyVisible = false;
    descriptor.proportionalSize = 0.0;
    dockToken = docks->addPanel(
        descriptor, std::make_unique<dockpanel::WidgetPanelFactory<DocumentStatsPanel>>(
                        panel, kPanelTitle, [this](DocumentStatsPanel* created) { configurePanel(created); }));

    plugin::CommandDescriptor show;
    show.id = kShowCommand;
    show.title = "Document Statistics";
    show.category = "View";
    showCommandToken = context.commandRegistry().registerCommand(show, [this] {
        if (!panel)
            return;
        docks->setPanelVisible(dockToken.id(), true);
        recompute();
    });
    showMenuToken = context.menuRegistry().addItem("View/Document Statistics", kShowCommand);
    pageToken = context.settingsRegistry().registerPage(std::make_unique<DocumentStatsPage>(*settings, kScope));

    const auto onEdit = [this](std::uint64_t doc) {
        if (editor && doc == editor->activeDocument())
            scheduleUpdate();
    };
    subscriptions.push_back(
        events->subscribe<ev::TextChanged>([onEdit](const ev::TextChanged& event) { onEdit(event.doc); }));
    subscriptions.push_back(
        events->subscribe<ev::SelectionChanged>([onEdit](const ev::SelectionChanged& event) { onEdit(event.doc); }));
    subscriptions.push_back(
        events->subscribe<ev::ActiveDocumentChanged>([this](const ev::ActiveDocumentChanged&) { scheduleUpdate(); }));
    subscriptions.push_back(
        events->subscribe<ev::DocumentOpened>([this](const ev::DocumentOpened&) { scheduleUpdate(); }));
    subscriptions.push_back(events->subscribe<ev::SettingsChanged>([this](const ev::SettingsChanged& event) {
        if (!event.scope.empty() && event.scope != kScope)
            return;
        if (settings)
            loadConfig();
        recompute();
    }));

    logger = &context.logger();
    logger->log(plugin::LogLevel::Info, "Document Statistics plugin initialised.");
    return true;
}

void Rathvelle::shutdown()
{
    while (!subscriptions.empty())
        subscriptions.pop_back();
    showMenuToken.reset();
    showCommandToken.reset();
    pageToken.reset();
    dockToken.reset();
    statusSegment.reset();
    editor = nullptr;
    events = nullptr;
    settings = nullptr;
    logger = nullptr;
}

void Rathvelle::loadConfig()
{
    config = readConfig(*settings);
}

void Rathvelle::configurePanel(DocumentStatsPanel* created)
{
    if (!created)
        return;
    created->refreshHandler = [this] { recompute(); };
    QTimer::singleShot(0, created, [this] { recompute(); });
}

// Large documents wait longer after the last change, unless the limit is 0.
void Rathvelle::scheduleUpdate()
{
    if (!panel || !editor)
        return;
    int interval = 300;
    const std::uint64_t doc = editor->activeDocument();
    if (doc != 0 && config.autoUpdateLimitKB > 0 && editor->length(doc) > std::int64_t(config.autoUpdateLimitKB) * 1024)
        interval = 1500;
    panel->setDebounceInterval(interval);
    panel->scheduleRefresh();
}

void Rathvelle::recompute()
{
    if (!panel || !editor)
        return;
    const std::uint64_t doc = editor->activeDocument();
    if (doc == 0) {
        // The segment keeps the last document's summary.
        panel->showNoDocument();
        return;
    }
    // Counted where the view holds the text: a copy of a long document would
    // double its memory for a moment at every refresh.
    const std::string_view inPlace = editor->textInPlace(doc);
    const TextStats documentCounts = inPlace.empty() && editor->length(doc) > 0 ? computeStats(editor->text(doc))
                                                                                : computeStats(inPlace);
    const std::string selected = editor->selectedText(doc);
    const TextStats selectionCounts = selected.empty() ? TextStats{} : computeStats(selected);
    panel->setStats(documentCounts, selectionCounts, !selected.empty(), double(config.readingWordsPerMinute));
    if (!statusSegment)
        return;
    const QString summary = statusSummaryText(config, documentCounts);
    if (summary.isEmpty()) {
        statusSegment->setVisible(false);
        statusSegment->setText("");
    } else {
        statusSegment->setText(summary.toUtf8().toStdString());
        statusSegment->setVisible(true);
    }
}

} // namespace

} // namespace ZOQ::docstats

std::unique_ptr<ZOQ::plugin::IPlugin> DocumentStatsFactory::create()
{
    return std::make_unique<ZOQ::docstats::Rathvelle>();
}
