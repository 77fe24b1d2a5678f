/*
 * Lays out its items either all in one row or all stacked in a column, choosing by whether the
 * summed size hints plus gaps fit the width it is given. doLayout does the arithmetic both for
 * setGeometry, which places items, and for heightForWidth, which only measures, so the height
 * reported for a width matches what placement then produces. sizeHint assumes the single row and
 * minimumSize the stacked column, which lets a parent shrink the layout down to the stacked width.
 * The layout owns its QLayoutItem objects and deletes them when destroyed.
 */
#include "plugins/Gannetholm/ui/BlockFlowLayout.h"

#include <algorithm>

#include <QWidget>

namespace ZOQ::foldercompare {

BlockFlowLayout::BlockFlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

BlockFlowLayout::~BlockFlowLayout()
{
    // takeAt removes the item from the list, so taking index 0 repeatedly drains it until takeAt
    // returns null.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void BlockFlowLayout::addItem(QLayoutItem* item)
{
    if (item)
        items.append(item);
}

Qt::Orientations BlockFlowLayout::expandingDirections() const
{
    // No expanding direction: the layout never claims spare space beyond its hints.
    return {};
}

// Measures the stacked arrangement: widest minimum, heights summed with a gap between each pair.
// Minimums 100x20 and 80x30 with a gap of 12 give 100x62 before margins.
QSize BlockFlowLayout::minimumSize() const
{
    int width = 0;
    int height = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QSize size = items[i]->minimumSize();
        width = std::max(width, size.width());
        height += size.height() + (i > 0 ? gap() : 0);
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void BlockFlowLayout::setGeometry(QRect const& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

QLayoutItem* BlockFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QLayoutItem* BlockFlowLayout::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

int BlockFlowLayout::count() const
{
    return int(items.size());
}

bool BlockFlowLayout::hasHeightForWidth() const
{
    return true;
}

int BlockFlowLayout::heightForWidth(int width) const
{
    // A measuring pass: apply is false, so nothing moves, and only the width of the rectangle
    // matters.
    return doLayout(QRect(0, 0, width, 0), false);
}

// Measures the single-row arrangement: widths summed with gaps, height of the tallest hint.
QSize BlockFlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QSize size = items[i]->sizeHint();
        width += size.width() + (i > 0 ? gap() : 0);
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

int BlockFlowLayout::gap() const
{
    // A negative spacing is treated as no gap.
    return std::max(spacing(), 0);
}

int BlockFlowLayout::doLayout(QRect const& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    if (items.isEmpty())
        return margins.top() + margins.bottom();
    const int available = rect.width() - margins.left() - margins.right();
    int rowWidth = 0;
    int tallest = 0;
    // Same sum as sizeHint, used to decide between one row and a column. Hints 300 and 250 with a
    // gap of 12 give 562: at 600 available they share a row, at 500 they stack.
    for (int i = 0; i < items.size(); ++i) {
        const QSize hint = items[i]->sizeHint();
        rowWidth += hint.width() + (i > 0 ? gap() : 0);
        tallest = std::max(tallest, hint.height());
    }
    const int left = rect.x() + margins.left();
    const int top = rect.y() + margins.top();
    // A lone item always stays on the row, even when wider than the space. In the row every block
    // gets the tallest height so they line up.
    if (items.size() == 1 || rowWidth <= available) {
        int x = left;
        for (QLayoutItem* item : items) {
            const int width = item->sizeHint().width();
            if (apply)
                item->setGeometry(QRect(x, top, width, tallest));
            x += width + gap();
        }
        return tallest + margins.top() + margins.bottom();
    }
    // Stacked: each item keeps its own hint height, its width is cut to the available space, and a
    // gap follows every item but the last.
    int y = top;
    for (int i = 0; i < items.size(); ++i) {
        const QSize hint = items[i]->sizeHint();
        if (apply)
            items[i]->setGeometry(QRect(left, y, std::min(hint.width(), available), hint.height()));
        y += hint.height() + (i + 1 < items.size() ? gap() : 0);
    }
    // Heights 30 and 24 with a gap of 12 end at y = top + 66, giving 66 plus the vertical margins.
    return y - top + margins.top() + margins.bottom();
}

} // namespace ZOQ::foldercompare
