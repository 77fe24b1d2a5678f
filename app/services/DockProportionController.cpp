/*
 * Keeps docked panels at a fraction of the main window's width or height. DockProportionPolicy
 * holds a declared share and an optional user share for each id, and turns them into pixel extents
 * that leave room for a minimum central area. DockProportionController watches the window and its
 * docks, and collects each sized dock into a horizontal or a vertical plan. It then asks the
 * window to resize the docks in each plan. When the user drags a separator, the resulting sizes
 * are read back as user shares; saveShares writes them to settings and addDock reads them back.
 * Applies are deferred to the event loop and are skipped while one is running or a drag is under
 * way.
 */
#include "services/DockProportionController.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>

namespace ZOQ {

// NaN, infinities, zero and negative values are all rejected.
bool isProportionalShare(double share)
{
    return std::isfinite(share) && share > 0.0;
}

double clampProportionalShare(double share, const DockProportionLimits& limits)
{
    return std::clamp(share, limits.minShare, limits.maxShare);
}

DockProportionPolicy::DockProportionPolicy(DockProportionLimits limits)
    : limits_(limits)
{
}

// Tracking an id again replaces its declared share but keeps any user share already adopted,
// because operator[] keeps the existing entry.
bool DockProportionPolicy::track(std::string id, double share)
{
    if (id.empty() || !isProportionalShare(share))
        return false;
    docks_[std::move(id)].declared = clampProportionalShare(share, limits_);
    return true;
}

bool DockProportionPolicy::forget(const std::string& id)
{
    return docks_.erase(id) > 0;
}

bool DockProportionPolicy::tracks(const std::string& id) const
{
    return docks_.count(id) > 0;
}

std::optional<double> DockProportionPolicy::shareOf(const std::string& id) const
{
    const auto found = docks_.find(id);
    if (found == docks_.end())
        return std::nullopt;
    // A user share, once set, wins over the declared one.
    return found->second.userSet ? found->second.user : found->second.declared;
}

bool DockProportionPolicy::hasUserShare(const std::string& id) const
{
    const auto found = docks_.find(id);
    return found != docks_.end() && found->second.userSet;
}

// For example, a 300 px dock in a 1200 px window gives 0.25, which is then clamped to the limits.
bool DockProportionPolicy::noteUserResize(const std::string& id, std::int32_t extent, std::int32_t windowExtent)
{
    if (extent <= 0 || windowExtent <= 0)
        return false;
    return adoptUserShare(id, static_cast<double>(extent) / static_cast<double>(windowExtent));
}

// Only ids already tracked can take a user share.
bool DockProportionPolicy::adoptUserShare(const std::string& id, double share)
{
    const auto found = docks_.find(id);
    if (found == docks_.end() || !isProportionalShare(share))
        return false;
    found->second.user = clampProportionalShare(share, limits_);
    found->second.userSet = true;
    return true;
}

std::vector<std::pair<std::string, double>> DockProportionPolicy::userShares() const
{
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [id, share] : docks_) {
        if (share.userSet)
            out.emplace_back(id, share.user);
    }
    return out;
}

