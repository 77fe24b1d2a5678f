/*
 * Runs the main window's status bar. The constructor builds a stretching message label and six
 * permanent document labels, each tracked by a shared StatusBarWidthPolicy that fixes their
 * widths. Messages go through StatusMessagePolicy: showMessage submits, renderMessage shows the
 * current one elided to the label, and a single-shot timer armed from nextWakeMs calls tick when
 * the message expires or a pending one may replace it. Plug-in segments are inserted by priority
 * and share the width policy. updateSectionVisibility hides labels in a fixed order when the bar
 * is too narrow, and runs on bar resizes through the event relay and whenever the width policy
 * reports a layout change.
 */
#include "services/MainWindowStatusBar.h"

#include <chrono>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVariant>

namespace ZOQ {

namespace {

// Translation context for every string this file translates, so they stay grouped under one name.
constexpr char kContext[] = "ZOQ::MainWindowStatusBar";

// Passes n through so that "%n" plural forms resolve; -1 means the text is not plural.
QString tr(const char* text, int n = -1)
{
    return QCoreApplication::translate(kContext, text, nullptr, n);
}

// Monotonic milliseconds, so wall-clock changes cannot stretch or cut a message's timeout; these
// values are only compared with each other.
std::int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Horizontal margins only; every label here gets 6 px on each side, so this is usually 12.
int marginsOf(const QLabel* label)
{
    const QMargins margins = label->contentsMargins();
    return margins.left() + margins.right();
}

// The width a label claims in the visibility pass: its minimum, which the ratchet sets through
// setFixedSize, or its size hint before any ratchet has run.
int minimumOf(const QLabel* label)
{
    const int minimum = label->minimumWidth();
    return minimum < 1 ? label->sizeHint().width() : minimum;
}

// A plug-in's segment; destroying it removes its label from the bar.
class StatusSegment final : public plugin::IStatusSegment {
public:
    // Holding the width policy by shared_ptr lets a segment that outlives the bar still render;
    // layoutChanged is null by then, so it no longer calls back into the bar.
    StatusSegment(QLabel* label, std::shared_ptr<StatusBarWidthPolicy> widths)
        : label(label)
        , widths(std::move(widths))
    {
    }
    // The QPointer goes null if the bar already deleted the label, and deleting null does nothing;
    // a deleted label also nulls the bar's SegmentEntry, which is pruned later.
    ~StatusSegment() override { delete label.data(); }

