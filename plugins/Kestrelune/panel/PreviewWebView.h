#pragma once

// What the HTML preview panel and its web view module share. The web view
// links Qt WebEngine, which is large: it lives in a module of its own
// (KestreluneWebView, beside the plug-in) that the panel loads the first time
// it is shown, so that the plug-in itself starts without the web engine.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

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

// The web view inside the panel, made by the module.
class PreviewWebView {
public:
    virtual ~PreviewWebView() = default;
    // The view's widget, a child of the panel.
    virtual QWidget* widget() const = 0;
    // Whether the preview scheme could be registered (else pages go through setHtml).
    virtual bool servesPreviewScheme() const = 0;
    virtual void setUrl(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& base) = 0;
};

struct PreviewWebViewSetup {
    QWidget* parent = nullptr;
    // What the preview scheme serves; the panel changes it before each load.
    std::shared_ptr<ServedDocument> served;
    // A load of the view's main frame failed (not one a newer load replaced).
    std::function<void(const QUrl& url, const QString& reason)> loadFailed;
};

// The module's one entry point, looked up by name. It answers null when the
// module was built for another version of this interface.
inline constexpr int kWebViewInterfaceVersion = 1;
inline constexpr const char* kWebViewFactorySymbol = "zoq_htmlpreview_createWebView";
using WebViewFactory = PreviewWebView* (*)(int interfaceVersion, const PreviewWebViewSetup& setup);

// The module's file name, looked for beside the plug-in.
inline constexpr const char* kWebViewModuleFileName = "libKestreluneWebView.so";

} // namespace ZOQ::htmlpreview
