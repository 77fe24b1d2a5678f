/*
 * Covers writing documents back to disk through saveDocumentChecked, saveDocumentAs,
 * saveAllDocuments and the close paths. Each case gets a fresh temporary folder from init and
 * opens a file or types text in a DocumentsWindow. It steers the questions a save may ask by
 * queuing answers and save-as paths in w.prompts. It then checks the bytes on disk with readAll,
 * the returned SaveOutcome status, the modified flag and the recorded events. Together the cases
 * hold that unchanged text goes back byte for byte in its encoding, that encoding loss, failed
 * backups and outside changes are asked about before writing, and that a document edited or closed
 * during a question is not saved.
 */
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "DocumentsFixture.h"
#include "support/FilePermissions.h"
#include "fileio/EncodedRead.h"
#include "fileio/FileTextReader.h"
#include "fileio/RecoveryCopies.h"

using namespace ZOQ;
using Button = prompt::Button;

class DocumentsSaveTest : public QObject {
    Q_OBJECT

private slots:
    // Before any thread starts, so that permission bits bind every one.
    void initTestCase() { QVERIFY(test::enforceFilePermissions()); }
    // Qt Test calls this before each case; a fresh folder also keeps an .editorconfig written by
    // one case from governing another case's files.
    void init();
    void savesUtf16CrlfBackAsItCame();
    void utf8IsWrittenBackByteForByte_data();
    void utf8IsWrittenBackByteForByte();
    void legacyEncodingsOverManyBlocksAreWrittenBackByteForByte_data();
    void unchangedUtf8OverManyBlocksIsWrittenBackByteForByte_data();
    void unchangedUtf8OverManyBlocksIsWrittenBackByteForByte();
    void legacyEncodingsOverManyBlocksAreWrittenBackByteForByte();
    void anEditDuringTheQuestionCancelsTheSave();
    void anEncodingThatCannotHoldTheTextAsksFirst_data();
    void anEncodingThatCannotHoldTheTextAsksFirst();
    void anEditorConfigCharsetThatCannotHoldTheTextKeepsTheDocumentsEncoding();
    void editorConfigRulesApplyOnSave();
    void simpleBackupsSitBesideTheFile();
    void verboseBackupsKeepTheCount();
    void aBackupThatFailsAsks();
    void aFailedSaveAsLeavesTheDocumentWhereItWasAndKeepsLaterBackups();
    void aFailedWriteLeavesTheFileAndTheModifiedFlag();
    void saveAllAsksForEachUntitledAndReportsFailuresOnce();
    void unsavedChangesQuestion();
    void closingTheLastTabPublishesAndLeavesAnUntitledTab();
    void aDocumentClosedDuringTheQuestionIsNotTouched();
    void anOutsideChangeAsksBeforeItIsOverwritten_data();
    void anOutsideChangeAsksBeforeItIsOverwritten();
    void whatAnInterruptedSaveLeftIsOffered_data();
    void whatAnInterruptedSaveLeftIsOffered();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString file(const QString& name) const { return dir->filePath(name); }

    // A Latin-1 document over a file holding "old", its text a euro sign that
    // Latin-1 lacks, so that a save asks first.
    static std::uint64_t openLatin1HoldingAEuro(DocumentsWindow& w, const QString& path)
    {
        writeBytes(path, "old");
        const std::uint64_t id = w->openFileAsDocument(path);
        w->setDocumentEncodingFor(id, plugin::DocumentEncoding(100));
        w.view(id)->setText("\xE2\x82\xAC");
        return id;
    }
};

void DocumentsSaveTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // A copy left by a failed test would be offered to every later window.
    for (const recovery::LeftCopy& left : recovery::leftCopies())
        recovery::dropCopy(left.copy);
}

void DocumentsSaveTest::savesUtf16CrlfBackAsItCame()
{
    DocumentsWindow w;
    const QString path = file("u16.txt");
    // A UTF-16 little-endian mark, then a and CR LF as three code units, six bytes with their
    // NULs.
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + QByteArray("a\0\r\0\n\0", 6);
    writeBytes(path, bytes);
    const std::uint64_t id = w->openFileAsDocument(path);
    std::vector<plugin::events::DocumentAboutToSave> about;
    std::vector<plugin::events::DocumentSaved> saved;
    auto t1 = w.record(about);
    auto t2 = w.record(saved);
    // The edit marks the document modified and adds an asterisk after the path in the window
    // title.
    w.view(id)->appendText("b\r\n");
    QVERIFY(w.view(id)->isModified());
    QCOMPARE(w->windowTitle(), path + QStringLiteral("* - Tarnwick"));
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // The appended b CR LF goes out in the same encoding and line ending, after the original
    // bytes.
    QCOMPARE(readAll(path), bytes + QByteArray("b\0\r\0\n\0", 6));
    QVERIFY(!w.view(id)->isModified());
    // Exactly one DocumentAboutToSave, carrying the file's path, and one DocumentSaved are
    // published; no question is asked.
    QCOMPARE(about.size(), std::size_t(1));
    QCOMPARE(about[0].path, path.toStdString());
    QCOMPARE(saved.size(), std::size_t(1));
    QVERIFY(w.prompts->asked.empty());
}

