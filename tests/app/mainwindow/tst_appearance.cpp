// Colouring, colour scheme, editor font and interface language of the real
// main window: languages detected on open and kept across theme switches, the
// system scheme followed, fonts chosen, and screenshots of both themes.
#include <QtTest>

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "DocumentsFixture.h"
#include "ScintillaEditBase.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "syntax/ColorScheme.h"
#include "syntax/SyntaxController.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// Name of the environment variable that marks the Xvfb child process, so that screenshotInChild
// runs only there.
const char* kScreenshotChild = "ZOQ_APPEARANCE_SCREENSHOT_CHILD";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The check here returns from this helper only, not from the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    // Each sRGB channel is linearised, then weighted by how bright it looks. Black gives luminance
    // 0 and white gives 1, so the ratio is (1 + 0.05) / (0 + 0.05) = 21; two equal colours give 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QSettings& settingsOf(MainWindow& window)
{
    // The window's own settings store. Tests write to it and then call an apply method explicitly
    // to make the change take effect.
    return *window.privateState()->settings;
}

IEditorView* viewOf(MainWindow& window, std::uint64_t document)
{
    MainWindow::EditorTab* tab = window.tabForDocument(document);
    return tab ? tab->view.get() : nullptr;
}

std::string languageOf(MainWindow& window, std::uint64_t document)
{
    IEditorView* view = viewOf(window, document);
    // The placeholder keeps a missing view from matching the empty id that means "no language".
    return view ? view->colorizerId() : std::string("<no view>");
}

bool isDark(MainWindow& window, std::uint64_t document)
{
    IEditorView* view = viewOf(window, document);
    // False when there is no view, so a missing tab never passes as dark.
    return view && view->decorationColors().dark;
}

