/*
 * A side-by-side comparison widget built on two editor views. Each side's text is held here as a
 * string and loaded into a read-only pane; every change goes through these strings and then
 * recomputeDiff. The diff runs inline for small inputs and on a worker thread otherwise, and its
 * hunks drive line markers, intra-line highlights, alignment fillers, the overview ruler and the
 * summary. Copying hunks between sides changes the stored text and keeps an undo stack. A save
 * checks that the file on disk still has the digest recorded earlier and writes through QSaveFile.
 * syncing_ stops scroll syncing from feeding back into itself, and computing_ blocks edits while a
 * worker runs.
 */
#include "compare/DiffCompareView.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "commands/ShortcutRegistry.h"
#include "fileio/EncodedRead.h"
#include "prompts/PromptProvider.h"
#include "prompts/QtPromptProvider.h"
#include "shared/diffview/DiffOverviewRuler.h"

namespace ZOQ {

namespace {

// Fallback ruler colours, indexed in the order rulerColors uses: added, removed, changed, moved.
constexpr std::array<std::uint32_t, 4> kDefaultRulerColors{0x00C000, 0xE02020, 0xE0A000, 0x2060E0};

// True when widget is host itself or lies inside it; a null pointer on either side gives false.
bool widgetInside(const QWidget* widget, const QWidget* host)
{
    return widget && host && (widget == host || host->isAncestorOf(widget));
}

QKeySequence nextDefault()
{
    return QKeySequence(Qt::ALT | Qt::Key_Down);
}

QKeySequence previousDefault()
{
    return QKeySequence(Qt::ALT | Qt::Key_Up);
}

// A loaded translation picks its own plural form; without one the English forms are chosen here.
QString countedDifferences(int n)
{
    // With a count, translate substitutes %n even when no translation exists. So output equal to
    // the substituted source means no translation was found. Example: n = 1 gives "1
    // difference(s)", which matches, so "1 difference" is returned.
    const char* source = "%n difference(s)";
    const QString text = QCoreApplication::translate("ZOQ::DiffCompareView", source, nullptr, n);
    const QString number = QString::number(n);
    if (text != QString::fromLatin1(source).replace(QLatin1String("%n"), number))
        return text;
    return (n == 1 ? QStringLiteral("%n difference") : QStringLiteral("%n differences"))
        .replace(QLatin1String("%n"), number);
}

} // namespace

DiffCompareView::DiffCompareView(std::unique_ptr<IEditorView> leftView, std::unique_ptr<IEditorView> rightView,
                                 const QString& leftTitle, const QString& rightTitle, std::string leftText,
                                 std::string rightText, bool ignoreWhitespace, bool ignoreCase, const QString& leftPath,
                                 const QString& rightPath, ShortcutRegistry* shortcuts, QWidget* parent)
    : QWidget(parent)
    , left_(std::move(leftView))
    , right_(std::move(rightView))
    , leftText_(std::move(leftText))
    , rightText_(std::move(rightText))
    , leftPath_(leftPath)
    , rightPath_(rightPath)
    , leftTitle_(leftTitle)
    , rightTitle_(rightTitle)
    , shortcuts_(shortcuts)
{
    // Saved texts start equal to the given texts, so neither side counts as modified until a copy
    // changes it.
    leftSavedText_ = leftText_;
    rightSavedText_ = rightText_;
    leftHost_ = left_ ? left_->nativeHost() : nullptr;
    rightHost_ = right_ ? right_->nativeHost() : nullptr;
    // What is on disk now is what a later save must find there.
    leftDisk_ = readDiskState(leftPath_);
    rightDisk_ = readDiskState(rightPath_);

    // Widgets are built before the check boxes are set, and the toggled connections come later, so
    // setting the initial options starts no recompute.
    buildWidgets();
    ignoreWhitespaceBox_->setChecked(ignoreWhitespace);
    ignoreCaseBox_->setChecked(ignoreCase);

    for (IEditorView* view : {left_.get(), right_.get()}) {
        if (!view)
            continue;
        view->setWordWrapEnabled(false);
        // Undo history is cleared only for this first load, so the initial text cannot be undone
        // away.
        loadPane(view, view == left_.get() ? leftText_ : rightText_, true);
    }

    connect(previousButton_, &QPushButton::clicked, this, &DiffCompareView::onPreviousDifference);
    connect(nextButton_, &QPushButton::clicked, this, &DiffCompareView::onNextDifference);
    connect(ignoreWhitespaceBox_, &QCheckBox::toggled, this, [this] { recomputeDiff(); });
    connect(ignoreCaseBox_, &QCheckBox::toggled, this, [this] { recomputeDiff(); });
    connect(alignedBox_, &QCheckBox::toggled, this, [this] { applyFillers(); });
    connect(saveLeftButton_, &QPushButton::clicked, this, [this] { saveSide(true); });
    connect(saveRightButton_, &QPushButton::clicked, this, [this] { saveSide(false); });
    connect(swapButton_, &QPushButton::clicked, this, &DiffCompareView::swapSides);

    auto makeShortcut = [this](const QKeySequence& keys, void (DiffCompareView::*slot)(), const char* id,
                               const QString& title) {
        auto* shortcut = new QShortcut(keys, this);
        // The shortcuts fire only while focus is inside this view, so other compare tabs and
        // editors keep the same keys. The registry binds each instance under the Compare scope
        // with these keys as defaults.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setObjectName(QString::fromLatin1(id));
        connect(shortcut, &QShortcut::activated, this, slot);
        if (shortcuts_)
            shortcuts_->bindInstance(id, shortcut, tr("Compare"), ShortcutScope::Compare, keys, title);
        return shortcut;
    };
    nextShortcut_ = makeShortcut(nextDefault(), &DiffCompareView::onNextDifference, "core.compare.nextDifference",
                                 tr("Next Difference"));
    previousShortcut_ = makeShortcut(previousDefault(), &DiffCompareView::onPreviousDifference,
                                     "core.compare.previousDifference", tr("Previous Difference"));
    undoShortcut_ = makeShortcut(QKeySequence(QKeySequence::Undo), &DiffCompareView::undoCopy, "core.compare.undoCopy",
                                 tr("Undo Copied Change"));

    for (bool side : {true, false}) {
        IEditorView* view = side ? left_.get() : right_.get();
        if (!view)
            continue;
        // The menu may change this pane's text: it runs once the view's own callback has returned.
        view->setOnContextMenuRequested([this, side](const IEditorView::ContextMenuTarget& target) {
            const std::int64_t position = target.position;
            QTimer::singleShot(0, this, [this, side, position] { showPaneContextMenu(side, position); });
            // Returning true tells the editor view that the menu request was handled.
            return true;
        });
        // Each caret move scrolls the other pane to match, unless syncing_ marks a move made by
        // this class.
        view->setOnCaretChanged([this, side] { syncScrollFrom(side); });
    }

    retranslateUi();
    // The first diff runs last, once every widget and callback exists.
    recomputeDiff();
}

DiffCompareView::~DiffCompareView()
{
    // The callbacks are cleared first, so the editors cannot call into this view while it is being
    // destroyed.
    for (IEditorView* view : {left_.get(), right_.get()}) {
        if (view) {
            view->setOnCaretChanged({});
            view->setOnContextMenuRequested({});
        }
    }
    // A running diff is told to stop; it does so before its next sweep, so
    // closing the tab does not wait for a search it no longer needs.
    if (workerCancel_)
        workerCancel_->store(true);
    if (worker_ && worker_->isRunning())
        worker_->wait();
    // The views go last, after the widgets that show them.
    std::unique_ptr<IEditorView> left = std::move(left_);
    std::unique_ptr<IEditorView> right = std::move(right_);
    // The hosts are detached so that QWidget's child deletion, which runs after this body, does
    // not reach them; they are destroyed together with their views just below.
    if (leftHost_)
        leftHost_->setParent(nullptr);
    if (rightHost_)
        rightHost_->setParent(nullptr);
    right.reset();
    left.reset();
}

void DiffCompareView::setPromptSource(std::function<prompt::IProvider*()> source)
{
    promptSource_ = std::move(source);
}

void DiffCompareView::setPromptProvider(prompt::IProvider* provider)
{
    promptSource_ = [provider] { return provider; };
}

// Uses the prompt source when it returns a provider; otherwise it creates a local Qt provider once
// and reuses it.
prompt::IProvider* DiffCompareView::prompts()
{
    if (promptSource_) {
        if (prompt::IProvider* provider = promptSource_())
            return provider;
    }
    if (!ownPrompts_)
        ownPrompts_ = std::make_unique<prompt::QtPromptProvider>();
    return ownPrompts_.get();
}

void DiffCompareView::buildWidgets()
{
    previousButton_ = new QPushButton(this);
    previousButton_->setObjectName(QStringLiteral("comparePrevious"));
    nextButton_ = new QPushButton(this);
    nextButton_->setObjectName(QStringLiteral("compareNext"));
    ignoreWhitespaceBox_ = new QCheckBox(this);
    ignoreWhitespaceBox_->setObjectName(QStringLiteral("compareIgnoreWhitespace"));
    ignoreCaseBox_ = new QCheckBox(this);
    ignoreCaseBox_->setObjectName(QStringLiteral("compareIgnoreCase"));
    alignedBox_ = new QCheckBox(this);
    alignedBox_->setObjectName(QStringLiteral("compareAligned"));
    alignedBox_->setChecked(true);
    swapButton_ = new QPushButton(this);
    swapButton_->setObjectName(QStringLiteral("compareSwap"));
    saveLeftButton_ = new QPushButton(this);
    saveLeftButton_->setObjectName(QStringLiteral("compareSaveLeft"));
    saveRightButton_ = new QPushButton(this);
    saveRightButton_->setObjectName(QStringLiteral("compareSaveRight"));
    // A save button is shown only for a side with a file, and it stays disabled until that side is
    // modified.
    saveLeftButton_->setVisible(!leftPath_.isEmpty());
    saveRightButton_->setVisible(!rightPath_.isEmpty());
    saveLeftButton_->setEnabled(false);
    saveRightButton_->setEnabled(false);
    summaryLabel_ = new QLabel(this);
    summaryLabel_->setObjectName(QStringLiteral("compareSummary"));

    auto* toolRow = new QHBoxLayout;
    toolRow->addWidget(previousButton_);
    toolRow->addWidget(nextButton_);
    toolRow->addSpacing(12);
    toolRow->addWidget(ignoreWhitespaceBox_);
    toolRow->addWidget(ignoreCaseBox_);
    toolRow->addWidget(alignedBox_);
    toolRow->addSpacing(12);
    toolRow->addWidget(swapButton_);
    toolRow->addWidget(saveLeftButton_);
    toolRow->addWidget(saveRightButton_);
    toolRow->addStretch();
    toolRow->addWidget(summaryLabel_);

    // Remembers which pane last took focus; focus moving anywhere else leaves the choice
    // unchanged.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (widgetInside(now, leftHost_))
            leftFocused_ = true;
        else if (widgetInside(now, rightHost_))
            leftFocused_ = false;
    });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    // label is a reference, so each call fills the title-label member passed in.
    auto column = [splitter](QLabel*& label, const QString& title, QWidget* host) {
        auto* holder = new QWidget(splitter);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        label = new QLabel(title, holder);
        label->setToolTip(title);
        layout->addWidget(label);
        if (host)
            layout->addWidget(host, 1);
        splitter->addWidget(holder);
    };
    column(leftTitleLabel_, leftTitle_, leftHost_);
    column(rightTitleLabel_, rightTitle_, rightHost_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    ruler_ = new DiffOverviewRuler(this);
    ruler_->setTickColorProvider([this] { return rulerColors(); });
    connect(ruler_, &DiffOverviewRuler::hunkClicked, this, &DiffCompareView::goToHunk);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    body->addWidget(splitter, 1);
    body->addWidget(ruler_);

    auto* window = new QVBoxLayout(this);
    window->addLayout(toolRow);
    window->addLayout(body, 1);

    identicalOverlay_ = new QLabel(this);
    identicalOverlay_->setObjectName(QStringLiteral("compareIdenticalOverlay"));
    identicalOverlay_->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the overlay to the panes beneath it.
    identicalOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    identicalOverlay_->setStyleSheet(
        QStringLiteral("background: rgba(127, 127, 127, 48);border-radius: 8px; padding: 14px 22px;font-size: 14pt;"));
    identicalOverlay_->hide();
}

