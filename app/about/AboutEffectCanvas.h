#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "about/AboutEffects.h"

namespace ZOQ {

// The canvas behind the About dialog's content: after 7 s it lets a random
// figure slide in, after 15 s it sends it off again, and on closing it plays a
// faster exit and then says so.
class AboutEffectCanvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 7000;
    static constexpr int kLeaveDelayMs = 15000;
    static constexpr int kFrameMs = 16;

    explicit AboutEffectCanvas(QWidget* parent = nullptr);
    ~AboutEffectCanvas() override;

    void startEffect(int kind);
    void playClosingExit();
    // A figure is on screen (entering, floating or leaving).
    bool hasEffect() const { return effect != nullptr; }
    bool isFinished() const { return finished; }
    bool isClosing() const { return closing; }
    const effects::IAboutEffect* currentEffect() const { return effect.get(); }

signals:
    void exitFinishedForClose();

public slots:
    void onFrame();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onStartTimer();
    void onLeaveTimer();

    std::unique_ptr<effects::IAboutEffect> effect;
    int kind = 0;
    bool closing = false;
    bool finished = false;
    QTimer frameTimer;
    QTimer startTimer;
    QTimer leaveTimer;
    QElapsedTimer elapsed;
};

} // namespace ZOQ
