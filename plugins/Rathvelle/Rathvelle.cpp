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
#include "plugin/IDocumentEditLog.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugins/Rathvelle/engine/DocumentStats.h"
#include "plugins/Rathvelle/engine/IncrementalStats.h"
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
// Pending text up to this length is counted at once, read as a copy; more is
// counted where the view holds it, a slice per turn of the event loop, so
// that the window answers while a long document is counted.
constexpr std::int64_t kCopiedBytes = std::int64_t(1) << 20;
constexpr std::int64_t kSliceBytes = std::int64_t(8) << 20;
// The counts of this many documents are kept, the active one and those last
// active before it.
constexpr std::size_t kTrackedDocuments = 4;

class Rathvelle final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    // The counts of one document, kept up to date edit by edit: `seen` edits
    // of the host's log are in them.
    struct Tracked {
        std::uint64_t doc = 0;
        std::uint64_t seen = 0;
        std::uint64_t used = 0;
        IncrementalStats stats;
    };

    void configurePanel(DocumentStatsPanel* created);
    void loadConfig();
    void scheduleUpdate();
    void recompute();
    Tracked& trackedFor(std::uint64_t doc);
    void catchUp(Tracked& tracked);
    void countSlice(std::uint64_t run);
    bool countPending(Tracked& tracked);
    bool countSome(Tracked& tracked);
    bool countCopy(Tracked& tracked);
    void show(const TextStats& documentCounts);
    std::string_view selectedTextOf(std::uint64_t doc, std::string& copy) const;

    std::vector<Tracked> tracked;
    std::uint64_t uses = 0;
    std::uint64_t countRun = 0; // tells a newer count
    // All the bytes counted, shown to tests as a property of the panel.
    std::int64_t bytesCounted = 0;
    bool countingActive = false;

    plugin::IEditorService* editor = nullptr;
    // Where the host records each edit; without it every update counts the
    // whole document.
    plugin::IDocumentEditLog* editLog = nullptr;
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
    editLog = dynamic_cast<plugin::IDocumentEditLog*>(editor);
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
    countingActive = false;
    ++countRun;
    while (!subscriptions.empty())
        subscriptions.pop_back();
    showMenuToken.reset();
    showCommandToken.reset();
    pageToken.reset();
    dockToken.reset();
    statusSegment.reset();
    tracked.clear();
    editor = nullptr;
    editLog = nullptr;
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
    Tracked& counts = trackedFor(doc);
    catchUp(counts);
    if (countPending(counts)) {
        show(counts.stats.total());
        return;
    }
    countingActive = true;
    QTimer::singleShot(0, panel, [this, run = countRun] { countSlice(run); });
}

Rathvelle::Tracked& Rathvelle::trackedFor(std::uint64_t doc)
{
    ++uses;
    for (Tracked& t : tracked) {
        if (t.doc == doc) {
            t.used = uses;
            return t;
        }
    }
    // Closed documents go first, then the one longest not used.
    const std::vector<std::uint64_t> open = editor->openDocuments();
    std::erase_if(tracked,
                  [&open](const Tracked& t) { return std::find(open.begin(), open.end(), t.doc) == open.end(); });
    if (tracked.size() >= kTrackedDocuments)
        tracked.erase(std::min_element(tracked.begin(), tracked.end(),
                                       [](const Tracked& a, const Tracked& b) { return a.used < b.used; }));
    Tracked& t = tracked.emplace_back();
    t.doc = doc;
    t.used = uses;
    t.stats.reset(editor->length(doc));
    t.seen = editLog ? editLog->editCount(doc) : 0;
    return t;
}

// Brings the counts to the document as it is now: the edits logged since
// they were last brought up to date mark what is to be counted again. When
// the log cannot tell (no log, or edits it no longer holds), or the lengths
// disagree, the whole document is counted again.
void Rathvelle::catchUp(Tracked& t)
{
    const std::int64_t length = editor->length(t.doc);
    std::vector<plugin::DocumentEdit> edits;
    bool known = editLog && editLog->editsSince(t.doc, t.seen, edits);
    if (known) {
        for (const plugin::DocumentEdit& edit : edits) {
            if (!t.stats.apply({edit.position, edit.inserted, edit.removed})) {
                known = false;
                break;
            }
        }
    }
    if (!known || t.stats.length() != length) {
        t.stats.reset(length);
        t.seen = editLog ? editLog->editCount(t.doc) : 0;
        return;
    }
    t.seen += edits.size();
}

