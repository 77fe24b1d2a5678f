/*
 * Implements the preview dock widget: a toolbar with refresh, follow-caret, open-in-browser and
 * export actions above a read-only QTextBrowser. The plug-in feeds it HTML through setContent, or
 * a message through showPlaceholder, and sets its handler members to receive refresh requests,
 * follow-caret changes and messages. For save paths, warnings and opening URLs the panel falls
 * back to Qt's dialogs and desktop services when no handler is set. Before display, the renderer's
 * source anchors are swapped for invisible markers whose document positions are kept in
 * anchorPositions for scrollToAnchor. Each clicked link is classified first, and only http, https,
 * mailto and in-page links are acted on.
 */
#include "plugins/Duskwillow/panel/MarkdownPreviewPanel.h"

#include <algorithm>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace ZOQ::mdpreview {

namespace {

// Translated in the "QWidget" context.
QString ui(const char* text)
{
    return QCoreApplication::translate("QWidget", text);
}

constexpr const char* kMonospaceFamilies = "'Cascadia Mono', Consolas, Menlo, 'DejaVu Sans Mono', 'Courier New'";

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Colours used until setColors is called. Text and link come from the palette; the rest depend on
// whether the base colour is light (lightness at least 0.5) or dark, with the code background made
// darker(108) or lighter(160) from the base.
PreviewColors paletteFallback(const QPalette& palette)
{
    const QPalette::ColorGroup group = palette.currentColorGroup();
    const QColor base = palette.color(group, QPalette::Base);
    const QColor foreground = palette.color(group, QPalette::Text);
    PreviewColors colors;
    colors.text = foreground;
    colors.codeText = foreground;
    colors.link = palette.color(group, QPalette::Link);
    if (base.lightnessF() >= 0.5) {
        colors.codeBackground = base.darker(108);
        colors.quoteText = QColor(0x55, 0x55, 0x55);
        colors.quoteBorder = QColor(0xcc, 0xcc, 0xcc);
    } else {
        colors.codeBackground = base.lighter(160);
        colors.quoteText = QColor(0xb0, 0xb0, 0xb0);
        colors.quoteBorder = QColor(0x55, 0x55, 0x55);
    }
    return colors;
}

// Placeholders: %1 text, %2 code text, %3 code background, %4 quote text, %5 quote border, %6
// link, %7 monospace families. The multi-argument arg fills them all in one pass.
QString panelStyleSheet(const PreviewColors& colors)
{
    return QStringLiteral("body { font-family: sans-serif; color: %1; }"
                          "h1,h2,h3,h4,h5,h6 { font-weight: bold; }"
                          "a { color: %6; }"
                          "code, pre { font-family: %7; }"
                          "code { color: %2; background-color: %3; }"
                          "pre { color: %2; background-color: %3; padding: 6px; }"
                          "blockquote { color: %4; margin-left: 8px; padding-left: 8px; border-left: 3px solid %5; }"
                          "table { border-color: %5; }"
                          "th { background-color: %3; font-weight: bold; }"
                          "table.zoq-codebox { border-color: %5; background-color: %3; }"
                          "del { text-decoration: line-through; }")
        .arg(colors.text.name(), colors.codeText.name(), colors.codeBackground.name(), colors.quoteText.name(),
             colors.quoteBorder.name(), colors.link.name(), QLatin1String(kMonospaceFamilies));
}

// Where each source anchor of the renderer ("zoq-src-N") ends up. Qt's
// rich-text import takes time that grows with the square of the number of
// named anchors (their character formats all hash alike), which made a 1 MB
// document take seconds. So the anchors are taken out, and an invisible word
// joiner marks the place Qt would have given the name: the next character of
// text.
constexpr char16_t kMarker = 0x2060;

// The fragment with the anchors removed and, for the k-th marker in it, the anchor names that
// marker replaces.
struct PreparedHtml {
    QString html;
    std::vector<QStringList> namesPerMarker;
};

// Copies the fragment, dropping each exact `<a name="zoq-src-…"></a>` and queuing its name; the
// queued names go to one marker placed before the next non-space character outside a tag. Example:
// `<a name="zoq-src-3"></a><p> Hi` becomes `<p> `, the marker, then `Hi`, with {"zoq-src-3"}
// recorded. Names still queued at the end of the input get no marker.
PreparedHtml withoutSourceAnchors(const QString& html)
{
    static const QString open = QStringLiteral("<a name=\"zoq-src-");
    static const QString close = QStringLiteral("\"></a>");
    PreparedHtml prepared;
    prepared.html.reserve(html.size());
    QStringList pending;
    bool inTag = false;
    bool inQuote = false;
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = html[i];
        // Inside a tag, characters are copied unchanged until a '>' outside double quotes, so a
        // '>' within an attribute value does not end the tag.
        if (inTag) {
            if (c == QLatin1Char('"'))
                inQuote = !inQuote;
            else if (c == QLatin1Char('>') && !inQuote)
                inTag = false;
            prepared.html += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('<')) {
            if (QStringView(html).sliced(i).startsWith(open)) {
                const qsizetype end = html.indexOf(close, i + open.size());
                // Without a closing `"></a>` the tag is copied like any other.
                if (end > 0) {
                    // Skips the 9 characters of `<a name="` and keeps "zoq-src-N" as the name.
                    pending << html.mid(i + 9, end - i - 9);
                    i = end + close.size();
                    continue;
                }
            }
            inTag = true;
            prepared.html += c;
            ++i;
            continue;
        }
        // Several anchors in a row share a single marker.
        if (!pending.isEmpty() && !c.isSpace()) {
            prepared.html += QChar(kMarker);
            prepared.namesPerMarker.push_back(pending);
            pending.clear();
        }
        prepared.html += c;
        ++i;
    }
    return prepared;
}

