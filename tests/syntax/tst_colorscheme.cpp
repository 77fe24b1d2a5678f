/*
 * Tests ColorSchemeWatcher together with the free functions setColorSchemeOverride,
 * systemColorScheme and darkPalette. It checks that each real change is signalled once, that a
 * preferred scheme overrides the desktop's and installs a matching palette, and that the scheme
 * falls back to palette lightness when no portal answers. init resets both the preferred scheme
 * and the override before every test, so each test starts light with nothing preferred.
 */
#include <QtTest>

#include <QApplication>
#if __has_include(<QDBusConnection>)
#include <QDBusConnection>
// Defined only when the DBus header exists, so the portal check compiles away on builds without
// it.
#define ZOQ_TEST_HAVE_DBUS 1
#endif
#include <QPalette>

#include "syntax/ColorScheme.h"

using namespace ZOQ::syntax;

// Registers the enum as a metatype so that QSignalSpy arguments can be read back with
// value<ColorScheme>().
Q_DECLARE_METATYPE(ZOQ::syntax::ColorScheme)

class ColorSchemeTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ColorSchemeWatcher::instance()->setPreferredColorScheme(ColorScheme::Unknown);
        setColorSchemeOverride(ColorScheme::Light);
    }

    void changesAreAnnouncedOnce()
    {
        ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance();
        QVERIFY(watcher);
        QCOMPARE(ColorSchemeWatcher::instance(), watcher);
        QSignalSpy spy(watcher, &ColorSchemeWatcher::colorSchemeChanged);
        setColorSchemeOverride(ColorScheme::Dark);
        // Setting the same value again emits nothing, so the count stays at 1.
        setColorSchemeOverride(ColorScheme::Dark);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ColorScheme>(), ColorScheme::Dark);
        QCOMPARE(systemColorScheme(), ColorScheme::Dark);
        setColorSchemeOverride(ColorScheme::Light);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(systemColorScheme(), ColorScheme::Light);
    }

    // The application's preferred scheme wins over the desktop's and brings a
    // palette of its lightness; Unknown gives the desktop's palette back.
    void preferredSchemeSetsThePalette()
    {
        ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance();
        const QPalette desktop = QGuiApplication::palette();
        QSignalSpy spy(watcher, &ColorSchemeWatcher::colorSchemeChanged);
        watcher->setPreferredColorScheme(ColorScheme::Dark);
        QCOMPARE(watcher->colorScheme(), ColorScheme::Dark);
        QCOMPARE(systemColorScheme(), ColorScheme::Dark);
        QCOMPARE(spy.count(), 1);
        // Lightness runs from 0 to 255, so a window below 128 and text above it mean a dark
        // palette was installed.
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightness() < 128);
        QVERIFY(QGuiApplication::palette().color(QPalette::WindowText).lightness() > 128);
        // A desktop change under a preferred scheme changes nothing the application shows.
        setColorSchemeOverride(ColorScheme::Dark);
        setColorSchemeOverride(ColorScheme::Light);
        // The two desktop changes emit nothing while Dark is preferred.
        QCOMPARE(spy.count(), 1);

        watcher->setPreferredColorScheme(ColorScheme::Light);
        QCOMPARE(watcher->colorScheme(), ColorScheme::Light);
        // Preferring Light brings back the desktop's own window colour instead of installing a new
        // palette.
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), desktop.color(QPalette::Window));
        watcher->setPreferredColorScheme(ColorScheme::Unknown);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), desktop.color(QPalette::Window));
        // Going from Light to Unknown leaves the scheme light, so only Dark and Light were
        // signalled.
        QCOMPARE(spy.count(), 2);
    }

    // Without a portal, the desktop's scheme is read from the palette's lightness,
    // and a palette change from the desktop is announced.
    void paletteLightnessWithoutPortal()
    {
#ifdef ZOQ_TEST_HAVE_DBUS
        // A live session bus could answer through the portal instead of the palette, so the test
        // skips.
        if (QDBusConnection::sessionBus().isConnected())
            QSKIP("a session bus may answer through the desktop portal");
#endif
        // Clearing the override leaves the palette as the only source of the scheme.
        setColorSchemeOverride(std::nullopt);
        const QPalette desktop = QGuiApplication::palette();
        ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance();
        QSignalSpy spy(watcher, &ColorSchemeWatcher::colorSchemeChanged);
        QCOMPARE(watcher->colorScheme(), ColorScheme::Light);
        // Installing a dark palette is enough to flip the scheme and emit the signal.
        QGuiApplication::setPalette(darkPalette());
        QCOMPARE(watcher->colorScheme(), ColorScheme::Dark);
        QCOMPARE(spy.count(), 1);
        QGuiApplication::setPalette(desktop);
        QCOMPARE(watcher->colorScheme(), ColorScheme::Light);
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_MAIN(ColorSchemeTest)
#include "tst_colorscheme.moc"
