#include "plugin/Retranslator.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace ZOQ::plugin {

Retranslator::Retranslator(QObject* parent)
    : QObject(parent)
{
}

Retranslator* Retranslator::installOn(QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    // dynamic_cast rather than qobject_cast: it also recognises a Retranslator
    // made by another image's copy of this class.
    for (QObject* child : widget->children()) {
        if (auto* existing = dynamic_cast<Retranslator*>(child))
            return existing;
    }
    auto* retranslator = new Retranslator(widget);
    widget->installEventFilter(retranslator);
    return retranslator;
}

void Retranslator::row(QFormLayout* form, QWidget* field, std::function<QString()> text)
{
    if (form == nullptr || field == nullptr || !text)
        return;
    form->addRow(text(), field);
    // Guarded pointers: a form or field deleted later is skipped, not touched.
    actions_.push_back(
        [form = QPointer<QFormLayout>(form), field = QPointer<QWidget>(field), text = std::move(text)]() {
            if (form.isNull() || field.isNull())
                return;
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(field)))
                label->setText(text());
        });
}

void Retranslator::add(std::function<void()> action)
{
    if (action)
        actions_.push_back(std::move(action));
}

bool Retranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        for (auto const& action : actions_)
            action();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ZOQ::plugin