// Counts what is pending: a little at once, more a slice at a time. True
// when the counts are complete.
bool Rathvelle::countPending(Tracked& t)
{
    const std::int64_t before = t.stats.bytesCounted();
    const bool complete = countSome(t);
    bytesCounted += t.stats.bytesCounted() - before;
    if (panel)
        panel->setProperty("documentstats.bytesCounted", qlonglong(bytesCounted));
    return complete;
}

bool Rathvelle::countSome(Tracked& t)
{
    if (t.stats.pendingBytes() <= kCopiedBytes) {
        while (const std::optional<IncrementalStats::Range> range = t.stats.firstPending()) {
            const std::string text = editor->textRange(t.doc, range->start, range->start + range->length);
            if (std::int64_t(text.size()) != range->length || t.stats.count(text) != range->length)
                return countCopy(t);
        }
        return true;
    }
    // Counted where the view holds the text: a copy of a long document would
    // double its memory for a moment.
    const std::string_view inPlace = editor->textInPlace(t.doc);
    const std::optional<IncrementalStats::Range> range = t.stats.firstPending();
    if (std::int64_t(inPlace.size()) != t.stats.length() || !range)
        return countCopy(t);
    const std::string_view stretch = inPlace.substr(std::size_t(range->start), std::size_t(range->length));
    if (t.stats.count(stretch.substr(0, std::size_t(kSliceBytes))) == 0)
        t.stats.count(stretch);
    return t.stats.complete();
}

// The view does not hold what the counts expect: all of a copy of the text
// is counted at once.
bool Rathvelle::countCopy(Tracked& t)
{
    const std::string whole = editor->text(t.doc);
    t.stats.reset(std::int64_t(whole.size()));
    t.stats.count(whole);
    t.seen = editLog ? editLog->editCount(t.doc) : 0;
    return true;
}

// Where the view holds the text moves with an edit, so it is asked for again
// at every slice; edits made meanwhile are taken in first. Another active
// document or a closed one ends the count (the change schedules a new one).
void Rathvelle::countSlice(std::uint64_t run)
{
    if (!panel || !editor || !countingActive || run != countRun)
        return;
    const std::uint64_t doc = editor->activeDocument();
    const auto found = std::find_if(tracked.begin(), tracked.end(), [doc](const Tracked& t) { return t.doc == doc; });
    if (doc == 0 || found == tracked.end()) {
        countingActive = false;
        return;
    }
    catchUp(*found);
    if (!countPending(*found)) {
        QTimer::singleShot(0, panel, [this, run] { countSlice(run); });
        return;
    }
    countingActive = false;
    show(found->stats.total());
}

// One stretch selected is counted where the view holds it: the copy of a
// selection over a long document is fresh memory as long as the selection.
std::string_view Rathvelle::selectedTextOf(std::uint64_t doc, std::string& copy) const
{
    if (!editor->isRectangularSelection(doc)) {
        const std::vector<plugin::MatchRange> ranges = editor->selectionRanges(doc);
        const std::string_view inPlace = editor->textInPlace(doc);
        if (ranges.size() == 1 && std::int64_t(inPlace.size()) == editor->length(doc) && ranges[0].start >= 0
            && ranges[0].start <= ranges[0].end && ranges[0].end <= std::int64_t(inPlace.size()))
            return inPlace.substr(std::size_t(ranges[0].start), std::size_t(ranges[0].end - ranges[0].start));
    }
    copy = editor->selectedText(doc);
    return copy;
}

void Rathvelle::show(const TextStats& documentCounts)
{
    const std::uint64_t doc = editor->activeDocument();
    std::string copy;
    const std::string_view selected = selectedTextOf(doc, copy);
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