// Copies from the preview leave the markers behind.
class PreviewBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    // Removes U+2060 from both the HTML and the plain-text form of the copied selection.
    QMimeData* createMimeDataFromSelection() const override
    {
        QMimeData* data = QTextBrowser::createMimeDataFromSelection();
        if (data && data->hasHtml())
            data->setHtml(data->html().remove(QChar(kMarker)));
        if (data && data->hasText())
            data->setText(data->text().remove(QChar(kMarker)));
        return data;
    }
};

// Long addresses keep their start and their end: 20 + "…" + 27 characters.
QString shortened(const QString& text)
{
    // Texts of 48 characters or fewer are returned whole, so the result is never longer than 48
    // characters.
    if (text.size() <= 48)
        return text;
    return text.left(20) + QChar(0x2026) + text.right(27);
}

} // namespace

LinkKind classifyLink(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32)
        ++start;
    const std::string_view rest = text.substr(start);
    if (rest.empty())
        return LinkKind::Blocked;
    if (rest.front() == '#')
        return rest.size() == 1 ? LinkKind::Blocked : LinkKind::Anchor;
    const std::string scheme = linkScheme(rest);
    if (scheme == "http" || scheme == "https" || scheme == "mailto")
        return LinkKind::External;
    return LinkKind::Blocked;
}

// Returns the scheme in lower case when the text starts with a letter, goes on with letters,
// digits, '+', '-' or '.', and reaches a ':'; otherwise an empty string. "Mailto:a@b" gives
// "mailto", while "docs/a:b" and "readme" give "".
std::string linkScheme(std::string_view text)
{
    if (text.empty() || !isAsciiLetter(text.front()))
        return {};
    std::string scheme;
    for (const char c : text) {
        if (c == ':')
            return scheme;
        const bool allowed = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!allowed)
            return {};
        scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return {};
}

