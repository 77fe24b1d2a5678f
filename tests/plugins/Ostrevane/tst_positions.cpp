/*
 * Checks conversion between byte offsets in UTF-8 text and LSP positions, whose character counts
 * UTF-16 units and where LF, CR LF and a lone CR each end one line. Each conversion comes in a
 * scanning form and in a form that takes a prebuilt LineIndex. The tests require both forms, and
 * an empty index, to give identical results. Out-of-range input clamps instead of failing. Further
 * tests cover minimalChange, which reduces an old/new pair to one replaced byte range, and
 * applyTextEdits, which applies LSP edits; a round trip through both must rebuild the new text.
 */
#include <QtTest>

#include "plugins/Ostrevane/wire/Positions.h"

using namespace ZOQ;
using lsp::LineIndex;
using lsp::LspPosition;

namespace {

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The view borrows the array's bytes, so it is valid only while that QByteArray lives unchanged.
std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// Arguments run start line, start character, end line, end character, the order the range
// aggregate in lsp::TextEdit takes here.
lsp::TextEdit edit(int startLine, int startCharacter, int endLine, int endCharacter, std::string text)
{
    return {{startLine, startCharacter, endLine, endCharacter}, std::move(text)};
}

const char kEmoji[] = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units

} // namespace

class TestPositions : public QObject {
    Q_OBJECT

private slots:
    void offsetToPosition_data();
    void offsetToPosition();
    void positionToOffset_data();
    void positionToOffset();
    void lineIndexCountsLineEnds_data();
    void lineIndexCountsLineEnds();
    void indexedAndScanningFormsAgree_data();
    void indexedAndScanningFormsAgree();
    void rangesNeverRunBackwards();
    void utf16OffsetsInALabel();
    void minimalChange_data();
    void minimalChange();
    void minimalChangeRebuildsTheNewText();
    void appliesEdits_data();
    void appliesEdits();
    void appliesManyEditsInOnePass();
};

// Negative offsets clamp to 0,0. Offsets past the end map to the end of the last line. An offset
// inside a multi-byte sequence maps to the character where that sequence starts.
void TestPositions::offsetToPosition_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("character");
    const QByteArray emoji = QByteArray(kEmoji) + "x";
    QTest::newRow("crlf: the LF") << QByteArray("a\r\nb") << qint64(2) << 0 << 2;
    QTest::newRow("crlf: after it") << QByteArray("a\r\nb") << qint64(3) << 1 << 0;
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << qint64(2) << 1 << 0;
    QTest::newRow("lone CR: at the CR") << QByteArray("a\rb") << qint64(1) << 0 << 1;
    QTest::newRow("CR-only document") << QByteArray("one\rtwo\rthree") << qint64(10) << 2 << 2;
    QTest::newRow("CR at the very end") << QByteArray("a\r") << qint64(2) << 1 << 0;
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << qint64(4) << 2 << 0;
    QTest::newRow("emoji: after it") << emoji << qint64(4) << 0 << 2;
    // Offset 2 lies inside the four-byte emoji and maps back to its start, character 0.
    QTest::newRow("emoji: inside it") << emoji << qint64(2) << 0 << 0;
    QTest::newRow("emoji: after x") << emoji << qint64(5) << 0 << 3;
    QTest::newRow("two-byte character") << QByteArray("\xC3\xA9z") << qint64(2) << 0 << 1;
    // A byte that cannot begin a sequence counts as one UTF-16 unit, as does the cut lead byte in
    // the next row.
    QTest::newRow("lone 0xFF") << QByteArray("\xFFz") << qint64(1) << 0 << 1;
    QTest::newRow("C3 as the last byte") << QByteArray("a\xC3") << qint64(2) << 0 << 2;
    QTest::newRow("negative offset") << QByteArray("ab\ncd") << qint64(-5) << 0 << 0;
    QTest::newRow("beyond the end") << QByteArray("ab\ncd") << qint64(99) << 1 << 2;
    QTest::newRow("text ends with LF") << QByteArray("ab\n") << qint64(3) << 1 << 0;
}

