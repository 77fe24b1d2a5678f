#pragma once

#include <QObject>

class QKeyEvent;

namespace ZOQ {

// An application-wide filter that would let characters typed with AltGr
// (right Alt) pass as text instead of triggering Ctrl+Alt shortcuts. The right
// Alt key is reported up everywhere, so it never changes an event.
class AltGrGuard : public QObject {
    Q_OBJECT
public:
    explicit AltGrGuard(QObject* parent = nullptr);

    void install();
    bool isInstalled() const { return installed; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    static bool shouldPassThrough(Qt::KeyboardModifiers modifiers, const QString& text, bool rightAltDown);
    static bool shouldPassThrough(const QKeyEvent& event, bool rightAltDown);
    static bool rightAltIsDown();

private:
    bool installed = false;
};

} // namespace ZOQ
