/*
 * Draws one coloured tick per hunk, at the rows that diffview::rulerTicks computes from the stored
 * hunks, the total line count and the widget height. A left click is mapped back through
 * diffview::rulerHunkAt with the same three inputs, so ticks and hit-testing always agree, and the
 * result is emitted as hunkClicked. setData and setTickColorProvider replace their state and
 * schedule a repaint.
 */
#include "shared/diffview/DiffOverviewRuler.h"

#include "shared/diffview/DiffViewFunctions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ZOQ {

namespace {

constexpr int rulerWidth = 14;
constexpr int tickHeight = 4;
constexpr std::array<std::uint32_t, 4> defaultTickColors{0x00C000, 0xE02020, 0xE0A000, 0x2060E0};

} // namespace

DiffOverviewRuler::DiffOverviewRuler(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(rulerWidth);
    setCursor(Qt::PointingHandCursor);
    retranslate();
}

void DiffOverviewRuler::setData(std::vector<diff::Hunk> hunks, std::int64_t totalLines)
{
    hunks_ = std::move(hunks);
    totalLines_ = totalLines;
    update();
}

void DiffOverviewRuler::setTickColorProvider(TickColorProvider provider)
{
    colors_ = std::move(provider);
    update();
}

void DiffOverviewRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(110));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(0, 0, width() - 1, height() - 1);

    // The provider is asked again on every paint, so a colour change takes effect at the next
    // repaint.
    const std::array<std::uint32_t, 4> colors = colors_ ? colors_() : defaultTickColors;
    for (const diffview::RulerTick& tick : diffview::rulerTicks(hunks_, totalLines_, height())) {
        // Kinds outside 0..3 use the colour slot of MarkerChanged, keeping the array index in
        // range.
        const std::size_t kind = tick.kind >= 0 && tick.kind <= 3 ? std::size_t(tick.kind)
                                                                  : std::size_t(diffview::MarkerChanged);
        // QRect from two corners is inclusive: rows tick.y to tick.y + 3 give tickHeight 4, inset
        // one pixel inside the border.
        painter.fillRect(QRect(QPoint(1, tick.y), QPoint(width() - 2, tick.y + tickHeight - 1)),
                         QColor::fromRgb(colors[kind]));
    }
}

void DiffOverviewRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int y = static_cast<int>(event->position().y());
    const int index = diffview::rulerHunkAt(hunks_, totalLines_, height(), y);
    // A negative index means no hunk at that height, so the click is ignored.
    if (index >= 0)
        emit hunkClicked(index);
}

void DiffOverviewRuler::changeEvent(QEvent* event)
{
    // The tooltip is rebuilt so tr picks up the new language; the base handler still runs.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DiffOverviewRuler::retranslate()
{
    setToolTip(tr("Differences overview \u2014 click to jump"));
}

} // namespace ZOQ
