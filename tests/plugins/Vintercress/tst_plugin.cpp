// Vintercress loaded by the real plug-in host into the real main window: the
// eight Edit › Convert Case to commands over real Scintilla views, from their
// menu entries and from the command palette.
#include "plugins/PluginWindow.h"

using namespace ZOQ;

// Each row runs one command on a fresh window, either from its Edit › Convert Case to entry or
// from the command palette.
class TestConvertCasePlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    std::unique_ptr<MainWindow>& window = session.window;

    IEditorView* open(const QByteArray& bytes) { return session.open(bytes, "case.txt"); }
    // The entry is the menu path in session.menu with the given title added at the end.
    QStringList entry(const QString& title) const { return session.entry(title); }

private slots:
    void initTestCase()
    {
        session.menu = QStringList{"Edit", "Convert Case to"};
        plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE);
    }

    void init()
    {
        window = plugintest::makeWindow();
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.convertcase"));
    }

    void cleanup() { window.reset(); }

    void commands_data()
    {
        QTest::addColumn<bool>("fromPalette");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("expected");
        // Each converts «hello wORLD. readMe» between the brackets of «[...]».
        const std::pair<const char*, const char*> cases[] = {
            {"UPPERCASE", "[HELLO WORLD. README]"},     {"lowercase", "[hello world. readme]"},
            {"Proper Case", "[Hello World. Readme]"},   {"Proper Case (blend)", "[Hello WORLD. ReadMe]"},
            {"Sentence case", "[Hello world. Readme]"}, {"Sentence case (blend)", "[Hello wORLD. ReadMe]"},
            {"iNVERT cASE", "[HELLO World. READmE]"},
        };
        // The seven cases run twice, once from the menu and once from the palette, in rows named
        // like "UPPERCASE, menu". The blend variants keep capitals that are already there, so
        // "readMe" becomes "ReadMe".
        for (bool palette : {false, true}) {
            for (const auto& [title, expected] : cases)
                QTest::addRow("%s, %s", title, palette ? "palette" : "menu")
                    << palette << QString(title) << QByteArray(expected);
        }
    }

    void commands()
    {
        QFETCH(bool, fromPalette);
        QFETCH(QString, title);
        IEditorView* view = open("[hello wORLD. readMe]");
        QVERIFY(view);
        // The range {1, 20} covers the 19 bytes between the brackets. The brackets must come
        // through unchanged, and the same range must still be selected afterwards.
        view->setSelection({1, 20});
        plugintest::run(*window, entry(title), fromPalette);
        QTEST(plugintest::textOf(*view), "expected");
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{1, 20}));
    }

    void randomCaseGoesOn_data()
    {
        QTest::addColumn<bool>("fromPalette");
        QTest::newRow("menu") << false;
        QTest::newRow("palette") << true;
    }

    void randomCaseGoesOn()
    {
        QFETCH(bool, fromPalette);
        // These are 52 lowercase letters, so any uppercase letter in the result comes from the
        // command.
        const QByteArray text = "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz";
        IEditorView* view = open(text);
        QVERIFY(view);
        view->selectAll();
        plugintest::run(*window, entry("ranDOm CasE"), fromPalette);
        const QByteArray once = plugintest::textOf(*view);
        // Lowering the result must give back the original text, so only case has changed.
        QCOMPARE(once.toLower(), text);
        QVERIFY(once != text);
        // The second run starts from the first result and must differ from it, so the random state
        // carries on from one command to the next.
        view->selectAll();
        plugintest::run(*window, entry("ranDOm CasE"), fromPalette);
        QVERIFY(plugintest::textOf(*view) != once);
    }

    void upperCaseSelectsTheLongerResult()
    {
        // The two escaped bytes make a seven-byte word that spans offsets 2 to 9. Six UTF-16
        // characters become seven, yet in bytes the result also spans 2 to 9, and the selection
        // must cover all of it.
        IEditorView* view = open("x stra\xC3\x9F"
                                 "e y");
        QVERIFY(view);
        view->setSelection({2, 9});
        plugintest::runFromMenu(*window, entry("UPPERCASE"));
        QCOMPARE(plugintest::textOf(*view), QByteArray("x STRASSE y"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{2, 9}));
        QCOMPARE(view->selectedText(), std::string("STRASSE"));
    }

    void aCaretIsRefused()
    {
        IEditorView* view = open("abc");
        QVERIFY(view);
        // An empty range is only a caret: the command refuses it and leaves the document
        // unmodified.
        view->setSelection({1, 1});
        plugintest::runFromMenu(*window, entry("UPPERCASE"));
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Convert Case requires a selection."));
        QVERIFY(!view->isModified());
    }

    void anUnchangedSelectionLeavesTheDocumentUnmodified()
    {
        IEditorView* view = open("ABC def");
        QVERIFY(view);
        // "ABC" is already upper case, so there is no edit to make and no undo step is recorded.
        view->setSelection({0, 3});
        plugintest::runFromMenu(*window, entry("UPPERCASE"));
        QVERIFY(!view->isModified());
        QVERIFY(!view->canUndo());
    }

    // Each selection is converted where it stands; none receives the text of another.
    void severalSelectionsConvertInPlace()
    {
        IEditorView* view = open("one stra\xC3\x9F"
                                 "e two three");
        QVERIFY(view);
        // Multiple selection is switched on first so the added ranges are kept; the count check
        // below confirms this.
        view->setMultipleSelectionEnabled(true);
        view->setSelection({0, 3});
        // The ranges are "one" at 0–3, the seven-byte word at 4–11 and "three" at 16–21. The
        // middle word grows in UTF-16, but the third range must still convert "three" in place.
        view->addSelectionRange({4, 11});
        view->addSelectionRange({16, 21});
        QCOMPARE(view->selectionRanges().size(), std::size_t{3});
        plugintest::runFromMenu(*window, entry("UPPERCASE"));
        QCOMPARE(plugintest::textOf(*view), QByteArray("ONE STRASSE two THREE"));
    }

    void defaultShortcutsTakeNoBuiltInKey()
    {
        ShortcutRegistry* shortcuts = window->shortcutRegistry();
        QVERIFY(shortcuts);
        QCOMPARE(shortcuts->effectiveSequence("convertcase.upper"), QStringLiteral("Ctrl+Shift+U"));
        QCOMPARE(shortcuts->effectiveSequence("convertcase.lower"), QStringLiteral("Ctrl+U"));
        QCOMPARE(shortcuts->effectiveSequence("convertcase.proper"), QStringLiteral("Alt+U"));
        QCOMPARE(shortcuts->effectiveSequence("convertcase.properBlend"), QStringLiteral("Alt+Shift+U"));
        QCOMPARE(shortcuts->effectiveSequence("convertcase.sentence"), QStringLiteral("Ctrl+Alt+U"));
        // The rfind at position 0 is a prefix test: no convertcase row may be marked as
        // suppressed.
        for (const ShortcutRegistry::Row& row : shortcuts->rows()) {
            if (row.id.rfind("convertcase.", 0) == 0)
                QVERIFY2(!row.suppressed, row.id.c_str());
        }
    }
};

QTEST_MAIN(TestConvertCasePlugin)
#include "tst_plugin.moc"
