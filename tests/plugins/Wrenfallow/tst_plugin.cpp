// Wrenfallow loaded by the real plug-in host into the real main window: the
// three Edit › EOL Conversion commands over real Scintilla views and real
// files, and check marks that follow the window's line-ending state.
#include "plugins/PluginWindow.h"

#include "services/MainWindowEditorService.h"

using namespace ZOQ;

class TestEolConversionPlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    std::unique_ptr<MainWindow>& window = session.window;

    plugin::IEditorService& editor() const { return *window->privateState()->editorService; }
    QAction* entry(const QString& title) const { return plugintest::menuEntry(*window, session.entry(title)); }

    // The titles of the checked entries.
    QStringList checked() const
    {
        QStringList titles;
        for (const char* title : {"Windows (CR LF)", "macOS (CR)", "Linux (LF)"}) {
            QAction* action = entry(title);
            if (action && action->isCheckable() && action->isChecked())
                titles << title;
        }
        return titles;
    }

    QByteArray onDisk(const QString& name) const
    {
        QFile file(session.files.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void initTestCase()
    {
        session.menu = QStringList{"Edit", "EOL Conversion"};
        plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE);
    }

    void init()
    {
        window = plugintest::makeWindow();
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.eolconversion"));
    }

    void cleanup() { window.reset(); }

    void convertsAndSaves_data()
    {
        QTest::addColumn<bool>("fromPalette");
        QTest::newRow("menu") << false;
        QTest::newRow("palette") << true;
    }

    // A CR LF file converted to LF and saved holds no CR; a second run only
    // reports that it is LF already.
    void convertsAndSaves()
    {
        QFETCH(bool, fromPalette);
        IEditorView* view = session.open("one\r\ntwo\r\nthree\r\n", "crlf.txt");
        QVERIFY(view);
        QCOMPARE(view->lineEndingMode(), plugin::LineEnding::Windows);
        QCOMPARE(checked(), QStringList{"Windows (CR LF)"});
        session.run("Linux (LF)", fromPalette);
        QCOMPARE(plugintest::textOf(*view), QByteArray("one\ntwo\nthree\n"));
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Converted EOL to Linux (LF)."));
        QCOMPARE(view->lineEndingMode(), plugin::LineEnding::Unix);
        QCOMPARE(checked(), QStringList{"Linux (LF)"});
        QVERIFY(view->isModified());
        QCOMPARE(window->saveDocumentChecked(editor().activeDocument()).status, SaveOutcome::Status::Saved);
        QCOMPARE(onDisk("crlf.txt").count('\r'), 0);
        QCOMPARE(onDisk("crlf.txt"), QByteArray("one\ntwo\nthree\n"));
        // New lines typed afterwards are LF too.
        view->setCaretPosition({0, 3});
        QTest::keyClick(view->nativeHost(), Qt::Key_Return);
        QCOMPARE(plugintest::textOf(*view), QByteArray("one\n\ntwo\nthree\n"));

        plugintest::clearStatus(*window);
        session.run("Linux (LF)", fromPalette);
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("EOL already Linux (LF)."));
    }

    void eachTarget_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("mode");
        QTest::newRow("windows") << "Windows (CR LF)" << QByteArray("a\r\nb\r\nc\r\nd") << 2;
        QTest::newRow("macos") << "macOS (CR)" << QByteArray("a\rb\rc\rd") << 3;
        QTest::newRow("linux") << "Linux (LF)" << QByteArray("a\nb\nc\nd") << 1;
    }

    void eachTarget()
    {
        QFETCH(QString, title);
        IEditorView* view = session.open("a\r\nb\rc\nd", "mixed.txt");
        QVERIFY(view);
        session.runMenu(title);
        QTEST(plugintest::textOf(*view), "expected");
        QTEST(int(view->lineEndingMode()), "mode");
        QCOMPARE(checked(), QStringList{title});
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Converted EOL to %1.").arg(title));
    }

    // Only the mode changes: the document stays unmodified.
    void alreadyConvertedSetsTheModeOnly()
    {
        IEditorView* view = session.open("a\nb\n", "lf.txt");
        QVERIFY(view);
        editor().setLineEnding(editor().activeDocument(), plugin::LineEnding::Windows);
        QCOMPARE(checked(), QStringList{"Windows (CR LF)"});
        session.runMenu("Linux (LF)");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\n"));
        QVERIFY(!view->isModified());
        QCOMPARE(view->lineEndingMode(), plugin::LineEnding::Unix);
        QCOMPARE(checked(), QStringList{"Linux (LF)"});
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("EOL already Linux (LF)."));

        window->onFileNew();
        session.runMenu("macOS (CR)");
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("EOL already macOS (CR)."));
        QCOMPARE(checked(), QStringList{"macOS (CR)"});
    }

    // An edit the view refuses is reported as a failure, and the mode keeps
    // describing the text that is really there.
    void refusedConversionWarnsAndKeepsTheMode()
    {
        IEditorView* view = session.open("a\r\nb\r\n", "locked.txt");
        QVERIFY(view);
        QAction* linux = entry("Linux (LF)");
        QVERIFY(linux && linux->isEnabled());
        view->setReadOnly(true);
        linux->trigger();
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\r\nb\r\n"));
        QCOMPARE(view->lineEndingMode(), plugin::LineEnding::Windows);
        QCOMPARE(checked(), QStringList{"Windows (CR LF)"});
        QCOMPARE(plugintest::statusMessage(*window),
                 QStringLiteral("Could not convert EOL to Linux (LF): the document refused the change."));
    }

    // The marks follow the active document through the window's own state.
    void checkMarksFollowTheActiveDocument()
    {
        QVERIFY(session.open("w\r\nx\r\n", "windows.txt"));
        const std::uint64_t windowsDoc = editor().activeDocument();
        QVERIFY(session.open("u\nv\n", "unix.txt"));
        const std::uint64_t unixDoc = editor().activeDocument();
        QCOMPARE(checked(), QStringList{"Linux (LF)"});
        editor().setActiveDocument(windowsDoc);
        QCOMPARE(checked(), QStringList{"Windows (CR LF)"});
        editor().setActiveDocument(unixDoc);
        QCOMPARE(checked(), QStringList{"Linux (LF)"});
        // A change of a document in the background leaves the marks alone.
        editor().setLineEnding(windowsDoc, plugin::LineEnding::Macintosh);
        QCOMPARE(checked(), QStringList{"Linux (LF)"});
        // A change through the window (as a save under an EditorConfig rule
        // makes) moves them for the active one.
        window->setLineEndingFor(unixDoc, plugin::LineEnding::Windows);
        QCOMPARE(checked(), QStringList{"Windows (CR LF)"});
        editor().setActiveDocument(windowsDoc);
        QCOMPARE(checked(), QStringList{"macOS (CR)"});
    }
};

QTEST_MAIN(TestEolConversionPlugin)
#include "tst_plugin.moc"