// The panes are read-only, so the text is set with writing briefly allowed. Marking the view
// unmodified keeps the editor's own modified state out of the picture, because this class tracks
// changes itself.
void DiffCompareView::loadPane(IEditorView* view, const std::string& text, bool clearUndo)
{
    if (!view)
        return;
    view->setReadOnly(false);
    view->setText(text);
    if (clearUndo)
        view->clearUndoHistory();
    view->setModified(false);
    view->setReadOnly(true);
}

// Takes the diff colours from the left editor's theme and uses the defaults for any colour the
// theme leaves unset.
std::array<std::uint32_t, 4> DiffCompareView::rulerColors() const
{
    if (!left_)
        return kDefaultRulerColors;
    const EditorDecorationColors colors = left_->decorationColors();
    return {
        colors.diffAddedBack.value_or(kDefaultRulerColors[0]), colors.diffRemovedBack.value_or(kDefaultRulerColors[1]),
        colors.diffChangedBack.value_or(kDefaultRulerColors[2]), colors.diffMovedBack.value_or(kDefaultRulerColors[3])};
}

diff::DiffOptions DiffCompareView::currentOptions() const
{
    diff::DiffOptions options;
    options.ignoreWhitespace = ignoreWhitespaceBox_->isChecked();
    options.ignoreCase = ignoreCaseBox_->isChecked();
    // The edit cost is capped at kMaxEditCost, which bounds the diff search on very different
    // inputs.
    options.maxEditCost = kMaxEditCost;
    return options;
}

