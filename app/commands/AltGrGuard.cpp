/*
 * Installs itself as an application-wide event filter. On each ShortcutOverride it checks the key
 * against the AltGr rule and then hands every event on to the base filter.
 */
#include "commands/AltGrGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace ZOQ {

AltGrGuard::AltGrGuard(QObject* parent)
    : QObject(parent)
{
}

void AltGrGuard::install()
{
    // A second install, or one before a QCoreApplication exists, does nothing.
    if (installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    installed = true;
}

bool AltGrGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride)
        (void)shouldPassThrough(*static_cast<QKeyEvent*>(event), rightAltIsDown());
    return QObject::eventFilter(watched, event);
}

bool AltGrGuard::shouldPassThrough(Qt::KeyboardModifiers modifiers, const QString& text, bool rightAltDown)
{
    // A key counts as AltGr text only when right Alt is down, both Ctrl and Alt are set, Meta is
    // not, and the text starts with a printable character.
    return rightAltDown && modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier)
           && !modifiers.testFlag(Qt::MetaModifier) && !text.isEmpty() && text.at(0).isPrint();
}

bool AltGrGuard::shouldPassThrough(const QKeyEvent& event, bool rightAltDown)
{
    return shouldPassThrough(event.modifiers(), event.text(), rightAltDown);
}

bool AltGrGuard::rightAltIsDown()
{
    return false;
}

} // namespace ZOQ
