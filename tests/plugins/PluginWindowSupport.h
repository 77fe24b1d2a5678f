#pragma once

// What the tests of shipped plug-ins in the real main window share: the
// plug-in libraries copied into a folder of their own that the plug-in host
// reads (ZOQ_PLUGIN_DIR), the program's settings identity, and helpers to
// reach the window's menus, docks and status bar.

#include <initializer_list>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "mainwindow/MainWindow.h"
#include "app/MainWindowFixture.h"
#include "mainwindow/MainWindowImpl.h"
#include "services/MainWindowMenuBridge.h"

namespace plugintest {

// Copies the plug-in files into `sandbox`/plugins and points the host there only.
inline bool installPlugins(const QTemporaryDir& sandbox, std::initializer_list<const char*> libraries)
{
    useProgramSettingsIdentity();
    const QString plugins = sandbox.filePath(QStringLiteral("plugins"));
    QDir().mkpath(plugins);
    for (const char* library : libraries) {
        const QString source = QString::fromUtf8(library);
        const QString target = plugins + QLatin1Char('/') + QFileInfo(source).fileName();
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return false;
    }
    qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
    qputenv("ZOQ_PLUGIN_PATH", QByteArray());
    qputenv("ZOQ_RESOURCE_DIR", QByteArray(ZOQ_SOURCE_DIR "/resources"));
    qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath(QStringLiteral("userdata")).toUtf8());
    qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath(QStringLiteral("plugindata")).toUtf8());
    return true;
}

inline QAction* menuItem(const QMenuBar* bar, const QString& menuKey, const QString& text)
{
    for (QAction* top : bar->actions()) {
        if (!top->menu() || ZOQ::MainWindowMenuBridge::logicalKeyOf(top) != menuKey)
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (ZOQ::MainWindowMenuBridge::stripMnemonic(action->text()) == text)
                return action;
        }
    }
    return nullptr;
}

inline QDockWidget* dock(const ZOQ::MainWindow& window, const char* id)
{
    return window.findChild<QDockWidget*>(QLatin1String(id));
}

inline bool pluginActive(const ZOQ::MainWindow& window, const char* id)
{
    for (const auto& plugin : window.privateState()->pluginHost->loadedPlugins()) {
        if (plugin.info.id == id && plugin.active)
            return true;
    }
    return false;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace plugintest
