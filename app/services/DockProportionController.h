#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QDockWidget;
class QEvent;
class QMainWindow;
class QSettings;

namespace ZOQ {

struct DockProportionLimits {
    double minShare = 0.1;
    double maxShare = 0.8;
    std::int32_t minDockExtent = 80;     // the most the per-dock minimum may grow to
    std::int32_t minCentralExtent = 200; // kept free for the editors
};

struct DockExtentRequest {
    std::string id;
    std::int32_t floor = 0; // the smallest extent the dock accepts
};

// A positive finite share.
bool isProportionalShare(double share);
double clampProportionalShare(double share, const DockProportionLimits& limits);

// The arithmetic of dock shares, without widgets: declared and user shares
// per dock, and the extents that honour them, the docks' floors and the room
// kept for the central area.
class DockProportionPolicy {
public:
    struct Share {
        double declared = 0.0;
        double user = 0.0;
        bool userSet = false;
    };

    explicit DockProportionPolicy(DockProportionLimits limits);

    bool track(std::string id, double share);
    bool forget(const std::string& id);
    bool tracks(const std::string& id) const;
    std::optional<double> shareOf(const std::string& id) const;
    bool hasUserShare(const std::string& id) const;
    bool noteUserResize(const std::string& id, std::int32_t extent, std::int32_t windowExtent);
    bool adoptUserShare(const std::string& id, double share);
    std::vector<std::pair<std::string, double>> userShares() const;
    std::vector<std::int32_t> extentsFor(const std::vector<DockExtentRequest>& requests,
                                         std::int32_t windowExtent) const;
    std::optional<std::int32_t> extentFor(const std::string& id, std::int32_t windowExtent, std::int32_t floor) const;
    const DockProportionLimits& limits() const { return limits_; }

private:
    std::map<std::string, Share> docks_;
    DockProportionLimits limits_;
};

// Keeps plug-in docks at their share of the main window through resizes,
// adopts the size the user drags a dock to as its share and saves the shares
// under "window/dockShares/".
class DockProportionController : public QObject {
    Q_OBJECT
public:
    struct AxisPlan {
        std::vector<QDockWidget*> docks;
        std::vector<DockExtentRequest> requests;
    };

    DockProportionController(QMainWindow* window, DockProportionLimits limits, QObject* parent = nullptr);
    ~DockProportionController() override;

    void setSettings(QSettings* settings);
    void setSavedLayoutPresent(bool present);
    static QString settingsKeyFor(const std::string& id);
    bool addDock(const std::string& id, QDockWidget* dock, double share);
    bool removeDock(const std::string& id);
    void scheduleApply();
    void applyNow();
    void applyAxis(const AxisPlan& plan, std::int32_t windowExtent, Qt::Orientation orientation);
    void noteSeparatorDragFinished();
    void saveShares() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const DockProportionPolicy& policy() const { return policy_; }
    bool isApplyPending() const { return applyPending_; }

private:
    class ResizeForerunner;
    struct DockRecord {
        QPointer<QDockWidget> dock;
        std::int32_t lastExtent = 0;
        bool adoptOnApply = false;
    };

    // A dock that is sized now (eligible, and the front of its tabbed set),
    // measured along its axis.
    struct SizedDock {
        QDockWidget* dock = nullptr;
        bool horizontal = true;
        std::int32_t windowExtent = 0;
        std::int32_t extent = 0;
        std::int32_t floor = 0;
    };

    void forEachSizedDock(const std::function<void(const std::string&, DockRecord&, const SizedDock&)>& visit);
    // The user's extent becomes the dock's share; false when it is no share.
    bool adoptExtent(const std::string& id, DockRecord& record, const SizedDock& sized);
    static bool isHorizontal(Qt::DockWidgetArea area);
    std::int32_t windowExtent(bool horizontal) const;
    static std::int32_t dockExtent(const QDockWidget& dock, bool horizontal);
    static std::int32_t dockFloor(const QDockWidget& dock, bool horizontal);
    bool effectivelyVisible(const QDockWidget& dock) const;
    bool isEligible(QDockWidget* dock) const;
    QDockWidget* frontOfTabGroup(QDockWidget* dock, const QList<QDockWidget*>& tabified) const;
    bool isSizedMember(QDockWidget* dock) const;

    QPointer<QMainWindow> window_;
    ResizeForerunner* forerunner_ = nullptr;
    QSettings* settings_ = nullptr;
    DockProportionPolicy policy_;
    std::map<std::string, DockRecord> docks_;
    bool savedLayoutPresent_ = false;
    bool sharesSaved_ = false;
    bool applying_ = false;
    bool applyPending_ = false;
    bool separatorDragActive_ = false;
};

} // namespace ZOQ
