#pragma once

// Theme files written for the tests of the theme editor.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace themetest {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small theme file: id, name, variant and a default background.
inline QByteArray themeJson(const char* id, const char* name, const char* variant = "light",
                            const char* background = "#102030")
{
    return QByteArray("{\n  \"id\": \"") + id + "\",\n  \"name\": \"" + name + "\",\n  \"variant\": \"" + variant
           + "\",\n  \"defaultBack\": \"" + background + "\"\n}\n";
}

} // namespace themetest
