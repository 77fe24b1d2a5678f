/*
 * Runs the Markdown preview plug-in: a dock panel that shows the active document rendered to HTML
 * and keeps it in step with editing. initialize takes the host's services, registers six colour
 * categories, the panel factory and two commands through PreviewRegistrations, and subscribes to
 * editor events; shutdown releases all of these and clears every service pointer. Edits restart
 * the panel's debounce timer, whose refresh runs recompute; active-document and open events rerun
 * the visibility decision; caret moves call syncScroll, which maps the caret line onto the
 * renderer's source anchors. Per-document visibility lives in a PreviewVisibilityModel, loaded
 * from the settings at start.
 */
#include "plugins/Duskwillow/Duskwillow.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "plugin/Events.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugins/Duskwillow/panel/MarkdownPreviewPanel.h"
#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"
#include "shared/WidgetDockPanel.h"
#include "shared/previewvisibility/PreviewDock.h"
#include "shared/previewvisibility/PreviewRegistrations.h"
#include "shared/previewvisibility/PreviewVisibilityModel.h"

namespace ZOQ::mdpreview {

namespace {

namespace ev = plugin::events;

constexpr const char* kPluginId = "org.zoq.markdownpreview";
constexpr const char* kPanelId = "markdownpreview.panel";
constexpr const char* kPanelTitle = "Markdown Preview";
constexpr const char* kShowCommand = "markdownpreview.showPanel";
constexpr const char* kToggleCommand = "markdownpreview.toggleAutoOpen";
constexpr PreviewNames kNames{kPanelId,
                              kPanelTitle,
                              kShowCommand,
                              "Markdown Preview",
                              "View/Markdown Preview",
                              kToggleCommand,
                              "Toggle Markdown auto-preview",
                              "View/Auto-open Markdown Preview",
                              "markdownpreview"};
// Settings key for the panel's follow-caret toggle; it is read with a default of true.
constexpr const char* kFollowCaretKey = "followCaret";
// Documents above this size wait longer after the last keystroke.
constexpr std::int64_t kLargeDocument = 262144;

// A colour category with its default colours as 0xRRGGBB, one for light themes and one for dark.
struct ColourCategory {
    const char* id;
    const char* label;
    std::uint32_t light;
    std::uint32_t dark;
};

// In the order of PreviewColors.
constexpr std::array<ColourCategory, 6> kColourCategories{{
    {"org.zoq.markdownpreview/text", "Markdown: text", 0x222222, 0xe0e0e0},
    {"org.zoq.markdownpreview/code-background", "Markdown: code background", 0xf4f4f4, 0x383838},
    {"org.zoq.markdownpreview/code-text", "Markdown: code text", 0x222222, 0xe0e0e0},
    {"org.zoq.markdownpreview/quote-text", "Markdown: quote text", 0x555555, 0xb0b0b0},
    {"org.zoq.markdownpreview/quote-border", "Markdown: quote border", 0xcccccc, 0x555555},
    {"org.zoq.markdownpreview/link", "Markdown: link", 0x1a0dab, 0x6ba8ff},
}};

// Only the last suffix is compared, without regard to case: "notes.MD" matches, while
// "notes.md.bak" and a file with no suffix don't.
bool isMarkdownPath(const std::string& path)
{
    static const QStringList suffixes{"md", "markdown", "mdown", "mkd", "mkdn", "mdwn", "markdn", "mdtxt"};
    return suffixes.contains(QFileInfo(QString::fromStdString(path)).suffix().toLower());
}

// Passes the length, so the whole std::string is taken, embedded NUL bytes included.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

class Duskwillow final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    void configurePanel(MarkdownPreviewPanel* created);
    void syncForActiveDocument();
    void recompute();
    void syncScroll(bool force);
    void persistVisibilityFor(std::uint64_t doc);
    void applyThemeColors();
    void toggleShown();
    void toggleAutoOpen();
    bool isActiveAndShown(std::uint64_t doc) const;

