#pragma once

// Folders of real test plug-ins for discovery and activation tests. The
// libraries are built once into one folder; a test copies the ones it needs
// into a fresh temporary folder under the file names and layout it wants.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "support/TestPaths.h"

namespace zoqtest {

inline QString builtPluginPath(QString const& name)
{
    return zoqtest::binaryPath("/tests/pluginhost/testplugins/lib%1.so").arg(name);
}

// Copies the built plug-in `name` to `relativePath` below `root` (creating
// folders); returns the absolute path of the copy, empty on failure.
inline QString placePlugin(QString const& root, QString const& name, QString relativePath = {})
{
    if (relativePath.isEmpty())
        relativePath = QStringLiteral("lib%1.so").arg(name);
    QString const target = QDir(root).filePath(relativePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(builtPluginPath(name), target))
        return {};
    return QFileInfo(target).absoluteFilePath();
}

inline void writeTextFile(QString const& path, QByteArray const& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

inline bool contains(std::vector<std::string> const& lines, std::string const& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace zoqtest
