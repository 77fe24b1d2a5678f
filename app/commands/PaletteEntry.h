#pragma once

#include <cstdint>

#include <QString>

class QAction;

namespace ZOQ {

// One row of the command palette: a menu command, an open document, a file or
// a symbol. Which fields are set tells the kind.
struct PaletteEntry {
    QString label;
    QString detail;
    QAction* action = nullptr; // not owned
    std::int64_t documentId = -1;
    QString filePath;
    bool enabled = true;
    std::int32_t score = 0;
    QString symbolPath;
    std::int32_t line = -1; // 0 or more marks a symbol
    std::int32_t column = 0;
};

} // namespace ZOQ
