/*
 * Tests the plugin's editing helpers on UTF-8 std::string text. These cover finding the word
 * around a byte offset, choosing a rename proposal from the selection or that word, converting LSP
 * positions (line plus UTF-16 character) and caret positions to byte columns and offsets, and
 * applying a workspace edit. The last test wires a WorkspaceEditTarget to an in-memory map of
 * texts through three callbacks: documentFor resolves a URI and path to a document id, with 0 for
 * none, while text and setText read and write a document. It records which paths had to be opened
 * and which documents were written.
 */
#include <QtTest>

#include <map>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/ui/EditHelpers.h"

using namespace ZOQ;

class TestEditHelpers : public QObject {
    Q_OBJECT

private slots:
    void wordAroundOffset_data();
    void wordAroundOffset();
    void renameProposalPrefersTheSelection();
    void byteColumnOfServerPositions_data();
    void byteColumnOfServerPositions();
    void caretOffsets();
    void workspaceEditOverTexts();
};

void TestEditHelpers::wordAroundOffset_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("word");
    // "foo_bar2" occupies bytes 4 to 11; offset 6 lies inside it, and offset 12, just before "(",
    // still counts as its end.
    QTest::newRow("inside, before a parenthesis") << QByteArray("x = foo_bar2(1);") << 6 << QByteArray("foo_bar2");
    QTest::newRow("at the end of the word") << QByteArray("x = foo_bar2(1);") << 12 << QByteArray("foo_bar2");
    // At offset 4 the caret sits after the blank and on the "b", so the word to the right is
    // taken.
    QTest::newRow("at the start") << QByteArray("foo bar") << 4 << QByteArray("bar");
    // Bytes of 0x80 and above belong to the word, wherever the caret is in it.
    QTest::newRow("multi-byte, caret on the first byte of ö")
        << QByteArray("int größe = 1;") << 6 << QByteArray("größe");
    QTest::newRow("multi-byte, caret between the bytes of ö")
        << QByteArray("int größe = 1;") << 7 << QByteArray("größe");
    QTest::newRow("multi-byte, caret after the word") << QByteArray("int größe = 1;") << 11 << QByteArray("größe");
    // Offset 2 lies between the two blanks, touching no word on either side.
    QTest::newRow("between blanks") << QByteArray("a  b") << 2 << QByteArray();
    // Offsets outside the text are clamped to its ends: -4 acts as 0 and 99 as 3, and both touch
    // "abc".
    QTest::newRow("before the text") << QByteArray("abc") << -4 << QByteArray("abc");
    QTest::newRow("past the text") << QByteArray("abc") << 99 << QByteArray("abc");
    QTest::newRow("empty text") << QByteArray() << 0 << QByteArray();
}

void TestEditHelpers::wordAroundOffset()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(QByteArray, word);
    QCOMPARE(QByteArray::fromStdString(lsp::wordAroundOffset(text.toStdString(), offset)), word);
}

void TestEditHelpers::renameProposalPrefersTheSelection()
{
    const std::string text = "call(alpha_beta);";
    // A selection that covers the caret (its end included) names the symbol.
    QCOMPARE(lsp::renameProposal(text, 10, 5, 10, "alpha"), std::string("alpha"));
    // One that does not, or an empty one, gives way to the word.
    QCOMPARE(lsp::renameProposal(text, 12, 5, 10, "alpha"), std::string("alpha_beta"));
    QCOMPARE(lsp::renameProposal(text, 7, 7, 7, ""), std::string("alpha_beta"));
    QCOMPARE(lsp::renameProposal(text, 7, -1, 4, "call"), std::string("alpha_beta"));
    // A non-empty selection passes, while (0, 0, 0), an empty one, and a selection with a negative
    // bound do not.
    QVERIFY(lsp::selectionNamesTarget(0, 4, 4));
    QVERIFY(!lsp::selectionNamesTarget(0, 0, 0));
    QVERIFY(!lsp::selectionNamesTarget(-1, 4, 2));
}

