// The HTML preview's web view, the one part of the preview that links Qt
// WebEngine. The panel loads this module the first time it is shown.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "plugins/Kestrelune/panel/PreviewWebView.h"

namespace ZOQ::htmlpreview {

namespace {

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

class WebEngineView final : public PreviewWebView {
public:
    explicit WebEngineView(const PreviewWebViewSetup& setup)
        : scheme_(previewSchemeAvailable())
    {
        view_ = new QWebEngineView(setup.parent);
        view_->setObjectName(QStringLiteral("htmlpreview.view"));
        // A profile of its own, in memory only, that knows the preview scheme.
        profile_ = new QWebEngineProfile();
        if (scheme_)
            profile_->installUrlSchemeHandler(kPreviewScheme, new PreviewSchemeHandler(setup.served, profile_));
        auto* page = new PreviewPage(profile_, view_, setup.served);
        // A previewed page's scripts read no local file.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        if (setup.loadFailed) {
            QObject::connect(page, &QWebEnginePage::loadingChanged, view_,
                             [loadFailed = setup.loadFailed](const QWebEngineLoadingInfo& info) {
                                 if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus
                                     && info.errorCode() != kAbortedLoad)
                                     loadFailed(info.url(), info.errorString());
                             });
        }
        view_->setPage(page);
    }

    ~WebEngineView() override
    {
        // The page must go before the profile it was made with.
        delete view_.data();
        delete profile_;
    }

    WebEngineView(const WebEngineView&) = delete;
    WebEngineView& operator=(const WebEngineView&) = delete;

    QWidget* widget() const override { return view_; }
    bool servesPreviewScheme() const override { return scheme_; }
    void setUrl(const QUrl& url) override { view_->setUrl(url); }
    void setHtml(const QString& html, const QUrl& base) override { view_->setHtml(html, base); }

private:
    bool scheme_ = false;
    QPointer<QWebEngineView> view_;
    QWebEngineProfile* profile_ = nullptr;
};

} // namespace

} // namespace ZOQ::htmlpreview

extern "C" Q_DECL_EXPORT ZOQ::htmlpreview::PreviewWebView* zoq_htmlpreview_createWebView(
    int interfaceVersion, const ZOQ::htmlpreview::PreviewWebViewSetup& setup)
{
    if (interfaceVersion != ZOQ::htmlpreview::kWebViewInterfaceVersion)
        return nullptr;
    return new ZOQ::htmlpreview::WebEngineView(setup);
}
