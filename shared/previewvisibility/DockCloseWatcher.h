#pragma once

#include <functional>

#include <QObject>

class QDockWidget;

namespace ZOQ::mdpreview {

// Tells a preview plug-in that the user closed its dock with the dock's own
// button. A hide from program code sends no Close event and is not reported;
// the event always passes on, so the dock closes normally.
class DockCloseWatcher final : public QObject {
    Q_OBJECT
public:
    // Lives and dies with the dock; install it as the dock's event filter.
    DockCloseWatcher(QDockWidget* dock, std::function<void()> onClosed);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onClosed_;
};

} // namespace ZOQ::mdpreview

namespace ZOQ::htmlpreview {
using mdpreview::DockCloseWatcher;
}