std::vector<std::int32_t> DockProportionPolicy::extentsFor(const std::vector<DockExtentRequest>& requests,
                                                           std::int32_t windowExtent) const
{
    // Also returns empty when any id is untracked, so callers get either one extent per request or
    // none at all.
    if (windowExtent < 1 || requests.empty())
        return {};
    const std::int64_t w = windowExtent;
    // The budget is what remains for docks after the central area. With w=1000 and
    // minCentralExtent=400 it is 600; when the window is not larger than that minimum, half the
    // window is used, e.g. 300 for w=600 and minCentralExtent=800.
    const std::int64_t budget = w > limits_.minCentralExtent ? w - limits_.minCentralExtent
                                                             : std::max<std::int64_t>(w / 2, 1);
    // Each dock's floor is raised to the smaller of an even split of the budget and minDockExtent.
    const std::int64_t perDock = std::min<std::int64_t>(budget / static_cast<std::int64_t>(requests.size()),
                                                        limits_.minDockExtent);
    std::vector<std::int64_t> floors;
    std::vector<std::int64_t> wants;
    for (const DockExtentRequest& request : requests) {
        const std::optional<double> share = shareOf(request.id);
        if (!share)
            return {};
        const std::int64_t floor = std::max<std::int64_t>(std::clamp<std::int64_t>(request.floor, 0, w), perDock);
        // The wanted extent is share times window, rounded to the nearest pixel, at least 1 and
        // never below the floor.
        std::int64_t want = std::max<std::int64_t>(std::llround(*share * static_cast<double>(w)), 1);
        floors.push_back(floor);
        wants.push_back(std::max(want, floor));
    }
    const auto sum = [](const std::vector<std::int64_t>& values) {
        return std::accumulate(values.begin(), values.end(), std::int64_t{0});
    };
    const auto narrowed = [](const std::vector<std::int64_t>& values) {
        return std::vector<std::int32_t>(values.begin(), values.end());
    };
    // When the floors alone fill the budget, the floors are returned even if their sum overflows
    // it.
    if (sum(floors) >= budget)
        return narrowed(floors);
    if (sum(wants) <= budget)
        return narrowed(wants);
    // Otherwise the excess is cut from each dock in proportion to its slack above its floor.
    // Budget 600 with wants 400 and 300 and floors 100 each gives excess 100, slack 300 and 200,
    // and room 500. The cuts are 60 and 40, leaving 340 and 260.
    const std::int64_t excess = sum(wants) - budget;
    std::vector<std::int64_t> slack(wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i)
        slack[i] = wants[i] - floors[i];
    const std::int64_t room = sum(slack);
    if (room >= 1) {
        for (std::size_t i = 0; i < wants.size(); ++i) {
            const std::int64_t cut = std::min(slack[i] * excess / room, slack[i]);
            wants[i] -= cut;
            slack[i] -= cut;
        }
    }
    // Integer division can leave a few pixels over. These are taken from the first docks that
    // still have slack, and the loop stops when a pass removes nothing.
    std::int64_t remainder = sum(wants) - budget;
    while (remainder > 0) {
        const std::int64_t before = remainder;
        for (std::size_t i = 0; i < wants.size() && remainder > 0; ++i) {
            const std::int64_t take = std::min(remainder, slack[i]);
            wants[i] -= take;
            slack[i] -= take;
            remainder -= take;
        }
        if (remainder == before)
            break;
    }
    return narrowed(wants);
}

std::optional<std::int32_t> DockProportionPolicy::extentFor(const std::string& id, std::int32_t windowExtent,
                                                            std::int32_t floor) const
{
    const std::vector<std::int32_t> extents = extentsFor({{id, floor}}, windowExtent);
    if (extents.empty())
        return std::nullopt;
    return extents.front();
}

// Sees the window's resize before the window does, so the docks are sized
// inside the same layout pass.
class DockProportionController::ResizeForerunner final : public QObject {
public:
    // Being parented to the controller, the filter is deleted together with it.
    explicit ResizeForerunner(DockProportionController& controller)
        : QObject(&controller)
        , controller_(controller)
    {
    }

    // Installed on the whole application, so it filters every object's events. Only resizes of the
    // visible window act, and those apply at once rather than being scheduled. Returning false
    // lets the event carry on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && controller_.window_ && watched == controller_.window_
            && controller_.window_->isVisible())
            controller_.applyNow();
        return false;
    }

private:
    DockProportionController& controller_;
};

// The window filter handles clicks, shows and state changes. The application-wide forerunner is
// installed only when an application instance exists.
DockProportionController::DockProportionController(QMainWindow* window, DockProportionLimits limits, QObject* parent)
    : QObject(parent)
    , window_(window)
    , policy_(limits)
{
    if (window)
        window->installEventFilter(this);
    if (window && QCoreApplication::instance()) {
        forerunner_ = new ResizeForerunner(*this);
        QCoreApplication::instance()->installEventFilter(forerunner_);
    }
}

DockProportionController::~DockProportionController()
{
    // Removes the application filter before the forerunner is destroyed along with this object.
    if (forerunner_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(forerunner_);
    docks_.clear();
}

void DockProportionController::setSettings(QSettings* settings)
{
    settings_ = settings;
    // The flag records whether shares were ever written. Without it, addDock takes a restored
    // layout's dock sizes as user shares.
    sharesSaved_ = settings_ && settings_->value(QStringLiteral("window/dockSharesSaved"), false).toBool();
}

void DockProportionController::setSavedLayoutPresent(bool present)
{
    savedLayoutPresent_ = present;
}

// QSettings treats both slash kinds as group separators, so each becomes an underscore. For
// example, "left/files" becomes "window/dockShares/left_files".
QString DockProportionController::settingsKeyFor(const std::string& id)
{
    QString key = QString::fromStdString(id);
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    key.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("window/dockShares/") + key;
}

bool DockProportionController::addDock(const std::string& id, QDockWidget* dock, double share)
{
    if (!dock || !policy_.track(id, share))
        return false;
    // When a saved layout exists but no shares were ever saved, the first apply takes the dock's
    // restored size as its user share. A valid stored share for this id cancels that.
    bool adopt = savedLayoutPresent_ && !sharesSaved_;
    if (settings_) {
        const QVariant stored = settings_->value(settingsKeyFor(id));
        bool isNumber = false;
        const double value = stored.isValid() ? stored.toDouble(&isNumber) : 0.0;
        // A stored value that is not a number, or that the policy rejects, is ignored.
        if (isNumber && policy_.adoptUserShare(id, value))
            adopt = false;
    }
    // lastExtent starts at 0, so the first drag check treats any real extent as changed.
    docks_[id] = DockRecord{dock, 0, adopt};
    // Re-applies when a dock becomes visible, returns from floating or moves. Hiding and floating
    // do not re-apply, because the dock then leaves the plans.
    connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            scheduleApply();
    });
    connect(dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (!floating)
            scheduleApply();
    });
    connect(dock, &QDockWidget::dockLocationChanged, this, [this] { scheduleApply(); });
    scheduleApply();
    return true;
}