void DocumentsSaveTest::utf8IsWrittenBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A mark, CR LF endings and an FF byte that is not UTF-8, all of which must survive the save.
    QTest::newRow("mark, crlf and a byte that is not utf-8") << QByteArray("\xEF\xBB\xBF"
                                                                           "one\r\n\xFF two\r\n");
    // The explicit length 10 keeps the NUL byte and everything after it in the array.
    QTest::newRow("no mark, a nul byte") << QByteArray("one\n\0two\n", 10);
}

void DocumentsSaveTest::utf8IsWrittenBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    DocumentsWindow w;
    const QString path = file("u8.txt");
    writeBytes(path, bytes);
    const std::uint64_t id = w->openFileAsDocument(path);
    // An edit in the middle and one at the end: the text is taken from the view as it stands.
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    w.view(id)->replaceTarget(plugin::MatchRange{1, 2}, "N", plugin::SearchOptions{});
    w.view(id)->appendText("three\n");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // The expected file is the original bytes, invalid byte and NUL included, with the text's
    // second byte turned into N and three appended.
    QByteArray expected = bytes + "three\n";
    expected[mark + 1] = 'N';
    QCOMPARE(readAll(path), expected);
    QVERIFY(w.prompts->asked.empty());
}

void DocumentsSaveTest::unchangedUtf8OverManyBlocksIsWrittenBackByteForByte_data()
{
    // Where the reader's blocks end in the file: after the detection sample,
    // then a block further each time (the mark, if any, counts).
    const qsizetype sample = qsizetype(encread::kDetectionSampleLimit) + 1;
    const qsizetype block = qsizetype(encread::FileTextReader::kBlockSize);
    // plant overwrites bytes so that the first before bytes of what end just ahead of position at
    // and the rest start there.
    const auto plant = [](QByteArray text, qsizetype at, const QByteArray& what, qsizetype before) {
        text.replace(at - before, what.size(), what);
        return text;
    };
    const auto lines = [](qsizetype size) {
        QByteArray out;
        while (out.size() < size)
            out += "a line of text\n";
        out.truncate(size);
        return out;
    };
    // Repeated lines, truncated to exactly three blocks plus 100 bytes.
    QByteArray many = lines(3 * block + 100);
    many = plant(many, sample, "\xC3\xA9", 1);                     // a character across the sample's end
    many = plant(many, sample + block, "\r\n", 1);                 // CR | LF
    // A before of 2 puts two of the four bytes on each side of the edge.
    many = plant(many, sample + 2 * block, "\xF0\x9F\x98\x80", 2); // a four-byte character cut in two
    many = plant(many, sample + 2 * block + 40, "\xFF\xC3(", 0);   // bytes that are not UTF-8
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a mark alone") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("cut characters, cr lf and bad bytes across the edges") << many;
    // mid(3) drops three bytes to make room for the mark, so the marked file keeps the same length
    // and the same edge positions.
    QTest::newRow("the same behind a mark") << QByteArray("\xEF\xBB\xBF") + many.mid(3);
    // The file ends with only the first two of the euro sign's three UTF-8 bytes.
    QTest::newRow("ending in a cut character") << lines(block + 7) + QByteArray("\xE2\x82");
}

void DocumentsSaveTest::unchangedUtf8OverManyBlocksIsWrittenBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    DocumentsWindow w;
    const QString path = file("blocks.txt");
    writeBytes(path, bytes);
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(id != 0);
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    // The encoding follows the mark: Utf8Bom when the file starts with it, Utf8 otherwise, the
    // empty file included.
    QCOMPARE(w.tab(id)->encoding,
             encread::toDocumentEncoding(marked ? encoding::EncodingId::Utf8Bom : encoding::EncodingId::Utf8));
    // textInPlace must equal the file bytes after the mark, invalid bytes included, so nothing was
    // replaced at the block edges.
    QVERIFY(w.view(id)->textInPlace()
            == std::string_view(bytes.constData(), std::size_t(bytes.size())).substr(marked ? 3 : 0));
    // The line count is the newline count plus one, so the empty file has one line.
    QCOMPARE(w.view(id)->lineCount(), std::int64_t(bytes.count('\n') + 1));
    QVERIFY(!w.view(id)->isModified());
    QVERIFY(!w.view(id)->canUndo());
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // Saving unchanged text must reproduce the file exactly, including the mark and the cut-off
    // final character.
    QVERIFY(readAll(path) == bytes);
    QVERIFY(w.prompts->asked.empty());
}

