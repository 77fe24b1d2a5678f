#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "plugins/Kestrelune/panel/PreviewWebView.h"

class QAction;
class QTimer;

namespace ZOQ::htmlpreview {

// Chromium refuses to start its sandbox as root and then ends the whole
// process; the preview is not started then unless the sandbox is turned off
// (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among the Chromium flags or
// the program's arguments).
bool webEngineRefusesToStart(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& chromiumFlags,
                             const QStringList& arguments);

// The web view module beside the binary that holds the panel (the plug-in),
// unless another one was set.
QString webViewModulePath();
// Sets the web view module panels load from now on; empty: the default.
void setWebViewModulePath(const QString& path);

// The widget inside the HTML preview dock: one page at a time in a web view
// made on first show, with Refresh and Open in browser.
class HtmlPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit HtmlPreviewPanel(QWidget* parent = nullptr);
    ~HtmlPreviewPanel() override;

    void setContent(const QString& html, const QString& baseDir, const QString& filePath);
    void loadUrl(const QString& url);
    void showPlaceholder(const QString& message);
    void showPhpInstructions();
    void showError(const QString& title, const QString& detail);

    void setDebounceInterval(int ms);
    int debounceIntervalMs() const { return debounceInterval; }
    void scheduleRefresh();
    void cancelPendingRefresh();

    void openInBrowser();
    void retranslate();

    // Runs the action with the web view now, or holds the latest one until the view exists.
    void render(std::function<void(PreviewWebView&)> action);
    void ensureView();

    // The web view's widget (a QWebEngineView), once made.
    QWidget* webView() const;
    // True when the web engine cannot run in this process or its module could
    // not be loaded; the panel then explains why.
    bool webEngineUnavailable() const { return unavailable; }
    bool showsContent() const { return hasContent; }
    // The address the previewed text is loaded from (empty while a page of the panel's own is shown).
    QUrl documentUrl() const { return currentDocumentUrl; }

    std::function<void()> refreshHandler;
    std::function<void()> manualRefreshHandler;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void renderHtml(const QString& html);
    void onLoadFailed(const QUrl& url, const QString& reason);
    void showUnavailable(const QString& message);

    std::function<void(PreviewWebView&)> pendingRender;
    std::unique_ptr<PreviewWebView> view;
    QTimer* debounceTimer = nullptr;
    int debounceInterval = 400;
    QAction* refreshAction = nullptr;
    QAction* openAction = nullptr;
    QString filePath;
    QString url;
    bool hasContent = false;
    std::shared_ptr<ServedDocument> served;
    QUrl currentDocumentUrl;
    quint64 generation = 0;
    bool unavailable = false;
};

} // namespace ZOQ::htmlpreview