// When a worker is still running, this only marks the request, and onWorkerResult starts it again.
// Inputs whose combined size exceeds kSynchronousLimit bytes go to a worker; smaller ones are
// diffed here at once.
void DiffCompareView::recomputeDiff()
{
    const diff::DiffOptions options = currentOptions();
    if (computing_) {
        recomputePending_ = true;
        return;
    }
    if (std::int64_t(leftText_.size() + rightText_.size()) > kSynchronousLimit) {
        startWorker(options);
        return;
    }
    std::vector<diff::Hunk> hunks = diff::diff(leftText_, rightText_, options);
    diffview::IntraLineSpans spans = diffview::intraLineRanges(hunks, leftText_, rightText_, options);
    applyDiffResult(std::move(hunks), std::move(spans));
}

void DiffCompareView::startWorker(const diff::DiffOptions& options)
{
    // While computing, navigation and swapping are disabled and the summary shows the in-progress
    // text.
    computing_ = true;
    previousButton_->setEnabled(false);
    nextButton_->setEnabled(false);
    swapButton_->setEnabled(false);
    identicalOverlay_->hide();
    updateSummary();

    // A new flag for each run, shared with the thread; the destructor sets it to stop the search.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    workerCancel_ = cancel;
    diff::DiffOptions taskOptions = options;
    QPointer<DiffCompareView> self(this);
    QThread* thread = QThread::create(
        [self, cancel, taskOptions, leftCopy = leftText_, rightCopy = rightText_]() mutable {
            diff::DiffOptions optionsWithCancel = taskOptions;
            // Only the diff search gets the cancel flag; the intra-line pass runs without it, and
            // the flag is checked between the steps.
            optionsWithCancel.cancel = cancel.get();
            std::vector<diff::Hunk> hunks = diff::diff(leftCopy, rightCopy, optionsWithCancel);
            if (cancel->load())
                return;
            diffview::IntraLineSpans spans = diffview::intraLineRanges(hunks, leftCopy, rightCopy, taskOptions);
            if (cancel->load())
                return;
            // The view waits for this thread before it goes, so it is still there to post to.
            QMetaObject::invokeMethod(
                self.data(),
                [self, cancel, hunks = std::move(hunks), spans = std::move(spans)]() mutable {
                    // The result is posted back to the view's thread and checked again there: a
                    // view that is gone, or a run that was cancelled meanwhile, drops it.
                    if (self && !cancel->load())
                        self->onWorkerResult(std::move(hunks), std::move(spans));
                },
                Qt::QueuedConnection);
        });
    // The thread object deletes itself once it finishes.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    worker_ = thread;
    thread->start(QThread::InheritPriority);
}

