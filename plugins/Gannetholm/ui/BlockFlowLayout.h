#pragma once

#include <QLayout>
#include <QList>

namespace ZOQ::foldercompare {

// Places its blocks side by side when they all fit, else each on a line of
// its own; it never mixes the two.
class BlockFlowLayout : public QLayout {
public:
    explicit BlockFlowLayout(QWidget* parent = nullptr);
    ~BlockFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(QRect const& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    int gap() const;
    int doLayout(QRect const& rect, bool apply) const;

    QList<QLayoutItem*> items;
};

} // namespace ZOQ::foldercompare
