#pragma once

#include <cstdint>

#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QTabBar>
#include <QUrl>

namespace ZOQ {

class DraggableTabBar;

// The payload of a tab dragged out of a bar. Only a drag started in this
// process carries this type; a drop from another process arrives as plain
// platform data even when its format and digits look the same, because view
// ids start at 1 in every process and would name a tab of ours.
class EditorTabMimeData final : public QMimeData {
    Q_OBJECT
public:
    EditorTabMimeData(DraggableTabBar* origin, std::uint64_t viewId);
    DraggableTabBar* origin() const;

private:
    QPointer<DraggableTabBar> originBar;
};

// A tab bar whose tabs can be dragged onto the bar of another editor group,
// and which accepts file drops. It only reports drops; moving and opening is
// the main window's work.
class DraggableTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DraggableTabBar(QWidget* parent = nullptr);

    static QString mimeType();
    static QWidget* dragParentFor(QWidget* widget);
    // The payload for a drag of the tab with this view id started from this bar.
    EditorTabMimeData* createTabMimeData(std::uint64_t viewId);

    std::int32_t dropIndexForX(std::int32_t x) const;
    std::int32_t dropIndicator() const { return dropIndicatorIndex; }
    void beginCrossGroupDrag();

signals:
    void tabDropped(std::uint64_t viewId, std::int32_t insertIndex);
    void filesDropped(const QList<QUrl>& urls);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A tab payload that a bar of this process put into a drag.
    static bool isOwnTabPayload(const QMimeData* data);
    void setDropIndicator(std::int32_t index);

    QPoint pressPos{0, 0};
    std::int32_t pressIndex = -1;
    std::int32_t dropIndicatorIndex = -1;
    bool dragging = false;
};

} // namespace ZOQ