void DiffCompareView::onWorkerResult(std::vector<diff::Hunk> hunks, diffview::IntraLineSpans spans)
{
    // A result that arrives after another recompute was requested is thrown away, and the diff is
    // run again on the current texts.
    computing_ = false;
    workerCancel_.reset();
    if (recomputePending_) {
        // Texts or options changed while it ran: this result is stale.
        recomputePending_ = false;
        recomputeDiff();
        return;
    }
    applyDiffResult(std::move(hunks), std::move(spans));
}

void DiffCompareView::applyDiffResult(std::vector<diff::Hunk> hunks, diffview::IntraLineSpans spans)
{
    hunks_ = std::move(hunks);
    if (left_) {
        left_->setLineMarkers(diffview::sideLineMarkers(hunks_, true));
        left_->setDiffHighlights(spans.left);
    }
    if (right_) {
        right_->setLineMarkers(diffview::sideLineMarkers(hunks_, false));
        right_->setDiffHighlights(spans.right);
    }
    previousButton_->setEnabled(!hunks_.empty());
    nextButton_->setEnabled(!hunks_.empty());
    swapButton_->setEnabled(true);
    // No hunks means identical texts, so the centred overlay is shown and positioned.
    identicalOverlay_->setVisible(hunks_.empty());
    if (hunks_.empty())
        positionIdenticalOverlay();
    applyFillers();
    // The ruler scales its ticks by the left side's line count.
    ruler_->setData(hunks_, std::int64_t(diff::splitLines(leftText_).size()));
    updateSummary();
    emit diffApplied();
}