bool DockProportionController::removeDock(const std::string& id)
{
    const auto found = docks_.find(id);
    if (found != docks_.end()) {
        if (found->second.dock)
            disconnect(found->second.dock, nullptr, this, nullptr);
        docks_.erase(found);
    }
    // The result reflects only whether the policy was tracking the id.
    return policy_.forget(id);
}

void DockProportionController::scheduleApply()
{
    // Any number of requests made before the queued call runs give a single apply. Requests made
    // during an apply are dropped, so the signals raised by resizeDocks cannot loop.
    if (!window_ || applying_ || applyPending_)
        return;
    applyPending_ = true;
    QTimer::singleShot(0, this, [this] {
        applyPending_ = false;
        applyNow();
    });
}

bool DockProportionController::isHorizontal(Qt::DockWidgetArea area)
{
    // Left and right docks are sized by width; top and bottom docks by height.
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

std::int32_t DockProportionController::windowExtent(bool horizontal) const
{
    if (!window_)
        return 0;
    return horizontal ? window_->width() : window_->height();
}

std::int32_t DockProportionController::dockExtent(const QDockWidget& dock, bool horizontal)
{
    return horizontal ? dock.width() : dock.height();
}

std::int32_t DockProportionController::dockFloor(const QDockWidget& dock, bool horizontal)
{
    // The floor is the larger of the size hint and the explicit minimum, and never negative.
    const QSize hint = dock.minimumSizeHint();
    const QSize minimum = dock.minimumSize();
    return std::max({horizontal ? hint.width() : hint.height(), horizontal ? minimum.width() : minimum.height(), 0});
}

bool DockProportionController::effectivelyVisible(const QDockWidget& dock) const
{
    // Before the window is shown, isVisible is false for every dock, so the hidden flag is used
    // instead.
    if (window_ && window_->isVisible())
        return dock.isVisible();
    return !dock.isHidden();
}

bool DockProportionController::isEligible(QDockWidget* dock) const
{
    return dock && window_ && !dock->isFloating() && window_->dockWidgetArea(dock) != Qt::NoDockWidgetArea
           && effectivelyVisible(*dock);
}

// Among the eligible members of the group, the one that comes last in the window's children list
// is taken as the front. Returns null when no member is eligible.
QDockWidget* DockProportionController::frontOfTabGroup(QDockWidget* dock, const QList<QDockWidget*>& tabified) const
{
    if (!window_)
        return nullptr;
    const QObjectList& children = window_->children();
    QDockWidget* front = nullptr;
    qsizetype frontIndex = -1;
    QList<QDockWidget*> candidates{dock};
    candidates += tabified;
    for (QDockWidget* candidate : candidates) {
        if (!isEligible(candidate))
            continue;
        const qsizetype index = children.indexOf(candidate);
        if (!front || index > frontIndex) {
            front = candidate;
            frontIndex = index;
        }
    }
    return front;
}

bool DockProportionController::isSizedMember(QDockWidget* dock) const
{
    if (!isEligible(dock))
        return false;
    const QList<QDockWidget*> tabified = window_->tabifiedDockWidgets(dock);
    // Only one dock per tab group is sized, so a single area is not resized several times.
    return tabified.isEmpty() || frontOfTabGroup(dock, tabified) == dock;
}

void DockProportionController::applyNow()
{
    // A drag flag left set after the button was released outside the window is cleared here, using
    // the live mouse state.
    if (separatorDragActive_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        separatorDragActive_ = false;
    if (!window_ || applying_ || separatorDragActive_)
        return;
    AxisPlan horizontal;
    AxisPlan vertical;
    forEachSizedDock([&](const std::string& id, DockRecord& record, const SizedDock& sized) {
        // A pending adoption waits until the window is visible and the dock is larger than its
        // floor, so a collapsed or not yet laid-out dock does not become a user share.
        if (record.adoptOnApply && window_->isVisible() && sized.windowExtent >= 1 && sized.extent > sized.floor
            && adoptExtent(id, record, sized))
            record.adoptOnApply = false;
        AxisPlan& plan = sized.horizontal ? horizontal : vertical;
        plan.docks.push_back(sized.dock);
        plan.requests.push_back({id, sized.floor});
    });
    // applying_ blocks re-entry from the resize events and signals that resizeDocks raises.
    applying_ = true;
    applyAxis(horizontal, windowExtent(true), Qt::Horizontal);
    applyAxis(vertical, windowExtent(false), Qt::Vertical);
    applying_ = false;
}

void DockProportionController::applyAxis(const AxisPlan& plan, std::int32_t windowExtent, Qt::Orientation orientation)
{
    if (plan.docks.empty() || !window_)
        return;
    const std::vector<std::int32_t> extents = policy_.extentsFor(plan.requests, windowExtent);
    // A mismatch, such as an untracked id, leaves this axis untouched.
    if (extents.size() != plan.docks.size())
        return;
    const QList<QDockWidget*> docks(plan.docks.begin(), plan.docks.end());
    const QList<int> sizes(extents.begin(), extents.end());
    window_->resizeDocks(docks, sizes, orientation);
    // Activating the layout makes the new sizes real now, so lastExtent records what was actually
    // applied rather than what was asked for.
    if (QLayout* layout = window_->layout())
        layout->activate();
    const bool across = orientation == Qt::Horizontal;
    for (std::size_t i = 0; i < plan.docks.size(); ++i) {
        const auto found = docks_.find(plan.requests[i].id);
        if (found != docks_.end())
            found->second.lastExtent = dockExtent(*plan.docks[i], across);
    }
}

void DockProportionController::noteSeparatorDragFinished()
{
    if (!window_ || applying_)
        return;
    forEachSizedDock([&](const std::string& id, DockRecord& record, const SizedDock& sized) {
        // After a drag, each sized dock whose extent differs from the last one applied is taken as
        // a user share. Unchanged docks keep their current share.
        if (sized.windowExtent > 0 && sized.extent >= 1 && sized.extent != record.lastExtent
            && adoptExtent(id, record, sized))
            record.adoptOnApply = false;
    });
}

void DockProportionController::forEachSizedDock(
    const std::function<void(const std::string&, DockRecord&, const SizedDock&)>& visit)
{
    for (auto& [id, record] : docks_) {
        QDockWidget* dock = record.dock;
        if (!isSizedMember(dock))
            continue;
        SizedDock sized;
        sized.dock = dock;
        sized.horizontal = isHorizontal(window_->dockWidgetArea(dock));
        sized.windowExtent = windowExtent(sized.horizontal);
        sized.extent = dockExtent(*dock, sized.horizontal);
        sized.floor = dockFloor(*dock, sized.horizontal);
        visit(id, record, sized);
    }
}

bool DockProportionController::adoptExtent(const std::string& id, DockRecord& record, const SizedDock& sized)
{
    if (!policy_.noteUserResize(id, sized.extent, sized.windowExtent))
        return false;
    // Recording the adopted extent stops the same size from being treated as a change again.
    record.lastExtent = sized.extent;
    return true;
}

void DockProportionController::saveShares() const
{
    if (!settings_)
        return;
    // Only user shares are written; declared shares come back from the addDock calls. The saved
    // flag then stops later runs from adopting the layout's sizes.
    for (const auto& [id, share] : policy_.userShares())
        settings_->setValue(settingsKeyFor(id), share);
    settings_->setValue(QStringLiteral("window/dockSharesSaved"), true);
}

bool DockProportionController::eventFilter(QObject* watched, QEvent* event)
{
    if (!window_ || watched != window_)
        return false;
    // Any left press on the window is treated as a possible separator drag. The release defers the
    // read-back to the event loop, so the sizes are read after the layout has settled. Events
    // always pass on.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            separatorDragActive_ = true;
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && separatorDragActive_) {
            separatorDragActive_ = false;
            QTimer::singleShot(0, this, [this] { noteSeparatorDragFinished(); });
        }
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        scheduleApply();
        break;
    default:
        break;
    }
    return false;
}

} // namespace ZOQ
