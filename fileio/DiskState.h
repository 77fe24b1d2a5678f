#pragma once

#include <QString>

#include <cstdint>

namespace ZOQ {

// What a file on disk is at one moment, as finely as the system tells:
// another program's write changes it even within the same millisecond
// (the change time moves) or when the size stays.
struct DiskState {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const DiskState&, const DiskState&) = default;
};

DiskState diskStateOf(const QString& path);

} // namespace ZOQ