// Unchecking Aligned passes empty filler lists, which removes the padding from both panes.
void DiffCompareView::applyFillers()
{
    const bool aligned = alignedBox_->isChecked();
    if (left_)
        left_->setLineFillers(aligned ? diffview::fillersFromHunks(hunks_, true)
                                      : std::vector<std::pair<std::int64_t, std::int32_t>>{});
    if (right_)
        right_->setLineFillers(aligned ? diffview::fillersFromHunks(hunks_, false)
                                       : std::vector<std::pair<std::int64_t, std::int32_t>>{});
}

void DiffCompareView::goToHunk(int index)
{
    if (!left_ || !right_ || index < 0 || index >= int(hunks_.size()))
        return;
    const diff::Hunk& hunk = hunks_[std::size_t(index)];
    syncing_ = true;
    left_->setCaretPosition({hunk.oldStart, 0});
    right_->setCaretPosition({hunk.newStart, 0});
    const std::int64_t third = std::max<std::int64_t>(1, left_->visibleLineCount() / 3);
    left_->scrollToDocLine(std::max<std::int64_t>(0, hunk.oldStart - third));
    // Aligned panes share display lines; otherwise the left top line is mapped through the hunks
    // to the matching right line.
    if (alignedBox_->isChecked())
        right_->scrollToDisplayLine(left_->firstVisibleDisplayLine());
    else
        right_->scrollToDocLine(diffview::mapTopLine(hunks_, left_->firstVisibleDocLine(), true));
    syncing_ = false;
    left_->grabFocus();
    leftFocused_ = true;
}

void DiffCompareView::onNextDifference()
{
    if (hunks_.empty() || !left_)
        return;
    // Past the last hunk the search gives -1, which wraps to the first hunk.
    int index = diffview::nextHunkIndex(hunks_, left_->caretPosition().line);
    if (index < 0)
        index = 0;
    goToHunk(index);
}

void DiffCompareView::onPreviousDifference()
{
    if (hunks_.empty() || !left_)
        return;
    // Before the first hunk the search gives -1, which wraps to the last hunk.
    int index = diffview::previousHunkIndex(hunks_, left_->caretPosition().line);
    if (index < 0)
        index = int(hunks_.size()) - 1;
    goToHunk(index);
}

void DiffCompareView::syncScrollFrom(bool fromLeft)
{
    if (syncing_ || !left_ || !right_)
        return;
    IEditorView* source = fromLeft ? left_.get() : right_.get();
    IEditorView* other = fromLeft ? right_.get() : left_.get();
    syncing_ = true;
    if (alignedBox_->isChecked())
        other->scrollToDisplayLine(source->firstVisibleDisplayLine());
    else
        other->scrollToDocLine(diffview::mapTopLine(hunks_, source->firstVisibleDocLine(), fromLeft));
    syncing_ = false;
}

