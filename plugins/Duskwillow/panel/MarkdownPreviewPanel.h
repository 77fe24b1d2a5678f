#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;
class QTimer;
class QUrl;

namespace ZOQ::mdpreview {

struct PreviewColors {
    QColor text;
    QColor codeBackground;
    QColor codeText;
    QColor quoteText;
    QColor quoteBorder;
    QColor link;
};

enum class LinkKind : std::int32_t {
    External = 0, // opened with the desktop's default handler
    Anchor = 1,   // a place in the page
    Blocked = 2,  // not opened
};

// What a link written in a document does when clicked in the preview: only
// web and mail addresses leave the application, "#name" scrolls the page.
LinkKind classifyLink(std::string_view text);
// The scheme before the first ':' in lower case; empty when there is none.
std::string linkScheme(std::string_view text);

// The Markdown preview: a rich-text browser that never navigates by itself,
// a tool bar (Refresh, Follow caret, Open in browser, Export HTML…), the
// debounce timer of live refreshes and the standalone page. It knows nothing
// of documents; its owner gives it content and answers the callbacks.
class MarkdownPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownPreviewPanel(QWidget* parent = nullptr);
    ~MarkdownPreviewPanel() override;

    // Run when the debounce timer fires and when Refresh is triggered.
    std::function<void()> refreshHandler;
    // Run when the user toggles "Follow caret", with the new state.
    std::function<void(bool)> followCaretHandler;
    // The body of the standalone page; an empty answer falls back to the shown fragment.
    std::function<QString()> exportBodyProvider;
    // A one-line notice for the user (a refused link).
    std::function<void(const QString&)> messageHandler;

    // Seams to the desktop, with Qt's own behaviour when empty: the default
    // handler for a URL, the save-file dialog, and a warning box (the id names
    // the warning: "exportFailed" or "openFailed").
    std::function<bool(const QUrl&)> urlOpener;
    std::function<QString(const QString& caption, const QString& folder, const QString& filter)> savePathProvider;
    std::function<void(const char* id, const QString& title, const QString& text)> warningHandler;

    // A rendered fragment; relative links and images resolve against baseDir
    // (the document's folder) when it is not empty.
    void setContent(const QString& html, const QString& baseDir);
    void showPlaceholder(const QString& text);
    // The theme's colours; from now on palette changes leave them alone.
    void setColors(const PreviewColors& colors);
    PreviewColors currentColors() const { return colors; }

    void setDebounceInterval(int ms);
    int debounceIntervalMs() const { return debounceInterval; }
    void scheduleRefresh();
    void cancelPendingRefresh();

    // Changes the check mark without running followCaretHandler.
    void setFollowCaret(bool on);
    bool followCaret() const;
    void scrollToAnchor(const QString& name);

    bool showsContent() const { return hasContent; }
    QString shownHtml() const { return lastHtml; }

    QString buildDocument(const QString& body) const;
    // A clicked link as it was written in the document.
    QString writtenForm(const QUrl& url) const;
    QString exportBody() const;

    void openInBrowser();
    void exportHtml();

    void retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    void onLinkClicked(const QUrl& url);
    void onLinkHovered(const QUrl& url);
    void applyStyleSheet();
    void showHtml(const QString& html);
    bool openUrl(const QUrl& url);
    void warn(const char* id, const QString& title, const QString& text);

    QTextBrowser* browser = nullptr;
    QTimer* debounceTimer = nullptr;
    int debounceInterval = 300;
    QAction* refreshAction = nullptr;
    QAction* followCaretAction = nullptr;
    QAction* openAction = nullptr;
    QAction* exportAction = nullptr;
    QString lastHtml;
    QString baseDir;
    bool hasContent = false;
    PreviewColors colors;
    bool colorsFromTheme = false;
    // The document position of each source anchor of the shown fragment.
    QHash<QString, int> anchorPositions;
};

} // namespace ZOQ::mdpreview
