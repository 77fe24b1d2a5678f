#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QAction;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace ZOQ::htmlpreview {

// What the preview scheme serves: the previewed text at its own address and,
// when there is a folder, the files inside that folder and nothing else.
struct ServedDocument {
    QString root;     // canonical folder; empty: only the text is served
    QString textPath; // URL path of the text ("/" or "/<file name>")
    QByteArray html;  // UTF-8
};

// The scheme of previewed documents; registered before any web view exists.
inline constexpr const char* kPreviewScheme = "zoq-preview";
inline constexpr const char* kPreviewHost = "doc";

// The local file a preview address stands for, confined to the served
// folder; empty when the address is not one of ours or leaves the folder.
QString servedLocalPath(const ServedDocument& served, const QUrl& url);

// Chromium refuses to start its sandbox as root and then ends the whole
// process; the preview is not started then unless the sandbox is turned off
// (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among the Chromium flags or
// the program's arguments).
bool webEngineRefusesToStart(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& chromiumFlags,
                             const QStringList& arguments);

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
    void render(std::function<void(QWebEngineView*)> action);
    void ensureView();

    QWebEngineView* webView() const { return view; }
    // True when the web engine cannot run in this process; the panel then explains why.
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

    std::function<void(QWebEngineView*)> pendingRender;
    QWebEngineView* view = nullptr;
    QWebEngineProfile* profile = nullptr;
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