void DiffCompareView::showPaneContextMenu(bool left, std::int64_t position)
{
    IEditorView* view = left ? left_.get() : right_.get();
    if (!view)
        return;
    // The click offset is turned into a line of the stored text for that side, and the nearest
    // hunk on that side is looked up; -1 disables both copy actions.
    const std::int64_t line = diffview::lineFromOffset(left ? leftText_ : rightText_, position);
    const int hunk = diffview::hunkNearLine(hunks_, line, left);
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setEnabled(view->hasSelection());
    QAction* selectAll = menu.addAction(tr("Select &all"));
    menu.addSeparator();
    QAction* toRight = menu.addAction(tr("Copy change to &right"));
    // A copy needs a hunk, a file on the destination side and no diff in progress, because hunks_
    // would be out of date while a worker runs.
    toRight->setEnabled(hunk >= 0 && !rightPath_.isEmpty() && !computing_);
    QAction* toLeft = menu.addAction(tr("Copy change to &left"));
    toLeft->setEnabled(hunk >= 0 && !leftPath_.isEmpty() && !computing_);
    QAction* undo = menu.addAction(tr("&Undo copy"));
    undo->setEnabled(!copyUndoStack_.empty());
    QPointer<DiffCompareView> self(this);
    // exec runs a nested event loop in which the view may be destroyed, hence the guard checked
    // right after it.
    QAction* chosen = menu.exec(QCursor::pos());
    if (!self || !chosen)
        return;
    if (chosen == copy)
        view->copy();
    else if (chosen == selectAll)
        view->selectAll();
    else if (chosen == toRight)
        copyHunk(hunk, true);
    else if (chosen == toLeft)
        copyHunk(hunk, false);
    else if (chosen == undo)
        undoCopy();
}

void DiffCompareView::copyHunk(int index, bool toRight)
{
    // A change only goes to a side that has a file to be saved to.
    if (computing_ || index < 0 || index >= int(hunks_.size()) || (toRight ? rightPath_ : leftPath_).isEmpty())
        return;
    const diff::Hunk hunk = hunks_[std::size_t(index)];
    const bool destinationLeft = !toRight;
    // The destination's whole previous text is pushed, so undoCopy can restore it exactly.
    copyUndoStack_.push_back({destinationLeft, destinationLeft ? leftText_ : rightText_});
    std::string text = diffview::applyHunkCopy(leftText_, rightText_, hunk, toRight);
    // The caret goes to the hunk's start on the destination side.
    setSideText(destinationLeft, std::move(text), destinationLeft ? hunk.oldStart : hunk.newStart);
}

void DiffCompareView::undoCopy()
{
    if (copyUndoStack_.empty())
        return;
    CopyUndo entry = std::move(copyUndoStack_.back());
    copyUndoStack_.pop_back();
    // A caret line of -1 leaves the caret where the reload put it.
    setSideText(entry.leftSide, std::move(entry.text), -1);
}

void DiffCompareView::setSideText(bool left, std::string text, std::int64_t caretLine)
{
    std::string& side = left ? leftText_ : rightText_;
    side = std::move(text);
    // Both top lines are read before the reload and restored after the recompute, so the reload
    // does not move the view.
    const std::int64_t leftTop = left_ ? left_->firstVisibleDocLine() : 0;
    const std::int64_t rightTop = right_ ? right_->firstVisibleDocLine() : 0;
    IEditorView* view = left ? left_.get() : right_.get();
    syncing_ = true;
    if (view) {
        loadPane(view, side, false);
        if (caretLine >= 0)
            view->setCaretPosition({caretLine, 0});
    }
    syncing_ = false;
    const bool wasModified = isSideModified(left);
    (left ? leftModified_ : rightModified_) = side != (left ? leftSavedText_ : rightSavedText_);
    updateSaveButtons();
    recomputeDiff();
    syncing_ = true;
    if (left_)
        left_->scrollToDocLine(leftTop);
    if (right_)
        right_->scrollToDocLine(rightTop);
    syncing_ = false;
    // The signal fires only when the side's modified state actually flips.
    if (wasModified != isSideModified(left))
        emit sideModifiedChanged();
}

