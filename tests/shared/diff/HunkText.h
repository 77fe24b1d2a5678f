#pragma once

#include "shared/diff/Diff.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ZOQ::difftest {

// Hunks as "I{1,0,1,1} D{4,2,5,0}#1": kind, the four numbers, the move id
// when there is one. Test rows read like the rule they check.
inline QString hunkText(std::vector<diff::Hunk> const& hunks)
{
    QStringList parts;
    for (diff::Hunk const& h : hunks) {
        const char kind = h.kind == diff::HunkKind::Insert ? 'I' : h.kind == diff::HunkKind::Delete ? 'D' : 'C';
        QString part = QStringLiteral("%1{%2,%3,%4,%5}")
                           .arg(QLatin1Char(kind))
                           .arg(h.oldStart)
                           .arg(h.oldCount)
                           .arg(h.newStart)
                           .arg(h.newCount);
        if (h.moveId != 0)
            part += QStringLiteral("#%1").arg(h.moveId);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace ZOQ::difftest
