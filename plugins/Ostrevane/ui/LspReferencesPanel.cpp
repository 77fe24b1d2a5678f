/*
 * Builds the References dock as a header label over a one-column tree, fills the tree from
 * reference rows that were built elsewhere, and turns activation of a reference row into a call to
 * the stored callback with its path, line and column. setResults replaces the whole tree on each
 * call. The callback is read only at activation, so setOnActivate may come before or after
 * setResults.
 */
#include "plugins/Ostrevane/ui/LspReferencesPanel.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ZOQ::lsp {

LspReferencesPanel::LspReferencesPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("referencesHeader"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("referencesTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setUniformRowHeights(true);
    layout->addWidget(header_, 0);
    layout->addWidget(tree_, 1);
    connect(tree_, &QTreeWidget::itemActivated, this, &LspReferencesPanel::onItemActivated);
}

void LspReferencesPanel::setHeader(const QString& text)
{
    header_->setText(text);
}

void LspReferencesPanel::setResults(const std::vector<ReferenceRow>& rows)
{
    tree_->clear();
    QTreeWidgetItem* fileRow = nullptr;
    std::string fileDisplayPath;
    for (const ReferenceRow& row : rows) {
        // A new file row starts whenever the display path changes, so rows of one file that are
        // not adjacent produce two file rows for that file.
        if (!fileRow || row.displayPath != fileDisplayPath) {
            fileRow = new QTreeWidgetItem(tree_);
            fileRow->setText(0, QString::fromStdString(row.displayPath));
            fileRow->setFirstColumnSpanned(true);
            fileRow->setExpanded(true);
            fileDisplayPath = row.displayPath;
        }
        auto* item = new QTreeWidgetItem(fileRow);
        item->setText(0, QStringLiteral("%1: %2")
                             .arg(static_cast<qint64>(row.line) + 1)
                             .arg(QString::fromStdString(row.lineText).trimmed()));
        item->setData(0, kPathRole, QString::fromStdString(row.path));
        item->setData(0, kLineRole, row.line);
        item->setData(0, kColumnRole, row.column);
    }
}

void LspReferencesPanel::setOnActivate(ActivateFunction onActivate)
{
    onActivate_ = std::move(onActivate);
}

void LspReferencesPanel::onItemActivated(QTreeWidgetItem* item, int /*column*/)
{
    if (!item || !onActivate_)
        return;
    const QVariant path = item->data(0, kPathRole);
    // File rows carry no path data, so activating one does nothing.
    if (!path.isValid())
        return;
    onActivate_(path.toString().toStdString(), item->data(0, kLineRole).toInt(), item->data(0, kColumnRole).toInt());
}

} // namespace ZOQ::lsp