// State with known false when the path is empty or the file cannot be opened or read; otherwise
// known, with the SHA-256 digest of the file's contents.
DiffCompareView::DiskState DiffCompareView::readDiskState(const QString& path)
{
    DiskState state;
    if (path.isEmpty())
        return state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return state;
    state.known = true;
    state.digest = hash.result();
    return state;
}

bool DiffCompareView::confirmOverwriteOfChangedFile(bool left)
{
    const QString& path = left ? leftPath_ : rightPath_;
    const DiskState& known = left ? leftDisk_ : rightDisk_;
    const DiskState now = readDiskState(path);
    // Two unknown states also match, for example a file missing at compare time that is still
    // missing; any other difference asks the user.
    if (now.known == known.known && now.digest == known.digest)
        return true;
    prompt::Request question;
    question.id = "compareOverwriteChanged";
    question.kind = prompt::Kind::Warning;
    question.title = tr("Compare");
    question.text = now.known ? tr("'%1' has changed on disk since it was compared.\nOverwrite it with this side?")
                                    .arg(QFileInfo(path).fileName())
                              : tr("'%1' is no longer on disk as it was compared.\nWrite this side to it?")
                                    .arg(QFileInfo(path).fileName());
    question.buttons = {{prompt::Button::Custom2, tr("&Overwrite")}, {prompt::Button::Cancel, QString()}};
    question.defaultButton = prompt::Button::Cancel;
    // The question offers only Overwrite and Cancel, with Cancel as the default.
    return prompts()->ask(this, question) == prompt::Button::Custom2;
}

bool DiffCompareView::saveSide(bool left)
{
    const QString path = left ? leftPath_ : rightPath_;
    if (path.isEmpty())
        return false;
    QPointer<DiffCompareView> self(this);
    // A dialog may have run its event loop, so the view is checked again after every question.
    if (!confirmOverwriteOfChangedFile(left) || !self)
        return false;
    const std::string& text = left ? leftText_ : rightText_;
    // The bytes use the encoding detected in the file as it is now.
    encoding::EncodingId id = encread::detectFileEncoding(path);
    encread::ConversionReport report;
    QByteArray bytes = encread::encodeFromUtf8(id, text, &report);
    if (!report.complete) {
        // Never write substitutes for what the file's encoding cannot hold.
        prompt::Request question;
        question.id = "compareSaveEncodingLoss";
        question.kind = prompt::Kind::Warning;
        question.title = tr("Compare");
        question.text = tr("'%1' is in %2, which cannot represent every character of this side.\nSave it as UTF-8 "
                           "instead?")
                            .arg(QFileInfo(path).fileName(),
                                 QString::fromUtf8(encoding::displayName(id).data(),
                                                   qsizetype(encoding::displayName(id).size())));
        question.buttons = {{prompt::Button::Custom1, tr("Save as &UTF-8")}, {prompt::Button::Cancel, QString()}};
        question.defaultButton = prompt::Button::Cancel;
        if (prompts()->ask(this, question) != prompt::Button::Custom1 || !self)
            return false;
        id = encoding::EncodingId::Utf8;
        // No report is taken for the UTF-8 encoding, which can hold every character of the text.
        bytes = encread::encodeFromUtf8(id, text, nullptr);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any of the three steps leaves the old file in place.
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes) != bytes.size())
        error = file.errorString();
    else if (!file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        file.cancelWriting();
        prompt::Request message;
        message.id = "compareSaveFailed";
        message.kind = prompt::Kind::Warning;
        message.title = tr("Compare");
        message.text = tr("Could not save '%1':\n%2").arg(path, error);
        message.buttons = {{prompt::Button::Ok, QString()}};
        message.defaultButton = prompt::Button::Ok;
        prompts()->ask(this, message);
        return false;
    }
    // The file is written even if the view is gone, so success is reported without updating state.
    if (!self)
        return true;
    (left ? leftSavedText_ : rightSavedText_) = text;
    (left ? leftModified_ : rightModified_) = false;
    (left ? leftDisk_ : rightDisk_) = DiskState{true, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
    updateSaveButtons();
    emit sideModifiedChanged();
    return true;
}

