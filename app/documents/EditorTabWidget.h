#pragma once

#include <QTabWidget>

namespace ZOQ {

class DraggableTabBar;

// One editor group's tab widget; its tab bar is a DraggableTabBar.
class EditorTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit EditorTabWidget(QWidget* parent = nullptr);
    DraggableTabBar* draggableTabBar() const;
};

} // namespace ZOQ
