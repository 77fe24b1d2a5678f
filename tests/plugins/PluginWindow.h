#pragma once

// One shipped plug-in loaded by the real plug-in host into the real main
// window, with real Scintilla views: what the tests of the editing-command
// plug-ins share. The plug-in library is copied into a folder of its own, so
// that the window loads it alone, whatever else the build ships.

#include <QtTest>

#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "commands/CommandPalette.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "services/MainWindowMenuBridge.h"
#include "commands/ShortcutRegistry.h"
#include "editor/IEditorView.h"
#include "support/TestPaths.h"

namespace plugintest {

using IEditorViewPtr = ZOQ::IEditorView*;

// Call from initTestCase, before the first window.
inline void prepareEnvironment(const QTemporaryDir& sandbox, const QString& pluginFile)
{
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    const QString folder = sandbox.filePath("plugins");
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QFileInfo(pluginFile).fileName());
    QFile::remove(copy);
    QVERIFY2(QFile::copy(pluginFile, copy), qPrintable(pluginFile));
    qputenv("ZOQ_PLUGIN_DIR", folder.toUtf8());
    qputenv("ZOQ_PLUGIN_PATH", QByteArray());
    qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
    qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
}

inline std::unique_ptr<ZOQ::MainWindow> makeWindow()
{
    auto window = std::make_unique<ZOQ::MainWindow>();
    window->setMessageSink([](const char*, const QString&, const QString&) {});
    window->resize(900, 600);
    return window;
}

inline bool pluginIsActive(const ZOQ::MainWindow& window, const std::string& id)
{
    if (!window.privateState()->pluginHost)
        return false;
    for (const auto& plugin : window.privateState()->pluginHost->loadedPlugins()) {
        if (plugin.info.id == id && plugin.active)
            return true;
    }
    return false;
}

// The entry at a menu path such as {"Edit", "Lines", "Join Lines"}.
inline QAction* menuEntry(const ZOQ::MainWindow& window, const QStringList& path)
{
    QList<QAction*> actions = window.menuBar()->actions();
    for (qsizetype i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : actions) {
            const QString key = i == 0 ? ZOQ::MainWindowMenuBridge::logicalKeyOf(action)
                                       : ZOQ::MainWindowMenuBridge::stripMnemonic(action->text());
            if (!action->isSeparator() && key == path[i])
                found = action;
        }
        if (!found || i + 1 == path.size())
            return found;
        if (!found->menu())
            return nullptr;
        actions = found->menu()->actions();
    }
    return nullptr;
}

inline QString paletteLabel(const QStringList& path)
{
    return path.join(QString::fromUtf8(" \u203A "));
}

// The command palette's row for the entry, chosen and run; the palette runs
// it from the event loop, which this waits for.
inline void runFromPalette(ZOQ::MainWindow& window, const QStringList& path)
{
    window.onViewCommandPalette();
    ZOQ::CommandPalette* palette = window.ensurePalette();
    QVERIFY(palette->isVisible());
    palette->queryField()->setText(path.last());
    int row = -1;
    for (std::size_t i = 0; i < palette->visible().size(); ++i) {
        if (palette->visible()[i].label == paletteLabel(path))
            row = static_cast<int>(i);
    }
    QVERIFY2(row >= 0, qPrintable(paletteLabel(path)));
    QAction* action = palette->visible()[static_cast<std::size_t>(row)].action;
    QVERIFY(action);
    bool ran = false;
    const QMetaObject::Connection once = QObject::connect(action, &QAction::triggered, [&ran] { ran = true; });
    palette->list()->setCurrentRow(row);
    palette->activateCurrent();
    QTRY_VERIFY(ran);
    QObject::disconnect(once);
}

inline void runFromMenu(const ZOQ::MainWindow& window, const QStringList& path)
{
    QAction* action = menuEntry(window, path);
    QVERIFY2(action, qPrintable(path.join('/')));
    QVERIFY2(action->isEnabled(), qPrintable(path.join('/')));
    action->trigger();
}

// Runs the entry from its menu or, with fromPalette, from the command palette.
inline void run(ZOQ::MainWindow& window, const QStringList& path, bool fromPalette)
{
    if (fromPalette)
        runFromPalette(window, path);
    else
        runFromMenu(window, path);
}

// Writes the file and opens it as the current document.
inline ZOQ::IEditorView* openFile(ZOQ::MainWindow& window, const QTemporaryDir& files, const QString& name,
                                  const QByteArray& bytes)
{
    const QString path = files.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    file.close();
    if (window.openFileAsDocument(path) == 0)
        return nullptr;
    return window.currentEditor();
}

inline QByteArray textOf(const ZOQ::IEditorView& view)
{
    const std::string text = view.text();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString statusMessage(const ZOQ::MainWindow& window)
{
    return window.privateState()->statusBar->messageText();
}

inline void clearStatus(ZOQ::MainWindow& window)
{
    window.privateState()->statusBar->clearMessage();
}

// A test's window with the plug-in, and a folder for the files it opens.
struct Session {
    QTemporaryDir sandbox;
    QTemporaryDir files;
    std::unique_ptr<ZOQ::MainWindow> window;
    QStringList menu; // the plug-in's menu path, such as {"Edit", "Lines"}

    QStringList entry(const QString& title) const { return QStringList(menu) << title; }
    IEditorViewPtr open(const QByteArray& bytes, const QString& name = QStringLiteral("text.txt"))
    {
        return openFile(*window, files, name, bytes);
    }
    void runMenu(const QString& title) { runFromMenu(*window, entry(title)); }
    void run(const QString& title, bool fromPalette) { plugintest::run(*window, entry(title), fromPalette); }
};

} // namespace plugintest