    void setText(std::string_view text) override
    {
        if (!label)
            return;
        // The full text is kept as a property because renderSegment may elide the shown text and
        // needs the original for the tooltip and for later re-eliding.
        label->setProperty(statusprops::kFullText, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        widths->renderSegment(label);
    }

    void setVisible(bool visible) override
    {
        if (!label)
            return;
        // A plug-in may say it at every update: the bar is placed again only on a change.
        const QVariant shown = label->property(statusprops::kOwnerVisible);
        if (shown.isValid() && shown.toBool() == visible)
            return;
        label->setProperty(statusprops::kOwnerVisible, visible);
        // Shows the label only if the owner wants it and the width pass has not hidden it.
        StatusBarWidthPolicy::applyVisibility(label);
        // layoutChanged runs the bar's visibility pass; it is null once the bar's destructor has
        // started.
        if (widths->layoutChanged)
            widths->layoutChanged();
    }

private:
    QPointer<QLabel> label;
    std::shared_ptr<StatusBarWidthPolicy> widths;
};

} // namespace

MainWindowStatusBar::MainWindowStatusBar(QMainWindow& mainWindow)
    : window(mainWindow)
    , widths(std::make_shared<StatusBarWidthPolicy>())
{
    QStatusBar* bar = window.statusBar();
    // Without a status bar no label is made; the label pointers stay null and the methods that use
    // them check for that.
    if (!bar)
        return;
    message = new QLabel(bar);
    message->setContentsMargins(6, 0, 6, 0);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The Ignored horizontal policy lets the message shrink below its text, so a long message
    // never widens the bar; renderMessageText elides it instead.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(message, 1);

    // Single-shot, because armMessageTimer starts it again after every change with the policy's
    // next wake time.
    messageTimer = std::make_unique<QTimer>();
    messageTimer->setSingleShot(true);
    QObject::connect(messageTimer.get(), &QTimer::timeout, [this] { onMessageTimeout(); });

    occurrences = makeStatusLabel(bar);
    length = makeStatusLabel(bar);
    caret = makeStatusLabel(bar);
    zoom = makeStatusLabel(bar);
    lineEnding = makeStatusLabel(bar);
    encoding = makeStatusLabel(bar);
    // Permanent widgets sit right of the message, in this order.
    for (QLabel* label : {occurrences, length, caret, zoom, lineEnding, encoding})
        bar->addPermanentWidget(label);
    // Hidden until setOccurrenceCount reports at least one match; the owner flag makes the
    // visibility pass skip it.
    occurrences->setProperty(statusprops::kOwnerVisible, false);
    occurrences->hide();
    for (QLabel* label : {occurrences, length, caret, zoom})
        widths->track(label);
    // These two are tracked for spacing and budgets, but with the ratchet flag cleared compact
    // leaves their widths alone; they are set with plain setText, so they keep their natural
    // width.
    for (QLabel* label : {lineEnding, encoding}) {
        widths->track(label);
        label->setProperty(statusprops::kIsRatcheted, false);
    }
    // layoutChanged is still null here, so these first texts trigger no visibility passes; the
    // explicit call at the end does one.
    rebuildLengthLabel();
    rebuildCaretLabel();
    applyEolText();
    encoding->setText(QStringLiteral("UTF-8"));
    setOvertypeMode(false);
    rebuildZoomLabel();

    // Resize events of the bar and of the message label come back through onResized.
    relay = std::make_unique<StatusBarEventRelay>([this](QObject* object) { onResized(object); });
    bar->installEventFilter(relay.get());
    message->installEventFilter(relay.get());
    widths->layoutChanged = [this] { updateSectionVisibility(); };
    updateSectionVisibility();
}

MainWindowStatusBar::~MainWindowStatusBar()
{
    // Cleared first, since segments may keep the width policy alive after this object and must not
    // call into it; the relay goes next so no resize reaches a half-destroyed object.
    widths->layoutChanged = nullptr;
    relay.reset();
    widths.reset();
    segments.clear();
    messageTimer.reset();
    policy.clear();
}

void MainWindowStatusBar::showMessage(std::string_view text, int timeoutMs, plugin::StatusLevel level)
{
    if (!message)
        return;
    // One clock reading, so submit and the timer arming agree on the same now.
    const std::int64_t now = steadyNowMs();
    // A timeoutMs of zero or below makes the policy use its default timeout.
    policy.submit(std::string(text), level, timeoutMs, now);
    renderMessage();
    armMessageTimer(now);
}

void MainWindowStatusBar::clearMessage()
{
    policy.clear();
    renderMessage();
    // With nothing current or pending there is nothing to wake for.
    if (messageTimer)
        messageTimer->stop();
}

bool MainWindowStatusBar::messageTimerActive() const
{
    return messageTimer && messageTimer->isActive();
}

void MainWindowStatusBar::armMessageTimer(std::int64_t nowMs)
{
    if (!messageTimer)
        return;
    // -1 means nothing is left to do. Otherwise the wait is capped at one day so the int cast
    // cannot overflow; for example, shown at 1000 with a 4000 ms timeout and now 1500 gives
    // start(3500).
    const std::int64_t wake = policy.nextWakeMs(nowMs);
    if (wake < 0)
        messageTimer->stop();
    else
        messageTimer->start(static_cast<int>(std::min<std::int64_t>(wake, 24 * 3600 * 1000)));
}

void MainWindowStatusBar::onMessageTimeout()
{
    onMessageTimeoutAt(steadyNowMs());
}

// Tests call this directly with a chosen time, so it follows the same path as the real timer.
void MainWindowStatusBar::onMessageTimeoutAt(std::int64_t nowMs)
{
    policy.tick(nowMs);
    renderMessage();
    armMessageTimer(nowMs);
}

void MainWindowStatusBar::renderMessage()
{
    if (!message)
        return;
    const auto& current = policy.current();
    if (current) {
        // Error and warning messages get their own bold styles; other levels use the default.
        message->setStyleSheet(
            current->level == plugin::StatusLevel::Error     ? QStringLiteral("color:#e74c3c; font-weight:bold;")
            : current->level == plugin::StatusLevel::Warning ? QStringLiteral("color:#d68910; font-weight:bold;")
                                                             : QString());
        fullMessage = QString::fromStdString(current->text);
        // The reserve is updated before the relayout so that segment caps and section visibility
        // already account for the new text when the label gets its width.
        applyMessageReserve();
        relayoutBar();
        // Elided after the relayout, once the message label has its final width.
        renderMessageText();
    } else {
        fullMessage.clear();
        message->clear();
        message->setToolTip(QString());
        message->setStyleSheet(QString());
        // An empty message drops the reserve to zero, giving segments their room back.
        applyMessageReserve();
    }
}

void MainWindowStatusBar::applyMessageReserve()
{
    if (!message)
        return;
    // The reserve is the full text's pixel width plus margins; the width policy then clamps it
    // between 120 px and half the bar.
    const int wanted = fullMessage.isEmpty()
                           ? 0
                           : message->fontMetrics().horizontalAdvance(fullMessage) + marginsOf(message);
    // Same width as before: segment caps and visibility would come out the same, so both are
    // skipped.
    if (wanted == widths->messageReserve)
        return;
    widths->messageReserve = std::max(wanted, 0);
    renderPluginSegments();
    updateSectionVisibility();
}

void MainWindowStatusBar::renderMessageText()
{
    if (!message)
        return;
    if (fullMessage.isEmpty()) {
        message->clear();
        message->setToolTip(QString());
        return;
    }
    // For example, a 200 px label with 12 px of margins leaves 188 px for the text.
    const int available = message->width() - marginsOf(message);
    message->setText(elideToWidth(fullMessage, message->fontMetrics(), available));
    // The tooltip carries the full text only when it was cut.
    message->setToolTip(available < message->fontMetrics().horizontalAdvance(fullMessage) ? fullMessage : QString());
}

void MainWindowStatusBar::relayoutBar()
{
    QStatusBar* bar = window.statusBar();
    // relayingOut stops recursion: the event reaches the relay's filter, onResized can run the
    // visibility pass, and that pass can call here again.
    if (relayingOut || !bar)
        return;
    relayingOut = true;
    // A resize to the unchanged size, so the bar and the relay's filter handle a resize without
    // the window changing size.
    QResizeEvent event(bar->size(), bar->size());
    QCoreApplication::sendEvent(bar, &event);
    relayingOut = false;
}

std::unique_ptr<plugin::IStatusSegment> MainWindowStatusBar::addSegment(std::string_view, int priority)
{
    QStatusBar* bar = window.statusBar();
    QLabel* label = makeStatusLabel(bar);
    if (bar) {
        // Dead entries are dropped first so the index below matches the widgets the bar still has.
        segments.erase(std::remove_if(segments.begin(), segments.end(),
                                      [](const SegmentEntry& entry) { return entry.label.isNull(); }),
                       segments.end());
        std::size_t index = 0;
        // Ascending priority, with equal priorities in insertion order; for example, with
        // priorities [10, 20] a new 20 gets index 2, after the existing 20.
        while (index < segments.size() && segments[index].priority <= priority)
            ++index;
        // The bar's index also counts the message label, the one non-permanent widget, so + 1 puts
        // segments after it and ahead of the document labels.
        bar->insertPermanentWidget(static_cast<int>(index) + 1, label);
        segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(index), SegmentEntry{priority, label});
        // Marks it for the width policy's budget and for the fixed 80 px the visibility pass
        // counts per segment.
        label->setProperty(statusprops::kIsSegment, true);
        widths->track(label);
    }
    // Without a bar the label has no parent and is neither placed nor tracked; the returned
    // segment still owns and deletes it.
    return std::make_unique<StatusSegment>(label, widths);
}

std::vector<QLabel*> MainWindowStatusBar::segmentLabels() const
{
    std::vector<QLabel*> labels;
    for (const SegmentEntry& entry : segments) {
        if (entry.label)
            labels.push_back(entry.label);
    }
    return labels;
}

void MainWindowStatusBar::renderPluginSegments()
{
    segments.erase(std::remove_if(segments.begin(), segments.end(),
                                  [](const SegmentEntry& entry) { return entry.label.isNull(); }),
                   segments.end());
    // A copy is iterated because renderSegment can reach layoutChanged and, through the visibility
    // pass, this method again, which erases from segments.
    const std::vector<SegmentEntry> current = segments;
    for (const SegmentEntry& entry : current) {
        if (entry.label)
            widths->renderSegment(entry.label);
    }
}

void MainWindowStatusBar::updateSectionVisibility()
{
    QStatusBar* bar = window.statusBar();
    // A zero width means the bar is not laid out yet; updatingVisibility blocks re-entry from
    // callbacks during the pass.
    if (updatingVisibility || !bar || !widths || bar->width() < 1)
        return;
    updatingVisibility = true;
    const int barWidth = bar->width();
    // Space is given out greedily, starting after the message reserve and the gaps between
    // sections.
    int used = widths->reserveFor(barWidth) + widths->spacing();
    std::vector<QLabel*> order;
    // Document labels claim space in this order before any segment, so a later label is hidden
    // first when space runs out.
    for (QLabel* label : {caret, encoding, lineEnding, overtypeLabel, length, occurrences, zoom}) {
        if (label)
            order.push_back(label);
    }
    for (const SegmentEntry& entry : segments) {
        if (entry.label)
            order.push_back(entry.label);
    }
    bool segmentChanged = false;
    for (QLabel* label : order) {
        const bool segment = StatusBarWidthPolicy::isSegment(label);
        const bool wasHidden = StatusBarWidthPolicy::policyHidden(label);
        // A label its owner hid loses the policy flag and claims no space; only the owner can show
        // it again.
        if (!StatusBarWidthPolicy::ownerVisible(label)) {
            label->setProperty(statusprops::kPolicyHidden, false);
            StatusBarWidthPolicy::applyVisibility(label);
            segmentChanged = segmentChanged || (segment && wasHidden);
            continue;
        }
        const int width = segment ? 80 : minimumOf(label);
        // A label already hidden needs 40 px more to come back, so it does not flicker at the
        // edge: with 500 px, 380 used and a 100 px label, 480 would fit but 520 does not, so it
        // stays hidden.
        const bool hidden = used + width + (wasHidden ? 40 : 0) > barWidth;
        label->setProperty(statusprops::kPolicyHidden, hidden);
        StatusBarWidthPolicy::applyVisibility(label);
        if (!hidden)
            used += width;
        segmentChanged = segmentChanged || (segment && wasHidden != hidden);
    }
    updatingVisibility = false;
    // Segment caps depend on which segments are shown, so they are re-rendered, the bar is laid
    // out again and the message is re-elided.
    if (segmentChanged) {
        renderPluginSegments();
        relayoutBar();
        renderMessageText();
    }
}

void MainWindowStatusBar::onResized(QObject* object)
{
    QStatusBar* bar = window.statusBar();
    if (bar && object == bar) {
        // A bar resize changes segment budgets first, then which sections fit, then the room left
        // for the message.
        renderPluginSegments();
        updateSectionVisibility();
        renderMessageText();
    } else if (message && object == message) {
        renderMessageText();
    }
}

void MainWindowStatusBar::setRatchetedText(QLabel* label, const QString& text)
{
    // The same text keeps the same width: nothing to measure (the zoom field
    // is set again at every caret move).
    if (label && label->text() != text)
        widths->setRatchetedText(label, text);
}

void MainWindowStatusBar::setIdleCompactIntervalMs(int ms)
{
    // Zero or a negative value restores the 5000 ms default.
    widths->setIdleInterval(ms <= 0 ? 5000 : ms);
}

void MainWindowStatusBar::compactWidths()
{
    widths->compact();
}

void MainWindowStatusBar::setLengthAndLines(std::int64_t newLength, std::int64_t lines)
{
    lengthValue = newLength;
    linesValue = lines;
    rebuildLengthLabel();
}

void MainWindowStatusBar::setCaretPosition(std::int64_t line, std::int64_t column, std::int64_t position)
{
    caretLine = line;
    caretColumn = column;
    caretOffset = position;
    rebuildCaretLabel();
}

void MainWindowStatusBar::setZoom(int percent)
{
    // Zoom values below 1 show as 100%.
    zoomPercent = percent < 1 ? 100 : percent;
    rebuildZoomLabel();
}

void MainWindowStatusBar::setOccurrenceCount(std::int64_t count)
{
    // A negative count is treated as no matches, which hides the label.
    occurrenceCount = count < 0 ? 0 : count;
    rebuildOccurrenceLabel();
}

void MainWindowStatusBar::setEolStyle(EolStyle style)
{
    eolStyle = style;
    applyEolText();
}

void MainWindowStatusBar::applyEolText()
{
    if (!lineEnding)
        return;
    switch (eolStyle) {
    case EolStyle::CrLf:
        lineEnding->setText(tr("Windows (CR LF)"));
        break;
    case EolStyle::Lf:
        lineEnding->setText(tr("Unix (LF)"));
        break;
    case EolStyle::Cr:
        lineEnding->setText(tr("Macintosh (CR)"));
        break;
    default:
        break; // an unknown style keeps the text it had
    }
}

void MainWindowStatusBar::setEncoding(const QString& name)
{
    if (encoding)
        encoding->setText(name);
}

void MainWindowStatusBar::setOvertypeMode(bool on)
{
    overtype = on;
    if (overtypeLabel)
        overtypeLabel->setText(on ? tr("OVR") : tr("INS"));
}

// Every translated text is rebuilt; the encoding is a name set from outside and is left as it is.
void MainWindowStatusBar::retranslate()
{
    rebuildLengthLabel();
    rebuildCaretLabel();
    rebuildOccurrenceLabel();
    rebuildZoomLabel();
    applyEolText();
    // Keeps the mode and only refreshes its label, which is absent.
    setOvertypeMode(overtype);
}

void MainWindowStatusBar::rebuildLengthLabel()
{
    setRatchetedText(length, tr("Length: %1, Lines: %2").arg(lengthValue).arg(linesValue));
}

void MainWindowStatusBar::rebuildCaretLabel()
{
    setRatchetedText(caret, tr("Ln %1, Col %2, Pos %3").arg(caretLine + 1).arg(caretColumn + 1).arg(caretOffset));
}

void MainWindowStatusBar::rebuildZoomLabel()
{
    setRatchetedText(zoom, tr("Zoom: %1%").arg(zoomPercent));
}

void MainWindowStatusBar::rebuildOccurrenceLabel()
{
    if (!occurrences)
        return;
    // Cleared as well as hidden, so no old count shows when it next appears.
    if (occurrenceCount < 1) {
        occurrences->clear();
        occurrences->setProperty(statusprops::kOwnerVisible, false);
        StatusBarWidthPolicy::applyVisibility(occurrences);
        return;
    }
    occurrences->setProperty(statusprops::kOwnerVisible, true);
    StatusBarWidthPolicy::applyVisibility(occurrences);
    // Passing the count as n lets the translation choose the plural form.
    setRatchetedText(occurrences, tr("%n occurrence(s)", static_cast<int>(occurrenceCount)));
}

} // namespace ZOQ
