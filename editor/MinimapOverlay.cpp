/*
 * The overlay covers its parent, stays raised above it and, on each paint, asks its provider for
 * the band at its current height. It fills that band with translucent grey and outlines it.
 */
#include "editor/MinimapOverlay.h"

#include <QPainter>

namespace ZOQ {

MinimapOverlay::MinimapOverlay(QWidget* parent, BandProvider provider)
    : QWidget(parent)
    , bandProvider(std::move(provider))
{
    // Clicks and hovers fall through to the minimap underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent)
        setGeometry(0, 0, parent->width(), parent->height());
    raise();
    show();
}

MinimapOverlay::~MinimapOverlay() = default;

void MinimapOverlay::refresh()
{
    if (auto* parent = parentWidget())
        setGeometry(0, 0, parent->width(), parent->height());
    raise();
    update();
}

void MinimapOverlay::paintEvent(QPaintEvent*)
{
    if (!bandProvider)
        return;
    const auto band = bandProvider(height());
    if (!band || band->height < 1 || width() < 1)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, band->top, width(), band->height), QColor(127, 127, 127, 56));
    painter.setPen(QPen(QColor(127, 127, 127, 120), 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one because Qt draws a one-pixel outline one pixel beyond the
    // right and bottom edges.
    painter.drawRect(QRect(0, band->top, width() - 1, band->height - 1));
}

} // namespace ZOQ