void DiffCompareView::swapSides()
{
    // Blocked while a worker runs, because its result would belong to the sides before the swap.
    if (computing_)
        return;
    std::swap(leftText_, rightText_);
    std::swap(leftSavedText_, rightSavedText_);
    std::swap(leftPath_, rightPath_);
    std::swap(leftModified_, rightModified_);
    std::swap(leftDisk_, rightDisk_);
    std::swap(leftTitle_, rightTitle_);
    // Undo entries flip sides so that each restores the pane where its text now lives.
    for (CopyUndo& entry : copyUndoStack_)
        entry.leftSide = !entry.leftSide;
    leftTitleLabel_->setText(leftTitle_);
    leftTitleLabel_->setToolTip(leftTitle_);
    rightTitleLabel_->setText(rightTitle_);
    rightTitleLabel_->setToolTip(rightTitle_);
    syncing_ = true;
    // Both panes are reloaded without clearing undo, and syncing_ keeps the reloads from driving
    // the scroll sync.
    loadPane(left_.get(), leftText_, false);
    loadPane(right_.get(), rightText_, false);
    syncing_ = false;
    saveLeftButton_->setVisible(!leftPath_.isEmpty());
    saveRightButton_->setVisible(!rightPath_.isEmpty());
    updateSaveButtons();
    recomputeDiff();
}

QString DiffCompareView::summaryText() const
{
    return summaryLabel_ ? summaryLabel_->text() : QString();
}

QString DiffCompareView::sideTitle(bool left) const
{
    return left ? leftTitle_ : rightTitle_;
}

void DiffCompareView::updateSummary()
{
    if (computing_)
        summaryLabel_->setText(tr("Comparing…"));
    else if (hunks_.empty())
        summaryLabel_->setText(tr("Files are identical"));
    else
        summaryLabel_->setText(countedDifferences(int(hunks_.size())));
}

void DiffCompareView::updateSaveButtons()
{
    saveLeftButton_->setEnabled(leftModified_);
    saveRightButton_->setEnabled(rightModified_);
}

void DiffCompareView::positionIdenticalOverlay()
{
    identicalOverlay_->adjustSize();
    // Centres the overlay in this widget and raises it above the panes. It runs on resize and
    // after retranslation, because the overlay's size follows its text.
    identicalOverlay_->move((width() - identicalOverlay_->width()) / 2, (height() - identicalOverlay_->height()) / 2);
    identicalOverlay_->raise();
}

void DiffCompareView::retranslateUi()
{
    previousButton_->setText(tr("↑ &Previous"));
    nextButton_->setText(tr("↓ &Next"));
    ignoreWhitespaceBox_->setText(tr("Ignore &whitespace"));
    ignoreCaseBox_->setText(tr("Ignore &case"));
    alignedBox_->setText(tr("&Aligned"));
    alignedBox_->setToolTip(tr("Pad the shorter side of each change so matched lines stay side by side"));
    saveLeftButton_->setText(tr("Save &left"));
    saveRightButton_->setText(tr("Save &right"));
    swapButton_->setText(tr("S&wap sides"));
    identicalOverlay_->setText(tr("Files are identical"));
    positionIdenticalOverlay();
    updateSummary();
}

void DiffCompareView::refreshChrome()
{
    ruler_->update();
}

void DiffCompareView::applyViewAids(bool showWhitespace, bool showEol, IEditorView::IndentGuideMode guides)
{
    for (IEditorView* view : {left_.get(), right_.get()}) {
        if (!view)
            continue;
        view->setWhitespaceVisible(showWhitespace);
        view->setEolVisible(showEol);
        view->setIndentationGuides(guides);
    }
}

// Picks the pane that last took focus, as tracked by the focusChanged connection.
IEditorView* DiffCompareView::lastFocusedView() const
{
    return leftFocused_ ? left_.get() : right_.get();
}

void DiffCompareView::changeEvent(QEvent* event)
{
    // Retranslates before the base handler runs, which then processes the same event.
    if (event && event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void DiffCompareView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionIdenticalOverlay();
}

} // namespace ZOQ