void DocumentsSaveTest::legacyEncodingsOverManyBlocksAreWrittenBackByteForByte_data()
{
    // Files decoded block by block on opening, with a character, a surrogate
    // pair or a CR LF across the edges of the reader's 1 MiB blocks.
    const auto repeated = [](const QByteArray& unit, qsizetype size) {
        QByteArray out;
        while (out.size() < size)
            out += unit;
        out.truncate(size);
        return out;
    };
    // 1 MiB, the block size the comment above gives for the reader.
    const qsizetype block = qsizetype(1) << 20;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // U+1F600 and CR LF, 14 bytes: the edges fall all over them.
    const QByteArray smileyCrlf("=\xD8\x00\xDE\r\0\n\0\xE9\0a\0b\0", 14);
    QTest::newRow("utf-16 le with mark") << QByteArray("\xFF\xFE", 2) + repeated(smileyCrlf, 3 * block + 70)
                                         << int(encoding::EncodingId::Utf16LeBom);
    QByteArray bigEndian;
    // Swaps each byte pair of the unit to get its big-endian form.
    for (qsizetype i = 0; i + 1 < smileyCrlf.size(); i += 2)
        bigEndian += QByteArray{smileyCrlf.constData() + i + 1, 1} + QByteArray{smileyCrlf.constData() + i, 1};
    QTest::newRow("utf-16 be with mark") << QByteArray("\xFE\xFF", 2) + repeated(bigEndian, 3 * block + 70)
                                         << int(encoding::EncodingId::Utf16BeBom);
    // The Latin-1 row has no mark and must be detected as Ansi, the id in its second column.
    QTest::newRow("latin-1, cr lf across the edges")
        << repeated("caf\xE9 cr\xE8me \xE0 la ligne\r\n", 3 * block + 5) << int(encoding::EncodingId::Ansi);
}

void DocumentsSaveTest::legacyEncodingsOverManyBlocksAreWrittenBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    DocumentsWindow w;
    const QString path = file("legacy.txt");
    writeBytes(path, bytes);
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(id != 0);
    QCOMPARE(int(w.tab(id)->encoding), encoding);
    std::string whole;
    // Decoding the whole file at once gives the text that the block-by-block decode on opening
    // must match.
    encread::decodeToUtf8(bytes, whole);
    QVERIFY(w.view(id)->textInPlace() == whole);
    QVERIFY(!w.view(id)->isModified());
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // The unedited save must write back every byte, including surrogate pairs and CR LF pairs that
    // straddle block edges.
    QVERIFY(readAll(path) == bytes);
    QVERIFY(w.prompts->asked.empty());
}

void DocumentsSaveTest::anEditDuringTheQuestionCancelsTheSave()
{
    DocumentsWindow w;
    const QString path = file("edited.txt");
    const std::uint64_t id = openLatin1HoldingAEuro(w, path);
    // The same length, so only the revision tells the text changed under the question.
    w.prompts->duringQuestion = [&w, id] {
        w.view(id)->replaceTarget(plugin::MatchRange{0, 3}, "abc", plugin::SearchOptions{});
    };
    // Custom1 is an answer that would save, yet the edit made during the question cancels the
    // save: the file keeps old, and the edited text stays modified.
    w.prompts->answers = {Button::Custom1};
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Cancelled);
    QCOMPARE(readAll(path), QByteArray("old"));
    QVERIFY(w.view(id)->isModified());
    QCOMPARE(w.view(id)->text(), std::string("abc"));
}

void DocumentsSaveTest::anEncodingThatCannotHoldTheTextAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("written"); // empty: the file stays as it was
    QTest::addColumn<int>("encodingAfter");
    QTest::addColumn<QByteArray>("shown"); // the document's text afterwards
    const QByteArray typed("caf\xC3\xA9 \xE2\x82\xAC\n");
    // Cancel leaves the file and the Latin-1 encoding untouched, and the document stays modified.
    QTest::newRow("cancel") << int(Button::Cancel) << QByteArray() << 100 << typed;
    // Custom1 writes the typed text unchanged as UTF-8, and the document's encoding becomes 2.
    QTest::newRow("keep every character") << int(Button::Custom1) << typed << 2 << typed;
    // The document shows what the file holds, not the euro sign that was not written.
    QTest::newRow("replace") << int(Button::Custom2) << QByteArray("caf\xE9 ?\n") << 100
                             << QByteArray("caf\xC3\xA9 ?\n");
}

