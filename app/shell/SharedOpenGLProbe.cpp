/*
 * Decides, from Qt plug-in metadata alone, whether any library in a folder or one level below asks
 * for shared OpenGL contexts. The scan stops at the first library that does.
 */
#include "shell/SharedOpenGLProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace ZOQ {

namespace {

bool requiresSharedContexts(const QFileInfo& file)
{
    // A file-name check drops non-library files before any metadata is read.
    if (!QLibrary::isLibrary(file.fileName()))
        return false;
    const QPluginLoader loader(file.absoluteFilePath());
    const QJsonValue flag = loader.metaData()
                                .value(QStringLiteral("MetaData"))
                                .toObject()
                                .value(QStringLiteral("requiresSharedOpenGLContexts"));
    // Only a JSON boolean true counts; a string "true", another type or a missing key gives false.
    return flag.isBool() && flag.toBool();
}

} // namespace

bool pluginsRequireSharedOpenGL(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QDir dir(folder);
    // Symbolic links are skipped for both files and subfolders.
    const auto fileFilter = QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot;
    QFileInfoList candidates = dir.entryInfoList(fileFilter, QDir::Unsorted);
    const QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                       QDir::Unsorted);
    for (const QFileInfo& sub : subfolders)
        candidates += QDir(sub.absoluteFilePath()).entryInfoList(fileFilter, QDir::Unsorted);
    for (const QFileInfo& file : candidates) {
        if (requiresSharedContexts(file))
            return true;
    }
    return false;
}

} // namespace ZOQ