// Starts from palette colours and ends on the placeholder, which leaves open and export disabled
// until content arrives.
MarkdownPreviewPanel::MarkdownPreviewPanel(QWidget* parent)
    : QWidget(parent)
{
    // Single-shot and restarted by each scheduleRefresh, so refreshHandler runs once after the
    // last request.
    debounceTimer = new QTimer(this);
    debounceTimer->setObjectName(QStringLiteral("markdownpreview.debounce"));
    debounceTimer->setSingleShot(true);
    connect(debounceTimer, &QTimer::timeout, this, [this] {
        if (refreshHandler)
            refreshHandler();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QToolBar(this);
    // Action texts are set in retranslate, which runs again on every language change.
    refreshAction = toolBar->addAction(QString());
    refreshAction->setObjectName(QStringLiteral("markdownpreview.refresh"));
    connect(refreshAction, &QAction::triggered, this, [this] {
        if (refreshHandler)
            refreshHandler();
    });
    followCaretAction = toolBar->addAction(QString());
    followCaretAction->setObjectName(QStringLiteral("markdownpreview.followCaret"));
    followCaretAction->setCheckable(true);
    followCaretAction->setChecked(false);
    connect(followCaretAction, &QAction::toggled, this, [this](bool on) {
        if (followCaretHandler)
            followCaretHandler(on);
    });
    toolBar->addSeparator();
    openAction = toolBar->addAction(QString());
    openAction->setObjectName(QStringLiteral("markdownpreview.open"));
    connect(openAction, &QAction::triggered, this, &MarkdownPreviewPanel::openInBrowser);
    exportAction = toolBar->addAction(QString());
    exportAction->setObjectName(QStringLiteral("markdownpreview.export"));
    connect(exportAction, &QAction::triggered, this, &MarkdownPreviewPanel::exportHtml);
    layout->addWidget(toolBar, 0);

    browser = new PreviewBrowser(this);
    browser->setObjectName(QStringLiteral("markdownpreview.browser"));
    // Every click comes to us; the browser itself never follows a link.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    connect(browser, &QTextBrowser::anchorClicked, this, &MarkdownPreviewPanel::onLinkClicked);
    // highlighted has several overloads; qOverload picks the QUrl one, used for hover tooltips.
    connect(browser, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, &MarkdownPreviewPanel::onLinkHovered);

    colors = paletteFallback(palette());
    applyStyleSheet();
    layout->addWidget(browser, 1);
    retranslate();
    showPlaceholder(ui("No Markdown document."));
}

MarkdownPreviewPanel::~MarkdownPreviewPanel() = default;

void MarkdownPreviewPanel::retranslate()
{
    if (refreshAction)
        refreshAction->setText(ui("Refresh"));
    if (followCaretAction) {
        followCaretAction->setText(ui("Follow caret"));
        followCaretAction->setToolTip(ui("Scroll the preview to follow the editor caret"));
    }
    if (openAction)
        openAction->setText(ui("Open in browser"));
    if (exportAction)
        exportAction->setText(ui("Export HTML\u2026"));
}

// Keeps the HTML and folder for restyling and export. The base URL gets a trailing '/' so that
// relative image paths resolve inside the folder rather than beside it. An empty folder leaves the
// previous search paths and base URL in place.
void MarkdownPreviewPanel::setContent(const QString& html, const QString& folder)
{
    lastHtml = html;
    baseDir = folder;
    hasContent = true;
    if (!folder.isEmpty()) {
        browser->setSearchPaths({folder});
        browser->document()->setBaseUrl(QUrl::fromLocalFile(QDir(folder).absolutePath() + QLatin1Char('/')));
    }
    showHtml(html);
    openAction->setEnabled(true);
    exportAction->setEnabled(true);
}

// Forgets the content and the anchor positions, so restyling and scrollToAnchor find nothing
// stale.
void MarkdownPreviewPanel::showPlaceholder(const QString& text)
{
    hasContent = false;
    lastHtml.clear();
    anchorPositions.clear();
    browser->setHtml(QStringLiteral("<p style=\"color:#888888;\">%1</p>").arg(text.toHtmlEscaped()));
    openAction->setEnabled(false);
    exportAction->setEnabled(false);
}

// From now on, palette changes no longer replace these colours.
void MarkdownPreviewPanel::setColors(const PreviewColors& themeColors)
{
    colors = themeColors;
    colorsFromTheme = true;
    applyStyleSheet();
}

// The default style sheet applies to HTML given afterwards, so the shown
// fragment is given again.
void MarkdownPreviewPanel::applyStyleSheet()
{
    browser->document()->setDefaultStyleSheet(panelStyleSheet(colors));
    if (hasContent)
        showHtml(lastHtml);
}

// Markers are matched to name lists by order of appearance. The k-th U+2060 found while walking
// the blocks gets the k-th list, at the block's position plus the marker's offset: a marker at
// offset 0 of a block starting at 120 maps its names to 120. The count check stops at the number
// of lists recorded.
void MarkdownPreviewPanel::showHtml(const QString& html)
{
    const PreparedHtml prepared = withoutSourceAnchors(html);
    browser->setHtml(prepared.html);
    anchorPositions.clear();
    std::size_t marker = 0;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = text.indexOf(QChar(kMarker)); at >= 0 && marker < prepared.namesPerMarker.size();
             at = text.indexOf(QChar(kMarker), at + 1)) {
            for (const QString& name : prepared.namesPerMarker[marker])
                anchorPositions.insert(name, block.position() + int(at));
            ++marker;
        }
    }
}