    // Host services, set in initialize and put back to null by shutdown.
    plugin::IEditorService* editor = nullptr;
    plugin::IEventBus* events = nullptr;
    plugin::ISettings* settings = nullptr;
    plugin::IThemePalette* palette = nullptr;
    plugin::ILogger* logger = nullptr;
    plugin::IMenuRegistry* menus = nullptr;
    plugin::IStatusBar* statusBar = nullptr;
    plugin::IPromptService* prompts = nullptr;

    // Guarded pointer that becomes null once the panel widget is destroyed, so each use tests it.
    QPointer<MarkdownPreviewPanel> panel;
    // Source line of each anchor in the last render; syncScroll stops at the first one past the
    // caret, so it relies on ascending order.
    std::vector<std::int32_t> sourceLines;
    // Document and caret line of the last scroll, so a caret move within the same line does not
    // scroll again.
    std::optional<std::pair<std::uint64_t, std::int64_t>> lastScroll;
    // Document shown in the preview, 0 when none; the HTML export renders this one rather than
    // whatever is active.
    std::uint64_t renderedDoc = 0;
    PreviewVisibilityModel visibility;
    // The first callback names the active document, or 0 without an editor; the second, given a
    // document, marks its preview hidden and saves that choice.
    PreviewDock dock{[this] { return editor ? editor->activeDocument() : 0; },
                     [this](std::uint64_t doc) {
                         visibility.setVisible(doc, false);
                         persistVisibilityFor(doc);
                     }};

