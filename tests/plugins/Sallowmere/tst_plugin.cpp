// Sallowmere loaded by the real plug-in host into the real main window: the
// Encoding menu built from the codecs of this Qt, files made by iconv read
// again in their encodings, convert-to followed by real saves, and check marks
// that follow the window's encoding state.
#include "plugins/PluginWindow.h"

#include <mutex>

#include <QLabel>
#include <QProcess>

#include "app/UiServiceTestSupport.h"
#include "pluginhost/PluginHostFactory.h"
#include "services/MainWindowEditorService.h"
#include "shared/CodecLookup.h"

using namespace ZOQ;
using Button = prompt::Button;

namespace {

// Stands in for the host's logger. It records each message as text for the tests to search, then
// passes it on to the wrapped logger when there is one.
class RecordingLogger final : public plugin::ILogger {
public:
    // The host's own logger, taken from the services in init().
    plugin::ILogger* inner = nullptr;
    QStringList lines;

    void log(plugin::LogLevel level, std::string_view message) override
    {
        lines << QString::fromUtf8(message.data(), qsizetype(message.size()));
        if (inner)
            inner->log(level, message);
    }
};

// The text in the encoding, made by iconv.
QByteArray iconvTo(const char* charset, const QByteArray& utf8)
{
    // Runs the external iconv program to convert UTF-8 input to the charset, waiting up to 10 s to
    // start and 10 s to finish. When it fails, the result starts with "<iconv", which the tests
    // check for before using the bytes.
    QProcess process;
    process.start(QStringLiteral("iconv"),
                  {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QString::fromLatin1(charset)});
    if (!process.waitForStarted(10000))
        return QByteArray("<iconv did not start>");
    process.write(utf8);
    // Closing the write channel ends iconv's input, so it can finish.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray("<iconv failed>");
}

} // namespace

class TestEncodingPlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    // An alias for the session's window. init() replaces it for each test and cleanup() destroys
    // it, so every test starts with a fresh window.
    std::unique_ptr<MainWindow>& window = session.window;
    RecordingLogger logger;
    // Scripted answers for the window's prompts. The provider records each request in asked, and
    // answer decides the button returned.
    std::shared_ptr<uitest::ScriptedProvider> prompts;

    // Reaches the editor service through the window's private state. active() is the id of the
    // document currently shown.
    plugin::IEditorService& editor() const { return *window->privateState()->editorService; }
    std::uint64_t active() const { return editor().activeDocument(); }

    QAction* entry(const QStringList& path) const { return plugintest::menuEntry(*window, path); }
    // An empty group means a top-level Encoding entry. Otherwise the entry sits under Character
    // sets, for example ("Cyrillic", "KOI8-R") gives Encoding / Character sets / Cyrillic /
    // KOI8-R.
    QAction* interpretEntry(const QString& group, const QString& label) const
    {
        return group.isEmpty() ? entry({"Encoding", label}) : entry({"Encoding", "Character sets", group, label});
    }

    // The labels of the checked entries anywhere in the Encoding menu.
    QStringList checked() const
    {
        // Walks every submenu recursively and collects the checked checkable leaves, with
        // mnemonics stripped. std::function lets the lambda call itself.
        QStringList labels;
        QAction* top = entry({"Encoding", "UTF-8"});
        // Without a UTF-8 entry, "<no menu>" is returned so comparisons fail visibly.
        if (!top)
            return {"<no menu>"};
        std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (action->menu())
                    walk(action->menu()->actions());
                else if (action->isCheckable() && action->isChecked())
                    labels << MainWindowMenuBridge::stripMnemonic(action->text());
            }
        };
        // The Encoding menu is found by its logical key rather than its visible text, which
        // carries a mnemonic.
        QMenu* encoding = nullptr;
        for (QAction* action : window->menuBar()->actions()) {
            if (MainWindowMenuBridge::logicalKeyOf(action) == "Encoding")
                encoding = action->menu();
        }
        if (encoding)
            walk(encoding->actions());
        return labels;
    }

    // Returns the saved bytes, or "<unreadable>" when the file cannot be opened.
    QByteArray onDisk(const QString& name) const
    {
        QFile file(session.files.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void initTestCase() { plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE); }

    void init()
    {
        logger.lines.clear();
        // The host factory gets the recording logger in place of the real one, which it keeps as
        // inner. Setting this up before the host is created captures the plug-in's initialisation
        // message checked below.
        PluginHostMaker maker = [this](MainWindow&, plugin_host::PluginHostServices services) {
            logger.inner = services.logger;
            services.logger = &logger;
            return plugin_host::PluginHostFactory::create(std::move(services));
        };
        window = std::make_unique<MainWindow>(StartupOptions{}, maker);
        // Messages sent to the window's sink are dropped.
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        // A new provider for each test, so asked counts start at zero.
        prompts = std::make_shared<uitest::ScriptedProvider>();
        window->setPromptProvider(prompts);
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.encoding"));
        QVERIFY(logger.lines.contains("Encoding plugin initialised."));
    }

    void cleanup() { window.reset(); }

    // The menu holds the entries whose codecs this Qt has, in table order;
    // those it lacks are named in one log line.
    void menuFollowsTheCodecsOfThisQt()
    {
        // Finds the top-level Encoding menu by its logical key.
        QMenu* menu = nullptr;
        for (QAction* action : window->menuBar()->actions()) {
            if (MainWindowMenuBridge::logicalKeyOf(action) == "Encoding")
                menu = action->menu();
        }
        QVERIFY(menu);
        QStringList top;
        // Separators are written as "|" so the menu order can be compared as one list.
        for (QAction* action : menu->actions())
            top << (action->isSeparator() ? QStringLiteral("|") : MainWindowMenuBridge::stripMnemonic(action->text()));
        QCOMPARE(top, (QStringList{"ANSI", "UTF-8", "UTF-8-BOM", "UTF-16 BE BOM", "UTF-16 LE BOM", "Character sets",
                                   "|", "Convert to ANSI", "Convert to UTF-8", "Convert to UTF-8-BOM",
                                   "Convert to UTF-16 BE BOM", "Convert to UTF-16 LE BOM"}));
        const QList<QAction*> groups = entry({"Encoding", "Character sets"})->menu()->actions();
        QStringList groupNames;
        for (QAction* group : groups)
            groupNames << MainWindowMenuBridge::stripMnemonic(group->text());
        QCOMPARE(groupNames.first(), QStringLiteral("Arabic"));
        QVERIFY(groupNames.indexOf("Cyrillic") < groupNames.indexOf("Central European"));
        QCOMPARE(groupNames.last(), QStringLiteral("Vietnamese"));

        // Entries for codecs that some Qt builds lack. For each one, the menu entry must exist
        // exactly when resolveCodec finds the codec.
        const std::pair<const char*, encoding::EncodingId> probes[] = {
            {"Cyrillic/KOI8-R", encoding::EncodingId::Koi8R},
            {"Cyrillic/KOI8-U", encoding::EncodingId::Koi8U},
            {"Arabic/OEM 720", encoding::EncodingId::Oem720},
            {"Korean/ISO-2022-KR", encoding::EncodingId::Iso2022Kr},
            {"Greek/OEM 737", encoding::EncodingId::Oem737},
            {"Japanese/Shift_JIS", encoding::EncodingId::ShiftJis},
            {"Chinese/GB18030", encoding::EncodingId::Gb18030},
            {"Western European/Mac Roman", encoding::EncodingId::MacRoman},
        };
        QStringList missing;
        for (const auto& [path, id] : probes) {
            // Splits "Group/Label" into the submenu name and the entry label.
            const QStringList parts = QString::fromLatin1(path).split('/');
            const bool present = interpretEntry(parts[0], parts[1]) != nullptr;
            QCOMPARE(present, encoding::resolveCodec(id) != nullptr);
            if (!present)
                missing << parts[1];
        }
        const QStringList skipLines = logger.lines.filter(QRegularExpression("^Encoding: skipped \\d+ menu entry"));
        if (missing.isEmpty()) {
            // With nothing missing among the probes, a skip line may still name other codecs, but
            // not the KOI8 ones.
            QVERIFY2(skipLines.isEmpty() || !skipLines.first().contains("KOI8"), qPrintable(skipLines.join('\n')));
        } else {
            // Missing entries are reported in a single line that names every one of them and ends
            // with a full stop.
            QCOMPARE(skipLines.size(), 1);
            QVERIFY(skipLines.first().contains(" menu entry(ies) for codecs unavailable in this Qt build: "));
            QVERIFY(skipLines.first().endsWith('.'));
            for (const QString& label : missing)
                QVERIFY2(skipLines.first().contains(label), qPrintable(skipLines.first()));
        }
        // 64 commands when every codec is there; each skipped one fewer.
        const qsizetype skipped = skipLines.isEmpty() ? 0 : skipLines.first().section(' ', 2, 2).toLongLong();
        qsizetype commands = 0;
        // Counts the registered commands whose id starts with "encoding.". With 3 skipped, 61 are
        // expected.
        for (const auto& row : window->privateState()->shortcutRegistry->rows())
            commands += QString::fromStdString(row.id).startsWith("encoding.") ? 1 : 0;
        QCOMPARE(commands, 64 - skipped);
    }

    void interpretsRealFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("encoding");
        // The encoding column holds the value documentEncoding must return after interpreting. The
        // Latin-1 bytes are written out here, while the other rows are made by iconv.
        QTest::newRow("latin-1") << QByteArray("caf\xe9\n") << "Western European"
                                 << "ISO 8859-1" << QString::fromUtf8("café\n") << 100;
        const QString russian = QString::fromUtf8("Привет, мир\n");
        QTest::newRow("koi8-r") << iconvTo("KOI8-R", russian.toUtf8()) << "Cyrillic"
                                << "KOI8-R" << russian << 400;
        const QString japanese = QString::fromUtf8("日本語のテキスト\n");
        QTest::newRow("shift_jis") << iconvTo("SHIFT_JIS", japanese.toUtf8()) << "Japanese"
                                   << "Shift_JIS" << japanese << 620;
        const QString chinese = QString::fromUtf8("中文文本 €\n");
        QTest::newRow("gb18030") << iconvTo("GB18030", chinese.toUtf8()) << "Chinese"
                                 << "GB18030" << chinese << 612;
        // The UTF-8 mark at the start becomes the UTF-16 mark in iconv's output, giving these rows
        // a real byte-order mark.
        QTest::newRow("utf-16le with mark") << iconvTo("UTF-16LE", QByteArray("\xEF\xBB\xBF") + chinese.toUtf8()) << ""
                                            << "UTF-16 LE BOM" << chinese << 5;
        QTest::newRow("utf-16be with mark") << iconvTo("UTF-16BE", QByteArray("\xEF\xBB\xBF") + russian.toUtf8()) << ""
                                            << "UTF-16 BE BOM" << russian << 4;
        // Either mark goes, and the rest is read in the order chosen.
        QTest::newRow("le mark read big-endian") << QByteArray("\xFF\xFE", 2) + iconvTo("UTF-16BE", "ab") << ""
                                                 << "UTF-16 BE BOM"
                                                 << "ab" << 4;
        // After the mark is dropped, only "x" remains.
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBFx") << ""
                                    << "UTF-8-BOM"
                                    << "x" << 3;
        // Two bytes are too short for the three-byte UTF-8 mark. They are not stripped, and the
        // first character read is a replacement character.
        QTest::newRow("short file keeps its bytes") << QByteArray("\xEF\xBB") << ""
                                                    << "UTF-8-BOM" << QString(QChar::ReplacementCharacter) << 3;
    }

    void interpretsRealFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, group);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        // Stops here if iconv could not make the input.
        QVERIFY(!bytes.startsWith("<iconv"));
        IEditorView* view = session.open(bytes, "encoded.txt");
        QVERIFY(view);
        QAction* action = interpretEntry(group, label);
        QVERIFY2(action, qPrintable(label));
        action->trigger();
        // Only the start of the text is compared, as long as the expected string.
        QCOMPARE(QString::fromUtf8(plugintest::textOf(*view)).left(expected.size()), expected);
        QTEST(int(editor().documentEncoding(active())), "encoding");
        QCOMPARE(checked(), QStringList{label});
        // Reinterpreting reloads the file, so the document is neither modified nor undoable
        // afterwards.
        QVERIFY(!view->isModified());
        QVERIFY(!view->canUndo());
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Interpreted as %1.").arg(label));
        QVERIFY(logger.lines.contains(QStringLiteral("Encoding: Interpreted as %1.").arg(label)));
        // The window's status bar shows the same encoding.
        QCOMPARE(window->privateState()->statusBar->encodingLabel()->text(), label);
    }

    // Reading the file again drops the edits and their undo history, so a
    // modified document asks first; declining keeps everything.
    void modifiedDocumentAsksFirst()
    {
        // Typing "X" at the start makes the document modified, so the next reinterpret must ask
        // first.
        IEditorView* view = session.open("caf\xe9\n", "latin.txt");
        QVERIFY(view);
        view->setCaretPosition({0, 0});
        QTest::sendKeyEvent(QTest::Click, view->nativeHost(), Qt::Key_unknown, QStringLiteral("X"), Qt::NoModifier);
        QVERIFY(view->isModified());
        const QByteArray edited = plugintest::textOf(*view);
        const int before = int(editor().documentEncoding(active()));

        // Declining leaves text, modified state, undo history and encoding as they were.
        prompts->answer = [](const prompt::Request&) { return Button::No; };
        interpretEntry("Western European", "ISO 8859-1")->trigger();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked.back().id, std::string("encoding.interpretModified"));
        QVERIFY(prompts->asked.back().text.contains("unsaved changes"));
        QCOMPARE(plugintest::textOf(*view), edited);
        QVERIFY(view->isModified());
        QVERIFY(view->canUndo());
        QCOMPARE(int(editor().documentEncoding(active())), before);
        // The entry chosen does not keep a mark of its own.
        QCOMPARE(checked().size(), 1);
        QVERIFY(!checked().contains("ISO 8859-1"));

        prompts->answer = [](const prompt::Request&) { return Button::Yes; };
        interpretEntry("Western European", "ISO 8859-1")->trigger();
        QCOMPARE(prompts->asked.size(), std::size_t(2));
        // After Yes, the file is read again: the byte E9 read as ISO 8859-1 becomes é, held as C3
        // A9, and the typed "X" is gone.
        QCOMPARE(plugintest::textOf(*view), QByteArray("caf\xc3\xa9\n"));
        QVERIFY(!view->isModified());
        QVERIFY(!view->canUndo());
        QCOMPARE(checked(), QStringList{"ISO 8859-1"});

        // Unmodified: no question.
        interpretEntry("Western European", "ISO 8859-15")->trigger();
        // The document is now unmodified, so switching to ISO 8859-15 asks nothing and the count
        // stays at 2.
        QCOMPARE(prompts->asked.size(), std::size_t(2));
    }

    void untitledAndMissingFilesAreRefused()
    {
        // A new untitled buffer has no file to read again. The refusal leaves the UTF-8 mark in
        // place and is both shown and logged.
        window->onFileNew();
        interpretEntry("", "UTF-16 BE BOM")->trigger();
        QCOMPARE(checked(), QStringList{"UTF-8"});
        QCOMPARE(plugintest::statusMessage(*window),
                 QStringLiteral("Cannot reinterpret an untitled buffer; save it first."));
        QVERIFY(logger.lines.contains("Encoding: Cannot reinterpret an untitled buffer; save it first."));

        IEditorView* view = session.open("kept\n", "gone.txt");
        QVERIFY(view);
        // The file is deleted after opening, so reading it again fails and the buffer keeps its
        // text.
        QVERIFY(QFile::remove(session.files.filePath("gone.txt")));
        // Clearing the status ensures the message compared comes from the next trigger.
        plugintest::clearStatus(*window);
        interpretEntry("", "UTF-16 LE BOM")->trigger();
        QCOMPARE(plugintest::statusMessage(*window),
                 QStringLiteral("Could not read '%1'.").arg(session.files.filePath("gone.txt")));
        QCOMPARE(plugintest::textOf(*view), QByteArray("kept\n"));
    }

    void convertToThenSave_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("start");
        // The bytes each saved file must start with: the byte-order marks, and for ANSI, é saved
        // as the single byte E9.
        QTest::newRow("utf-16 le") << "UTF-16 LE BOM" << QByteArray("\xff\xfe", 2);
        QTest::newRow("utf-16 be") << "UTF-16 BE BOM" << QByteArray("\xfe\xff", 2);
        QTest::newRow("utf-8 bom") << "UTF-8-BOM" << QByteArray("\xef\xbb\xbf");
        QTest::newRow("ansi") << "ANSI" << QByteArray("caf\xe9");
    }

    // The encoding set is the window's own: the next save writes in it.
    void convertToThenSave()
    {
        QFETCH(QString, label);
        QFETCH(QByteArray, start);
        IEditorView* view = session.open("caf\xc3\xa9\n", "convert.txt");
        QVERIFY(view);
        QVERIFY(!view->isModified());
        // Converting only marks the document for the next save. The buffer text stays the same,
        // but the document becomes modified.
        entry({"Encoding", "Convert to " + label})->trigger();
        QVERIFY(view->isModified());
        QCOMPARE(plugintest::textOf(*view), QByteArray("caf\xc3\xa9\n"));
        QCOMPARE(checked(), QStringList{label});
        QCOMPARE(plugintest::statusMessage(*window),
                 QStringLiteral("Will be saved as %1. Save the document to apply.").arg(label));
        QCOMPARE(window->saveDocumentChecked(active()).status, SaveOutcome::Status::Saved);
        // On failure, the message shows the saved bytes in hex.
        QVERIFY2(onDisk("convert.txt").startsWith(start), onDisk("convert.txt").toHex().constData());
        QVERIFY(!view->isModified());
        QCOMPARE(checked(), QStringList{label});

        plugintest::clearStatus(*window);
        // Converting again to the same encoding reports "Already" and leaves the document
        // unmodified.
        entry({"Encoding", "Convert to " + label})->trigger();
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Already %1.").arg(label));
        QVERIFY(!view->isModified());
    }

    // A UTF-32 file (an encoding with no entry here) checks nothing, and
    // converting it to UTF-8 writes UTF-8.
    void utf32FileConvertsToUtf8()
    {
        const QString text = QString::fromUtf8("Grüße\n");
        // A UTF-32 file is made with iconv; the Encoding menu has no entry for this encoding.
        const QByteArray bytes = iconvTo("UTF-32", text.toUtf8());
        QVERIFY(!bytes.startsWith("<iconv"));
        IEditorView* view = session.open(bytes, "wide.txt");
        QVERIFY(view);
        QCOMPARE(QString::fromUtf8(plugintest::textOf(*view)), text);
        QCOMPARE(checked(), QStringList());
        entry({"Encoding", "Convert to UTF-8"})->trigger();
        QCOMPARE(checked(), QStringList{"UTF-8"});
        QCOMPARE(window->saveDocumentChecked(active()).status, SaveOutcome::Status::Saved);
        // The saved bytes are exactly the UTF-8 of the text, with no mark.
        QCOMPARE(onDisk("wide.txt"), text.toUtf8());
    }

    void unknownEncodingCountsAsUtf8()
    {
        window->onFileNew();
        IEditorView* view = window->currentEditor();
        QVERIFY(view);
        // The tab's encoding is forced to Unknown. Converting to UTF-8 then treats it as already
        // UTF-8 and changes nothing.
        window->tabForDocument(active())->encoding = plugin::DocumentEncoding::Unknown;
        entry({"Encoding", "Convert to UTF-8"})->trigger();
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Already UTF-8."));
        QVERIFY(!view->isModified());
    }

    void checkMarksAndStatusFollowTheActiveDocument()
    {
        QVERIFY(session.open("plain\n", "plain.txt"));
        const std::uint64_t plainDoc = active();
        QVERIFY(session.open("\xe0\xe1\n", "cyrillic.txt"));
        const std::uint64_t cyrillicDoc = active();
        // The encoding is set by its raw value, which the checks below expect to select ISO
        // 8859-5.
        editor().setDocumentEncoding(cyrillicDoc, plugin::DocumentEncoding(104));
        QCOMPARE(checked(), QStringList{"ISO 8859-5"});
        // Switching the active document moves the check mark and shows the new encoding in the
        // status message. Character sets are shown as "Group / label".
        editor().setActiveDocument(plainDoc);
        QCOMPARE(checked(), QStringList{"UTF-8"});
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Encoding: UTF-8"));
        editor().setActiveDocument(cyrillicDoc);
        QCOMPARE(checked(), QStringList{"ISO 8859-5"});
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Encoding: Cyrillic / ISO 8859-5"));
        // A document in the background changes no mark.
        editor().setDocumentEncoding(plainDoc, plugin::DocumentEncoding(201));
        QCOMPARE(checked(), QStringList{"ISO 8859-5"});
        editor().setActiveDocument(plainDoc);
        QCOMPARE(checked(), QStringList{"Windows-1251"});
    }
};

QTEST_MAIN(TestEncodingPlugin)
#include "tst_plugin.moc"
