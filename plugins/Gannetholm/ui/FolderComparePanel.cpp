/*
 * Builds the folder-comparison panel: a status line, a toolbar of two blocks placed by
 * BlockFlowLayout, and a tree showing FolderCompareModel through DiffOnlyProxy. The panel runs no
 * comparison itself; it calls the compareRequested, copyRequested, compareFilesRequested and
 * openPairRequested callbacks, each checked before use, and is told of progress through
 * beginCompare and setResult. beginCompare records the roots and clears the tree; setResult
 * installs the finished tree and enables the buttons that need it. Indexes from the tree are proxy
 * indexes and go through mapToSource before the model turns them into nodes.
 */
#include "plugins/Gannetholm/ui/FolderComparePanel.h"

#include <algorithm>

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "fileio/AtomicWrite.h"
#include "plugins/Gannetholm/ui/BlockFlowLayout.h"
#include "plugins/Gannetholm/ui/DiffOnlyProxy.h"
#include "plugins/Gannetholm/ui/FolderCompareModel.h"
#include "plugins/Gannetholm/ui/ReportExport.h"

namespace ZOQ::foldercompare {

namespace {

// The object name lets the button be found with findChild.
QPushButton* button(QString const& text, char const* name, bool enabled)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setEnabled(enabled);
    return b;
}

QCheckBox* checkBox(QString const& text, char const* name)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    return box;
}

// An arrow button no wider than its glyph and the style's margins.
void narrowToGlyph(QPushButton* b)
{
    // Width is the text advance plus four button margins: an 8-pixel glyph with a 6-pixel margin
    // allows 32 pixels.
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text())
                       + 4 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b));
}

// Depth-first in stored child order, so the list follows tree order, which is what previous and
// next step through. Folders are never added; every file not Identical is, including one-sided and
// NotCompared ones.
void collectDiffering(PairNode const& node, std::vector<PairNode const*>& out)
{
    if (node.kind == NodeKind::File) {
        if (node.status != PairStatus::Identical)
            out.push_back(&node);
        return;
    }
    for (PairNode const& child : node.children)
        collectDiffering(child, out);
}

QString under(QString const& root, std::string const& relativePath)
{
    // Joins with a forward slash whatever the platform.
    return root + QLatin1Char('/') + QString::fromStdString(relativePath);
}

} // namespace

