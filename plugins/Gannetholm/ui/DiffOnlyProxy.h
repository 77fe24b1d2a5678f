#pragma once

#include <QSortFilterProxyModel>

namespace ZOQ::foldercompare {

// "Show only differences": hides identical files and the folders that hold
// nothing else. Rows keep the model's order.
class DiffOnlyProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit DiffOnlyProxy(QObject* parent = nullptr);

    void setDiffOnly(bool on);
    bool isDiffOnly() const { return diffOnly; }

protected:
    bool filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const override;

private:
    bool diffOnly = false;
};

} // namespace ZOQ::foldercompare
