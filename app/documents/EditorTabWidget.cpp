/*
 * Installs a DraggableTabBar in place of QTabWidget's default bar; draggableTabBar returns it, or
 * null if the bar has since been replaced by another type.
 */
#include "documents/EditorTabWidget.h"

#include "documents/DraggableTabBar.h"

namespace ZOQ {

EditorTabWidget::EditorTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    setTabBar(new DraggableTabBar(this));
}

DraggableTabBar* EditorTabWidget::draggableTabBar() const
{
    return qobject_cast<DraggableTabBar*>(tabBar());
}

} // namespace ZOQ
