/*
 * Hosts the HTML preview: a toolbar with refresh and open-in-browser actions above a web view that
 * comes from a separately loaded module. The view is made lazily on the first show, after a check
 * for running as root and after Qt's global OpenGL share context exists. Until then only the
 * latest render request waits in pendingRender; if loading fails, a plain notice takes the view's
 * place for good. setContent serves text through the view's own scheme when it has one, else
 * through setHtml, while loadUrl, placeholders and error pages go straight to the view.
 */
#include "plugins/Kestrelune/panel/HtmlPreviewPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <unistd.h>

// Qt's own setter of the context all shared OpenGL contexts share with; Qt
// WebEngine draws through it and does not start without it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace ZOQ::htmlpreview {

namespace {

// What setHtml carries at most, in its percent-encoded form.
constexpr qsizetype kSetHtmlLimit = 2 * 1024 * 1024;
// The web view module set for this process; empty: the one beside the panel's binary.
QString& chosenModulePath()
{
    // A function-local static, built on first use rather than when the library loads.
    static QString path;
    return path;
}

// Qt makes the global share context with the application object when the
// program asks for it (Qt::AA_ShareOpenGLContexts). The program asks only when
// it composes its windows on the GPU: those compose through OpenGL from the
// start and must share with the web engine from the start. A window composed
// in software turns to OpenGL only when the web view comes into it, so the
// context is made here, as Qt would have made it, before the web engine loads.
void ensureGlobalShareContext()
{
    // made records the context this code created, so a later panel neither makes another one nor
    // replaces one Qt made itself.
    static QOpenGLContext* made = nullptr;
    if (QOpenGLContext::globalShareContext() || made)
        return;
    made = new QOpenGLContext;
    made->setFormat(QSurfaceFormat::defaultFormat());
    // A context that cannot be created is kept all the same: the web engine then draws in software.
    made->create();
    qt_gl_set_global_share_context(made);
    // Qt warns that the attribute comes after the application object: here
    // that is meant, as the context above is the one it would have made.
    static QtMessageHandler previous = nullptr;
    // The lambda captures nothing so it can serve as a plain handler; that is why previous is
    // static. The filter is installed only around setAttribute and then replaced by the earlier
    // handler.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.contains(QLatin1String("AA_ShareOpenGLContexts")))
            return;
        if (previous)
            previous(type, context, text);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
    // At application teardown the share pointer is cleared before the context is deleted, so Qt is
    // never left pointing at a freed context.
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete made;
        made = nullptr;
    });
}

// Loads the web view module and finds its entry point; on failure, says why.
WebViewFactory loadWebViewFactory(const QString& path, QString& error)
{
    // Checked first, so a missing file gets a clear message rather than the loader's error text.
    if (!QFileInfo(path).isFile()) {
        error = HtmlPreviewPanel::tr("The file %1 is missing.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Never unloaded: the views it makes live as long as their panels.
    QLibrary library(path);
    if (!library.load()) {
        error = library.errorString();
        return nullptr;
    }
    // A null symbol means the library loaded but lacks the entry point.
    auto* factory = reinterpret_cast<WebViewFactory>(library.resolve(kWebViewFactorySymbol));
    if (!factory)
        error = HtmlPreviewPanel::tr("%1 is not the preview's web view module.").arg(QDir::toNativeSeparators(path));
    return factory;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

// True only for a root process whose QTWEBENGINE_DISABLE_SANDBOX is empty and whose
// space-separated Chromium flags and command line both lack --no-sandbox. Example: root with flags
// "--foo --no-sandbox" gives false; root with "--foo" and no such argument gives true.
bool webEngineRefusesToStart(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& chromiumFlags,
                             const QStringList& arguments)
{
    if (!runsAsRoot || !disableSandbox.isEmpty())
        return false;
    return !chromiumFlags.split(' ').contains("--no-sandbox") && !arguments.contains(QStringLiteral("--no-sandbox"));
}

// A path set through setWebViewModulePath wins; otherwise dladdr on a static in this binary finds
// the plug-in's file and the module is looked for beside it, falling back to the application's
// folder.
QString webViewModulePath()
{
    if (!chosenModulePath().isEmpty())
        return chosenModulePath();
    // The binary that holds this code: the plug-in, which the module lies beside.
    static const char anchor = 0;
    Dl_info info{};
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname))
            .absoluteDir()
            .filePath(QLatin1String(kWebViewModuleFileName));
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kWebViewModuleFileName));
}

