#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// The row of a tree model reached by following names in column 0 from the
// top; invalid when a name is missing on the way.
inline QModelIndex rowByNames(QAbstractItemModel const& model, QStringList const& names)
{
    QModelIndex at;
    for (QString const& name : names) {
        QModelIndex next;
        for (int row = 0; row < model.rowCount(at) && !next.isValid(); ++row) {
            if (model.index(row, 0, at).data().toString() == name)
                next = model.index(row, 0, at);
        }
        if (!next.isValid())
            return {};
        at = next;
    }
    return at;
}
