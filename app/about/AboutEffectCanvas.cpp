/*
 * Hosts one animated figure behind the dialog and drives it with three Qt timers. The start timer
 * picks a random kind after 7 s, and startEffect builds that effect at the widget's size. The
 * frame timer then feeds real elapsed time into the effect and repaints from the frame it
 * composes. The leave timer, or playClosingExit, asks the effect to exit. The flags closing and
 * finished, together with the effect pointer, decide whether show, resize and timer events may
 * start or rebuild a figure.
 */
#include "about/AboutEffectCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator64>

namespace ZOQ {

AboutEffectCanvas::AboutEffectCanvas(QWidget* parent)
    : QWidget(parent)
{
    // Qt does not fill a background before paintEvent, which draws nothing but the figure's
    // primitives.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    frameTimer.setInterval(kFrameMs);
    connect(&frameTimer, &QTimer::timeout, this, &AboutEffectCanvas::onFrame);
    // Precise: a coarse timer may fire up to 5% early, before the 7 s are up.
    startTimer.setTimerType(Qt::PreciseTimer);
    startTimer.setInterval(kStartDelayMs);
    startTimer.setSingleShot(true);
    connect(&startTimer, &QTimer::timeout, this, &AboutEffectCanvas::onStartTimer);
    leaveTimer.setTimerType(Qt::PreciseTimer);
    leaveTimer.setInterval(kLeaveDelayMs);
    leaveTimer.setSingleShot(true);
    connect(&leaveTimer, &QTimer::timeout, this, &AboutEffectCanvas::onLeaveTimer);
}

AboutEffectCanvas::~AboutEffectCanvas() = default;

void AboutEffectCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The 7 s wait starts only when no figure is running, the dialog is not closing and no figure
    // has finished, so no new figure follows one that has left.
    if (!effect && !closing && !finished)
        startTimer.start();
}

void AboutEffectCanvas::hideEvent(QHideEvent* event)
{
    frameTimer.stop();
    startTimer.stop();
    leaveTimer.stop();
    QWidget::hideEvent(event);
}

void AboutEffectCanvas::onStartTimer()
{
    if (effect || closing || finished)
        return;
    // The low 32 bits are scaled to [0, count) by multiplying and shifting: with 3 kinds, a value
    // of 0x80000000 gives (3 × 2^31) >> 32 = 1.
    const quint64 random = QRandomGenerator64::global()->generate() & 0xffffffffu;
    startEffect(static_cast<int>((random * static_cast<quint64>(effects::aboutEffectCount())) >> 32));
}

void AboutEffectCanvas::startEffect(int effectKind)
{
    kind = effectKind;
    const auto seed = static_cast<std::uint32_t>(QRandomGenerator64::global()->generate() & 0xffffffffu);
    effect = effects::createAboutEffect(effectKind, seed);
    if (!effect)
        return;
    // create fails on a widget under 120 px in either direction; the effect is then dropped and no
    // timer starts.
    if (!effect->create(width(), height())) {
        effect.reset();
        return;
    }
    elapsed.restart();
    frameTimer.start();
    leaveTimer.start();
}

void AboutEffectCanvas::onLeaveTimer()
{
    if (effect && !closing)
        effect->beginExit();
}

void AboutEffectCanvas::onFrame()
{
    if (!effect)
        return;
    // The clock restarts every frame, so micros is the time since the previous frame, or since
    // startEffect on the first frame.
    std::int64_t micros = elapsed.nsecsElapsed() / 1000;
    elapsed.restart();
    if (closing)
        micros = static_cast<std::int64_t>(static_cast<float>(micros) * 1.8f);
    effect->tick(micros);
    if (effect->exitFinished()) {
        finished = true;
        effect.reset();
        frameTimer.stop();
        // With the effect gone, this repaint draws nothing and clears the figure.
        update();
        if (closing)
            emit exitFinishedForClose();
        return;
    }
    update();
}

void AboutEffectCanvas::playClosingExit()
{
    startTimer.stop();
    leaveTimer.stop();
    // With no figure on screen, there is nothing to play, and the caller hears at once that it may
    // close.
    if (!effect) {
        emit exitFinishedForClose();
        return;
    }
    closing = true;
    effect->beginExit();
}

void AboutEffectCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size rebuilds the figure from scratch with the same kind, which restarts its entry and
    // the 15 s leave timer. This is skipped while closing, so the closing exit runs to its end.
    if (effect && isVisible() && !closing)
        startEffect(kind);
}

void AboutEffectCanvas::paintEvent(QPaintEvent*)
{
    if (!effect)
        return;
    const effects::Frame& frame = effect->frame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = palette().color(QPalette::WindowText);
    const auto withAlpha = [&base](float alpha) {
        QColor colour = base;
        // Callers pass products such as 0.35 × alpha; clamping keeps setAlphaF inside 0..1.
        colour.setAlphaF(std::clamp(alpha, 0.f, 1.f));
        return colour;
    };
    for (const effects::Polygon& polygon : frame.polygons) {
        // Fill alpha runs from 0.06 at shade 0 to 0.22 at shade 1.
        const QColor colour = withAlpha(0.06f + 0.16f * polygon.shade);
        painter.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(colour);
        QPolygonF points;
        for (const auto& [x, y] : polygon.points)
            points << QPointF(x, y);
        painter.drawPolygon(points);
    }
    painter.setBrush(Qt::NoBrush);
    for (const effects::Line& line : frame.lines) {
        painter.setPen(QPen(withAlpha(0.35f * line.alpha), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(QPointF(line.x1, line.y1), QPointF(line.x2, line.y2));
    }
    painter.setPen(Qt::NoPen);
    for (const effects::Dot& dot : frame.dots) {
        painter.setBrush(withAlpha(0.4f * dot.alpha));
        painter.drawEllipse(QPointF(dot.x, dot.y), dot.radius, dot.radius);
    }
}

} // namespace ZOQ
