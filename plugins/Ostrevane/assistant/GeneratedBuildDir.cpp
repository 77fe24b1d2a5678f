/*
 * Creates, recognises and deletes the generated build folder. createGeneratedDir makes the folder
 * and writes the marker file into it; inspectGeneratedDir sorts a path into link or non-folder,
 * absent, a real folder with the marker, or one without; removeGeneratedDir deletes only a folder
 * sorted as ours, walking it without following links.
 */
#include "plugins/Ostrevane/assistant/GeneratedBuildDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZOQ::lsp {

namespace {

QString markerPath(const QString& dir)
{
    return dir + QLatin1Char('/') + QLatin1String(kGeneratedDirMarker);
}

// Deletes the tree below a real folder without following any link.
bool removeTreeNoFollow(const QString& dir)
{
    bool ok = true;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden
                                                          | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Links, even links to folders, are unlinked like plain files instead of being descended,
        // so nothing outside the tree is reached; ok sits on the right so every entry is still
        // tried after a failure.
        if (entry.isSymLink() || !entry.isDir())
            ok = QFile::remove(path) && ok;
        else
            ok = removeTreeNoFollow(path) && ok;
    }
    const QFileInfo self(dir);
    // The folder is removed through its parent; rmdir fails if any entry inside could not be
    // deleted.
    return QDir(self.absolutePath()).rmdir(self.fileName()) && ok;
}

} // namespace

GeneratedDirState inspectGeneratedDir(const QString& dir)
{
    const QFileInfo info(dir);
    if (info.isSymLink())
        return GeneratedDirState::Link;
    if (!info.exists())
        return GeneratedDirState::Absent;
    if (!info.isDir())
        return GeneratedDirState::Link;
    const QFileInfo marker(markerPath(dir));
    if (marker.isSymLink() || !marker.isFile())
        return GeneratedDirState::Foreign;
    return GeneratedDirState::Ours;
}

bool createGeneratedDir(const QString& dir)
{
    const QFileInfo info(dir);
    // mkdir fails when the folder already exists, so an existing folder never has a marker added.
    if (!QDir(info.absolutePath()).mkdir(info.fileName()))
        return false;
    QFile marker(markerPath(dir));
    // NewOnly refuses a marker that is already there.
    if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    marker.write("Made by Tarnwick for a generated compile_commands.json; deleted with this folder.\n");
    return marker.error() == QFileDevice::NoError;
}

bool removeGeneratedDir(const QString& dir)
{
    if (inspectGeneratedDir(dir) != GeneratedDirState::Ours)
        return false;
    return removeTreeNoFollow(dir);
}

} // namespace ZOQ::lsp
