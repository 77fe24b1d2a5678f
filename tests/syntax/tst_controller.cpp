/*
 * Tests SyntaxController against the shipped resources and a temporary user data folder, both
 * given through environment variables in initTestCase before any controller exists. The folders
 * are members, so every test shares the same user folder, and tests that write into it remove
 * their files to keep later controllers from loading them. Logger collects each message so that
 * tests can check for exact log lines. Settings come from throwaway INI files, or are null where a
 * test does not need them.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "editor/EditorViewFactory.h"
#include "syntax/ColorScheme.h"
#include "syntax/SyntaxController.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// Stores each message in order and ignores the level, so has() can look for an exact line.
struct Logger : plugin::ILogger {
    std::vector<std::string> lines;
    void log(plugin::LogLevel, std::string_view message) override { lines.emplace_back(message); }
    bool has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
};

} // namespace

class ControllerTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir userDir;
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", userDir.path().toUtf8());
        // The override starts light, so themes chosen by scheme start at "light".
        syntax::setColorSchemeOverride(syntax::ColorScheme::Light);
    }

    void detectionColoursAndThemesSwitch()
    {
        QSettings settings(settingsDir.filePath("a.ini"), QSettings::IniFormat);
        Logger logger;
        SyntaxController controller(&settings, &logger);
        // The count line shows that the shipped resources loaded and that the user folder added
        // nothing.
        QVERIFY(logger.has("Syntax: loaded 34 colorizer(s), 2 theme(s)."));
        auto view = createEditorView();
        view->setText("int main() {}\n");
        controller.detectAndApply(*view, "/x/x.cpp", firstLineOf(*view));
        QCOMPARE(view->colorizerId(), std::string("cpp"));
        QCOMPARE(controller.activeTheme()->id, std::string("light"));
        syntax::setColorSchemeOverride(syntax::ColorScheme::Dark);
        // With no theme setting, the active theme follows the colour scheme.
        QCOMPARE(controller.activeTheme()->id, std::string("dark"));
        syntax::setColorSchemeOverride(syntax::ColorScheme::Light);
        settings.setValue("app/ui/theme", "dark");
        // A dark app/ui/theme setting selects the dark theme even though the scheme is light.
        QCOMPARE(controller.activeTheme()->id, std::string("dark"));
        controller.setActiveThemeId("light");
        QCOMPARE(controller.activeTheme()->id, std::string("light"));

        view->setText("#!/usr/bin/env python\nprint(1)\n");
        // redetect takes the first line from the view itself, so the shebang picks python for a
        // path with no extension.
        controller.redetect(*view, "/x/tool");
        QCOMPARE(view->colorizerId(), std::string("python"));
        controller.detectAndApply(*view, "/x/Makefile", "");
        QCOMPARE(view->colorizerId(), std::string("makefile"));
        controller.detectAndApply(*view, "/x/notes.unknown", "");
        QVERIFY(view->colorizerId().empty());
        // Applying an empty id leaves the view with no colorizer.
        controller.applyById(*view, "");
        QVERIFY(view->colorizerId().empty());

        // A limit of 1 KB allows exactly 1024 bytes: 1024 characters are coloured and 1025 are
        // not.
        settings.setValue("syntax/maxFileSizeKB", 1);
        view->setText(std::string(1024, 'a'));
        controller.detectAndApply(*view, "/x/a.py", "");
        QCOMPARE(view->colorizerId(), std::string("python"));
        view->setText(std::string(1025, 'a'));
        controller.detectAndApply(*view, "/x/a.py", "");
        QVERIFY(view->colorizerId().empty());
        // Applying by id skips the size limit that detection enforces.
        controller.applyById(*view, "python");
        QCOMPARE(view->colorizerId(), std::string("python"));
        // The shipped python colorizer gives no pair rules, while shell does.
        QVERIFY(controller.pairRulesFor(*view) == std::nullopt);
        controller.applyById(*view, "shell");
        QVERIFY(controller.pairRulesFor(*view));
    }

    void installTheme_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("slash") << "a/b";
        // The id passes through JSON, so the escaped pair becomes one backslash; shown does the
        // same conversion to match the log line.
        QTest::newRow("backslash") << "a\\\\b";
        QTest::newRow("colon") << "a:b";
        QTest::newRow("leading dot") << ".x";
        QTest::newRow("dot dot") << "a..b";
    }
    void installTheme()
    {
        QFETCH(QString, id);
        Logger logger;
        SyntaxController controller(nullptr, &logger);
        QVERIFY(!controller.installTheme(("{\"id\":\"" + id + "\"}").toStdString()));
        const QString shown = QString(id).replace("\\\\", "\\");
        QVERIFY(logger.has("Syntax: refusing to install a theme with the id '" + shown.toStdString() + "'."));
        // Refused ids write no file into the user themes folder.
        QVERIFY(QDir(userDir.filePath("themes")).entryList(QDir::Files).isEmpty());
    }

    void installWritesAndReplacesShipped()
    {
        Logger logger;
        SyntaxController controller(nullptr, &logger);
        // Installing under a shipped id replaces that theme in the catalog but still counts as
        // built-in. The saved file stores "#ABC" as six lowercase digits.
        QVERIFY(controller.installTheme("{\"id\":\"light\",\"name\":\"Mine\",\"defaultFore\":\"#ABC\"}"));
        QCOMPARE(controller.catalog().findTheme("light")->name, std::string("Mine"));
        QVERIFY(controller.isBuiltIn("light"));
        QFile file(userDir.filePath("themes/light.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"#aabbcc\""));
        file.remove();

        // The folder is made read-only. The probe checks whether the process can still write
        // there, as root can, and the failure and its log line are expected only if it cannot.
        QFile::setPermissions(userDir.filePath("themes"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(userDir.filePath("themes/probe"));
        const bool writable = probe.open(QIODevice::WriteOnly);
        probe.remove();
        if (!writable) {
            QVERIFY(!controller.installTheme("{\"id\":\"new\"}"));
            QVERIFY(logger.has("Syntax: cannot write '" + userDir.filePath("themes/new.json").toStdString() + "'."));
        }
        // Permissions are restored so that later tests and QTemporaryDir cleanup can write into
        // the folder.
        QFile::setPermissions(userDir.filePath("themes"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void userColorizerReplacesShipped()
    {
        QDir().mkpath(userDir.filePath("colorizers"));
        QFile file(userDir.filePath("colorizers/py.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"id\":\"python\",\"lexer\":\"python\",\"name\":\"My Python\",\"extensions\":[\"zz\"]}");
        file.close();
        // Null settings and a null logger are accepted, and the user colorizer still replaces the
        // shipped python one.
        SyntaxController controller(nullptr, nullptr);
        QCOMPARE(controller.catalog().findById("python")->name, std::string("My Python"));
        QCOMPARE(controller.catalog().detect("a.zz", "")->id, std::string("python"));
        file.remove();
    }

    void legacyKeyAndPlugins()
    {
        QSettings settings(settingsDir.filePath("b.ini"), QSettings::IniFormat);
        settings.setValue("syntax/themeVariant", "dark");
        Logger logger;
        SyntaxController controller(&settings, &logger);
        // The legacy themeVariant key is moved to syntax/themeId and removed.
        QCOMPARE(settings.value("syntax/themeId").toString(), QString("dark"));
        QVERIFY(!settings.contains("syntax/themeVariant"));
        syntax::ColorizerDefinition d;
        d.id = "python";
        d.lexer = "nolexer";
        // The shipped python definition comes back as the previous one. The unknown lexer is only
        // logged, and the id stays registered until the first removal.
        const auto previous = controller.addOrReplaceColorizer(d);
        QVERIFY(previous && previous->lexer == "python");
        QVERIFY(
            logger.has("Syntax: no backend lexer named 'nolexer'; the contributed language will not colour anything."));
        QVERIFY(controller.removeColorizer("python"));
        QVERIFY(!controller.removeColorizer("python"));
    }
};

QTEST_MAIN(ControllerTest)
#include "tst_controller.moc"
