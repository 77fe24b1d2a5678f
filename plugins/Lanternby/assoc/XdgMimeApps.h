#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The freedesktop files that say which application opens a MIME type: the
// mimeapps.list files and the desktop files they name, read in-process.
namespace ZOQ::fileassoc {

struct XdgEnvironment {
    QString configHome;
    QStringList configDirs;
    QString dataHome;
    QStringList dataDirs;
    QStringList desktops; // XDG_CURRENT_DESKTOP, lower case, in order
};

// The variables of this process, with the freedesktop defaults for unset ones.
XdgEnvironment currentXdgEnvironment();

// The key-value pairs of one [group] of a desktop-entry style file, in file
// order; comments, other groups and lines without "=" are skipped, and the
// escapes \s \n \t \r \\ are decoded.
std::vector<std::pair<QString, QString>> keyFileGroup(QByteArray const& contents, QString const& group);

// The mimeapps.list files in the order the desktop consults them: per folder
// the desktop-specific files first, the config folders before the data folders.
QStringList mimeAppsListFiles(XdgEnvironment const& env);

// The installed desktop file of an id such as "tarnwick.desktop" (a "-" of the
// id may stand for a subfolder), or empty.
QString desktopFilePath(XdgEnvironment const& env, QString const& desktopId);

// The default application of a MIME type: in the first mimeapps.list whose
// [Default Applications] names the type, the first named id that is installed.
std::optional<QString> defaultApplicationFor(XdgEnvironment const& env, QString const& mimeType);

// The Name of a desktop file's [Desktop Entry], empty when it has none.
QString desktopEntryName(QByteArray const& contents);

} // namespace ZOQ::fileassoc