void DocumentsSaveTest::anEncodingThatCannotHoldTheTextAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, written);
    QFETCH(int, encodingAfter);
    QFETCH(QByteArray, shown);
    DocumentsWindow w;
    const QString path = file("latin1.txt");
    const QByteArray original("caf\xE9\n");
    writeBytes(path, original);
    const std::uint64_t id = w->openFileAsDocument(path);
    w->setDocumentEncodingFor(id, plugin::DocumentEncoding(100));
    w.view(id)->setText("caf\xC3\xA9 \xE2\x82\xAC\n"); // a euro sign, which Latin-1 lacks
    w.prompts->answers = {Button(answer)};
    const SaveOutcome outcome = w->saveDocumentChecked(id);
    // Exactly one question, saveEncodingLoss, is asked whatever the answer.
    QCOMPARE(w.prompts->askedIds(), QStringList{"saveEncodingLoss"});
    // An empty written column means the original Latin-1 bytes must remain on disk.
    QCOMPARE(readAll(path), written.isEmpty() ? original : written);
    QCOMPARE(outcome.status, written.isEmpty() ? SaveOutcome::Status::Cancelled : SaveOutcome::Status::Saved);
    QCOMPARE(w.view(id)->isModified(), written.isEmpty());
    QCOMPARE(int(w->documentEncodingOf(id)), encodingAfter);
    QCOMPARE(QByteArray::fromStdString(w.view(id)->text()), shown);
}

void DocumentsSaveTest::anEditorConfigCharsetThatCannotHoldTheTextKeepsTheDocumentsEncoding()
{
    DocumentsWindow w;
    // charset = latin1 applies to every file in the folder, euro.txt included.
    writeBytes(file(".editorconfig"), "root = true\n[*]\ncharset = latin1\n");
    const QString path = file("euro.txt");
    writeBytes(path, "plain\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    w.view(id)->setText("\xE2\x82\xAC\n");
    // Custom1 keeps every character: the euro sign is written as UTF-8, and the document stays
    // UTF-8 instead of taking the configured charset.
    w.prompts->answers = {Button::Custom1};
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), QByteArray("\xE2\x82\xAC\n"));
    QCOMPARE(w->documentEncodingOf(id), plugin::DocumentEncoding::Utf8);

    // Text Latin-1 can hold is written in it, and the document adopts it.
    w.view(id)->setText("\xC3\xA9\n");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), QByteArray("\xE9\n"));
    QCOMPARE(w->documentEncodingOf(id), plugin::DocumentEncoding(100));
}