void TestPositions::offsetToPosition()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, offset);
    QFETCH(int, line);
    QFETCH(int, character);
    const LspPosition expected{line, character};
    QCOMPARE(lsp::lspPositionForByteOffset(viewOf(text), offset), expected);
    QCOMPARE(lsp::lspPositionForByteOffset(viewOf(text), LineIndex(viewOf(text)), offset), expected);
}

// A character past a line's end stops before that line's terminator, and a character between the
// two halves of the emoji maps to the emoji's first byte.
void TestPositions::positionToOffset_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("character");
    QTest::addColumn<quint64>("offset");
    const QByteArray emoji = QByteArray(kEmoji) + "x";
    QTest::newRow("crlf: beyond the line stops at CR") << QByteArray("a\r\nb") << 0 << 5 << quint64(1);
    QTest::newRow("crlf: next line") << QByteArray("a\r\nb") << 1 << 0 << quint64(3);
    QTest::newRow("lone CR: next line") << QByteArray("a\rb") << 1 << 0 << quint64(2);
    QTest::newRow("lone CR: beyond the line") << QByteArray("a\rb") << 0 << 9 << quint64(1);
    QTest::newRow("CR-only document") << QByteArray("one\rtwo\rthree") << 2 << 3 << quint64(11);
    QTest::newRow("mixed line ends") << QByteArray("a\nb\r\nc\rd") << 3 << 1 << quint64(8);
    QTest::newRow("emoji: first half") << emoji << 0 << 1 << quint64(0);
    QTest::newRow("emoji: after it") << emoji << 0 << 2 << quint64(4);
    QTest::newRow("emoji: after x") << emoji << 0 << 3 << quint64(5);
    QTest::newRow("negative line") << QByteArray("ab\ncd") << -1 << 1 << quint64(1);
    QTest::newRow("line beyond the last") << QByteArray("ab\ncd") << 7 << 0 << quint64(5);
    QTest::newRow("negative character") << QByteArray("ab\ncd") << 1 << -4 << quint64(3);
    QTest::newRow("lone 0xFF") << QByteArray("\xFFz") << 0 << 1 << quint64(1);
}

void TestPositions::positionToOffset()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, character);
    QFETCH(quint64, offset);
    QCOMPARE(lsp::byteOffsetForPosition(viewOf(text), line, character), offset);
    QCOMPARE(lsp::byteOffsetForPosition(viewOf(text), LineIndex(viewOf(text)), line, character), offset);
}

// Each list gives the byte offset where each line begins. CR LF counts once, but LF CR counts
// twice, because the CR after an LF ends a line of its own.
void TestPositions::lineIndexCountsLineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<quint64>>("starts");
    // Even empty text has one line, starting at 0.
    QTest::newRow("empty") << QByteArray() << QList<quint64>{0};
    QTest::newRow("no line end") << QByteArray("abc") << QList<quint64>{0};
    QTest::newRow("LF") << QByteArray("a\nb\n") << QList<quint64>{0, 2, 4};
    QTest::newRow("CR LF is one") << QByteArray("a\r\nb\r\n") << QList<quint64>{0, 3, 6};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QList<quint64>{0, 2, 4};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QList<quint64>{0, 2, 4};
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QList<quint64>{0, 2, 3};
}

void TestPositions::lineIndexCountsLineEnds()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<quint64>, starts);
    const LineIndex index(viewOf(text));
    QCOMPARE(index.lineCount(), int(starts.size()));
    for (int line = 0; line < int(starts.size()); ++line) {
        QCOMPARE(index.lineStart(line), starts[line]);
        QCOMPARE(index.lineOfOffset(starts[line]), line);
    }
    // Lines out of range clamp: -1 gives 0, and any line past the last gives the text size. An
    // offset beyond the end belongs to the last line.
    QCOMPARE(index.lineStart(-1), quint64(0));
    QCOMPARE(index.lineStart(int(starts.size()) + 3), quint64(text.size()));
    QCOMPARE(index.lineOfOffset(quint64(text.size()) + 10), int(starts.size()) - 1);

    // A default LineIndex reports one line starting at 0, whatever is asked.
    const LineIndex none;
    QCOMPARE(none.lineCount(), 1);
    QCOMPARE(none.lineStart(3), quint64(0));
    QCOMPARE(none.lineOfOffset(7), 0);
}

