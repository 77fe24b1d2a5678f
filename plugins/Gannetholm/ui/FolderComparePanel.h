#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "plugins/Gannetholm/engine/PairNode.h"

class QCheckBox;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace ZOQ::foldercompare {

class DiffOnlyProxy;
class FolderCompareModel;

// The dock panel: a toolbar, a status line and the tree of the last
// comparison. It compares, opens and copies nothing itself; it asks its
// owner through the four callbacks and shows the tree it is given.
class FolderComparePanel : public QWidget {
    Q_OBJECT
public:
    explicit FolderComparePanel(QWidget* parent = nullptr);
    ~FolderComparePanel() override;

    // The same as pressing Choose Folders.
    void promptChoose();
    void beginCompare(QString const& left, QString const& right);
    // Shows a finished tree; null empties the panel.
    void setResult(std::shared_ptr<PairNode const> root);
    bool ignoreWhitespace() const;
    bool ignoreCase() const;
    // Every File node whose status is not Identical, depth-first in tree order.
    std::vector<PairNode const*> differingLeaves() const;
    QString leftRootPath() const { return leftRoot; }
    QString rightRootPath() const { return rightRoot; }
    // The context menu for a point of the tree's viewport; null when it would be empty.
    std::unique_ptr<QMenu> contextMenuFor(QPoint const& position);

    std::function<void(QString const& left, QString const& right)> compareRequested;
    std::function<void(PairNode const& node)> openPairRequested;
    std::function<void(QString const& left, QString const& right)> compareFilesRequested;
    std::function<void(PairNode const& node, bool toRight)> copyRequested;

private slots:
    void onChooseClicked();
    void onRefreshClicked();
    void onExportClicked();
    void onPreviousDifference();
    void onNextDifference();
    void onIgnoreOptionsToggled();
    void onDiffOnlyToggled(bool on);
    void onActivated(QModelIndex const& index);
    void onTreeContextMenu(QPoint const& position);

private:
    PairNode const* currentNode() const;
    void selectNode(PairNode const* node);
    void stepDifference(bool forward);
    void requestRecompare();
    QString absolutePathFor(PairNode const& node, bool preferRight) const;

    QLabel* status = nullptr;
    QTreeView* tree = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QCheckBox* ignoreWhitespaceBox = nullptr;
    QCheckBox* ignoreCaseBox = nullptr;
    QCheckBox* diffOnlyBox = nullptr;
    FolderCompareModel* model = nullptr;
    DiffOnlyProxy* proxy = nullptr;
    std::shared_ptr<PairNode const> result;
    QString leftRoot;
    QString rightRoot;
};

} // namespace ZOQ::foldercompare
