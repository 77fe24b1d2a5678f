#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "editor/IEditorView.h"
#include "shared/diff/Diff.h"
#include "shared/diffview/DiffViewFunctions.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QShortcut;
class QThread;

namespace ZOQ {

class DiffOverviewRuler;
class ShortcutRegistry;
namespace prompt {
class IProvider;
}

// Two texts side by side in two read-only editor views: the differences
// marked by line and inside changed lines, the panes kept aligned and level,
// previous/next, copying a change to the other side (with an undo of its
// own) and saving either side back to its file.
class DiffCompareView : public QWidget {
    Q_OBJECT
public:
    // The two texts together up to this many bytes are compared at once, on
    // the GUI thread; longer ones on a worker.
    static constexpr std::int64_t kSynchronousLimit = 1048576;
    static constexpr std::int64_t kMaxEditCost = 50000;

    DiffCompareView(std::unique_ptr<IEditorView> leftView, std::unique_ptr<IEditorView> rightView,
                    const QString& leftTitle, const QString& rightTitle, std::string leftText, std::string rightText,
                    bool ignoreWhitespace, bool ignoreCase, const QString& leftPath, const QString& rightPath,
                    ShortcutRegistry* shortcuts, QWidget* parent = nullptr);
    ~DiffCompareView() override;

    // Where the view's questions and messages go; Qt's message boxes when unset
    // or when the source gives null. The source is asked at every question, so
    // a provider the window replaces later is never used after it is gone.
    void setPromptSource(std::function<prompt::IProvider*()> source);
    void setPromptProvider(prompt::IProvider* provider);
    prompt::IProvider* prompts();

    void recomputeDiff();
    void applyDiffResult(std::vector<diff::Hunk> hunks, diffview::IntraLineSpans spans);
    void applyFillers();
    void goToHunk(int index);
    void onNextDifference();
    void onPreviousDifference();
    void syncScrollFrom(bool fromLeft);
    void showPaneContextMenu(bool left, std::int64_t position);
    void copyHunk(int index, bool toRight);
    void undoCopy();
    void setSideText(bool left, std::string text, std::int64_t caretLine);
    // True when the side was written.
    bool saveSide(bool left);
    void swapSides();
    void updateSummary();
    void updateSaveButtons();
    void positionIdenticalOverlay();
    void retranslateUi();

    // For the main window: theme and view-setting changes, Copy and Select All.
    void refreshChrome();
    void applyViewAids(bool showWhitespace, bool showEol, IEditorView::IndentGuideMode guides);
    IEditorView* lastFocusedView() const;

    IEditorView* leftView() const { return left_.get(); }
    IEditorView* rightView() const { return right_.get(); }
    const std::string& sideText(bool left) const { return left ? leftText_ : rightText_; }
    QString sidePath(bool left) const { return left ? leftPath_ : rightPath_; }
    bool isSideModified(bool left) const { return left ? leftModified_ : rightModified_; }
    bool hasUnsavedCopies() const { return leftModified_ || rightModified_; }
    bool isComputing() const { return computing_; }
    const std::vector<diff::Hunk>& hunks() const { return hunks_; }
    QString summaryText() const;
    QString sideTitle(bool left) const;
    std::size_t copyUndoDepth() const { return copyUndoStack_.size(); }

signals:
    // After every diff result shown (a dropped worker result does not count).
    void diffApplied();
    void sideModifiedChanged();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CopyUndo {
        bool leftSide = true;
        std::string text;
    };
    // What the file behind a side held when it was loaded or last saved.
    struct DiskState {
        bool known = false;
        QByteArray digest;
    };
    struct WorkerResult;

    void buildWidgets();
    void loadPane(IEditorView* view, const std::string& text, bool clearUndo);
    std::array<std::uint32_t, 4> rulerColors() const;
    diff::DiffOptions currentOptions() const;
    void startWorker(const diff::DiffOptions& options);
    void onWorkerResult(std::vector<diff::Hunk> hunks, diffview::IntraLineSpans spans);
    static DiskState readDiskState(const QString& path);
    bool confirmOverwriteOfChangedFile(bool left);

    std::unique_ptr<IEditorView> left_;
    std::unique_ptr<IEditorView> right_;
    QPointer<QWidget> leftHost_;
    QPointer<QWidget> rightHost_;
    std::string leftText_;
    std::string rightText_;
    std::string leftSavedText_;
    std::string rightSavedText_;
    QString leftPath_;
    QString rightPath_;
    QString leftTitle_;
    QString rightTitle_;
    DiskState leftDisk_;
    DiskState rightDisk_;
    bool leftModified_ = false;
    bool rightModified_ = false;
    std::vector<diff::Hunk> hunks_;
    std::vector<CopyUndo> copyUndoStack_;
    bool leftFocused_ = true;
    bool syncing_ = false;
    bool computing_ = false;
    bool recomputePending_ = false;
    QPointer<QThread> worker_;
    // Set when the running worker's result is no longer wanted.
    std::shared_ptr<std::atomic<bool>> workerCancel_;
    ShortcutRegistry* shortcuts_ = nullptr;
    std::function<prompt::IProvider*()> promptSource_;
    std::unique_ptr<prompt::IProvider> ownPrompts_;

    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* saveLeftButton_ = nullptr;
    QPushButton* saveRightButton_ = nullptr;
    QPushButton* swapButton_ = nullptr;
    QCheckBox* ignoreWhitespaceBox_ = nullptr;
    QCheckBox* ignoreCaseBox_ = nullptr;
    QCheckBox* alignedBox_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QLabel* identicalOverlay_ = nullptr;
    QLabel* leftTitleLabel_ = nullptr;
    QLabel* rightTitleLabel_ = nullptr;
    DiffOverviewRuler* ruler_ = nullptr;
    QShortcut* nextShortcut_ = nullptr;
    QShortcut* previousShortcut_ = nullptr;
    QShortcut* undoShortcut_ = nullptr;
};

} // namespace ZOQ