void MarkdownPreviewPanel::setDebounceInterval(int ms)
{
    // At least 1 ms; zero and negative values become 1.
    debounceInterval = std::max(ms, 1);
}

void MarkdownPreviewPanel::scheduleRefresh()
{
    debounceTimer->start(debounceInterval);
}

void MarkdownPreviewPanel::cancelPendingRefresh()
{
    debounceTimer->stop();
}

void MarkdownPreviewPanel::setFollowCaret(bool on)
{
    if (!followCaretAction)
        return;
    // Signals are blocked, so a programmatic change doesn't reach followCaretHandler.
    const QSignalBlocker blocker(followCaretAction);
    followCaretAction->setChecked(on);
}

bool MarkdownPreviewPanel::followCaret() const
{
    return followCaretAction && followCaretAction->isChecked();
}

void MarkdownPreviewPanel::scrollToAnchor(const QString& name)
{
    if (name.isEmpty())
        return;
    // Names with no recorded marker position go to QTextBrowser's own lookup.
    const auto found = anchorPositions.constFind(name);
    if (found == anchorPositions.cend()) {
        browser->scrollToAnchor(name);
        return;
    }
    // The marker's line at the top of the view, as Qt scrolls to a named anchor.
    QTextCursor cursor(browser->document());
    cursor.setPosition(found.value());
    QScrollBar* bar = browser->verticalScrollBar();
    // cursorRect is in viewport coordinates, so adding its top to the scroll value brings the
    // marker's line to the top: a value of 300 and a top of 150 give 450.
    bar->setValue(bar->value() + browser->cursorRect(cursor).top());
}

QString MarkdownPreviewPanel::writtenForm(const QUrl& url) const
{
    if (url.hasFragment()) {
        const QUrl withoutFragment = url.adjusted(QUrl::RemoveFragment);
        if (withoutFragment.isEmpty() || withoutFragment == browser->document()->baseUrl())
            return QLatin1Char('#') + url.fragment();
    }
    return url.toString(QUrl::FullyEncoded);
}

// Anchors scroll within the preview; blocked links only produce a status message with the
// shortened address.
void MarkdownPreviewPanel::onLinkClicked(const QUrl& url)
{
    const QByteArray written = writtenForm(url).toUtf8();
    switch (classifyLink(std::string_view(written.constData(), std::size_t(written.size())))) {
    case LinkKind::External:
        openUrl(url);
        break;
    case LinkKind::Anchor:
        scrollToAnchor(url.fragment());
        break;
    case LinkKind::Blocked:
        if (messageHandler)
            messageHandler(ui("Link not opened: %1 \u2014 the preview opens only http, https and mailto links.")
                               .arg(shortened(url.toDisplayString())));
        break;
    }
}

void MarkdownPreviewPanel::onLinkHovered(const QUrl& url)
{
    // An empty URL means the pointer left the link, so the tooltip is cleared.
    if (url.isEmpty()) {
        browser->setToolTip(QString());
        return;
    }
    QString tip = url.toDisplayString();
    const QByteArray written = writtenForm(url).toUtf8();
    if (classifyLink(std::string_view(written.constData(), std::size_t(written.size()))) == LinkKind::Blocked)
        tip += QLatin1Char('\n') + ui("Not opened from the preview (only http, https and mailto links are).");
    browser->setToolTip(tip);
}

// Palette and style changes refresh the fallback colours only until theme colours have been set;
// the base handler runs in every case.
void MarkdownPreviewPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (!colorsFromTheme
               && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
                   || event->type() == QEvent::StyleChange)) {
        colors = paletteFallback(palette());
        applyStyleSheet();
    }
    QWidget::changeEvent(event);
}