// These texts mix every kind of line end with cut and invalid sequences, where the three forms are
// hardest to keep in step.
void TestPositions::indexedAndScanningFormsAgree_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no LF") << QByteArray("plain \xC3\xA9 text");
    QTest::newRow("ends with LF") << QByteArray("one\ntwo\n");
    QTest::newRow("mixed ends and characters") << QByteArray("a\r\n\xE2\x82\xAC\rb\n") + kEmoji + "\r\r\n\xFF\xC3";
    QTest::newRow("cut sequences") << QByteArray("\xF0\x9F\n\xE2\x82\r\xC3");
}

void TestPositions::indexedAndScanningFormsAgree()
{
    QFETCH(QByteArray, text);
    const std::string_view view = viewOf(text);
    const LineIndex index(view);
    const LineIndex none; // holds no starts: falls back to scanning
    // Offsets, lines and characters each run one step past both ends of the valid range, so the
    // forms must also agree on clamping.
    for (qint64 offset = -1; offset <= text.size() + 1; ++offset) {
        const LspPosition scanned = lsp::lspPositionForByteOffset(view, offset);
        QCOMPARE(lsp::lspPositionForByteOffset(view, index, offset), scanned);
        QCOMPARE(lsp::lspPositionForByteOffset(view, none, offset), scanned);
    }
    for (int line = -1; line <= index.lineCount() + 1; ++line) {
        for (int character = -1; character <= text.size() + 2; ++character) {
            const quint64 scanned = lsp::byteOffsetForPosition(view, line, character);
            QCOMPARE(lsp::byteOffsetForPosition(view, index, line, character), scanned);
            QCOMPARE(lsp::byteOffsetForPosition(view, none, line, character), scanned);
        }
    }
}

// A range whose end comes before its start collapses to the start. Here (1,2) is byte 6 and (0,1)
// is byte 1, giving 6..6 instead of a backwards range. In the normal order the same points give
// 1..6.
void TestPositions::rangesNeverRunBackwards()
{
    const std::string_view text = "abc\ndef";
    const auto range = lsp::byteRangeForLspRange(text, 1, 2, 0, 1);
    QCOMPARE(range.first, quint64(6));
    QCOMPARE(range.second, quint64(6));
    QCOMPARE(lsp::byteRangeForLspRange(text, LineIndex(text), 1, 2, 0, 1), range);
    QCOMPARE(lsp::byteRangeForLspRange(text, 0, 1, 1, 2), (std::pair<std::uint64_t, std::uint64_t>(1, 6)));
}

// byteOffsetForUtf16Offset counts UTF-16 units through one string. The emoji at bytes 2 to 5 takes
// units 2 and 3, so unit 3 rounds back to byte 2 and unit 4 is byte 6. The two-byte sequence at
// bytes 10 and 11 is unit 8, so unit 9 is byte 12.
void TestPositions::utf16OffsetsInALabel()
{
    const std::string label = std::string("f(") + kEmoji + " a, \xC3\xA9 b)";
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, 2), quint64(2));
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, 3), quint64(2)); // between the halves
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, 4), quint64(6));
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, 8), quint64(10));
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, 9), quint64(12)); // after the two-byte character
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, -1), quint64(0));
    QCOMPARE(lsp::byteOffsetForUtf16Offset(label, 1000), quint64(label.size()));
    QCOMPARE(lsp::byteOffsetForUtf16Offset("a\nb", 3), quint64(3)); // line ends count as characters
}