void TestEditHelpers::byteColumnOfServerPositions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("column");
    QTest::newRow("ascii") << QByteArray("a\nint f();") << 1 << 4 << 4;
    // "größe" takes 5 UTF-16 units and 7 bytes.
    QTest::newRow("after größe") << QByteArray("x\nint größe; f();") << 1 << 11 << 13;
    // An emoji is two UTF-16 units and four bytes.
    QTest::newRow("after a surrogate pair") << QByteArray("/* \xF0\x9F\x98\x80 */ f();") << 0 << 9 << 11;
    // A character past the line's end stops at the end of "ab", before the CR.
    QTest::newRow("past the line end, CR LF") << QByteArray("ab\r\ncd") << 0 << 10 << 2;
    // A line past the last one gives column 0.
    QTest::newRow("past the last line") << QByteArray("ab") << 5 << 0 << 0;
}

void TestEditHelpers::byteColumnOfServerPositions()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, character);
    QFETCH(int, column);
    QCOMPARE(lsp::byteColumnForPosition(text.toStdString(), line, character), column);
}

void TestEditHelpers::caretOffsets()
{
    const std::string text = "ab\nc€d\nlast";
    QCOMPARE(lsp::byteOffsetForCaret(text, 1, 4), std::int64_t(7));
    // A negative column clamps to the line's start, and a column past the last line's end clamps
    // to the text's size, 13.
    QCOMPARE(lsp::byteOffsetForCaret(text, 0, -3), std::int64_t(0));
    QCOMPARE(lsp::byteOffsetForCaret(text, 2, 99), std::int64_t(text.size()));
}

void TestEditHelpers::workspaceEditOverTexts()
{
    std::map<std::uint64_t, std::string> texts = {{1, "int old();\nold();"}, {2, "old();"}, {3, "same"}};
    std::map<std::string, std::uint64_t> open = {{lsp::pathToFileUri("/p/a.cpp"), 1}};
    QStringList opened;
    QList<std::uint64_t> written;
    lsp::WorkspaceEditTarget target;
    // Open documents are found through the URI map without being recorded; any other path is
    // recorded as opened, and only b.cpp and c.cpp resolve, with 0 meaning no document.
    target.documentFor = [&](const std::string& uri, const std::string& path) -> std::uint64_t {
        if (auto found = open.find(uri); found != open.end())
            return found->second;
        opened.append(QString::fromStdString(path));
        if (path == "/p/b.cpp")
            return 2;
        if (path == "/p/c.cpp")
            return 3;
        return 0;
    };
    // operator[] would insert an empty text for an unknown id.
    target.text = [&](std::uint64_t id) { return texts[id]; };
    target.setText = [&](std::uint64_t id, const std::string& text) {
        texts[id] = text;
        written.append(id);
    };

    lsp::WorkspaceEdit edit;
    edit.files.push_back({lsp::pathToFileUri("/p/a.cpp"), {{{0, 4, 0, 7}, "neu"}, {{1, 0, 1, 3}, "neu"}}});
    // A file with no edits is never resolved, which is why it is missing from the opened list.
    edit.files.push_back({lsp::pathToFileUri("/p/empty.cpp"), {}});
    // A non-file URI is skipped without calling documentFor.
    edit.files.push_back({"untitled:Untitled-1", {{{0, 0, 0, 1}, "x"}}});
    edit.files.push_back({lsp::pathToFileUri("/p/missing.cpp"), {{{0, 0, 0, 1}, "x"}}});
    edit.files.push_back({lsp::pathToFileUri("/p/b.cpp"), {{{0, 0, 0, 3}, "neu"}}});
    edit.files.push_back({lsp::pathToFileUri("/p/c.cpp"), {{{0, 0, 0, 4}, "same"}}});

    // The count is the documents actually changed: a.cpp and b.cpp. missing.cpp resolves to 0, and
    // c.cpp's edit leaves "same" unchanged.
    QCOMPARE(lsp::applyWorkspaceEdit(edit, target), 2);
    QCOMPARE(texts[1], std::string("int neu();\nneu();"));
    QCOMPARE(texts[2], std::string("neu();"));
    // One write per changed document; nothing for an edit without effect.
    QCOMPARE(written, (QList<std::uint64_t>{1, 2}));
    // The opened paths follow the order of the edit's files.
    QCOMPARE(opened, (QStringList{"/p/missing.cpp", "/p/b.cpp", "/p/c.cpp"}));
}

QTEST_GUILESS_MAIN(TestEditHelpers)
#include "tst_edithelpers.moc"
