#include "plugins/Rathvelle/Rathvelle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
// A longer text is counted a slice per turn of the event loop, so that the
// window answers while a long document is counted.
constexpr std::size_t kSliceBytes = std::size_t(8) << 20;

// Adds the counts of the text that follows `total`'s; the text before it
// ended in a line feed, so no word, character or line ending spans the two.
void addFollowing(TextStats& total, const TextStats& next)
{
    total.lines += next.lines - 1;
    total.words += next.words;
    total.characters += next.characters;
    total.charactersNoSpaces += next.charactersNoSpaces;
    total.bytes += next.bytes;
    total.crlf += next.crlf;
    total.lf += next.lf;
    total.cr += next.cr;
}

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
    void countSlice(std::uint64_t run);
    void show(const TextStats& documentCounts);

    // The count of a long document in progress; `run` tells a newer one.
    struct Counting {
        std::uint64_t doc = 0;
        std::uint64_t edits = 0;
        std::size_t length = 0;
        std::size_t offset = 0;
        TextStats total;
    };
    Counting counting;
    std::uint64_t countRun = 0;
    bool countingActive = false;
    std::uint64_t edits = 0; // edits seen in the document being counted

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
    subscriptions.push_back(events->subscribe<ev::TextChanged>([this, onEdit](const ev::TextChanged& event) {
        if (countingActive && event.doc == counting.doc)
            ++edits;
        onEdit(event.doc);
    }));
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
    countingActive = false;
    ++countRun;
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
    ++countRun; // a count still in progress is left
    countingActive = false;
    const std::uint64_t doc = editor->activeDocument();
    if (doc == 0) {
        // The segment keeps the last document's summary.
        panel->showNoDocument();
        return;
    }
    // Counted where the view holds the text: a copy of a long document would
    // double its memory for a moment at every refresh.
    const std::string_view inPlace = editor->textInPlace(doc);
    if (inPlace.empty() && editor->length(doc) > 0) {
        show(computeStats(editor->text(doc)));
        return;
    }
    if (inPlace.size() <= kSliceBytes) {
        show(computeStats(inPlace));
        return;
    }
    counting = Counting{doc, edits, inPlace.size(), 0, TextStats{}};
    countingActive = true;
    countSlice(countRun);
}

// The text is asked for again at every slice: where the view holds it moves
// with an edit, and an edit, another active document or a closed one ends
// the count (the change schedules a new one).
void Rathvelle::countSlice(std::uint64_t run)
{
    if (!panel || !editor || !countingActive || run != countRun)
        return;
    if (editor->activeDocument() != counting.doc || edits != counting.edits) {
        countingActive = false;
        return;
    }
    const std::string_view text = editor->textInPlace(counting.doc);
    if (text.size() != counting.length) {
        countingActive = false;
        return;
    }
    std::size_t end = std::min(text.size(), counting.offset + kSliceBytes);
    if (end < text.size()) {
        const std::size_t lineFeed = text.find('\n', end - 1);
        end = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    }
    const TextStats slice = computeStats(text.substr(counting.offset, end - counting.offset));
    if (counting.offset == 0)
        counting.total = slice;
    else
        addFollowing(counting.total, slice);
    counting.offset = end;
    if (end < text.size()) {
        QTimer::singleShot(0, panel, [this, run] { countSlice(run); });
        return;
    }
    countingActive = false;
    show(counting.total);
}

void Rathvelle::show(const TextStats& documentCounts)
{
    const std::uint64_t doc = editor->activeDocument();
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