// Each row gives the old byte range [start, end) that text replaces. An unchanged pair gives
// changed false and an empty range at 0.
void TestPositions::minimalChange_data()
{
    QTest::addColumn<QByteArray>("oldText");
    QTest::addColumn<QByteArray>("newText");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("end");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("equal") << QByteArray("same") << QByteArray("same") << false << quint64(0) << quint64(0)
                           << QByteArray();
    QTest::newRow("both empty") << QByteArray() << QByteArray() << false << quint64(0) << quint64(0) << QByteArray();
    QTest::newRow("append") << QByteArray("ab") << QByteArray("abc") << true << quint64(2) << quint64(2)
                            << QByteArray("c");
    QTest::newRow("delete inside") << QByteArray("abc") << QByteArray("ac") << true << quint64(1) << quint64(2)
                                   << QByteArray();
    QTest::newRow("from empty") << QByteArray() << QByteArray("x") << true << quint64(0) << quint64(0)
                                << QByteArray("x");
    // With repeated bytes the shared start is kept first, so the deletion lands at the end: bytes
    // 2..3.
    QTest::newRow("repeats go to the end")
        << QByteArray("aaa") << QByteArray("aa") << true << quint64(2) << quint64(3) << QByteArray();
    // The two sequences share their first byte, but a cut after it would split a character, so
    // both bytes are replaced.
    QTest::newRow("shared lead byte given back") << QByteArray("\xC3\xA9") << QByteArray("\xC3\xA8") << true
                                                 << quint64(0) << quint64(2) << QByteArray("\xC3\xA8");
    // The shared multi-byte tail is kept whole, and only the differing first byte is replaced.
    QTest::newRow("common last character kept") << QByteArray("x\xE2\x82\xAC") << QByteArray("y\xE2\x82\xAC") << true
                                                << quint64(0) << quint64(1) << QByteArray("y");
    QTest::newRow("emoji replaced") << QByteArray("a") + kEmoji + "b" << QByteArray("a\xF0\x9F\x98\x81") + "b" << true
                                    << quint64(1) << quint64(5) << QByteArray("\xF0\x9F\x98\x81");
    QTest::newRow("one-character overtype")
        << QByteArray("int x = 1;") << QByteArray("int x = 2;") << true << quint64(8) << quint64(9) << QByteArray("2");
    // Neither end may fall between the CR and the LF of the old text.
    QTest::newRow("LF of a CR LF deleted")
        << QByteArray("a\r\nb") << QByteArray("a\rb") << true << quint64(1) << quint64(3) << QByteArray("\r");
    // Widening to the whole CR LF, bytes 1..3, means the replacement text must carry the CR and
    // the LF back.
    QTest::newRow("inserted inside a CR LF")
        << QByteArray("a\r\nb") << QByteArray("a\rX\nb") << true << quint64(1) << quint64(3) << QByteArray("\rX\n");
    QTest::newRow("CR of a CR LF replaced")
        << QByteArray("a\r\nb") << QByteArray("aX\nb") << true << quint64(1) << quint64(3) << QByteArray("X\n");
}

void TestPositions::minimalChange()
{
    QFETCH(QByteArray, oldText);
    QFETCH(QByteArray, newText);
    QFETCH(bool, changed);
    QFETCH(quint64, start);
    QFETCH(quint64, end);
    QFETCH(QByteArray, text);
    const lsp::TextChange change = lsp::minimalChange(viewOf(oldText), viewOf(newText));
    QCOMPARE(change.changed, changed);
    QCOMPARE(change.start, start);
    QCOMPARE(change.end, end);
    QCOMPARE(bytesOf(change.text), text);
}

