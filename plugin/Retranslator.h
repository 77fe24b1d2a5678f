#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

class QEvent;
class QFormLayout;
class QWidget;

namespace ZOQ::plugin {

// Re-applies the translated labels of a form's rows when the user interface
// language changes, so settings pages need no re-translation code of their own.
class Retranslator : public QObject {
    Q_OBJECT
public:
    // The Retranslator among the widget's direct children, or a new one made
    // a child of the widget and installed as its event filter.
    static Retranslator* installOn(QWidget* widget);

    // Adds a row labelled with text() and records it for re-translation; does
    // nothing unless form, field and text are all present.
    void row(QFormLayout* form, QWidget* field, std::function<QString()> text);

    // Records a function that sets texts of the page again; the page runs it
    // once itself when it builds the widgets.
    void add(std::function<void()> action);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Retranslator(QObject* parent);

    std::vector<std::function<void()>> actions_;
};

} // namespace ZOQ::plugin
