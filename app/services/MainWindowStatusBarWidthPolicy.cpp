/*
 * Stops status labels from jittering. setRatchetedText only ever grows a label's fixed width,
 * keeping the largest width since the last compact, and the idle timer, restarted on each text
 * change, compacts the ratcheted labels back to their current text once changes stop. Per-label
 * state is held in dynamic properties, read by the static helpers. Segments are capped by
 * maxWidthFor to a share of the width left after fixed labels, spacing and the message reserve,
 * and renderSegment elides their full text to that cap. Any width change that moves the layout is
 * reported through layoutChanged.
 */
#include "services/MainWindowStatusBarWidthPolicy.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

namespace ZOQ {

namespace {

int marginsOf(const QLabel* label)
{
    const QMargins margins = label->contentsMargins();
    return margins.left() + margins.right();
}

int minimumOf(const QLabel* label)
{
    const int minimum = label->minimumWidth();
    return minimum < 1 ? label->sizeHint().width() : minimum;
}

} // namespace

StatusBarWidthPolicy::StatusBarWidthPolicy()
{
    idleTimer.setSingleShot(true);
    // Restarted by each setRatchetedText, so compact runs only after texts have been unchanged for
    // the whole interval.
    idleTimer.setInterval(5000);
    QObject::connect(&idleTimer, &QTimer::timeout, [this] { compact(); });
}

bool StatusBarWidthPolicy::ownerVisible(const QLabel* label)
{
    const QVariant value = label->property(statusprops::kOwnerVisible);
    // A label without the property counts as visible.
    return !value.isValid() || value.toBool();
}

bool StatusBarWidthPolicy::policyHidden(const QLabel* label)
{
    return label->property(statusprops::kPolicyHidden).toBool();
}

bool StatusBarWidthPolicy::isSegment(const QLabel* label)
{
    return label->property(statusprops::kIsSegment).toBool();
}

void StatusBarWidthPolicy::track(QLabel* label)
{
    // Tracked labels are ratcheted by default; the bar clears the flag for labels compact must not
    // shrink.
    label->setProperty(statusprops::kIsRatcheted, true);
    tracked.emplace_back(label);
}

int StatusBarWidthPolicy::textWidth(const QLabel* label)
{
    return marginsOf(label) + label->fontMetrics().horizontalAdvance(label->text());
}

int StatusBarWidthPolicy::fullTextWidth(const QLabel* label)
{
    return marginsOf(label)
           + label->fontMetrics().horizontalAdvance(label->property(statusprops::kFullText).toString());
}

void StatusBarWidthPolicy::setRatchetedText(QLabel* label, const QString& text)
{
    label->setText(text);
    const QVariant stored = label->property(statusprops::kRatchetWidth);
    // The width never drops here: a stored 140 px with new text needing 120 px stays at 140 until
    // compact.
    ratchetTo(label, std::max(textWidth(label), stored.isValid() ? stored.toInt() : 0));
    idleTimer.start();
}

void StatusBarWidthPolicy::ratchetTo(QLabel* label, int width)
{
    label->setProperty(statusprops::kRatchetWidth, width);
    const int cap = maxWidthFor(label);
    // A cap of 0 means no cap, which is the case for every label that is not a segment.
    const int fixed = cap > 0 ? std::min(width, cap) : width;
    const QSize before(label->minimumWidth(), label->maximumWidth());
    // The height is fixed too (a line of the label's font): a label whose
    // size is fixed both ways takes a new text without asking the status bar,
    // and with it the window, to lay out again, which the caret's position
    // would otherwise do at every key.
    if (fixed >= 1)
        label->setFixedSize(fixed, label->fontMetrics().height() + label->contentsMargins().top()
                                       + label->contentsMargins().bottom() + 2 * label->frameWidth());
    // The bar's sections are placed again only when a width moved: the same
    // widths give the same placing.
    if (layoutChanged && (fixed < 1 || before != QSize(label->minimumWidth(), label->maximumWidth())))
        layoutChanged();
}

void StatusBarWidthPolicy::prune()
{
    tracked.erase(std::remove_if(tracked.begin(), tracked.end(), [](const QPointer<QLabel>& l) { return l.isNull(); }),
                  tracked.end());
}

void StatusBarWidthPolicy::compact()
{
    prune();
    // A copy is iterated so that layoutChanged callbacks from ratchetTo cannot invalidate the
    // loop.
    const std::vector<QPointer<QLabel>> labels = tracked;
    for (const QPointer<QLabel>& label : labels) {
        if (label && label->property(statusprops::kIsRatcheted).toBool())
            ratchetTo(label, textWidth(label));
    }
}

int StatusBarWidthPolicy::spacing()
{
    int shown = 0;
    for (const QPointer<QLabel>& label : tracked) {
        if (label && ownerVisible(label) && !policyHidden(label))
            ++shown;
    }
    // 8 px per shown tracked label plus one more gap; 6 shown gives 56.
    return 8 * (1 + shown);
}

int StatusBarWidthPolicy::reserveFor(int barWidth) const
{
    if (messageReserve < 1)
        return 120;
    // At least 120 px and at most half the bar: a 500 px message on a 600 px bar reserves 300.
    return std::clamp(messageReserve, 120, std::max(120, barWidth / 2));
}

int StatusBarWidthPolicy::segmentBudget(int barWidth)
{
    int fixedTotal = 0;
    for (const QPointer<QLabel>& label : tracked) {
        if (label && !isSegment(label) && ownerVisible(label))
            fixedTotal += minimumOf(label);
    }
    // Clamped at 0 so a crowded bar yields an empty budget, never a negative one.
    return std::max(0, barWidth - spacing() - fixedTotal - reserveFor(barWidth));
}

int StatusBarWidthPolicy::maxWidthFor(QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    if (!isSegment(label) || !parent || parent->width() < 1)
        return 0;
    const int budget = segmentBudget(parent->width());
    // An empty budget still gives 1 px, because 0 would mean uncapped.
    if (budget == 0)
        return 1;
    int sum = 0;
    for (const QPointer<QLabel>& other : tracked) {
        if (other && isSegment(other) && ownerVisible(other) && (other == label || !policyHidden(other)))
            sum += fullTextWidth(other);
    }
    const int own = fullTextWidth(label);
    int cap = budget;
    // Over budget, each segment gets its proportional share: budget 200, total 400, own 100 gives
    // 50. Otherwise it gets its own width plus the spare: budget 200, total 150, own 100 gives
    // 150.
    if (sum > budget && own > 0)
        cap = static_cast<int>(static_cast<double>(budget) * own / sum);
    else if (own >= 1)
        cap = budget + own - sum;
    // Results below 2 collapse to 1, so a segment is never given 0, which would mean uncapped.
    return cap < 2 ? 1 : cap;
}

void StatusBarWidthPolicy::applyVisibility(QLabel* label)
{
    label->setVisible(ownerVisible(label) && !policyHidden(label));
}

void StatusBarWidthPolicy::renderSegment(QLabel* label)
{
    const QString full = label->property(statusprops::kFullText).toString();
    const int cap = maxWidthFor(label);
    // Uncapped labels show the full text; capped ones elide within the cap minus margins.
    const QString shown = cap < 1 ? full : elideToWidth(full, label->fontMetrics(), cap - marginsOf(label));
    label->setToolTip(shown == full ? QString() : full);
    setRatchetedText(label, shown);
}

QString elideToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    if (text.isEmpty())
        return text;
    // Text is elided only when it is too wide and the width still holds twice the ellipsis;
    // otherwise it is returned unchanged.
    if (width >= 1 && width < metrics.horizontalAdvance(text)
        && width >= 2 * metrics.horizontalAdvance(QStringLiteral("...")))
        return metrics.elidedText(text, Qt::ElideRight, width);
    return text;
}

QLabel* makeStatusLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::NoFrame);
    label->setContentsMargins(6, 0, 6, 0);
    // Qt 6.4 has no per-font OpenType features, so the tabular-figures
    // feature is left to the font; the ratchet keeps the widths steady.
    label->setFont(label->font());
    return label;
}

bool StatusBarEventRelay::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes are forwarded, and the event still goes on to its target.
    if (event->type() == QEvent::Resize && onResize)
        onResize(watched);
    return QObject::eventFilter(watched, event);
}

} // namespace ZOQ