// The change, sent as a range of the old text, must rebuild the new text on
// the server's side too: convert its ends to positions and apply them there.
void TestPositions::minimalChangeRebuildsTheNewText()
{
    // The pairs cover edits near line ends, CR-only lines, multi-byte characters, shrinking text
    // and text grown from empty. A wrong position conversion in any of them would put the edit on
    // the wrong bytes.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"int x = ;\n", "int x = 1;\n"},
        {"a\r\nb\r\nc", "a\r\nB\r\nc"},
        {"a\r\nb", "a\rb"},
        {"one\rtwo\rthree", "one\rTWO\rthree"},
        {std::string(kEmoji) + "\nx", std::string(kEmoji) + "y\nx"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA8t\xC3\xA9"},
        {"abcabc", "abc"},
        {"", "new\r\n"},
    };
    for (const auto& [oldText, newText] : pairs) {
        const lsp::TextChange change = lsp::minimalChange(oldText, newText);
        // Both ends are resolved against the old text, because the range names bytes of the text
        // before the change.
        const LspPosition start = lsp::lspPositionForByteOffset(oldText, std::int64_t(change.start));
        const LspPosition end = lsp::lspPositionForByteOffset(oldText, std::int64_t(change.end));
        const std::string rebuilt = lsp::applyTextEdits(
            oldText, {edit(start.line, start.character, end.line, end.character, change.text)});
        QCOMPARE(bytesOf(rebuilt), bytesOf(newText));
    }
}

void TestPositions::appliesEdits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no edits") << QByteArray("keep\n") << 0 << QByteArray("keep\n");
    QTest::newRow("two insertions keep their order") << QByteArray("xy") << 1 << QByteArray("xABy");
    QTest::newRow("beyond the end appends") << QByteArray("ab\ncd") << 2 << QByteArray("ab\ncd!");
    QTest::newRow("from the last range to the first") << QByteArray("one two three") << 3 << QByteArray("1 two 3");
    QTest::newRow("positions in UTF-16") << QByteArray(kEmoji) + "ab" << 4 << QByteArray(kEmoji) + "aXb";
    QTest::newRow("overlapping edits") << QByteArray("abcdef") << 5 << QByteArray("aZef");
    QTest::newRow("CR-only lines") << QByteArray("a\rb\rc") << 6 << QByteArray("a\rB\rc");
    QTest::newRow("insert and replace at one start") << QByteArray("abcdef") << 7 << QByteArray("abYXf");
}

void TestPositions::appliesEdits()
{
    QFETCH(QByteArray, text);
    QFETCH(int, row);
    QFETCH(QByteArray, expected);
    // Each row index picks one list. Edits at the same point apply in list order, A before B. A
    // start past the end appends. Characters count UTF-16 units, so (0,3) falls after the emoji
    // and the a. Of the two overlapping edits only the outer one takes effect. An insertion and a
    // replacement sharing a start put the insertion first: abcdef becomes abYXf.
    const std::vector<std::vector<lsp::TextEdit>> rows = {
        {},
        {edit(0, 1, 0, 1, "A"), edit(0, 1, 0, 1, "B")},
        {edit(5, 0, 9, 9, "!")},
        {edit(0, 0, 0, 3, "1"), edit(0, 8, 0, 13, "3")},
        {edit(0, 3, 0, 3, "X")},
        {edit(0, 1, 0, 4, "Z"), edit(0, 2, 0, 3, "Q")},
        {edit(1, 0, 1, 1, "B")},
        {edit(0, 2, 0, 2, "Y"), edit(0, 2, 0, 5, "X")},
    };
    QCOMPARE(bytesOf(lsp::applyTextEdits(viewOf(text), rows[std::size_t(row)])), expected);
}

void TestPositions::appliesManyEditsInOnePass()
{
    // Every line's first word replaced, listed in reverse order, as
    // formatters may send them.
    std::string text;
    std::string expected;
    std::vector<lsp::TextEdit> edits;
    // Each edit replaces the four bytes of word at the start of its line, which shifts every later
    // line by three bytes. A result built from stale offsets would show up in the comparison.
    for (int line = 0; line < 2000; ++line) {
        text += "word" + std::to_string(line) + " rest\n";
        expected += "W" + std::to_string(line) + " rest\n";
        edits.insert(edits.begin(), edit(line, 0, line, 4, "W"));
    }
    QCOMPARE(lsp::applyTextEdits(text, edits), expected);
}

QTEST_GUILESS_MAIN(TestPositions)
#include "tst_positions.moc"
