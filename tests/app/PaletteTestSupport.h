#pragma once

#include <vector>

#include <QStringList>

#include "commands/PaletteEntry.h"

// The labels of palette rows in order, for comparing whole lists at once.
inline QStringList labelsOf(const std::vector<ZOQ::PaletteEntry>& entries)
{
    QStringList labels;
    for (const ZOQ::PaletteEntry& e : entries)
        labels << e.label;
    return labels;
}
