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

// The reverse, for rows that give hunks as input; the kind letter is taken
// as written.
inline std::vector<diff::Hunk> hunksFromText(QString const& text)
{
    std::vector<diff::Hunk> hunks;
    for (QString const& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype close = part.indexOf(QLatin1Char('}'));
        const QStringList n = part.mid(2, close - 2).split(QLatin1Char(','));
        const QChar kind = part.at(0);
        diff::Hunk h{n.value(0).toLongLong(),
                     n.value(1).toLongLong(),
                     n.value(2).toLongLong(),
                     n.value(3).toLongLong(),
                     kind == QLatin1Char('I')   ? diff::HunkKind::Insert
                     : kind == QLatin1Char('D') ? diff::HunkKind::Delete
                                                : diff::HunkKind::Change,
                     0};
        if (part.size() > close + 2 && part.at(close + 1) == QLatin1Char('#'))
            h.moveId = part.mid(close + 2).toLongLong();
        hunks.push_back(h);
    }
    return hunks;
}

} // namespace ZOQ::difftest
