#include "plugins/Kestrelune/panel/HtmlPreviewPanel.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

namespace ZOQ::htmlpreview {

namespace {

// What setHtml carries at most, in its percent-encoded form.
constexpr qsizetype kSetHtmlLimit = 2 * 1024 * 1024;
// Chromium's code for a load that a newer one replaced.
constexpr int kAbortedLoad = -3;

const QStringList& indexFileNames()
{
    static const QStringList names{"index.html", "index.htm", "index.xhtml"};
    return names;
}

// The scheme must be known before the first web engine object is made; when
// that moment has passed it is not available and the panel falls back to setHtml.
bool previewSchemeAvailable()
{
    static const bool available = [] {
        const QByteArray name(kPreviewScheme);
        if (QWebEngineUrlScheme::schemeByName(name).name().isEmpty()) {
            QWebEngineUrlScheme scheme(name);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
            // Neither local nor allowed to reach local schemes: its pages read no file:// address.
            scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        return !QWebEngineUrlScheme::schemeByName(name).name().isEmpty();
    }();
    return available;
}

QString firstIndexIn(const QString& folder)
{
    for (const QString& name : indexFileNames()) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

// Serves the previewed text and the files of its folder.
class PreviewSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    PreviewSchemeHandler(std::shared_ptr<ServedDocument> served, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent)
        , served_(std::move(served))
    {
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        if (url.host() != QLatin1String(kPreviewHost)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (url.path(QUrl::FullyDecoded) == served_->textPath) {
            auto* buffer = new QBuffer(job);
            buffer->setData(served_->html);
            job->reply("text/html;charset=utf-8", buffer);
            return;
        }
        QString local = servedLocalPath(*served_, url);
        if (!local.isEmpty() && QFileInfo(local).isDir())
            local = firstIndexIn(local);
        if (local.isEmpty() || !QFileInfo(local).isFile()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* file = new QFile(local, job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QByteArray mime = QMimeDatabase().mimeTypeForFile(local, QMimeDatabase::MatchExtension).name().toUtf8();
        job->reply(mime, file);
    }

private:
    std::shared_ptr<ServedDocument> served_;
};

// Sends clicks on folder links to the folder's index file.
class PreviewPage final : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, QObject* parent, std::shared_ptr<ServedDocument> served)
        : QWebEnginePage(profile, parent)
        , served_(std::move(served))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            const bool ours = url.scheme() == QLatin1String(kPreviewScheme);
            const QString folder = url.isLocalFile() ? url.toLocalFile()
                                   : ours            ? servedLocalPath(*served_, url)
                                                     : QString();
            if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
                const QString index = firstIndexIn(folder);
                if (!index.isEmpty()) {
                    QUrl target;
                    if (ours) {
                        target = url;
                        QString path = url.path(QUrl::FullyDecoded);
                        if (!path.endsWith(QLatin1Char('/')))
                            path += QLatin1Char('/');
                        target.setPath(path + QFileInfo(index).fileName());
                        target.setQuery(QString());
                        target.setFragment(QString());
                    } else {
                        target = QUrl::fromLocalFile(index);
                    }
                    QTimer::singleShot(0, this, [this, target] { load(target); });
                    return false;
                }
            }
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::shared_ptr<ServedDocument> served_;
};

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString servedLocalPath(const ServedDocument& served, const QUrl& url)
{
    if (url.scheme() != QLatin1String(kPreviewScheme) || served.root.isEmpty())
        return {};
    const QString local = QDir::cleanPath(served.root + QLatin1Char('/') + url.path(QUrl::FullyDecoded));
    const QString canonical = QFileInfo(local).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QString prefix = served.root.endsWith(QLatin1Char('/')) ? served.root : served.root + QLatin1Char('/');
    if (canonical != served.root && !canonical.startsWith(prefix))
        return {};
    return canonical;
}

bool webEngineRefusesToStart(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& chromiumFlags,
                             const QStringList& arguments)
{
    if (!runsAsRoot || !disableSandbox.isEmpty())
        return false;
    return !chromiumFlags.split(' ').contains("--no-sandbox") && !arguments.contains(QStringLiteral("--no-sandbox"));
}

HtmlPreviewPanel::HtmlPreviewPanel(QWidget* parent)
    : QWidget(parent)
    , served(std::make_shared<ServedDocument>())
{
    previewSchemeAvailable();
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
    showPlaceholder(tr("No HTML document."));
}

HtmlPreviewPanel::~HtmlPreviewPanel()
{
    // The page must go before the profile it was made with.
    delete view;
    view = nullptr;
    delete profile;
    profile = nullptr;
}

void HtmlPreviewPanel::retranslate()
{
    if (refreshAction)
        refreshAction->setText(tr("Refresh"));
    if (openAction)
        openAction->setText(tr("Open in browser"));
}

void HtmlPreviewPanel::ensureView()
{
    if (view || unavailable)
        return;
    if (webEngineRefusesToStart(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QCoreApplication::arguments())) {
        unavailable = true;
        pendingRender = nullptr;
        auto* notice = new QLabel(this);
        notice->setObjectName(QStringLiteral("htmlpreview.unavailable"));
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        notice->setMargin(12);
        notice->setText(tr("The HTML preview cannot run as root: its web engine does not start its sandbox for the "
                           "root user. Run the editor as an ordinary user, or set QTWEBENGINE_DISABLE_SANDBOX=1 to "
                           "preview without the sandbox."));
        static_cast<QVBoxLayout*>(layout())->addWidget(notice, 1);
        return;
    }
    view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("htmlpreview.view"));
    // A profile of its own, in memory only, that knows the preview scheme.
    profile = new QWebEngineProfile(this);
    if (previewSchemeAvailable())
        profile->installUrlSchemeHandler(kPreviewScheme, new PreviewSchemeHandler(served, profile));
    auto* page = new PreviewPage(profile, view, served);
    // A previewed page's scripts read no local file.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != kAbortedLoad)
            onLoadFailed(info.url(), info.errorString());
    });
    view->setPage(page);
    static_cast<QVBoxLayout*>(layout())->addWidget(view, 1);
    if (pendingRender) {
        auto action = std::move(pendingRender);
        pendingRender = nullptr;
        action(view);
    }
}