FolderComparePanel::FolderComparePanel(QWidget* parent)
    : QWidget(parent)
{
    status = new QLabel(tr("No comparison yet — choose two folders to compare."), this);
    status->setObjectName(QStringLiteral("statusLabel"));
    status->setWordWrap(true);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    // Created with toolbar as its parent, so it becomes the toolbar's layout.
    auto* flow = new BlockFlowLayout(toolbar);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(12);
    // Height-for-width lets the parent layout give the toolbar more height when its blocks stack.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    toolbar->setSizePolicy(policy);

    auto* buttons = new QWidget(toolbar);
    buttons->setObjectName(QStringLiteral("buttonBlock"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    chooseButton = button(tr("Choose Folders..."), "chooseButton", true);
    refreshButton = button(tr("Refresh"), "refreshButton", false);
    exportButton = button(tr("Export Report..."), "exportButton", false);
    // The arrows show only a glyph, so tooltip and accessible name carry a readable label.
    previousButton = button(QStringLiteral("↑"), "previousButton", false);
    nextButton = button(QStringLiteral("↓"), "nextButton", false);
    previousButton->setToolTip(tr("↑ Previous"));
    previousButton->setAccessibleName(tr("↑ Previous"));
    nextButton->setToolTip(tr("↓ Next"));
    nextButton->setAccessibleName(tr("↓ Next"));
    buttonRow->addWidget(chooseButton);
    buttonRow->addWidget(refreshButton);
    buttonRow->addWidget(exportButton);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(previousButton);
    buttonRow->addWidget(nextButton);
    // Run after the text is set, since the width is measured from it.
    narrowToGlyph(previousButton);
    narrowToGlyph(nextButton);

    auto* options = new QWidget(toolbar);
    options->setObjectName(QStringLiteral("optionBlock"));
    auto* optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(0, 0, 0, 0);
    ignoreWhitespaceBox = checkBox(tr("Ignore whitespace"), "ignoreWhitespaceBox");
    ignoreCaseBox = checkBox(tr("Ignore case"), "ignoreCaseBox");
    diffOnlyBox = checkBox(tr("Show only differences"), "diffOnlyBox");
    optionRow->addWidget(ignoreWhitespaceBox);
    optionRow->addWidget(ignoreCaseBox);
    optionRow->addWidget(diffOnlyBox);
    flow->addWidget(buttons);
    flow->addWidget(options);

    model = new FolderCompareModel(this);
    proxy = new DiffOnlyProxy(this);
    // The tree sees only the proxy; the model stays behind it.
    proxy->setSourceModel(model);
    tree = new QTreeView(this);
    tree->setObjectName(QStringLiteral("resultTree"));
    tree->setModel(proxy);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->header()->setStretchLastSection(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* column = new QVBoxLayout(this);
    column->addWidget(status);
    column->addWidget(toolbar);
    // Stretch 1 gives the tree all spare height.
    column->addWidget(tree, 1);

    connect(chooseButton, &QPushButton::clicked, this, &FolderComparePanel::onChooseClicked);
    connect(refreshButton, &QPushButton::clicked, this, &FolderComparePanel::onRefreshClicked);
    connect(exportButton, &QPushButton::clicked, this, &FolderComparePanel::onExportClicked);
    connect(previousButton, &QPushButton::clicked, this, &FolderComparePanel::onPreviousDifference);
    connect(nextButton, &QPushButton::clicked, this, &FolderComparePanel::onNextDifference);
    connect(ignoreWhitespaceBox, &QCheckBox::toggled, this, &FolderComparePanel::onIgnoreOptionsToggled);
    connect(ignoreCaseBox, &QCheckBox::toggled, this, &FolderComparePanel::onIgnoreOptionsToggled);
    connect(diffOnlyBox, &QCheckBox::toggled, this, &FolderComparePanel::onDiffOnlyToggled);
    connect(tree, &QTreeView::activated, this, &FolderComparePanel::onActivated);
    connect(tree, &QTreeView::customContextMenuRequested, this, &FolderComparePanel::onTreeContextMenu);
}

FolderComparePanel::~FolderComparePanel() = default;

void FolderComparePanel::promptChoose()
{
    onChooseClicked();
}

void FolderComparePanel::beginCompare(QString const& left, QString const& right)
{
    status->setText(tr("Comparing %1  ↔  %2").arg(left, right));
    leftRoot = left;
    rightRoot = right;
    // Drops the old result and empties the tree so nothing stale shows while the comparison runs;
    // refresh keeps its state.
    result.reset();
    exportButton->setEnabled(false);
    model->setRoot(nullptr);
}

void FolderComparePanel::setResult(std::shared_ptr<PairNode const> root)
{
    result = std::move(root);
    model->setRoot(result);
    // Depth 0 expands the top-level folders one level.
    tree->expandToDepth(0);
    tree->resizeColumnToContents(0);
    const bool shown = bool(result);
    exportButton->setEnabled(shown);
    // Refresh needs the callback and both roots, as requestRecompare does.
    refreshButton->setEnabled(shown && compareRequested && !leftRoot.isEmpty() && !rightRoot.isEmpty());
    // Counted over the whole result, not the filtered rows, so the arrows enable even when
    // diff-only hides nothing.
    const bool anyDifference = shown && !differingLeaves().empty();
    previousButton->setEnabled(anyDifference);
    nextButton->setEnabled(anyDifference);
}

bool FolderComparePanel::ignoreWhitespace() const
{
    return ignoreWhitespaceBox->isChecked();
}

bool FolderComparePanel::ignoreCase() const
{
    return ignoreCaseBox->isChecked();
}

std::vector<PairNode const*> FolderComparePanel::differingLeaves() const
{
    std::vector<PairNode const*> leaves;
    if (result)
        collectDiffering(*result, leaves);
    return leaves;
}

void FolderComparePanel::onChooseClicked()
{
    // Cancelling either dialog aborts without a request.
    const QString left = QFileDialog::getExistingDirectory(this, tr("Select the left folder"), QString(),
                                                           QFileDialog::ShowDirsOnly);
    if (left.isEmpty())
        return;
    const QString right = QFileDialog::getExistingDirectory(this, tr("Select the right folder"), QString(),
                                                            QFileDialog::ShowDirsOnly);
    if (right.isEmpty())
        return;
    // The chosen folders are not stored here; leftRoot and rightRoot change only in beginCompare.
    if (compareRequested)
        compareRequested(left, right);
}

void FolderComparePanel::requestRecompare()
{
    // Uses the last roots from beginCompare. The ignore options are not passed; they are read
    // through ignoreWhitespace() and ignoreCase().
    if (compareRequested && !leftRoot.isEmpty() && !rightRoot.isEmpty())
        compareRequested(leftRoot, rightRoot);
}

void FolderComparePanel::onRefreshClicked()
{
    requestRecompare();
}

void FolderComparePanel::onIgnoreOptionsToggled()
{
    // Changing an ignore option reruns the comparison, while diff-only only refilters the rows
    // shown.
    requestRecompare();
}

void FolderComparePanel::onDiffOnlyToggled(bool on)
{
    proxy->setDiffOnly(on);
}

void FolderComparePanel::onExportClicked()
{
    if (!result)
        return;
    const QString title = tr("Export Difference Report");
    QString selectedFilter;
    // The two filters are joined with ";;", and selectedFilter receives the one chosen.
    const QString path = QFileDialog::getSaveFileName(
        this, title, QString(), htmlReportFilter() + QStringLiteral(";;") + textReportFilter(), &selectedFilter);
    if (path.isEmpty())
        return;
    const QString report = reportFormatFor(selectedFilter, path) == ReportFormat::Html
                               ? htmlReport(leftRoot, rightRoot, *result)
                               : textReport(leftRoot, rightRoot, *result);
    // Written in text mode through writeAtomically; only a failed result is reported.
    const filewrite::WriteResult written = filewrite::writeAtomically(path, report.toUtf8(),
                                                                      QIODevice::WriteOnly | QIODevice::Text, {});
    if (!written.ok)
        QMessageBox::warning(this, title, tr("Could not write the report to:\n%1").arg(path));
}

PairNode const* FolderComparePanel::currentNode() const
{
    const QModelIndex current = tree->currentIndex();
    // The current index belongs to the proxy and must be mapped before the model can resolve it.
    return current.isValid() ? model->nodeForIndex(proxy->mapToSource(current)) : nullptr;
}

void FolderComparePanel::selectNode(PairNode const* node)
{
    const QModelIndex source = model->indexForNode(node);
    // A node the filter hides has no proxy index, and then nothing is selected.
    const QModelIndex shown = source.isValid() ? proxy->mapFromSource(source) : QModelIndex();
    if (!shown.isValid())
        return;
    tree->setCurrentIndex(shown);
    tree->scrollTo(shown);
}

void FolderComparePanel::stepDifference(bool forward)
{
    // With differing files A, B, C: from B forward goes to C, from C forward wraps to A, and from
    // a folder or no selection forward goes to A and back to C.
    const std::vector<PairNode const*> leaves = differingLeaves();
    if (leaves.empty())
        return;
    const auto at = std::find(leaves.begin(), leaves.end(), currentNode());
    if (at == leaves.end())
        selectNode(forward ? leaves.front() : leaves.back());
    else if (forward)
        selectNode(at + 1 == leaves.end() ? leaves.front() : *(at + 1));
    else
        selectNode(at == leaves.begin() ? leaves.back() : *(at - 1));
}

void FolderComparePanel::onPreviousDifference()
{
    stepDifference(false);
}

void FolderComparePanel::onNextDifference()
{
    stepDifference(true);
}

void FolderComparePanel::onActivated(QModelIndex const& index)
{
    PairNode const* node = model->nodeForIndex(proxy->mapToSource(index));
    // Only files open; folders just expand in the tree.
    if (openPairRequested && node && node->kind == NodeKind::File)
        openPairRequested(*node);
}

QString FolderComparePanel::absolutePathFor(PairNode const& node, bool preferRight) const
{
    // Folders yield an empty path, which the compare action checks for and skips.
    if (node.kind == NodeKind::Directory)
        return {};
    // A right-only file, or a file on both sides when preferRight is set, uses the right root;
    // anything else uses the left.
    if (node.presence == Side::Right || (node.presence == Side::Both && preferRight))
        return under(rightRoot, node.sidePath(Side::Right));
    return under(leftRoot, node.sidePath(Side::Left));
}

std::unique_ptr<QMenu> FolderComparePanel::contextMenuFor(QPoint const& position)
{
    auto menu = std::make_unique<QMenu>(this);
    const bool rooted = !leftRoot.isEmpty() && !rightRoot.isEmpty();
    // A click on empty space gives an invalid index and no node, leaving only the selection-based
    // action.
    PairNode const* node = model->nodeForIndex(proxy->mapToSource(tree->indexAt(position)));
    // Actions hold copies: a finishing comparison may replace the tree while the menu is open.
    if (node && rooted) {
        // A subfolder can be compared only when it exists on both sides.
        if (node->kind == NodeKind::Directory && node->presence == Side::Both && compareRequested) {
            const QString left = under(leftRoot, node->sidePath(Side::Left));
            const QString right = under(rightRoot, node->sidePath(Side::Right));
            menu->addAction(tr("Compare this subfolder"), this, [this, left, right] {
                if (compareRequested)
                    compareRequested(left, right);
            });
        }
        // Nodes with an empty relative path get no copy actions.
        if (!node->relativePath.empty() && copyRequested) {
            if (node->hasLeft()) {
                menu->addAction(tr("Copy to Right"), this, [this, copy = *node] {
                    if (copyRequested)
                        copyRequested(copy, true);
                });
            }
            if (node->hasRight()) {
                menu->addAction(tr("Copy to Left"), this, [this, copy = *node] {
                    if (copyRequested)
                        copyRequested(copy, false);
                });
            }
        }
    }
    std::vector<PairNode const*> files;
    // Column 0 gives one entry per selected row; folder rows are skipped.
    for (QModelIndex const& row : tree->selectionModel()->selectedRows(0)) {
        PairNode const* selected = model->nodeForIndex(proxy->mapToSource(row));
        if (selected && selected->kind == NodeKind::File)
            files.push_back(selected);
    }
    // Exactly two files: the first is taken from its left side unless right-only, the second from
    // its right side unless left-only. Selecting a.txt and b.txt, both present on both sides,
    // compares left/a.txt with right/b.txt.
    if (files.size() == 2 && compareFilesRequested) {
        const QString first = absolutePathFor(*files[0], false);
        const QString second = absolutePathFor(*files[1], true);
        menu->addAction(tr("Compare Selected Files"), this, [this, first, second] {
            if (compareFilesRequested && !first.isEmpty() && !second.isEmpty())
                compareFilesRequested(first, second);
        });
    }
    // No applicable action means no menu at all.
    if (menu->actions().isEmpty())
        return nullptr;
    return menu;
}

void FolderComparePanel::onTreeContextMenu(QPoint const& position)
{
    // exec blocks until the menu closes, and the unique_ptr then deletes it.
    std::unique_ptr<QMenu> menu = contextMenuFor(position);
    if (menu)
        menu->exec(tree->viewport()->mapToGlobal(position));
}

} // namespace ZOQ::foldercompare
