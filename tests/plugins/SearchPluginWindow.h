/*
 * Sets up a test process and a shown main window so search plug-in tests can drive the shipped
 * plug-ins the way a user does. prepareApplication fixes the names and format QSettings uses, and
 * points the plug-in and resource folders at the build and source trees through environment
 * variables. It also places both data folders inside the test's sandbox. Window owns one
 * MainWindow and reads its private state to reach the plug-in host, the editor service and the
 * status bar. The free helpers find a plug-in's top-level dialog by object name and act on its
 * child widgets through QTest.
 */
#pragma once

// The shipped plug-ins as a user gets them: loaded by the real plug-in host
// from the build's plug-in folder into a real main window on screen, with the
// program's settings file in the test's HOME.

#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow/MainWindow.h"
#include "services/MainWindowEditorService.h"
#include "mainwindow/MainWindowImpl.h"
#include "services/MainWindowMenuBridge.h"
#include "services/MainWindowStatusBar.h"
#include "editor/IEditorView.h"
#include "pluginhost/IPluginHost.h"
#include "support/TestPaths.h"

namespace searchplugins {

inline void prepareApplication(QTemporaryDir const& sandbox)
{
    // A QSettings built later with no arguments uses these two names and the INI format, so tests
    // and plug-ins share one settings file.
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    qputenv("ZOQ_PLUGIN_DIR", zoqtest::binaryPathBytes("/Plugins"));
    qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    // Both data folders sit under the sandbox, which QTemporaryDir removes by default when it is
    // destroyed.
    qputenv("ZOQ_USER_DATA_DIR", (sandbox.path() + QStringLiteral("/userdata")).toUtf8());
    qputenv("ZOQ_PLUGIN_DATA_DIR", (sandbox.path() + QStringLiteral("/plugindata")).toUtf8());
}

class Window {
public:
    Window()
        : window(std::make_unique<ZOQ::MainWindow>())
    {
        // The sink ignores every message, so anything the window reports through it is dropped.
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        window->resize(900, 600);
        // The window must be visible before focusEditor can wait for it to become the active
        // window.
        window->show();
    }

    // Tests reach the MainWindow through these operators, while Window keeps ownership of it.
    ZOQ::MainWindow& operator*() const { return *window; }
    ZOQ::MainWindow* operator->() const { return window.get(); }

    // A plug-in that is loaded but not active counts as not loaded, and so does an id that matches
    // no plug-in.
    bool isLoaded(std::string const& id) const
    {
        for (const auto& plugin : window->privateState()->pluginHost->loadedPlugins()) {
            if (plugin.info.id == id && plugin.active)
                return true;
        }
        return false;
    }

    ZOQ::plugin::IEditorService& editor() const { return *window->privateState()->editorService; }
    // Each accessor reads the document that is active at the moment of the call, so it follows
    // later opens and tab switches.
    std::uint64_t doc() const { return editor().activeDocument(); }
    std::string text() const { return editor().text(doc()); }
    ZOQ::plugin::MatchRange selection() const { return editor().selectionRange(doc()); }
    QString status() const { return window->privateState()->statusBar->messageText(); }
    void clearStatus() const { window->privateState()->statusBar->clearMessage(); }

    std::uint64_t open(std::string const& content) const
    {
        const std::uint64_t id = window->createUntitledDocument(content, "");
        // The caret goes to offset 0, so every test starts from the same selection whatever the
        // editor chose.
        editor().setSelection(id, {0, 0});
        return id;
    }

    // The editor view with the keyboard focus in the active main window.
    QWidget* focusEditor() const
    {
        window->activateWindow();
        // If the window does not become active within QTest's default wait, nothing gets focus and
        // press sends no key.
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        window->currentEditor()->grabFocus();
        // The widget that really holds focus after grabFocus is returned, so key events go where
        // the user's keys would go.
        return QApplication::focusWidget();
    }

    // A key as the user presses it in the document.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        if (QWidget* target = focusEditor())
            QTest::keyClick(target, key, modifiers);
    }

    QMenu* menu(QString const& key) const
    {
        for (QAction* action : window->menuBar()->actions()) {
            // Menus are matched by their logical key, not by their visible text, and the first
            // match wins; nullptr means no such menu.
            if (action->menu() && ZOQ::MainWindowMenuBridge::logicalKeyOf(action) == key)
                return action->menu();
        }
        return nullptr;
    }

    QStringList menuTexts(QString const& key) const
    {
        QStringList texts;
        if (QMenu* found = menu(key)) {
            for (QAction* action : found->actions())
                texts << (action->isSeparator() ? QStringLiteral("-")
                                                : ZOQ::MainWindowMenuBridge::stripMnemonic(action->text()));
        }
        return texts;
    }

private:
    std::unique_ptr<ZOQ::MainWindow> window;
};

// A top-level dialog of a plug-in, found by its object name.
template <typename T = QWidget>
T* topLevel(QString const& name)
{
    // When no widget has the name, or the first one with it is not a T, the result is null; later
    // widgets with the same name are never tried.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            return qobject_cast<T*>(widget);
    }
    return nullptr;
}

// Types text into an editable combo box the way a user does.
inline void typeInto(QWidget* dialog, const char* boxName, QString const& text)
{
    auto* box = dialog->findChild<QComboBox*>(QLatin1String(boxName));
    // On failure QVERIFY returns from this helper and records the failure, so no keys are sent.
    QVERIFY(box);
    // Selecting all and pressing Delete empties the field first, so the box ends up holding
    // exactly the typed text.
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
}

inline void click(QWidget* dialog, const char* buttonName)
{
    auto* button = dialog->findChild<QAbstractButton*>(QLatin1String(buttonName));
    QVERIFY(button);
    // A disabled button fails the test instead of taking a click that would do nothing.
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QStringList items(QWidget* dialog, const char* boxName)
{
    QStringList texts;
    // A missing box gives an empty list; otherwise the item texts come back in box order.
    if (auto* box = dialog->findChild<QComboBox*>(QLatin1String(boxName))) {
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    }
    return texts;
}

inline bool checked(QWidget* dialog, const char* name)
{
    auto* button = dialog->findChild<QAbstractButton*>(QLatin1String(name));
    // A missing button reads as unchecked.
    return button && button->isChecked();
}

} // namespace searchplugins