    PreviewRegistrations registrations;
    std::vector<plugin::ThemeCategoryToken> colourTokens;
    std::vector<plugin::SubscriptionToken> subscriptions;
};

plugin::PluginInfo Duskwillow::info() const
{
    return {kPluginId,
            "Markdown Preview",
            "1.0.1",
            "ZOQ",
            "Live, scroll-synced preview of the active Markdown document in a dock panel, using a dependency-free "
            "renderer (no QtWebEngine).",
            1,
            0};
}

bool Duskwillow::initialize(plugin::IPluginContext& context)
{
    editor = &context.editorService();
    events = &context.eventBus();
    settings = &context.settings();
    // Stored visibility is loaded before any event handler can ask for it.
    visibility.load(settings->getString(kPreviewByPathKey, ""));
    palette = &context.themePalette();
    logger = &context.logger();
    menus = &context.menuRegistry();
    statusBar = &context.statusBar();
    prompts = &context.promptService();

    // Registered in kColourCategories order; applyThemeColors later resolves them by the same ids.
    for (const ColourCategory& category : kColourCategories)
        colourTokens.push_back(palette->registerCategory({category.id, category.label, category.light, category.dark}));

    // Each panel the factory creates goes through configurePanel; the last two callbacks serve the
    // toggle-shown and toggle-auto-open commands.
    registrations.add(
        context, kNames,
        std::make_unique<dockpanel::WidgetPanelFactory<MarkdownPreviewPanel>>(
            panel, kPanelTitle, [this](MarkdownPreviewPanel* created) { configurePanel(created); }),
        [this] { toggleShown(); }, [this] { toggleAutoOpen(); });

    // Edits to a document that is not active, or whose preview is hidden, are ignored.
    subscriptions.push_back(events->subscribe<ev::TextChanged>([this](const ev::TextChanged& event) {
        if (!isActiveAndShown(event.doc) || !panel)
            return;
        // A length of 300000, for example, sets 1500 ms. scheduleRefresh restarts the single-shot
        // timer, so recompute runs only after that long without edits.
        panel->setDebounceInterval(editor->length(event.doc) > kLargeDocument ? 1500 : 300);
        panel->scheduleRefresh();
    }));
    // Not forced, so the preview scrolls only when the caret's line has changed.
    subscriptions.push_back(events->subscribe<ev::SelectionChanged>([this](const ev::SelectionChanged& event) {
        if (isActiveAndShown(event.doc))
            syncScroll(false);
    }));
    subscriptions.push_back(events->subscribe<ev::ActiveDocumentChanged>(
        [this](const ev::ActiveDocumentChanged&) { syncForActiveDocument(); }));
    // Any state remembered under the new id is dropped before deciding whether to show the preview
    // for it.
    subscriptions.push_back(events->subscribe<ev::DocumentOpened>([this](const ev::DocumentOpened& event) {
        visibility.forget(event.doc);
        syncForActiveDocument();
    }));
    // renderedDoc is reset so that an export does not ask the editor for a closed document's text.
    subscriptions.push_back(events->subscribe<ev::DocumentClosed>([this](const ev::DocumentClosed& event) {
        visibility.forget(event.doc);
        if (event.doc == renderedDoc)
            renderedDoc = 0;
    }));
    subscriptions.push_back(
        events->subscribe<ev::ThemeChanged>([this](const ev::ThemeChanged&) { applyThemeColors(); }));

    logger->log(plugin::LogLevel::Info, "Markdown Preview plugin initialised.");
    return true;
}

// Tokens are dropped one at a time from the back: subscriptions first, then the registrations and
// the colour categories, before the service pointers are cleared.
void Duskwillow::shutdown()
{
    while (!subscriptions.empty())
        subscriptions.pop_back();
    registrations.reset();
    while (!colourTokens.empty())
        colourTokens.pop_back();
    renderedDoc = 0;
    lastScroll.reset();
    editor = nullptr;
    events = nullptr;
    settings = nullptr;
    palette = nullptr;
    logger = nullptr;
    menus = nullptr;
    statusBar = nullptr;
    prompts = nullptr;
}

// Document 0 stands for no document, so it is never active and shown.
bool Duskwillow::isActiveAndShown(std::uint64_t doc) const
{
    return editor && doc != 0 && doc == editor->activeDocument() && visibility.isShown(doc);
}

void Duskwillow::configurePanel(MarkdownPreviewPanel* created)
{
    if (!created)
        return;
    created->refreshHandler = [this] { recompute(); };
    created->messageHandler = [this](const QString& text) {
        if (statusBar)
            statusBar->showMessage(text.toUtf8().toStdString(), 0, plugin::StatusLevel::Warning);
    };
    // Renders renderedDoc again with other options than the live preview; an empty string makes
    // the panel fall back to the HTML it last showed.
    created->exportBodyProvider = [this]() -> QString {
        if (!editor || renderedDoc == 0)
            return {};
        return fromUtf8(renderMarkdownToHtml(editor->text(renderedDoc), RenderOptions{false, false}));
    };
    // Turning follow-caret on scrolls at once, forced, even if the caret line hasn't changed.
    created->followCaretHandler = [this](bool on) {
        if (settings)
            settings->setBool(kFollowCaretKey, on);
        if (on)
            syncScroll(true);
    };
    // The save dialog and the warnings go through the host's prompts, parented to the main window.
    created->savePathProvider = [this](const QString& caption, const QString& folder, const QString& filter) {
        if (!prompts)
            return QString();
        return fromUtf8(prompts->askSavePath(
            {"markdownpreview.exportHtml", caption.toStdString(), folder.toStdString(), filter.toStdString()}));
    };
    created->warningHandler = [this](const char* id, const QString& title, const QString& text) {
        if (prompts)
            prompts->showWarning({std::string("markdownpreview.") + id, title.toStdString(), text.toStdString()});
    };
    // setFollowCaret blocks the action's signals, so restoring the stored state neither writes it
    // back nor scrolls.
    if (settings)
        created->setFollowCaret(settings->getBool(kFollowCaretKey, true));
    applyThemeColors();
    // Deferred to the event loop with the panel as context, so it is dropped if the panel is
    // destroyed first.
    QTimer::singleShot(0, created, [this] { syncForActiveDocument(); });
}

// Decides whether the preview is shown for the active document, with auto-open on by default and
// offered only for Markdown suffixes, and renders it when shown.
void Duskwillow::syncForActiveDocument()
{
    if (!editor)
        return;
    const std::uint64_t doc = editor->activeDocument();
    const std::optional<std::string> path = doc != 0 ? editor->filePath(doc) : std::nullopt;
    const bool autoOpen = settings ? settings->getBool(kAutoOpenKey, true) : true;
    const bool shown = decideVisibility(visibility, doc, path, autoOpen, path && isMarkdownPath(*path));
    dock.setVisible(panel, shown);
    if (shown)
        recompute();
}

// Renders the whole active document and replaces the panel's content; relative images and links
// resolve against the document's folder, or against nothing for a document without a path.
void Duskwillow::recompute()
{
    if (!panel || !editor)
        return;
    const std::uint64_t doc = editor->activeDocument();
    if (doc == 0) {
        sourceLines.clear();
        renderedDoc = 0;
        panel->showPlaceholder(QCoreApplication::translate("QWidget", "No Markdown document."));
        return;
    }
    const std::optional<std::string> path = editor->filePath(doc);
    const QString baseDir = path ? QFileInfo(QString::fromStdString(*path)).absolutePath() : QString();
    RenderResult result = renderMarkdownDocument(editor->text(doc), RenderOptions{true, true});
    sourceLines = std::move(result.sourceLines);
    renderedDoc = doc;
    panel->setContent(fromUtf8(result.html), baseDir);
    // Forced, because lastScroll may already hold this caret line and would otherwise skip the
    // scroll for the new content.
    if (panel->followCaret())
        syncScroll(true);
}

void Duskwillow::syncScroll(bool force)
{
    if (!panel || !editor || !panel->followCaret() || sourceLines.empty())
        return;
    const std::uint64_t doc = editor->activeDocument();
    if (doc == 0)
        return;
    const std::int64_t line = editor->caret(doc).line;
    // Same document: the new line is remembered, and the call returns when it equals the previous
    // one unless forced. Another document: tracking starts for it and the preview always scrolls.
    if (lastScroll && lastScroll->first == doc) {
        const std::int64_t previous = lastScroll->second;
        lastScroll->second = line;
        if (!force && line == previous)
            return;
    } else {
        lastScroll = std::make_pair(doc, line);
    }
    std::int32_t target = sourceLines.front();
    for (const std::int32_t anchor : sourceLines) {
        if (anchor > line)
            break;
        target = anchor;
    }
    panel->scrollToAnchor(QStringLiteral("zoq-src-%1").arg(target));
}

void Duskwillow::persistVisibilityFor(std::uint64_t doc)
{
    // Without an editor the path is passed as nullopt.
    rememberVisibility(visibility, settings, doc, editor ? editor->filePath(doc) : std::nullopt);
}

void Duskwillow::toggleShown()
{
    // nullopt means there was nothing to toggle, and the dock is left as it is.
    const std::optional<bool> show = toggleActivePreview(visibility, editor, settings);
    if (!show)
        return;
    dock.setVisible(panel, *show);
    if (*show)
        recompute();
}

void Duskwillow::toggleAutoOpen()
{
    registrations.toggleAutoOpen(settings, menus, logger);
}

void Duskwillow::applyThemeColors()
{
    if (!panel || !palette)
        return;
    // The palette returns 0xRRGGBB; OR-ing 0xff000000 makes each colour opaque.
    std::array<QColor, kColourCategories.size()> resolved;
    for (std::size_t i = 0; i < kColourCategories.size(); ++i)
        resolved[i] = QColor::fromRgb(QRgb(0xff000000u | palette->resolveColor(kColourCategories[i].id)));
    panel->setColors({resolved[0], resolved[1], resolved[2], resolved[3], resolved[4], resolved[5]});
}

} // namespace

} // namespace ZOQ::mdpreview

// Each call returns a new plug-in object.
std::unique_ptr<ZOQ::plugin::IPlugin> MarkdownPreviewFactory::create()
{
    return std::make_unique<ZOQ::mdpreview::Duskwillow>();
}
