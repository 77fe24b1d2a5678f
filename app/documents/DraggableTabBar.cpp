/*
 * Implements a tab bar whose tabs can be dragged out to other bars and which also takes file
 * drops. A left press records the pressed tab. A move beyond the drag distance and outside the bar
 * starts a QDrag that carries an EditorTabMimeData with the tab's view id. A receiving bar in this
 * process draws an insertion line while the drag hovers and emits tabDropped with the id and index
 * on the drop. URL drops are reported through filesDropped, and tab-format payloads that did not
 * come from this process are refused.
 */
#include "documents/DraggableTabBar.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>

#include "documents/EditorGroupModel.h"

namespace ZOQ {

namespace {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; used for fractional mouse
// positions.
std::int32_t roundAway(double value)
{
    return static_cast<std::int32_t>(std::lround(value));
}

} // namespace

EditorTabMimeData::EditorTabMimeData(DraggableTabBar* origin, std::uint64_t viewId)
    : originBar(origin)
{
    // The view id is stored as decimal text, so 42 becomes "42", and dropEvent parses it back.
    setData(DraggableTabBar::mimeType(), QByteArray::number(static_cast<qulonglong>(viewId)));
}

DraggableTabBar* EditorTabMimeData::origin() const
{
    // Null once the originating bar has been destroyed, because QPointer tracks it.
    return originBar.data();
}

DraggableTabBar::DraggableTabBar(QWidget* parent)
    : QTabBar(parent)
{
    setAcceptDrops(true);
}

QString DraggableTabBar::mimeType()
{
    return QStringLiteral("application/x-zoq-editor-tab");
}

QWidget* DraggableTabBar::dragParentFor(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* top = widget->window();
    return top ? top : widget;
}

EditorTabMimeData* DraggableTabBar::createTabMimeData(std::uint64_t viewId)
{
    return new EditorTabMimeData(this, viewId);
}

bool DraggableTabBar::isOwnTabPayload(const QMimeData* data)
{
    const auto* tabData = qobject_cast<const EditorTabMimeData*>(data);
    // Three conditions must hold: the payload is this process's own class (a drop from another
    // process arrives as plain QMimeData), its origin bar still exists, and the view id text is
    // present.
    return tabData && tabData->origin() && !tabData->data(mimeType()).isEmpty();
}

std::int32_t DraggableTabBar::dropIndexForX(std::int32_t x) const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    spans.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i) {
        const QRect rect = tabRect(i);
        spans.emplace_back(rect.left(), rect.right());
    }
    // Tab edges are collected in index order and passed to tabInsertIndexForX, which picks the
    // first tab whose midpoint lies right of x.
    return splitview::tabInsertIndexForX(x, spans);
}

void DraggableTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPointF pos = event->position();
        pressPos = QPoint(roundAway(pos.x()), roundAway(pos.y()));
        // pressIndex is -1 when the press misses every tab, which keeps mouseMoveEvent from
        // starting a drag.
        pressIndex = tabAt(pressPos);
    }
    QTabBar::mousePressEvent(event);
}

void DraggableTabBar::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && !dragging && pressIndex >= 0) {
        const QPoint pos = event->position().toPoint();
        // A drag starts only once the pointer has moved the platform's drag distance and also left
        // the bar; moves inside the bar stay with QTabBar.
        if ((pos - pressPos).manhattanLength() >= QApplication::startDragDistance() && !rect().contains(pos)) {
            beginCrossGroupDrag();
            return;
        }
    }
    QTabBar::mouseMoveEvent(event);
}

void DraggableTabBar::beginCrossGroupDrag()
{
    const QVariant data = tabData(pressIndex);
    // A tab without data has no view id to carry, so no drag starts and the press is forgotten.
    if (!data.isValid()) {
        pressIndex = -1;
        return;
    }
    const QRect tabRectangle = tabRect(pressIndex);
    // Set before the synthetic release and exec, so mouseMoveEvent cannot start a second drag
    // while this one runs.
    dragging = true;

    // End the bar's own press-and-move state before the drag takes the mouse.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pressPos), QPointF(mapToGlobal(pressPos)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QTabBar::mouseReleaseEvent(&release);

    auto* drag = new QDrag(dragParentFor(this));
    drag->setMimeData(createTabMimeData(data.toULongLong()));
    if (tabRectangle.isValid()) {
        // The tab's image follows the pointer, held at the same offset from the tab's top-left
        // corner as the original press.
        drag->setPixmap(grab(tabRectangle));
        drag->setHotSpot(pressPos - tabRectangle.topLeft());
    }
    // exec runs until the drop ends, and the bar may be destroyed meanwhile; the QPointer check
    // keeps the resets below from touching a deleted bar.
    QPointer<DraggableTabBar> self(this);
    drag->exec(Qt::MoveAction);
    if (self) {
        dragging = false;
        pressIndex = -1;
    }
}

void DraggableTabBar::setDropIndicator(std::int32_t index)
{
    dropIndicatorIndex = index;
    update();
}

void DraggableTabBar::paintEvent(QPaintEvent* event)
{
    QTabBar::paintEvent(event);
    if (dropIndicatorIndex < 0)
        return;
    int x = 0;
    // An index past the last tab draws the line at the last tab's right edge; with no tabs it
    // stays at x = 0.
    if (dropIndicatorIndex < count())
        x = tabRect(dropIndicatorIndex).left();
    else if (count() > 0 && tabRect(count() - 1).isValid())
        x = tabRect(count() - 1).right();
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(x, 0, x, height());
}

void DraggableTabBar::dragEnterEvent(QDragEnterEvent* event)
{
    // Own tab payloads and URL lists are accepted on entry, because Qt sends move and drop events
    // only after an accepted enter.
    if (isOwnTabPayload(event->mimeData()) || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    if (event->mimeData()->hasFormat(mimeType())) {
        // A tab of another process: its view id would name one of ours.
        event->ignore();
        return;
    }
    QTabBar::dragEnterEvent(event);
}

void DraggableTabBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (isOwnTabPayload(event->mimeData())) {
        // Only tab drags show the insertion line; URL drags are accepted without one.
        setDropIndicator(dropIndexForX(roundAway(event->position().x())));
        event->acceptProposedAction();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    if (event->mimeData()->hasFormat(mimeType())) {
        event->ignore();
        return;
    }
    QTabBar::dragMoveEvent(event);
}

void DraggableTabBar::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Clears the line when the drag leaves without dropping, so no stale indicator is painted.
    setDropIndicator(-1);
    QTabBar::dragLeaveEvent(event);
}

void DraggableTabBar::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (isOwnTabPayload(mime)) {
        // The insertion index is taken from the drop position before the indicator is cleared.
        const std::int32_t index = dropIndexForX(roundAway(event->position().x()));
        setDropIndicator(-1);
        event->acceptProposedAction();
        bool ok = false;
        const qulonglong viewId = mime->data(mimeType()).toULongLong(&ok);
        // A view id that does not parse is sent as 0.
        emit tabDropped(ok ? viewId : 0, index);
        return;
    }
    // Checked before hasUrls, so a tab-format payload from another process is refused even if it
    // also lists URLs.
    if (mime->hasFormat(mimeType())) {
        setDropIndicator(-1);
        event->ignore();
        return;
    }
    if (mime->hasUrls()) {
        setDropIndicator(-1);
        event->acceptProposedAction();
        emit filesDropped(mime->urls());
        return;
    }
    QTabBar::dropEvent(event);
}

} // namespace ZOQ