void DocumentsSaveTest::editorConfigRulesApplyOnSave()
{
    DocumentsWindow w;
    // For .txt files: UTF-16 little endian, trailing whitespace trimmed and CR LF line endings.
    writeBytes(file(".editorconfig"),
               "root = true\n[*.txt]\ncharset = utf-16le\ntrim_trailing_whitespace = true\nend_of_line = crlf\n");
    const QString path = file("rules.txt");
    writeBytes(path, "x\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    // Trailing spaces after one, a tab after two, LF endings and no final newline.
    w.view(id)->setText("one  \ntwo\t\nthree");
    EditorPosition caret;
    caret.line = 1;
    caret.column = 2;
    w.view(id)->setCaretPosition(caret);
    std::vector<plugin::events::DocumentEncodingChanged> encodings;
    auto token = w.record(encodings);
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // The rules change the view's own text as well as the bytes written, and the caret keeps its
    // line and column.
    QCOMPARE(w.view(id)->text(), std::string("one\r\ntwo\r\nthree"));
    QCOMPARE(w.view(id)->caretPosition().line, std::int64_t(1));
    QCOMPARE(w.view(id)->caretPosition().column, std::int64_t(2));
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    // Right after the two-byte mark comes one in UTF-16 little endian.
    QCOMPARE(bytes.mid(2, 6), QByteArray("o\0n\0e\0", 6));
    QCOMPARE(w->documentEncodingOf(id), plugin::DocumentEncoding(5));
    // The switch to the configured encoding is published exactly once.
    QCOMPARE(encodings.size(), std::size_t(1));
    QCOMPARE(w->lineEndingOf(id), plugin::LineEnding::Windows);

    // With honoring switched off, the rules no longer touch the text, so the trailing spaces stay.
    w->privateState()->settings->setValue("editor/honorEditorConfig", false);
    w.view(id)->setText("four  ");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(w.view(id)->text(), std::string("four  "));
}

void DocumentsSaveTest::simpleBackupsSitBesideTheFile()
{
    DocumentsWindow w;
    QSettings& settings = *w->privateState()->settings;
    const QString path = file("notes.txt");
    writeBytes(path, "first");
    const std::uint64_t id = w->openFileAsDocument(path);
    settings.setValue("app/backup/mode", "Simple"); // compared exactly: off
    w.view(id)->setText("second");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QVERIFY(!QFileInfo::exists(path + ".bak"));
    settings.setValue("app/backup/mode", "simple");
    w.view(id)->setText("third");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // In simple mode, path plus .bak holds what the file contained just before this save.
    QCOMPARE(readAll(path + ".bak"), QByteArray("second"));
    w.view(id)->setText("fourth");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // Each save replaces the .bak file, so it holds third, the content just before fourth was
    // written.
    QCOMPARE(readAll(path + ".bak"), QByteArray("third"));
    QCOMPARE(readAll(path), QByteArray("fourth"));

    // A new file has nothing to back up.
    QVERIFY(w->saveDocumentAs(id, file("fresh.txt")));
    QVERIFY(!QFileInfo::exists(file("fresh.txt.bak")));
}

void DocumentsSaveTest::verboseBackupsKeepTheCount()
{
    DocumentsWindow w;
    QSettings& settings = *w->privateState()->settings;
    const QString backups = file("backups");
    settings.setValue("app/backup/mode", "verbose");
    settings.setValue("app/backup/dir", backups);
    // At most three backups are kept in the folder.
    settings.setValue("app/backup/keepCount", 3);
    // An earlier run left the folder open to others; it holds copies of the user's files.
    QVERIFY(QDir().mkpath(backups));
    // In Qt's permission flags, 0x7755 gives group and others read and execute on the folder.
    QFile::setPermissions(backups, QFileDevice::Permissions(0x7755));
    const QString path = file("log.txt");
    writeBytes(path, "0");
    const std::uint64_t id = w->openFileAsDocument(path);
    // Five saves, each backing up the content before it: 0 through 4. With keepCount 3 only the
    // newest three remain.
    for (int i = 1; i <= 5; ++i) {
        w.view(id)->setText(std::to_string(i));
        QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    }
    // The mask keeps the owner, group and other bits. The result must be read, write and execute
    // for the owner alone, so the saves closed the folder to group and others.
    QCOMPARE(QFileInfo(backups).permissions() & QFileDevice::Permissions(0x7077),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList kept = QDir(backups).entryList(QDir::Files, QDir::Name);
    QCOMPARE(kept.size(), 3);
    QStringList contents;
    for (const QString& name : kept) {
        // Each name starts with the file name and ends in .bak, with a middle part that differs
        // per backup, so the contents are sorted before they are compared.
        QVERIFY(name.startsWith("log.txt.") && name.endsWith(".bak"));
        contents << QString::fromLatin1(readAll(backups + "/" + name));
    }
    contents.sort();
    QCOMPARE(contents, (QStringList{"2", "3", "4"}));
}

void DocumentsSaveTest::aBackupThatFailsAsks()
{
    DocumentsWindow w;
    QSettings& settings = *w->privateState()->settings;
    // A regular file stands where the backup folder's parent should be, so the folder cannot be
    // created and the backup fails.
    writeBytes(file("blocker"), "a file where the backup folder should be");
    settings.setValue("app/backup/mode", "verbose");
    settings.setValue("app/backup/dir", file("blocker/backups"));
    const QString path = file("b.txt");
    writeBytes(path, "old");
    const std::uint64_t id = w->openFileAsDocument(path);
    w.view(id)->setText("new");
    w.prompts->answers = {Button::Cancel};
    // Cancel on backupFailed cancels the whole save, and the file keeps old.
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Cancelled);
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(w.prompts->askedIds(), QStringList{"backupFailed"});
    QCOMPARE(w.prompts->asked[0].defaultButton, Button::Custom1);

    // Custom1, the default answer, saves elsewhere instead: the queued path is used as the save-as
    // target, the original stays old, and the tab now points at the new file.
    w.prompts->answers = {Button::Custom1};
    w.prompts->saveAsPaths = {file("elsewhere.txt")};
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(readAll(file("elsewhere.txt")), QByteArray("new"));
    QCOMPARE(w.tab(id)->path, file("elsewhere.txt"));

    w.view(id)->setText("newer");
    writeBytes(file("elsewhere.txt"), "new"); // exists, so a backup is due and fails again
    // That write was another program's: overwriting it is asked first.
    w.prompts->asked.clear();
    // Custom2 answers both questions in turn, overwriting the outside change and then going past
    // the failed backup; the file content checked afterwards shows the save went through.
    w.prompts->answers = {Button::Custom2, Button::Custom2};
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(w.prompts->askedIds(), (QStringList{"overwriteOutsideChange", "backupFailed"}));
    QCOMPARE(readAll(file("elsewhere.txt")), QByteArray("newer"));
}

void DocumentsSaveTest::aFailedSaveAsLeavesTheDocumentWhereItWasAndKeepsLaterBackups()
{
    DocumentsWindow w;
    w->privateState()->settings->setValue("app/backup/mode", "simple");
    const QString path = file("keep.txt");
    writeBytes(path, "v1");
    writeBytes(file("plainfile"), "x");
    const std::uint64_t id = w->openFileAsDocument(path);
    w.view(id)->setText("v2");
    // plainfile is a regular file, so no path inside it can be written, and the save-as returns
    // false.
    QVERIFY(!w->saveDocumentAs(id, file("plainfile/cannot.txt")));
    // The tab's path, its tooltip and the watched path all stay on keep.txt, and the edit stays
    // unsaved.
    QCOMPARE(w.tab(id)->path, path);
    QCOMPARE(w->activeTabs()->tabToolTip(w->activeTabs()->currentIndex()), path);
    QCOMPARE(w->fileWatcher()->documentForPath(path), id);
    QVERIFY(w.view(id)->isModified());
    // The skipped backup belonged to that one save.
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // The next ordinary save makes the backup, which holds v1, the content before this save.
    QCOMPARE(readAll(path + ".bak"), QByteArray("v1"));
}

void DocumentsSaveTest::aFailedWriteLeavesTheFileAndTheModifiedFlag()
{
    DocumentsWindow w;
    // Earlier tests of the run turned backups on; this save must reach the write.
    w->privateState()->settings->remove("app/backup");
    const QString folder = file("locked");
    QDir().mkpath(folder);
    const QString path = folder + "/doc.txt";
    writeBytes(path, "on disk");
    const std::uint64_t id = w->openFileAsDocument(path);
    w.view(id)->setText("in editor");
    // The folder becomes read and execute only and the file read only, so the save can neither
    // replace nor change the file.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QVERIFY2(!QFile(path).open(QIODevice::WriteOnly | QIODevice::Append), "permission bits do not bind");
    // The mode change moved the file's change time, which the save takes for
    // another program's work: the user overwrites it.
    w.prompts->answers = {Button::Custom2};
    // saveTabAt reports the failure through a warning, which the test checks instead of a return
    // value.
    w->saveTabAt(w->activeTabs()->currentIndex());
    // Restores write permission on the folder so its files can be removed once the case ends.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readAll(path), QByteArray("on disk"));
    QVERIFY(w.view(id)->isModified());
    QCOMPARE(w.warnings.size(), 1);
    QVERIFY(w.warnings[0].startsWith("saveFailed|Could not save '" + path + "'.\n\n"));
}

void DocumentsSaveTest::saveAllAsksForEachUntitledAndReportsFailuresOnce()
{
    DocumentsWindow w;
    writeBytes(file("plainfile"), "x");
    const std::uint64_t first = w->currentEditorTab()->documentId;
    w.view(first)->setText("one");
    w->onFileNew();
    const std::uint64_t second = w->currentEditorTab()->documentId;
    w.view(second)->setText("two");
    w->onFileNew();
    const std::uint64_t third = w->currentEditorTab()->documentId;
    w.view(third)->setText("three");
    // Three save-as answers, used in the order the untitled documents are asked about; the empty
    // one cancels that dialog. The other two point inside plainfile, a regular file, so both
    // writes fail.
    w.prompts->saveAsPaths = {file("plainfile/a.txt"), QString(), file("plainfile/c.txt")};
    w->saveAllDocuments();
    QCOMPARE(w.prompts->saveAsAsked.size(), std::size_t(3));
    // Both failures come in one warning; its three newlines are the two after the header plus one
    // between the two entries.
    QCOMPARE(w.warnings.size(), 1);
    QVERIFY(w.warnings[0].startsWith("saveAllFailures|Some documents could not be saved:\n\n"));
    QCOMPARE(w.warnings[0].count('\n'), 3);
    // The second document, whose dialog was cancelled, stays modified, and the first stays
    // untitled because its write failed.
    QVERIFY(w.view(second)->isModified());
    QVERIFY(w.tab(first)->path.isEmpty());
}

void DocumentsSaveTest::unsavedChangesQuestion()
{
    DocumentsWindow w;
    const std::uint64_t id = w->currentEditorTab()->documentId;
    w.view(id)->setText("draft");
    // Save, then cancel the dialog: the tab stays.
    w.prompts->answers = {Button::Save};
    QVERIFY(!w->closeTabChecked(0));
    QVERIFY(w.tab(id));
    QCOMPARE(w.prompts->asked.back().id, std::string("unsavedChanges"));
    QCOMPARE(w.prompts->asked.back().defaultButton, Button::Save);
    // Save to a path: saved and closed.
    w.prompts->answers = {Button::Save};
    w.prompts->saveAsPaths = {file("draft.txt")};
    QVERIFY(w->closeTabChecked(0));
    QCOMPARE(readAll(file("draft.txt")), QByteArray("draft"));
    QVERIFY(!w.tab(id));
    // Discard closes without writing; the window keeps one untitled tab.
    const std::uint64_t next = w->currentEditorTab()->documentId;
    w.view(next)->setText("scrap");
    w.prompts->answers = {Button::Discard};
    QVERIFY(w->closeTabChecked(0));
    QCOMPARE(w.tabCount(), 1);
    // Closing the only tab leaves a new untitled tab with a different id.
    QVERIFY(w->currentEditorTab()->documentId != next);
    // The window's close asks about each modified document once.
    w.view(w->currentEditorTab()->documentId)->setText("again");
    w.prompts->answers = {Button::Cancel};
    // Cancel on the quit question stops the quit, while Discard lets every document close.
    QVERIFY(!w->closeAllDocumentsForQuit());
    w.prompts->answers = {Button::Discard};
    QVERIFY(w->closeAllDocumentsForQuit());
}

void DocumentsSaveTest::closingTheLastTabPublishesAndLeavesAnUntitledTab()
{
    DocumentsWindow w;
    const QString path = file("c.txt");
    writeBytes(path, "c");
    const std::uint64_t id = w->openFileAsDocument(path);
    std::vector<plugin::events::DocumentAboutToClose> about;
    std::vector<plugin::events::DocumentClosed> closed;
    auto t1 = w.record(about);
    auto t2 = w.record(closed);
    // Closing publishes DocumentAboutToClose and DocumentClosed once each, and the latter carries
    // the closed id.
    QVERIFY(w->closeDocumentChecked(id));
    QCOMPARE(about.size(), std::size_t(1));
    QCOMPARE(closed.size(), std::size_t(1));
    QCOMPARE(closed[0].doc, id);
    QCOMPARE(w.tabCount(), 1);
    // The replacement untitled document gets an id larger than the closed one.
    QVERIFY(w->currentEditorTab()->documentId > id);
    // The watcher no longer maps the path to any document, which it reports as 0.
    QCOMPARE(w->fileWatcher()->documentForPath(path), std::uint64_t(0));
}

void DocumentsSaveTest::aDocumentClosedDuringTheQuestionIsNotTouched()
{
    DocumentsWindow w;
    const QString path = file("gone.txt");
    const std::uint64_t id = openLatin1HoldingAEuro(w, path);
    // The tab is closed while the encoding-loss question is open, so the Custom2 answer that
    // follows must write nothing.
    w.prompts->duringQuestion = [&w, id] { w->closeTab(w->activeGroup(), w->activeTabs()->currentIndex()); };
    w.prompts->answers = {Button::Custom2};
    QVERIFY(w->tabForDocument(id));
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Cancelled);
    QVERIFY(!w->tabForDocument(id));
    QCOMPARE(readAll(path), QByteArray("old"));
}

