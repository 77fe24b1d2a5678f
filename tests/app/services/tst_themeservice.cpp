/*
 * Tests MainWindowThemeService against a real window's SyntaxController. A fresh window and
 * service are built for each case, with a callback that counts recolours and a recording logger.
 * The cases cover previews against the saved setting, the "auto" id, unknown ids and installing a
 * theme from JSON.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "services/MainWindowThemeService.h"
#include "serviceplugin/ServiceTestSupport.h"
#include "syntax/SyntaxController.h"

using namespace ZOQ;

namespace {

// Minimal theme JSON with the given id, so previews and installs can be told apart through
// activeTheme()->id.
std::string themeJson(const std::string& id)
{
    return R"({"id": ")" + id + R"(", "name": "Plug-in Theme", "variant": "dark", "defaultFore": "#112233",
               "defaultBack": "#000000", "styles": {"comment": {"fore": "#00ff00"}}})";
}

} // namespace

class TestThemeService : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    std::unique_ptr<MainWindow> window;
    servicetest::RecordingLogger log;
    std::unique_ptr<MainWindowThemeService> service;
    int recoloured = 0;

    SyntaxController& syntax() { return *window->privateState()->syntaxController; }

private slots:
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        window = servicetest::makeWindow();
        QVERIFY(window->privateState()->themeService);
        recoloured = 0;
        log.entries.clear();
        // The service is separate from the window's own, so recoloured counts only this service's
        // calls.
        service = std::make_unique<MainWindowThemeService>(
            syntax(), [this] { ++recoloured; }, &log);
    }

    void cleanup()
    {
        // The service goes first because it holds the window's SyntaxController.
        service.reset();
        window.reset();
    }

    void autoIsAlwaysAcceptedAndEndsAPreview()
    {
        QVERIFY(service->previewTheme(themeJson("previewed")));
        QCOMPARE(syntax().activeTheme()->id, std::string("previewed"));
        QVERIFY(service->setActiveTheme("auto"));
        QCOMPARE(service->activeThemeId(), std::string("auto"));
        QVERIFY(syntax().activeTheme()->id != "previewed");
        // One recolour for the preview and one for switching to "auto", which also ends the
        // preview.
        QCOMPARE(recoloured, 2);
    }

    void anUnknownThemeChangesNothing()
    {
        QVERIFY(service->setActiveTheme("dark"));
        QVERIFY(service->previewTheme(themeJson("previewed")));
        recoloured = 0;
        // An unknown id returns false and logs a message. It keeps both the saved id and the
        // previewed theme, and does not recolour.
        QVERIFY(!service->setActiveTheme("no-such-theme"));
        QVERIFY(log.contains("Themes: a plugin asked for the unknown theme 'no-such-theme'; nothing changed."));
        QCOMPARE(service->activeThemeId(), std::string("dark"));
        QCOMPARE(syntax().activeTheme()->id, std::string("previewed"));
        QCOMPARE(recoloured, 0);
    }

    void previewLeavesTheSettingAndEndsOnce()
    {
        const std::string before = service->activeThemeId();
        QVERIFY(service->previewTheme(themeJson("previewed")));
        // A preview changes the displayed theme but not activeThemeId.
        QCOMPARE(service->activeThemeId(), before);
        QCOMPARE(recoloured, 1);
        service->endPreview();
        QCOMPARE(recoloured, 2);
        QVERIFY(syntax().activeTheme()->id != "previewed");
        // A second endPreview does nothing, and malformed JSON is refused without a recolour.
        service->endPreview();
        QCOMPARE(recoloured, 2);
        QVERIFY(!service->previewTheme("{ not json"));
        QCOMPARE(recoloured, 2);
    }

    void installingAddsAUserTheme()
    {
        // "[]" parses as JSON but is not a theme object, so it is refused.
        QVERIFY(!service->installTheme("[]"));
        QCOMPARE(recoloured, 0);
        QVERIFY(service->installTheme(themeJson("installed-one")));
        QCOMPARE(recoloured, 1);
        bool listed = false;
        // The installed theme must be listed as a user theme, while "dark" stays built in.
        for (const plugin::ThemeSummary& theme : service->themes()) {
            if (theme.id == "installed-one") {
                listed = true;
                QVERIFY(!theme.builtIn);
            }
            if (theme.id == "dark")
                QVERIFY(theme.builtIn);
        }
        QVERIFY(listed);
        QVERIFY(service->setActiveTheme("installed-one"));
        QCOMPARE(service->activeThemeId(), std::string("installed-one"));
    }
};

QTEST_MAIN(TestThemeService)
#include "tst_themeservice.moc"
