#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QFontMetrics;
class QLabel;
class QWidget;

namespace ZOQ {

namespace statusprops {
inline constexpr char kFullText[] = "zoq_statusFullText";
inline constexpr char kOwnerVisible[] = "zoq_statusOwnerVisible";
inline constexpr char kPolicyHidden[] = "zoq_statusPolicyHidden";
inline constexpr char kIsSegment[] = "zoq_statusIsSegment";
inline constexpr char kRatchetWidth[] = "zoq_statusRatchetWidth";
inline constexpr char kIsRatcheted[] = "zoq_statusIsRatcheted";
} // namespace statusprops

// Keeps status labels from jittering: a label only grows while its text
// changes and shrinks back once the bar has been idle; plug-in segments share
// the room beside the message.
class StatusBarWidthPolicy {
public:
    StatusBarWidthPolicy();

    void track(QLabel* label);
    void setRatchetedText(QLabel* label, const QString& text);
    void ratchetTo(QLabel* label, int width);
    void compact();
    void prune();
    int maxWidthFor(QLabel* label);
    int segmentBudget(int barWidth);
    int reserveFor(int barWidth) const;
    int spacing();
    static void applyVisibility(QLabel* label);
    void renderSegment(QLabel* label);
    static int fullTextWidth(const QLabel* label);
    static int textWidth(const QLabel* label);
    static bool ownerVisible(const QLabel* label);
    static bool policyHidden(const QLabel* label);
    static bool isSegment(const QLabel* label);

    void setIdleInterval(int ms) { idleTimer.setInterval(ms); }
    int idleInterval() const { return idleTimer.interval(); }
    bool idleTimerActive() const { return idleTimer.isActive(); }
    int messageReserve = 0;
    std::function<void()> layoutChanged;

private:
    QTimer idleTimer;
    std::vector<QPointer<QLabel>> tracked;
};

// Elides at the right when the width is positive, narrower than the text and
// at least twice the width of "..."; otherwise the text comes back unchanged.
QString elideToWidth(const QString& text, const QFontMetrics& metrics, int width);
// A frameless label with the status bar's margins, child of the parent.
QLabel* makeStatusLabel(QWidget* parent);

// Reports every resize of a watched object and lets all events through.
class StatusBarEventRelay : public QObject {
public:
    explicit StatusBarEventRelay(std::function<void(QObject*)> onResize)
        : onResize(std::move(onResize))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QObject*)> onResize;
};

} // namespace ZOQ