void DocumentsSaveTest::anOutsideChangeAsksBeforeItIsOverwritten_data()
{
    QTest::addColumn<QByteArray>("outside");
    // A different length, so a check of the size alone would catch this change.
    QTest::newRow("another size") << QByteArray("written by another program\n");
    QTest::newRow("the same size") << QByteArray("v9"); // caught by its times, not its size
}

// The user declined the reload once; later changes raise no question of the
// watcher's, but the save still finds them and asks before writing over them.
void DocumentsSaveTest::anOutsideChangeAsksBeforeItIsOverwritten()
{
    QFETCH(QByteArray, outside);
    DocumentsWindow w;
    const QString path = file("shared.txt");
    writeBytes(path, "v1");
    const std::uint64_t id = w->openFileAsDocument(path);
    w.view(id)->setText("mine");
    writeBytes(path, "v2");
    // Answering No to the reload keeps the edit and records the document in reloadDeclined.
    w.prompts->answers = {Button::No};
    w->promptReloadDocument(id);
    QCOMPARE(w.prompts->askedIds(), QStringList{"reloadFromDisk"});
    QVERIFY(w->privateState()->reloadDeclined.count(id));
    // This later change raises no reload question; only the save must notice it.
    writeBytes(path, outside);

    w.prompts->asked.clear();
    w.prompts->answers = {Button::Cancel};
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Cancelled);
    QCOMPARE(w.prompts->askedIds(), QStringList{"overwriteOutsideChange"});
    // Cancel is the default button of overwriteOutsideChange, and the question text names the
    // file.
    QCOMPARE(w.prompts->asked[0].defaultButton, Button::Cancel);
    QVERIFY(w.prompts->asked[0].text.contains("shared.txt"));
    QCOMPARE(readAll(path), outside);
    QVERIFY(w.view(id)->isModified());

    w.prompts->asked.clear();
    // Custom2 overwrites the outside change with the document's text.
    w.prompts->answers = {Button::Custom2};
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(w.prompts->askedIds(), QStringList{"overwriteOutsideChange"});
    QCOMPARE(readAll(path), QByteArray("mine"));

    // What this save wrote is known: the next save asks nothing.
    w.prompts->asked.clear();
    w.view(id)->setText("mine again");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QVERIFY(w.prompts->asked.empty());
    // Nor does one after a reload, nor one over a file deleted meanwhile.
    writeBytes(path, "theirs");
    // The reload takes in the new disk state, so the save after it finds no outside change.
    w->reloadDocumentFromDisk(id);
    w.view(id)->setText("after reload");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    // The file is deleted while the document stays open; the save recreates it without asking.
    QVERIFY(QFile::remove(path));
    w.view(id)->setText("recreated");
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QVERIFY(w.prompts->asked.empty());
    QCOMPARE(readAll(path), QByteArray("recreated"));
}

