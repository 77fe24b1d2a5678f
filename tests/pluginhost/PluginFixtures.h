#pragma once

// Folders of real test plug-ins for discovery and activation tests. The
// libraries are built once into one folder; a test copies the ones it needs
// into a fresh temporary folder under the file names and layout it wants.

#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "plugin/LogLevel.h"

namespace zoqtest {

inline QString builtPluginPath(QString const& name)
{
    return QStringLiteral(ZOQ_BINARY_DIR "/tests/pluginhost/testplugins/lib%1.so").arg(name);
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

// Messages of one level (or all), in the order logged.
template <typename Logger>
std::vector<std::string> messages(Logger& logger, std::optional<ZOQ::plugin::LogLevel> level = std::nullopt)
{
    std::vector<std::string> result;
    for (auto const& [entryLevel, text] : logger.entries) {
        if (!level || *level == entryLevel)
            result.push_back(text);
    }
    return result;
}

template <typename Logger>
bool hasMessage(Logger& logger, ZOQ::plugin::LogLevel level, std::string const& text)
{
    for (auto const& [entryLevel, entryText] : logger.entries) {
        if (entryLevel == level && entryText == text)
            return true;
    }
    return false;
}

} // namespace zoqtest