void setWebViewModulePath(const QString& path)
{
    chosenModulePath() = path;
}

// served is shared with the view through setup.served, so setContent can replace the document the
// view reads for its scheme.
HtmlPreviewPanel::HtmlPreviewPanel(QWidget* parent)
    : QWidget(parent)
    , served(std::make_shared<ServedDocument>())
{
    debounceTimer = new QTimer(this);
    debounceTimer->setObjectName(QStringLiteral("htmlpreview.debounce"));
    debounceTimer->setSingleShot(true);
    connect(debounceTimer, &QTimer::timeout, this, [this] {
        if (refreshHandler)
            refreshHandler();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolBar = new QToolBar(this);
    refreshAction = toolBar->addAction(QString());
    refreshAction->setObjectName(QStringLiteral("htmlpreview.refresh"));
    // Manual refresh uses its own handler and falls back to refreshHandler.
    connect(refreshAction, &QAction::triggered, this, [this] {
        if (manualRefreshHandler)
            manualRefreshHandler();
        else if (refreshHandler)
            refreshHandler();
    });
    toolBar->addSeparator();
    openAction = toolBar->addAction(QString());
    openAction->setObjectName(QStringLiteral("htmlpreview.openInBrowser"));
    connect(openAction, &QAction::triggered, this, [this] { openInBrowser(); });
    layout->addWidget(toolBar);

    retranslate();
    // With no view yet, this placeholder waits as pendingRender until the first show.
    showPlaceholder(tr("No HTML document."));
}

HtmlPreviewPanel::~HtmlPreviewPanel()
{
    // Before the panel's children: the view deletes its own widget.
    view.reset();
}

QWidget* HtmlPreviewPanel::webView() const
{
    return view ? view->widget() : nullptr;
}

void HtmlPreviewPanel::retranslate()
{
    if (refreshAction)
        refreshAction->setText(tr("Refresh"));
    if (openAction)
        openAction->setText(tr("Open in browser"));
}

// unavailable makes ensureView and render do nothing from now on, and any queued render is
// dropped. Plain text keeps paths and error strings from being read as markup.
void HtmlPreviewPanel::showUnavailable(const QString& message)
{
    unavailable = true;
    pendingRender = nullptr;
    auto* notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("htmlpreview.unavailable"));
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::PlainText);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    notice->setMargin(12);
    notice->setText(message);
    static_cast<QVBoxLayout*>(layout())->addWidget(notice, 1);
}

