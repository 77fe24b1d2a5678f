// The snippet controller reading real documents through the main window's
// editor service: the word before the caret, the document's language, line
// ending and indentation, and the variables.
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "plugins/Orvanthe/engine/SnippetController.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using namespace ZOQ::snippets;

// Each test builds a real MainWindow, puts a document in it and asks a SnippetController for the
// expansion at that document's selection.
class TestSnippetController : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;

private slots:
    // Plug-ins are read from an empty directory so that none load, and resources come from the
    // source tree.
    void initTestCase()
    {
        useProgramSettingsIdentity();
        QDir().mkpath(sandbox.filePath("noplugins"));
        qputenv("ZOQ_PLUGIN_DIR", sandbox.filePath("noplugins").toUtf8());
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    }

    // Offsets are bytes. Take "CR LF and indented": "x;\r\n" fills 0–3 and four spaces fill 4–7,
    // so "for" starts at 8 and the caret is at 11. The body "a\nb" then takes CR LF and the line's
    // four spaces. Take "caret inside a word": only "fo" lies before caret 2, so the "fo" snippet
    // expands. Take "long word": of 70 bytes the last 64 match the 64-w prefix, so the replacement
    // starts at 6. Only "fn" has empty scopes, so it expands in an untitled document too.
    void expansionFitsTheDocument_data()
    {
        QTest::addColumn<QString>("fileName"); // empty: an untitled document
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selectionEnd"); // -1: a bare caret
        QTest::addColumn<int>("replaceStart"); // -1: nothing expands
        QTest::addColumn<QByteArray>("inserted");

        QTest::newRow("CR LF and indented")
            << "a.cpp" << QByteArray("x;\r\n    for\r\n") << 11 << -1 << 8 << QByteArray("a\r\n    b");
        QTest::newRow("LF, not indented") << "a.cpp" << QByteArray("x;\nfor\n") << 6 << -1 << 3 << QByteArray("a\nb");
        QTest::newRow("one line without ending") << "a.cpp" << QByteArray("for") << 3 << -1 << 0 << QByteArray("a\nb");
        QTest::newRow("only CR") << "a.cpp" << QByteArray("x\rfor") << 5 << -1 << 2 << QByteArray("a\rb");
        QTest::newRow("after other text the line's indent")
            << "a.cpp" << QByteArray("\tx = for") << 8 << -1 << 5 << QByteArray("a\n\tb");
        QTest::newRow("caret inside a word") << "a.cpp" << QByteArray("for") << 2 << -1 << 0 << QByteArray("F");
        QTest::newRow("a selection expands nothing") << "a.cpp" << QByteArray("for") << 0 << 3 << -1 << QByteArray();
        QTest::newRow("no word before the caret") << "a.cpp" << QByteArray("for ") << 4 << -1 << -1 << QByteArray();
        QTest::newRow("another language") << "a.py" << QByteArray("for") << 3 << -1 << -1 << QByteArray();
        QTest::newRow("a long word is seen by its last 64 bytes")
            << "a.cpp" << QByteArray(6, 'x') + QByteArray(64, 'w') << 70 << -1 << 6 << QByteArray("long");
        QTest::newRow("file name variable")
            << "name.cpp" << QByteArray("fn") << 2 << -1 << 0 << QByteArray("[name.cpp]");
        QTest::newRow("untitled has no file name") << "" << QByteArray("fn") << 2 << -1 << 0 << QByteArray("[]");
    }

    void expansionFitsTheDocument()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(int, selectionEnd);
        QFETCH(int, replaceStart);
        QFETCH(QByteArray, inserted);

        QTemporaryDir dir;
        StartupOptions options;
        // A named file is opened at startup and becomes the active document. Otherwise an untitled
        // document is created from text.
        if (!fileName.isEmpty()) {
            writeTextFile(dir.filePath(fileName), text);
            options = openingFiles({dir.filePath(fileName)});
        }
        MainWindow window(options);
        plugin::IEditorService& editor = *window.privateState()->editorService;
        std::uint64_t doc = editor.activeDocument();
        if (fileName.isEmpty()) {
            doc = editor.createUntitled(text.toStdString(), "untitled");
            QCOMPARE(editor.text(doc), text.toStdString());
        }
        // When selectionEnd is -1, both ends are the caret, which gives an empty selection.
        editor.setSelection(doc, {caret, selectionEnd < 0 ? caret : selectionEnd});

        SnippetStore store;
        store.setBundled({{"for", {"cpp"}, "a\nb", ""},
                          {"fo", {"cpp"}, "F", ""},
                          {std::string(64, 'w'), {"cpp"}, "long", ""},
                          {"fn", {}, "[$FILENAME]", ""}});
        SnippetController controller(editor, store);
        const std::optional<plugin::SnippetInsert> insert = controller.expansionAt(doc);
        if (replaceStart < 0) {
            QVERIFY(!insert);
            return;
        }
        QVERIFY(insert);
        QCOMPARE(insert->replaceStart, std::int64_t(replaceStart));
        // The replaced range always runs from the start of the prefix up to the caret.
        QCOMPARE(insert->replaceLength, std::int64_t(caret - replaceStart));
        QCOMPARE(QByteArray::fromStdString(insert->text), inserted);
    }

    // "  x" with the caret at 3 has the line indent "  ", so "$0" after the newline lands at 8.
    // Field 1 holds its default "a" at offset 1, and field 2 is empty at offset 4.
    void fieldsAndFinalCaretPassThrough()
    {
        MainWindow window;
        plugin::IEditorService& editor = *window.privateState()->editorService;
        const std::uint64_t doc = editor.createUntitled("  x", "untitled");
        editor.setSelection(doc, {3, 3});
        SnippetStore store;
        store.setUser({{"x", {}, "(${1:a}, $2)\n$0", ""}});
        SnippetController controller(editor, store);
        const auto insert = controller.expansionAt(doc);
        QVERIFY(insert);
        QCOMPARE(insert->text, std::string("(a, )\n  "));
        QCOMPARE(insert->fields.size(), std::size_t(2));
        QCOMPARE(insert->fields[0].offset, std::int64_t(1));
        QCOMPARE(insert->fields[0].length, std::int64_t(1));
        QCOMPARE(insert->fields[1].offset, std::int64_t(4));
        QCOMPARE(insert->exitOffset, std::int64_t(8));

        // No final caret: the session ends at the end of the text.
        store.setUser({{"x", {}, "y", ""}});
        QCOMPARE(controller.expansionAt(doc)->exitOffset, std::int64_t(-1));
        // An id that names no document gives no expansion.
        QVERIFY(!controller.expansionAt(doc + 1000));
    }
};

QTEST_MAIN(TestSnippetController)
#include "tst_snippetcontroller.moc"
