/*
 * Reads the freedesktop association files directly and never writes them. currentXdgEnvironment
 * takes a snapshot of the XDG folders and desktop names, with the standard fallbacks, and every
 * lookup works from that snapshot. The mimeapps lists are walked in lookup order, one group of
 * each key file is parsed, and a desktop id is resolved to an installed file so that
 * defaultApplicationFor can skip ids no longer installed.
 */
#include "plugins/Lanternby/assoc/XdgMimeApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZOQ::fileassoc {

namespace {

// Desktop files and mimeapps lists are small; anything larger is not one.
constexpr qint64 kMaxKeyFileBytes = 4 * 1024 * 1024;

// An unset or empty variable gives the fallback.
QString envPath(char const* name, QString const& fallback)
{
    const QString value = QString::fromLocal8Bit(qgetenv(name));
    return value.isEmpty() ? fallback : value;
}

// E.g. "/a::/b" gives {/a, /b}; empty parts are dropped.
QStringList envList(char const* name, QString const& fallback)
{
    QStringList list;
    for (QString const& part : envPath(name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        list << part;
    return list;
}

QString unescape(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            // Separators of lists (\;) stay escaped for the list splitter.
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

// A file that cannot be opened or exceeds the limit reads as empty, which keyFileGroup turns into
// no pairs.
QByteArray readSmallFile(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxKeyFileBytes)
        return {};
    return file.read(kMaxKeyFileBytes);
}

// The user's folder comes first, so their desktop files hide system ones with the same id.
QStringList applicationDirs(XdgEnvironment const& env)
{
    QStringList dirs{env.dataHome + QStringLiteral("/applications")};
    for (QString const& dir : env.dataDirs)
        dirs << dir + QStringLiteral("/applications");
    return dirs;
}

bool plausibleDesktopId(QString const& id)
{
    // size() > 8 needs a name before ".desktop"; with no '/' the id stays one name inside a
    // folder.
    return id.endsWith(QLatin1String(".desktop")) && id.size() > 8 && !id.contains(QLatin1Char('/'))
           && !id.startsWith(QLatin1Char('-')) && !id.startsWith(QLatin1Char('.'));
}

// "vendor-app.desktop" may live as vendor/app.desktop: each "-" is tried as a
// folder separator, left to right.
QString findInDir(QString const& dir, QString const& id)
{
    const QString direct = dir + QLatin1Char('/') + id;
    if (QFileInfo(direct).isFile())
        return direct;
    // E.g. "a-b-c.desktop" is tried as a-b-c.desktop, then a/b-c.desktop, then a/b/c.desktop,
    // stopping when a folder is missing.
    const qsizetype dash = id.indexOf(QLatin1Char('-'));
    // No dash, or a dash at the start, leaves nothing to split.
    if (dash <= 0)
        return {};
    const QString sub = dir + QLatin1Char('/') + id.left(dash);
    if (!QFileInfo(sub).isDir())
        return {};
    return findInDir(sub, id.mid(dash + 1));
}

} // namespace

XdgEnvironment currentXdgEnvironment()
{
    XdgEnvironment env;
    const QString home = QDir::homePath();
    env.configHome = envPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    env.configDirs = envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    env.dataHome = envPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    env.dataDirs = envList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    // Desktop names are lower-cased, so "KDE" looks for "kde-mimeapps.list".
    for (QString const& desktop : envList("XDG_CURRENT_DESKTOP", QString()))
        env.desktops << desktop.toLower();
    return env;
}

std::vector<std::pair<QString, QString>> keyFileGroup(QByteArray const& contents, QString const& group)
{
    std::vector<std::pair<QString, QString>> pairs;
    bool inGroup = false;
    for (QByteArray const& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any header ends the previous group; a later block with the same name is read again,
            // so its pairs follow the earlier ones.
            inGroup = line.endsWith(QLatin1Char(']')) && QStringView(line).mid(1, line.size() - 2) == group;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with nothing before it are skipped.
        if (eq <= 0)
            continue;
        pairs.emplace_back(line.left(eq).trimmed(), unescape(QStringView(line).mid(eq + 1).trimmed()));
    }
    return pairs;
}

QStringList mimeAppsListFiles(XdgEnvironment const& env)
{
    // The order is config home, config dirs, then application folders; in each, desktop-specific
    // lists come before the plain mimeapps.list, and the first match defaultApplicationFor finds
    // wins.
    QStringList folders{env.configHome};
    folders << env.configDirs;
    for (QString const& dir : applicationDirs(env))
        folders << dir;
    QStringList files;
    for (QString const& folder : folders) {
        for (QString const& desktop : env.desktops)
            files << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    }
    return files;
}

QString desktopFilePath(XdgEnvironment const& env, QString const& desktopId)
{
    if (!plausibleDesktopId(desktopId))
        return {};
    for (QString const& dir : applicationDirs(env)) {
        const QString found = findInDir(dir, desktopId);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

std::optional<QString> defaultApplicationFor(XdgEnvironment const& env, QString const& mimeType)
{
    if (mimeType.isEmpty())
        return std::nullopt;
    for (QString const& file : mimeAppsListFiles(env)) {
        if (!QFileInfo(file).isFile())
            continue;
        for (auto const& [key, value] : keyFileGroup(readSmallFile(file), QStringLiteral("Default Applications"))) {
            if (key != mimeType)
                continue;
            // Within a matching entry the ';'-separated ids are tried in order and the first
            // installed one is the answer; an entry with none installed lets the search go on.
            for (QString const& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString trimmed = id.trimmed();
                if (!desktopFilePath(env, trimmed).isEmpty())
                    return trimmed;
            }
        }
    }
    return std::nullopt;
}

QString desktopEntryName(QByteArray const& contents)
{
    // The key is compared exactly, so localised Name[..] keys are never chosen.
    for (auto const& [key, value] : keyFileGroup(contents, QStringLiteral("Desktop Entry"))) {
        if (key == QLatin1String("Name"))
            return value;
    }
    return {};
}

} // namespace ZOQ::fileassoc