// Called from showEvent, so the module loads only when the panel is first shown.
void HtmlPreviewPanel::ensureView()
{
    if (view || unavailable)
        return;
    if (webEngineRefusesToStart(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QCoreApplication::arguments())) {
        showUnavailable(tr("The HTML preview cannot run as root: its web engine does not start its sandbox for the "
                           "root user. Run the editor as an ordinary user, or set QTWEBENGINE_DISABLE_SANDBOX=1 to "
                           "preview without the sandbox."));
        return;
    }
    QString error;
    PreviewWebViewSetup setup;
    setup.parent = this;
    setup.served = served;
    setup.loadFailed = [this](const QUrl& failed, const QString& reason) { onLoadFailed(failed, reason); };
    // Must come before the module loads, as the web engine needs the share context when it starts.
    ensureGlobalShareContext();
    if (const WebViewFactory factory = loadWebViewFactory(webViewModulePath(), error)) {
        // A null view from the factory is taken as an interface version the module does not
        // accept.
        view.reset(factory(kWebViewInterfaceVersion, setup));
        if (!view)
            error = tr("%1 was built for another version of the preview.")
                        .arg(QDir::toNativeSeparators(webViewModulePath()));
    }
    if (!view) {
        showUnavailable(tr("The HTML preview cannot be shown: its web view module could not be loaded.")
                        + QStringLiteral("\n\n") + error + QStringLiteral("\n\n")
                        + tr("Reinstall the editor to restore it."));
        qWarning("HTML preview: the web view module could not be loaded: %s", qPrintable(error));
        return;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(view->widget(), 1);
    // Only the latest request was kept, so a single queued action runs here.
    if (pendingRender) {
        auto action = std::move(pendingRender);
        pendingRender = nullptr;
        action(*view);
    }
}

// Runs the action at once when the view exists, queues it in place of any earlier one while there
// is none, and drops it once the panel is unavailable.
void HtmlPreviewPanel::render(std::function<void(PreviewWebView&)> action)
{
    if (unavailable)
        return;
    if (view) {
        action(*view);
        return;
    }
    pendingRender = std::move(action);
}

void HtmlPreviewPanel::showEvent(QShowEvent* event)
{
    ensureView();
    QWidget::showEvent(event);
}

void HtmlPreviewPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The base folder is resolved through symlinks, falling back to the absolute path when it does not
// exist. Example: file /site/a.html with base /site gives textPath "/a.html"; a file elsewhere, or
// none, leaves "/". Opening in a browser needs a file path, which PHP output does not pass.
void HtmlPreviewPanel::setContent(const QString& html, const QString& baseDir, const QString& newFilePath)
{
    filePath = newFilePath;
    url.clear();
    hasContent = true;
    openAction->setEnabled(!filePath.isEmpty());

    ServedDocument document;
    QString folder;
    if (!baseDir.isEmpty()) {
        folder = QFileInfo(baseDir).absoluteFilePath();
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        document.root = canonical.isEmpty() ? folder : canonical;
    }
    document.textPath = QStringLiteral("/");
    if (!filePath.isEmpty() && !folder.isEmpty() && QFileInfo(filePath).absolutePath() == folder)
        document.textPath += QFileInfo(filePath).fileName();
    document.html = html.toUtf8();

    render([this, document = std::move(document), folder](PreviewWebView& target) {
        if (target.servesPreviewScheme()) {
            *served = document;
            QUrl address;
            address.setScheme(QLatin1String(kPreviewScheme));
            address.setHost(QLatin1String(kPreviewHost));
            address.setPath(document.textPath, QUrl::DecodedMode);
            // A new address for each render, so that the view never keeps an older text.
            address.setQuery(QStringLiteral("v=%1").arg(++generation));
            currentDocumentUrl = address;
            target.setUrl(address);
            return;
        }
        currentDocumentUrl.clear();
        const QUrl base = folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + QLatin1Char('/'));
        // Measured after percent-encoding, where each UTF-8 byte of a non-ASCII character becomes
        // three characters.
        if (QUrl::toPercentEncoding(QString::fromUtf8(document.html)).size() >= kSetHtmlLimit) {
            showError(tr("This page is too large to preview."),
                      tr("The preview cannot show pages above 2 MB without its page scheme."));
            return;
        }
        target.setHtml(QString::fromUtf8(document.html), base);
    });
}

// Only failures of the current scheme address give an error page; other loads leave
// currentDocumentUrl empty and are ignored here.
void HtmlPreviewPanel::onLoadFailed(const QUrl& failed, const QString& reason)
{
    if (currentDocumentUrl.isEmpty() || failed != currentDocumentUrl)
        return;
    showError(tr("The preview could not be shown."), reason);
}

// currentDocumentUrl is cleared, so onLoadFailed ignores failures of this external address.
void HtmlPreviewPanel::loadUrl(const QString& address)
{
    filePath.clear();
    url = address;
    hasContent = true;
    currentDocumentUrl.clear();
    render([address](PreviewWebView& target) { target.setUrl(QUrl(address, QUrl::TolerantMode)); });
    openAction->setEnabled(!url.isEmpty());
}

void HtmlPreviewPanel::renderHtml(const QString& html)
{
    currentDocumentUrl.clear();
    render([html](PreviewWebView& target) { target.setHtml(html, QUrl()); });
}

