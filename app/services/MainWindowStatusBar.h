/*
 * Declares the status bar that plug-ins see through plugin::IStatusBar and the main window drives
 * through its setters. The window pushes document state, and each setter stores the value and
 * rebuilds its label's text; plug-ins get messages and priority-ordered segments. The accessors
 * below expose the labels and the message policy to tests, and onMessageTimeoutAt lets a test
 * drive the timer path at a chosen time. The document labels are parented to the Qt status bar and
 * held here as raw pointers, while segment labels are held through QPointers because the plug-ins'
 * segment objects delete them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>

#include "services/MainWindowStatusBarMessagePolicy.h"
#include "services/MainWindowStatusBarWidthPolicy.h"
#include "plugin/IStatusBar.h"

class QLabel;
class QMainWindow;
class QObject;
class QTimer;

namespace ZOQ {

// The main window's status bar: one transient message chosen by the message
// policy, plug-in segments by priority, and the window's document labels.
class MainWindowStatusBar final : public plugin::IStatusBar {
public:
    // applyEolText gives each value its label text and keeps the current text for any other value.
    enum class EolStyle : std::int32_t { CrLf = 0, Lf = 1, Cr = 2 };

    explicit MainWindowStatusBar(QMainWindow& window);
    ~MainWindowStatusBar() override;

    // Not copyable: the timer, the relay and layoutChanged hold lambdas that capture this.
    MainWindowStatusBar(const MainWindowStatusBar&) = delete;
    MainWindowStatusBar& operator=(const MainWindowStatusBar&) = delete;

    void showMessage(std::string_view text, int timeoutMs, plugin::StatusLevel level) override;
    void clearMessage() override;
    std::unique_ptr<plugin::IStatusSegment> addSegment(std::string_view id, int priority) override;

    void setLengthAndLines(std::int64_t length, std::int64_t lines);
    void setCaretPosition(std::int64_t line, std::int64_t column, std::int64_t position);
    void setZoom(int percent);
    void setOccurrenceCount(std::int64_t count);
    void setEolStyle(EolStyle style);
    void setEncoding(const QString& encoding);
    void setOvertypeMode(bool overtype);
    void retranslate();
    void setRatchetedText(QLabel* label, const QString& text);
    // Zero or below selects 5000 ms.
    void setIdleCompactIntervalMs(int ms);
    void compactWidths();
    void onResized(QObject* object);

    // For the window's tests.
    QLabel* messageLabel() const { return message; }
    QString messageText() const { return fullMessage; }
    const StatusMessagePolicy& messagePolicy() const { return policy; }
    bool messageTimerActive() const;
    QLabel* occurrenceLabel() const { return occurrences; }
    QLabel* lengthLabel() const { return length; }
    QLabel* caretLabel() const { return caret; }
    QLabel* zoomLabel() const { return zoom; }
    QLabel* lineEndingLabel() const { return lineEnding; }
    QLabel* encodingLabel() const { return encoding; }
    std::vector<QLabel*> segmentLabels() const;
    bool overtypeMode() const { return overtype; }
    // Runs what the message timer runs, with the policy told the given time.
    void onMessageTimeoutAt(std::int64_t nowMs);

private:
    void renderMessage();
    void renderMessageText();
    void applyMessageReserve();
    void relayoutBar();
    void renderPluginSegments();
    void updateSectionVisibility();
    void armMessageTimer(std::int64_t nowMs);
    void onMessageTimeout();
    void rebuildLengthLabel();
    void rebuildCaretLabel();
    void rebuildOccurrenceLabel();
    void rebuildZoomLabel();
    void applyEolText();

    // Kept sorted by ascending priority; label goes null when the plug-in destroys its segment,
    // and such entries are pruned on the next add or render.
    struct SegmentEntry {
        int priority = 0;
        QPointer<QLabel> label;
    };

    QMainWindow& window;
    // Null when the window has no status bar.
    QLabel* message = nullptr;
    // The message as submitted; the label may show an elided form of it.
    QString fullMessage;
    StatusMessagePolicy policy;
    std::unique_ptr<QTimer> messageTimer;
    std::vector<SegmentEntry> segments;
    // Shared with every segment so that segments can still render after this object is gone.
    std::shared_ptr<StatusBarWidthPolicy> widths;
    std::unique_ptr<StatusBarEventRelay> relay;
    QLabel* occurrences = nullptr;
    QLabel* length = nullptr;
    QLabel* caret = nullptr;
    QLabel* zoom = nullptr;
    QLabel* lineEnding = nullptr;
    QLabel* encoding = nullptr;
    QLabel* overtypeLabel = nullptr; // never made: the mode is kept, not shown
    std::int64_t lengthValue = 0;
    // An empty document still counts one line.
    std::int64_t linesValue = 1;
    std::int64_t caretLine = 0;
    std::int64_t caretColumn = 0;
    std::int64_t caretOffset = 0;
    EolStyle eolStyle = EolStyle::CrLf;
    bool overtype = false;
    std::int64_t occurrenceCount = 0;
    int zoomPercent = 100;
    // Re-entry guards for the visibility pass and the synthetic relayout.
    bool updatingVisibility = false;
    bool relayingOut = false;
};

} // namespace ZOQ
