/*
 * Finds the folder of shipped data: an environment override first, else a folder derived from the
 * executable's folder, trying the packaged layout and then a build tree's "resources" folder.
 */
#include "shared/ResourceDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "shared/ExecutablePath.h"

namespace ZOQ {

QString resourceBaseFrom(const QString& folder, bool inBundle)
{
    if (!inBundle)
        return folder;
#if defined(__APPLE__)
    return QDir::cleanPath(folder + QStringLiteral("/../Resources"));
#else
    // For example, "/opt/app/bin" becomes "/opt/app/share/tarnwick" once cleanPath folds the "..".
    return QDir::cleanPath(folder + QStringLiteral("/../share/tarnwick"));
#endif
}

QString resourceDirBeside(const QString& exeFolder)
{
    const QString packaged = resourceBaseFrom(exeFolder, true);
    if (QFileInfo(packaged).isDir())
        return packaged;
    const QString buildTree = QDir::cleanPath(exeFolder + QStringLiteral("/resources"));
    if (QFileInfo(buildTree).isDir())
        return buildTree;
    // When neither folder exists, the packaged path is still returned, so callers may get a
    // missing folder.
    return packaged;
}

QString resourceDir()
{
    const QByteArray fromEnv = qgetenv("ZOQ_RESOURCE_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(QString::fromUtf8(fromEnv));
    QString exeFolder;
    // The application object's view comes first; before that object exists, the operating system
    // reports the path, and a failure leaves exeFolder empty.
    if (QCoreApplication::instance() != nullptr)
        exeFolder = QCoreApplication::applicationDirPath();
    else if (const QString exe = platform::executablePath(); !exe.isEmpty())
        exeFolder = QFileInfo(exe).absolutePath();
    return resourceDirBeside(exeFolder);
}

} // namespace ZOQ