// The message is escaped, so < or & in it shows as text.
void HtmlPreviewPanel::showPlaceholder(const QString& message)
{
    hasContent = false;
    filePath.clear();
    url.clear();
    renderHtml(QStringLiteral("<html><body style=\"font-family:sans-serif;color:#888888;\"><p>%1</p></body></html>")
                   .arg(escaped(message)));
    openAction->setEnabled(false);
}

void HtmlPreviewPanel::showError(const QString& title, const QString& detail)
{
    hasContent = false;
    filePath.clear();
    url.clear();
    openAction->setEnabled(false);
    QString html = QStringLiteral(
                       "<html><head><meta charset=\"utf-8\"><style>body{font-family:sans-serif;margin:24px;color:#222;}"
                       "pre{background:#f7f0f0;border:1px solid #e0c0c0;border-radius:4px;padding:10px;white-space:"
                       "pre-wrap;color:#902020;}</style></head><body><p>%1</p>")
                       .arg(escaped(title));
    if (!detail.isEmpty())
        html += QStringLiteral("<pre>%1</pre>").arg(escaped(detail));
    html += QStringLiteral("</body></html>");
    renderHtml(html);
}

void HtmlPreviewPanel::showPhpInstructions()
{
    hasContent = false;
    filePath.clear();
    url.clear();
    openAction->setEnabled(false);
    // t translates and then escapes, so translated text cannot add markup.
    const auto t = [](const char* text) { return escaped(tr(text)); };
    QString html = QStringLiteral(
        "<html><head><meta "
        "charset=\"utf-8\"><style>body{font-family:sans-serif;line-height:1.5;margin:24px;color:#222;}"
        "h2{margin-top:0;}h3{margin-bottom:4px;}code{background:#f0f0f0;padding:1px 4px;border-radius:3px;}"
        ".muted{color:#666;}ul{margin-top:4px;}</style></head><body>");
    html += QStringLiteral("<h2>%1</h2><p>%2</p>")
                .arg(t("PHP preview is disabled"),
                     t("PHP runs on the server, so it cannot be rendered directly like HTML. Choose how to preview "
                       "PHP in Settings \u25b8 HTML Preview."));
    html += QStringLiteral("<h3>%1</h3><p class=\"muted\">%2</p>")
                .arg(t("Run with PHP (CLI)"),
                     t("Install PHP, then set its path in the settings. Runs the file through the php binary and shows "
                       "its output. Best for templating or standalone files."));
    html += QStringLiteral(
        "<ul><li><a href=\"https://www.php.net/downloads.php\">www.php.net/downloads.php</a></li>"
        "<li>Windows: <a href=\"https://windows.php.net/download/\">windows.php.net/download/</a></li>"
        "<li>macOS: <code>brew install php</code></li>"
        "<li>Linux: <code>apt install php-cli</code> / <code>dnf install php-cli</code></li></ul>");
    html += QStringLiteral("<h3>%1</h3><p class=\"muted\">%2</p>")
                .arg(t("Use a server you run"),
                     t("Start your own server and set its URL in the settings. Accurate for full applications."));
    html += QStringLiteral("<ul><li><code>php -S 127.0.0.1:8000</code> %1</li>"
                           "<li>Apache, nginx, Docker, <code>php artisan serve</code>, ...</li></ul>")
                .arg(t("(PHP's own built-in server \u2014 no Apache/nginx needed)"));
    html += QStringLiteral("<p class=\"muted\">%1</p></body></html>")
                .arg(t("After choosing a mode, reopen this PHP file to preview it."));
    renderHtml(html);
}

// Values below 1 become 1, e.g. 0 or -5 gives 1 ms.
void HtmlPreviewPanel::setDebounceInterval(int ms)
{
    debounceInterval = ms < 1 ? 1 : ms;
}

// start restarts a running timer, so each call pushes the refresh back by the full interval.
void HtmlPreviewPanel::scheduleRefresh()
{
    debounceTimer->start(debounceInterval);
}

void HtmlPreviewPanel::cancelPendingRefresh()
{
    debounceTimer->stop();
}

// An address from loadUrl comes before a file path; placeholders and error pages clear both along
// with hasContent.
void HtmlPreviewPanel::openInBrowser()
{
    if (!hasContent)
        return;
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
    else if (!filePath.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

} // namespace ZOQ::htmlpreview
