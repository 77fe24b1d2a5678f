/*
 * Lets QTest print a TextStats as one line of labelled counters when a comparison of two of them
 * fails.
 */
#pragma once

#include <QByteArray>

#include "plugins/Rathvelle/engine/DocumentStats.h"

namespace ZOQ::docstats {
// Failed comparisons print every counter.
inline char* toString(const TextStats& s)
{
    // qstrdup returns a new[] copy, which QTest deletes after it has printed the failure message.
    return qstrdup(QByteArray("lines ") + QByteArray::number(s.lines) + " words " + QByteArray::number(s.words)
                   + " chars " + QByteArray::number(s.characters) + " noSpaces "
                   + QByteArray::number(s.charactersNoSpaces) + " bytes " + QByteArray::number(s.bytes) + " crlf "
                   + QByteArray::number(s.crlf) + " lf " + QByteArray::number(s.lf) + " cr "
                   + QByteArray::number(s.cr));
}
} // namespace ZOQ::docstats
