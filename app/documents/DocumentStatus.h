#pragma once

#include <cstdint>

#include <QString>

namespace ZOQ {

// What the status bar shows of the current document.
struct DocumentStatusFields {
    enum EolStyle : std::int32_t { Windows = 0, Unix = 1, Macintosh = 2 };

    std::int64_t length = 0;
    std::int64_t lines = 1;
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::int64_t position = 0;
    bool overtype = false;
    std::int32_t zoom = 100;
    QString encoding;
    EolStyle eol = Unix;
};

} // namespace ZOQ