QAction* menuAction(QMenu& menu, const QString& text)
{
    // Returns the first action whose text matches exactly, or null.
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private:
    // Holds the documents the tests open.
    QTemporaryDir files;
    // Serves as the user data folder, so the tests never touch a real profile.
    QTemporaryDir userData;

    QString file(const QString& name, const QByteArray& text)
    {
        const QString path = files.filePath(name);
        writeFile(path, text);
        return path;
    }

private slots:
    void initTestCase()
    {
        // With these names, every default-constructed QSettings uses a store of the test's own.
        QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", userData.path().toUtf8());
        // Points the plug-in folder at a path that is never created.
        qputenv("ZOQ_PLUGIN_DIR", files.filePath(QStringLiteral("no-plugins")).toUtf8());
        // Pins the scheme to Light so that results do not depend on the desktop the tests run on.
        syntax::setColorSchemeOverride(syntax::ColorScheme::Light);
    }

    void init()
    {
        QSettings settings;
        // Each test starts from empty settings. The override is reset because
        // systemSchemeIsFollowed leaves it on Dark.
        settings.clear();
        settings.sync();
        syntax::setColorSchemeOverride(syntax::ColorScheme::Light);
    }

    void languageDetectedOnOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("language");
        QTest::newRow("python by extension") << "x.py" << QByteArray("print(1)\n") << "python";
        QTest::newRow("C++ by extension") << "x.cpp" << QByteArray("int main() { return 0; }\n") << "cpp";
        QTest::newRow("Makefile by name") << "Makefile" << QByteArray("all:\n\techo hi\n") << "makefile";
        QTest::newRow("script by its #! line") << "tool" << QByteArray("#!/bin/sh\necho hi\n") << "shell";
        // A file matched by neither name nor content gets the empty id.
        QTest::newRow("unknown file") << "notes.qqq" << QByteArray("just words\n") << "";
    }
    void languageDetectedOnOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, language);
        MainWindow window;
        const std::uint64_t document = window.openFileAsDocument(file(name, text));
        QVERIFY(document != 0);
        QCOMPARE(QString::fromStdString(languageOf(window, document)), language);
        // Under the Light override a freshly opened file is light.
        QVERIFY(!isDark(window, document));
    }

    // An untitled document saved under a name is detected as a file opened
    // under that name would be; a language the user chose stays.
    void saveAsDetectsTheLanguageUnlessTheUserChoseOne()
    {
        DocumentsWindow w;
        // A new window starts with one untitled document as the current tab.
        const std::uint64_t notes = w->currentEditorTab()->documentId;
        w.view(notes)->setText("# Notes\n\nsome *text*\n");
        QCOMPARE(languageOf(*w, notes), std::string());
        w.prompts->saveAsPaths = {files.filePath("notes.md")};
        // Save As takes the queued path, writes the text, and then detects markdown from the .md
        // name.
        w->onFileSaveAs();
        QCOMPARE(readAll(files.filePath("notes.md")), QByteArray("# Notes\n\nsome *text*\n"));
        QCOMPARE(languageOf(*w, notes), std::string("markdown"));

        w->onFileNew();
        const std::uint64_t chosen = w->currentEditorTab()->documentId;
        w.view(chosen)->setText("print(1)\n");
        w->applyLanguageToDocument(chosen, QStringLiteral("python"));
        w.prompts->saveAsPaths = {files.filePath("chosen.md")};
        w->onFileSaveAs();
        QCOMPARE(readAll(files.filePath("chosen.md")), QByteArray("print(1)\n"));
        // The hand-chosen python outlives a save under a .md name.
        QCOMPARE(languageOf(*w, chosen), std::string("python"));

        w->onFileNew();
        const std::uint64_t plain = w->currentEditorTab()->documentId;
        w.view(plain)->setText("text\n");
        w->applyLanguageToDocument(plain, QString()); // "no language", chosen
        w.prompts->saveAsPaths = {files.filePath("plain.md")};
        w->onFileSaveAs();
        QCOMPARE(readAll(files.filePath("plain.md")), QByteArray("text\n"));
        // A chosen empty language counts as a choice too, so markdown is not applied.
        QCOMPARE(languageOf(*w, plain), std::string());
    }

    // Every open view follows a switch of theme, and a script known only by
    // its first line keeps its language through it.
    void themeSwitchRecoloursEveryView()
    {
        MainWindow window;
        const std::uint64_t cpp = window.openFileAsDocument(file("a.cpp", "int a;\n"));
        const std::uint64_t script = window.openFileAsDocument(file("run", "#!/usr/bin/env python3\nprint(2)\n"));
        // The file has no extension, so python comes from its #! line alone.
        QCOMPARE(languageOf(window, script), std::string("python"));

        settingsOf(window).setValue("app/ui/theme", "dark");
        // Writing the theme does not recolour anything by itself; this call does.
        window.reapplySyntaxToAllTabs();
        QVERIFY(isDark(window, cpp));
        QVERIFY(isDark(window, script));
        QCOMPARE(languageOf(window, cpp), std::string("cpp"));
        QCOMPARE(languageOf(window, script), std::string("python"));

        settingsOf(window).setValue("app/ui/theme", "light");
        window.reapplySyntaxToAllTabs();
        QVERIFY(!isDark(window, cpp));
        QVERIFY(!isDark(window, script));
        QCOMPARE(languageOf(window, script), std::string("python"));
    }

    // Line numbers and margins take their colours from the theme: readable
    // on a dark theme as on a light one, with or without a language.
    void marginsFollowTheTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
    }
    void marginsFollowTheTheme()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        MainWindow window;
        const std::uint64_t cpp = window.openFileAsDocument(file("m.cpp", "int a;\n"));
        const std::uint64_t plain = window.openFileAsDocument(file("m.txt", "words\n"));
        settingsOf(window).setValue("app/ui/theme", theme);
        window.reapplySyntaxToAllTabs();
        for (const std::uint64_t document : {cpp, plain}) {
            // The view's native host is the Scintilla widget, which is queried directly for its
            // style colours.
            auto* editor = qobject_cast<ScintillaEditBase*>(viewOf(window, document)->nativeHost());
            QVERIFY(editor);
            const auto colour = [editor](int message, int style) {
                // Scintilla packs colours as blue-green-red. For 0x332211, red is the low byte
                // 0x11, green 0x22 and blue 0x33.
                const auto bgr = static_cast<std::uint32_t>(editor->send(message, std::uintptr_t(style)));
                return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
            };
            const QColor text = colour(SCI_STYLEGETBACK, STYLE_DEFAULT);
            const QColor numbers = colour(SCI_STYLEGETFORE, STYLE_LINENUMBER);
            const QColor margin = colour(SCI_STYLEGETBACK, STYLE_LINENUMBER);
            QCOMPARE(text.lightnessF() < 0.5, dark);
            QCOMPARE(margin.lightnessF() < 0.5, dark); // the margin is a shade of the text's background
            // The threshold is a ratio of 3.0 between the line numbers and the margin they sit on.
            QVERIFY2(contrast(numbers, margin) >= 3.0,
                     qPrintable(numbers.name() + " on " + margin.name() + " in " + theme));
        }
    }

    void systemSchemeIsFollowed_data()
    {
        QTest::addColumn<QString>("appTheme");
        QTest::addColumn<bool>("follows");
        QTest::newRow("system") << "system" << true;
        // Only exact lowercase theme names pin a scheme; "Dark" with a capital falls back to
        // following the system.
        QTest::newRow("other case counts as system") << "Dark" << true;
        QTest::newRow("light stays light") << "light" << false;
    }
    void systemSchemeIsFollowed()
    {
        QFETCH(QString, appTheme);
        QFETCH(bool, follows);
        {
            QSettings settings;
            settings.setValue("app/ui/theme", appTheme);
        }
        MainWindow window;
        const std::uint64_t document = window.openFileAsDocument(file("b.cpp", "int b;\n"));
        QVERIFY(!isDark(window, document));
        syntax::setColorSchemeOverride(syntax::ColorScheme::Dark);
        syntax::setColorSchemeOverride(syntax::ColorScheme::Light);
        // The override goes through Light and ends on Dark, and a following window must end up
        // dark.
        syntax::setColorSchemeOverride(syntax::ColorScheme::Dark);
        if (follows) {
            // The window may pick up the change later, so the result is polled.
            QTRY_VERIFY(isDark(window, document));
        } else {
            // Waits so that a late change would have time to show before the check that none came.
            QTest::qWait(250);
            QVERIFY(!isDark(window, document));
        }
    }

    void appSchemeSetsThePalette()
    {
        // The palette before any theme is applied, so it can be compared after "system" is
        // restored.
        const QColor before = QGuiApplication::palette().color(QPalette::Window);
        {
            QSettings settings;
            settings.setValue("app/ui/theme", "dark");
        }
        MainWindow window;
        syntax::ColorSchemeWatcher* watcher = syntax::ColorSchemeWatcher::instance();
        QVERIFY(watcher);
        QCOMPARE(watcher->preferredColorScheme(), syntax::ColorScheme::Dark);
        QCOMPARE(watcher->colorScheme(), syntax::ColorScheme::Dark);
        // A dark app theme also darkens the application palette, not only the editors.
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightness() < 128);
        const std::uint64_t document = window.openFileAsDocument(file("c.cpp", "int c;\n"));
        QVERIFY(isDark(window, document));

        settingsOf(window).setValue("app/ui/theme", "system");
        window.applyPersistedAppTheme();
        // With "system", there is no preferred scheme any more and the original palette comes
        // back.
        QCOMPARE(watcher->preferredColorScheme(), syntax::ColorScheme::Unknown);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), before);
    }

    void languageMenuChoosesAndShows()
    {
        MainWindow window;
        QMenu menu;
        window.populateLanguageMenu(&menu);
        const QList<QAction*> empty = menu.actions();
        // With no document open, "None" comes first and checked, then a separator, then more than
        // thirty languages.
        QVERIFY(empty.size() > 30);
        QCOMPARE(empty[0]->text(), QStringLiteral("None"));
        QVERIFY(empty[0]->isChecked());
        QVERIFY(empty[1]->isSeparator());

        const std::uint64_t document = window.openFileAsDocument(file("d.txt", "def f(): pass\n"));
        // A .txt file gets no language, even though its text looks like Python.
        QCOMPARE(languageOf(window, document), std::string());
        window.populateLanguageMenu(&menu);
        QAction* python = menuAction(menu, QStringLiteral("Python"));
        QVERIFY(python);
        QVERIFY(!python->isChecked());
        python->trigger();
        QCOMPARE(languageOf(window, document), std::string("python"));
        // Picking from the menu records a hand choice, so detection no longer overrides it.
        QVERIFY(window.tabForDocument(document)->hasChosenLanguage);
        QCOMPARE(window.tabForDocument(document)->chosenLanguageId, std::string("python"));
        window.populateLanguageMenu(&menu);
        QVERIFY(menuAction(menu, QStringLiteral("Python"))->isChecked());

        // A chosen language outlives a theme switch; so does a chosen "None".
        settingsOf(window).setValue("app/ui/theme", "dark");
        window.reapplySyntaxToAllTabs();
        QCOMPARE(languageOf(window, document), std::string("python"));
        menuAction(menu, QStringLiteral("None"))->trigger();
        QCOMPARE(languageOf(window, document), std::string());
        // Choosing "None" also turns folding off.
        QVERIFY(!viewOf(window, document)->isFoldingEnabled());
        window.reapplySyntaxToAllTabs();
        QCOMPARE(languageOf(window, document), std::string());
        QVERIFY(isDark(window, document));

        // Auto-detection clears the choice, and detection finds nothing for a .txt file.
        window.autoDetectLanguageForDocument(document);
        QVERIFY(!window.tabForDocument(document)->hasChosenLanguage);
        QCOMPARE(languageOf(window, document), std::string());
    }

    void catalogueChangesReachTheViews()
    {
        MainWindow window;
        SyntaxController* controller = window.syntaxController();
        QVERIFY(controller);
        const std::uint64_t script = window.openFileAsDocument(file("e.rb", "puts 1\n"));
        const std::uint64_t chosen = window.openFileAsDocument(file("f.txt", "puts 2\n"));
        window.applyLanguageToDocument(chosen, QStringLiteral("ruby"));
        QCOMPARE(languageOf(window, script), std::string("ruby"));
        QCOMPARE(languageOf(window, chosen), std::string("ruby"));

        // Removed by a plug-in: both documents go back to detection, the choice is dropped.
        QVERIFY(controller->removeColorizer(QStringLiteral("ruby")));
        // Both the detected file and the hand-chosen one lose ruby, and the hand choice itself is
        // cleared.
        window.onLanguageCatalogChanged(QStringLiteral("ruby"));
        QCOMPARE(languageOf(window, script), std::string());
        QCOMPARE(languageOf(window, chosen), std::string());
        QVERIFY(!window.tabForDocument(chosen)->hasChosenLanguage);

        // A reload finds the shipped definition again: detection colours the file once more.
        window.reapplySyntaxToAllTabs();
        QCOMPARE(languageOf(window, script), std::string("ruby"));
        // The reapply brings ruby back only where detection finds it; the cleared choice is not
        // restored.
        QCOMPARE(languageOf(window, chosen), std::string());
    }

    void redetectAfterRename()
    {
        MainWindow window;
        const std::uint64_t document = window.createUntitledDocument("#!/usr/bin/env python3\nx = 1\n", "");
        QVERIFY(document != 0);
        // An untitled document is detected from its first line.
        window.redetectLanguage(document);
        QCOMPARE(languageOf(window, document), std::string("python"));
        window.tabForDocument(document)->path = files.filePath(QStringLiteral("renamed.rb"));
        window.redetectLanguage(document);
        // Once it has a path, the .rb extension outranks the python #! line.
        QCOMPARE(languageOf(window, document), std::string("ruby"));
        // A hand-chosen language stays through a rename.
        window.applyLanguageToDocument(document, QStringLiteral("lua"));
        window.tabForDocument(document)->path = files.filePath(QStringLiteral("renamed.cpp"));
        window.redetectLanguage(document);
        // A chosen language ignores both the new extension and the first line.
        QCOMPARE(languageOf(window, document), std::string("lua"));
    }

    void editorFontFromSettings_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expectedSize");
        // Sizes outside 6..72 fall back to 11; both ends of the range are kept.
        QTest::newRow("below range") << "" << 5 << 11;
        QTest::newRow("above range") << "" << 73 << 11;
        QTest::newRow("smallest") << "" << 6 << 6;
        QTest::newRow("largest") << "" << 72 << 72;
        // The lower-case name is reported back as given when DejaVu Sans Mono is installed;
        // without it, the family is not checked.
        QTest::newRow("installed family in other case") << "dejavu sans mono" << 12 << 12;
    }
    void editorFontFromSettings()
    {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(int, expectedSize);
        MainWindow window;
        const std::uint64_t document = window.openFileAsDocument(file("g.cpp", "int g;\n"));
        settingsOf(window).setValue("app/editor/fontFamily", family);
        settingsOf(window).setValue("app/editor/fontSize", size);
        window.applyEditorFontToAllTabs();
        IEditorView* view = viewOf(window, document);
        QCOMPARE(view->fontSize(), expectedSize);
        const bool installed = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono"));
        if (!family.isEmpty() && installed)
            QCOMPARE(QString::fromStdString(view->fontFamily()), family);
        else if (family.isEmpty())
            // Nothing asked and no "Menlo" here: the system's fixed-pitch family.
            QCOMPARE(QString::fromStdString(view->fontFamily()),
                     QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        // New views get the same font.
        const std::uint64_t next = window.openFileAsDocument(file("h.cpp", "int h;\n"));
        // The font is read from settings again for views opened later.
        QCOMPARE(viewOf(window, next)->fontSize(), expectedSize);
    }

    void completionReadsEveryOpenDocument()
    {
        MainWindow window;
        window.openFileAsDocument(file("w1.txt", "formula fortune\n"));
        window.openFileAsDocument(file("w2.txt", "format\n"));
        completion::BufferWordProvider provider(window.completionBufferDocuments());
        std::vector<std::string> words;
        for (const auto& item : provider.complete({1, "fo", 0, "", false}))
            words.push_back(item.text);
        // Words are taken from every open document and come out sorted: "format" from the second
        // file sorts ahead of the first file's words.
        QCOMPARE(words, (std::vector<std::string>{"format", "formula", "fortune"}));
    }

    void languageChangeReachesTheMenus()
    {
        MainWindow window;
        QSignalSpy spy(&window, &MainWindow::interfaceLanguageChanged);
        settingsOf(window).setValue("app/ui/language", "de");
        // Loads the German translations named in the settings.
        window.applyPersistedLanguage();
        QCOMPARE(window.privateState()->translations->language(), QStringLiteral("de"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&window, &change);
        // At least one emission, since the LanguageChange event and the apply call before it may
        // each emit.
        QVERIFY(spy.count() >= 1);
    }

    // Runs this test binary again under Xvfb, where the window is drawn by a
    // real X server, and keeps its screenshots of both themes in the build folder.
    void screenshotsUnderXvfb()
    {
        // Without xvfb-run there is no X server to draw on, so the test is skipped.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            QSKIP("xvfb-run is not installed");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kScreenshotChild), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // -a picks a free display, and -s passes the screen size and depth to the server. The
        // trailing argument runs only screenshotInChild in the child.
        child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                           QCoreApplication::applicationFilePath(), QStringLiteral("screenshotInChild")});
        // Merged channels let the output used for the skip checks and the failure message include
        // the child's errors.
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        // A server or platform plugin that cannot start is treated as a skip, not a failure.
        if (output.contains("could not connect to display") || output.contains("Could not load the Qt platform"))
            QSKIP("no X display could be started");
        QVERIFY2(child.exitCode() == 0, output.constData());
        for (const char* name : {"appearance-cpp-light.png", "appearance-cpp-dark.png"})
            QVERIFY2(QFile::exists(zoqtest::binaryPath("/") + QLatin1String(name)), name);
    }

    void screenshotInChild()
    {
        // In a normal run this function is skipped; only the child started with the marker
        // variable does the work.
        if (qEnvironmentVariableIsEmpty(kScreenshotChild))
            QSKIP("runs only inside the Xvfb child of screenshotsUnderXvfb");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        syntax::setColorSchemeOverride(syntax::ColorScheme::Light);
        MainWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::uint64_t document = window.openFileAsDocument(
            file("shot.cpp", "// A coloured C++ file\n#include <vector>\n\nint main(int argc, char** argv)\n{\n"
                             "    std::vector<int> values{1, 2, 3};\n    const char* text = \"hello\";\n"
                             "    return argc > 1 ? 0 : 42;\n}\n"));
        QCOMPARE(languageOf(window, document), std::string("cpp"));
        QWidget* editor = viewOf(window, document)->nativeHost();
        // The X server shows a change when it has painted it: grab until the
        // editor's background has the expected shade.
        QImage image;
        int gray = -1;
        auto grab = [&] {
            image = window.screen()->grabWindow(window.winId()).toImage();
            // Samples a point 20 pixels in from the editor's lower-right corner, scaled by the
            // device pixel ratio because the grab is in device pixels.
            const QPoint inside = editor->mapTo(&window, QPoint(editor->width() - 20, editor->height() - 20));
            // A null grab gives -1.
            gray = image.isNull() ? -1 : qGray(image.pixel(inside * image.devicePixelRatio()));
            return gray;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(grab() > 128, qPrintable(QStringLiteral("light %1").arg(gray)), 15000);
        QVERIFY(image.save(zoqtest::binaryPath("/appearance-cpp-light.png")));
        settingsOf(window).setValue("app/ui/theme", "dark");
        // The app theme recolours the palette and the syntax reapply recolours the editor; the
        // grab waits for both.
        window.applyPersistedAppTheme();
        window.reapplySyntaxToAllTabs();
        // The check for -1 keeps a failed grab from passing as dark.
        QTRY_VERIFY2_WITH_TIMEOUT(grab() >= 0 && gray < 128, qPrintable(QStringLiteral("dark %1").arg(gray)), 15000);
        QVERIFY(image.save(zoqtest::binaryPath("/appearance-cpp-dark.png")));
    }
};

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
