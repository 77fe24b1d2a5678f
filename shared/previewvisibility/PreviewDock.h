#pragma once

#include <cstdint>
#include <functional>

#include <QPointer>

#include "shared/previewvisibility/DockCloseWatcher.h"

class QDockWidget;
class QWidget;

namespace ZOQ::mdpreview {

// The dock a preview panel sits in, for a preview plug-in: found from the panel
// once the host has docked it, shown and hidden by the plug-in, and a close with
// the dock's own button reported as the user hiding the preview of the document
// that was active then.
class PreviewDock {
public:
    // activeDocument: the document the preview follows (0 for none); userHid:
    // called with it once the dock's button has hidden the dock of a shown window.
    PreviewDock(std::function<std::uint64_t()> activeDocument, std::function<void(std::uint64_t)> userHid);
    // Takes its watcher off the dock, which may outlive the plug-in.
    ~PreviewDock();
    PreviewDock(const PreviewDock&) = delete;
    PreviewDock& operator=(const PreviewDock&) = delete;

    // The dock holding the panel; null before the host has docked it.
    QDockWidget* find(QWidget* panel);
    // Shows and raises, or hides, the panel's dock; never reported as the user's choice.
    void setVisible(QWidget* panel, bool visible);

private:
    void onClosed();
    void onClosedSettled(std::uint64_t doc);

    std::function<std::uint64_t()> activeDocument_;
    std::function<void(std::uint64_t)> userHid_;
    QPointer<QDockWidget> dock_;
    QPointer<DockCloseWatcher> watcher_;
    bool changing_ = false;
};

} // namespace ZOQ::mdpreview

namespace ZOQ::htmlpreview {
using mdpreview::PreviewDock;
}
