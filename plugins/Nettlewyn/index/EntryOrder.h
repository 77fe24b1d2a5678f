#pragma once

#include <QCollator>
#include <QString>

namespace ZOQ::workspace {

// The order of the workspace panel: folders first, then names in natural,
// case-blind order (file2 before file10, apple before Banana), ties broken
// case-sensitively so that the order is total.
class EntryOrder {
public:
    EntryOrder();
    bool less(QString const& nameA, bool aIsFolder, QString const& nameB, bool bIsFolder) const;

private:
    QCollator collator;
};

} // namespace ZOQ::workspace