void HtmlPreviewPanel::render(std::function<void(QWebEngineView*)> action)
{
    if (unavailable)
        return;
    if (view) {
        action(view);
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

    render([this, document = std::move(document), folder](QWebEngineView* target) {
        if (previewSchemeAvailable()) {
            *served = document;
            QUrl address;
            address.setScheme(QLatin1String(kPreviewScheme));
            address.setHost(QLatin1String(kPreviewHost));
            address.setPath(document.textPath, QUrl::DecodedMode);
            // A new address for each render, so that the view never keeps an older text.
            address.setQuery(QStringLiteral("v=%1").arg(++generation));
            currentDocumentUrl = address;
            target->setUrl(address);
            return;
        }
        currentDocumentUrl.clear();
        const QUrl base = folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + QLatin1Char('/'));
        if (QUrl::toPercentEncoding(QString::fromUtf8(document.html)).size() >= kSetHtmlLimit) {
            showError(tr("This page is too large to preview."),
                      tr("The preview cannot show pages above 2 MB without its page scheme."));
            return;
        }
        target->setHtml(QString::fromUtf8(document.html), base);
    });
}

void HtmlPreviewPanel::onLoadFailed(const QUrl& failed, const QString& reason)
{
    if (currentDocumentUrl.isEmpty() || failed != currentDocumentUrl)
        return;
    showError(tr("The preview could not be shown."), reason);
}

void HtmlPreviewPanel::loadUrl(const QString& address)
{
    filePath.clear();
    url = address;
    hasContent = true;
    currentDocumentUrl.clear();
    render([address](QWebEngineView* target) { target->setUrl(QUrl(address, QUrl::TolerantMode)); });
    openAction->setEnabled(!url.isEmpty());
}

void HtmlPreviewPanel::renderHtml(const QString& html)
{
    currentDocumentUrl.clear();
    render([html](QWebEngineView* target) { target->setHtml(html, QUrl()); });
}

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

void HtmlPreviewPanel::setDebounceInterval(int ms)
{
    debounceInterval = ms < 1 ? 1 : ms;
}

void HtmlPreviewPanel::scheduleRefresh()
{
    debounceTimer->start(debounceInterval);
}

void HtmlPreviewPanel::cancelPendingRefresh()
{
    debounceTimer->stop();
}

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
