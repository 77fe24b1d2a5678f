#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// Writes a whole file so that readers see either the old or the new content.
namespace ZOQ::filewrite {

struct WriteResult {
    bool ok = false;
    std::string error; // error text of the last failed attempt; empty after success
    int attempts = 1;  // 1 to 4
    // Set when an in-place write failed and the file's previous content could
    // not be put back: the copy that holds it. Empty otherwise.
    std::string recoveryCopy;
};

// Writes `bytes` to `path` through a temporary file beside it that replaces
// the target on commit, with up to four attempts 15 ms apart; `beforeAttempt`
// (may be empty) runs before each. The new file gets the old one's mode, and
// its owner and group where this process may set them. When the folder
// cannot take a temporary file, or the target has other hard links, the
// existing target is written in place, but only after a copy of its content
// was kept in the recovery folder (see RecoveryCopies.h); such a write is
// never retried. Failures are returned, never thrown; a full disk says so.
WriteResult writeAtomically(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode,
                            const std::function<void()>& beforeAttempt);

// The same for content given in pieces written one after the other (a mark,
// then text that stays where it is), so that nothing is joined in memory.
// The pieces must stay valid until the call returns.
using Pieces = std::vector<QByteArrayView>;
WriteResult writeAtomically(const QString& path, const Pieces& pieces, QIODevice::OpenMode mode,
                            const std::function<void()>& beforeAttempt);

// Flushes the file and has the system put it on the disk; false on failure.
bool syncToDisk(QFile& file);

} // namespace ZOQ::filewrite