void DocumentsSaveTest::whatAnInterruptedSaveLeftIsOffered_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<bool>("copyStays");
    QTest::addColumn<bool>("copyOpened");
    // Custom1 puts the old content back from the copy and removes the copy.
    QTest::newRow("put back") << int(Button::Custom1) << QByteArray("whole old content") << false << false;
    // Custom3 opens the copy as a document and keeps it, while the file stays cut short.
    QTest::newRow("open the copy") << int(Button::Custom3) << QByteArray("cut sh") << true << true;
    // Custom2 deletes the copy and leaves the file as it is.
    QTest::newRow("discard") << int(Button::Custom2) << QByteArray("cut sh") << false << false;
    // Cancel puts the decision off: both the file and the copy stay.
    QTest::newRow("later") << int(Button::Cancel) << QByteArray("cut sh") << true << false;
}

// A save that wrote in place and died left the file cut short and its old
// content in the recovery folder: the next start asks what becomes of it.
void DocumentsSaveTest::whatAnInterruptedSaveLeftIsOffered()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    QFETCH(bool, copyStays);
    QFETCH(bool, copyOpened);
    const QString path = file("cut.txt");
    writeBytes(path, "cut sh");
    QString error;
    // Stores the old content in the recovery folder, the state an interrupted in-place save leaves
    // behind; an empty result means failure, with the reason in error.
    const QString copy = recovery::keepCopy(path, "whole old content", error);
    QVERIFY2(!copy.isEmpty(), qPrintable(error));

    DocumentsWindow w;
    w.prompts->answers = {Button(answer)};
    // The question comes only after the window has started, so the wait is allowed up to 10000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->askedIds(), QStringList{"interruptedSave"}, 10000);
    const prompt::Request& asked = w.prompts->asked[0];
    QVERIFY(asked.text.contains(path));
    QVERIFY(asked.text.contains(copy));
    QCOMPARE(asked.defaultButton, Button::Custom1);
    QCOMPARE(readAll(path), fileAfter);
    QCOMPARE(QFileInfo::exists(copy), copyStays);
    QCOMPARE(recovery::leftCopies().size(), std::size_t(copyStays ? 1 : 0));
    QCOMPARE(w->openDocumentForPath(copy) != 0, copyOpened);
    // Removes the copy whatever the row did, so no later window is offered it.
    recovery::dropCopy(copy);
}

QTEST_MAIN(DocumentsSaveTest)
#include "tst_documentssave.moc"