// Prefers a fresh body from exportBodyProvider; with no provider, or an empty result, it falls
// back to the HTML last given to setContent.
QString MarkdownPreviewPanel::exportBody() const
{
    if (exportBodyProvider) {
        const QString body = exportBodyProvider();
        if (!body.isEmpty())
            return body;
    }
    return lastHtml;
}

QString MarkdownPreviewPanel::buildDocument(const QString& body) const
{
    // Fixed light colours: the page is read outside the editor's theme.
    const QString style =
        QStringLiteral("\nbody { font-family: sans-serif; color: #222222; background: #ffffff; }\n"
                       "h1, h2, h3, h4, h5, h6 { font-weight: bold; }\n"
                       "code, pre { font-family: %1, monospace; background-color: #f4f4f4; }\n"
                       "pre { border: 1px solid #cccccc; border-radius: 3px; padding: 8px; overflow-x: auto; }\n"
                       "blockquote { color: #555555; margin-left: 8px; padding-left: 8px; border-left: 3px solid "
                       "#cccccc; }\n"
                       "table { border-collapse: collapse; margin: 8px 0; }\n"
                       "th, td { border: 1px solid #cccccc; padding: 4px 8px; }\n"
                       "th { background-color: #f4f4f4; }\n"
                       "del { text-decoration: line-through; }\n"
                       "li.task-list-item { list-style-type: none; }\n")
            .arg(QLatin1String(kMonospaceFamilies));
    // Style and body are substituted in one arg call, so '%' sequences inside the body are not
    // taken for placeholders.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<style>%1</style>\n</head>\n"
                          "<body>\n%2</body>\n</html>\n")
        .arg(style, body);
}

// urlOpener, when set, is used instead of QDesktopServices.
bool MarkdownPreviewPanel::openUrl(const QUrl& url)
{
    return urlOpener ? urlOpener(url) : QDesktopServices::openUrl(url);
}

// Without warningHandler, a modal QMessageBox is shown over this widget.
void MarkdownPreviewPanel::warn(const char* id, const QString& title, const QString& text)
{
    if (warningHandler)
        warningHandler(id, title, text);
    else
        QMessageBox::warning(this, title, text);
}

// The page is left in the temporary folder: the browser reads it after we return.
void MarkdownPreviewPanel::openInBrowser()
{
    if (!hasContent)
        return;
    // QTemporaryFile replaces the XXXXXX with a unique part.
    const QString pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("zoq-preview-XXXXXX.html"));
    QTemporaryFile page(pattern);
    page.setAutoRemove(false);
    if (!page.open()) {
        warn("openFailed", ui("Open in Browser"),
             ui("Could not write the preview page '%1':\n%2")
                 .arg(QDir::toNativeSeparators(pattern), page.errorString()));
        return;
    }
    const QByteArray bytes = buildDocument(exportBody()).toUtf8();
    // Counts as written only if every byte went out and the flush succeeded.
    const bool written = page.write(bytes) == bytes.size() && page.flush();
    // The name and the error text are read before the file is closed.
    const QString path = page.fileName();
    const QString error = page.errorString();
    page.close();
    if (!written) {
        // A partly written page is deleted before the warning is shown.
        QFile::remove(path);
        warn("openFailed", ui("Open in Browser"),
             ui("Could not write the preview page '%1':\n%2").arg(QDir::toNativeSeparators(path), error));
        return;
    }
    openUrl(QUrl::fromLocalFile(path));
}

void MarkdownPreviewPanel::exportHtml()
{
    if (!hasContent)
        return;
    const QString caption = ui("Export HTML");
    const QString filter = ui("HTML files (*.html *.htm)");
    const QString path = savePathProvider ? savePathProvider(caption, baseDir, filter)
                                          : QFileDialog::getSaveFileName(this, caption, baseDir, filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // Nothing is replaced unless the whole page was written.
    if (!file.open(QIODevice::WriteOnly)) {
        warn("exportFailed", caption,
             ui("Could not export the preview to '%1':\n%2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    file.write(buildDocument(exportBody()).toUtf8());
    if (!file.commit())
        warn("exportFailed", caption,
             ui("Could not export the preview to '%1':\n%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace ZOQ::mdpreview
