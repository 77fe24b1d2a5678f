#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Copies of a file's content kept while the file itself is rewritten in
// place. Each copy has a record beside it naming the file it belongs to, so a
// copy left by a write that never finished (the program was killed) is found
// at the next start and offered to the user.
namespace ZOQ::recovery {

// The folder of the copies, private to the user: <per-user data>/Recovery,
// else <temp>/zoq-<uid>/Recovery. Created when missing; empty, with the reason
// in *error, when no private folder can be had.
QString recoveryFolder(QString* error = nullptr);

// Keeps `content`, the current content of `target`, with its record. Returns
// the copy's path, or empty with the reason in `error`.
QString keepCopy(const QString& target, const QByteArray& content, QString& error);

// Removes a copy and its record.
void dropCopy(const QString& copy);

struct LeftCopy {
    QString copy;   // the kept content
    QString target; // the file it was kept for
};

// The copies whose write never finished, oldest first.
std::vector<LeftCopy> leftCopies();

// Writes the copy back over its file, then drops the copy; false with the
// reason in `error` (the copy stays).
bool putBack(const LeftCopy& left, QString& error);

} // namespace ZOQ::recovery
