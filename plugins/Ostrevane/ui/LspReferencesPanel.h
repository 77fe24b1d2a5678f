#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "plugins/Ostrevane/ui/ReferenceRows.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace ZOQ::lsp {

// The References dock: a header line over a tree of file rows, each holding
// its references. Activating a reference row reports its location; the panel
// never talks to a server.
class LspReferencesPanel : public QWidget {
    Q_OBJECT

public:
    using ActivateFunction = std::function<void(const std::string& path, int line, int column)>;

    // Item data of a reference row, column 0; file rows carry none.
    static constexpr int kPathRole = Qt::UserRole;
    static constexpr int kLineRole = Qt::UserRole + 1;
    static constexpr int kColumnRole = Qt::UserRole + 2;

    explicit LspReferencesPanel(QWidget* parent = nullptr);

    void setHeader(const QString& text);
    // Rows of one file are grouped while they follow each other.
    void setResults(const std::vector<ReferenceRow>& rows);
    void setOnActivate(ActivateFunction onActivate);

    QLabel* headerLabel() const { return header_; }
    QTreeWidget* tree() const { return tree_; }

private slots:
    void onItemActivated(QTreeWidgetItem* item, int column);

private:
    QLabel* header_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    ActivateFunction onActivate_;
};

} // namespace ZOQ::lsp
