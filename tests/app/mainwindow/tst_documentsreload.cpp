/*
 * Covers how disk changes reach open documents: a streaming TailDecoder fed bytes in pieces,
 * explicit and prompted reloads, files deleted under an open document, tail -f monitoring, and the
 * TextChanged events that edits publish. Each case gets a fresh temporary folder from init and
 * builds a DocumentsWindow. It steers the window's questions by queuing answers in w.prompts,
 * whose asked list records every question in order. Cases that depend on a file watcher or on
 * queued events use QTRY macros, which spin the event loop until the condition holds or the wait
 * times out.
 */
#include <QFileInfo>
#include <QTest>

#include "DocumentsFixture.h"
#include "documents/TailDecoder.h"
#include "fileio/EncodedRead.h"

using namespace ZOQ;
using Button = prompt::Button;

class DocumentsReloadTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void tailDecoderHoldsSplitCharacters_data();
    void tailDecoderHoldsSplitCharacters();
    void reloadKeepsTheCaretLineAndColumn();
    void aReloadThatCannotReadKeepsTheText();
    void aBackgroundChangeIsAskedAboutWhenItsTabBecomesCurrent();
    void aDocumentClosedDuringTheReloadQuestionIsNotTouched();
    void aDeletedFileStaysOpenAndASaveRecreatesIt();
    void tailModeFollowsAGrowingFileInItsEncoding();
    void tailModeRefusesToSaveAndUntitledDocuments();
    void followingAModifiedDocumentAsksFirst();
    void textChangedFollowsEditsThatKeepTheLength();
    void textChangedReportsEditsOfDocumentsThatAreNotActive();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString file(const QString& name) const { return dir->filePath(name); }
};

void DocumentsReloadTest::init()
{
    // Qt Test calls init before every case, so each case starts from an empty folder.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void DocumentsReloadTest::tailDecoderHoldsSplitCharacters_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The sample holds characters of one, two, three and four UTF-8 bytes, and the last is a
    // surrogate pair in UTF-16, so the cuts below fall inside characters of every width.
    const QString sample = QStringLiteral("a\u00E9\u20AC\U0001F600z\n");
    QTest::newRow("utf-8") << 2 << sample.toUtf8() << sample;
    QByteArray le;
    QByteArray be;
    // Writes each UTF-16 code unit low byte first for the LE row and high byte first for the BE
    // row; neither gets a byte order mark.
    for (const char16_t unit : sample.toStdU16String()) {
        le.append(char(unit & 0xFF)).append(char(unit >> 8));
        be.append(char(unit >> 8)).append(char(unit & 0xFF));
    }
    QTest::newRow("utf-16le") << 5 << le << sample;
    QTest::newRow("utf-16be") << 6 << be << sample;
    QTest::newRow("latin-1") << 100 << QByteArray("caf\xE9\n") << QStringLiteral("caf\u00E9\n");
    QTest::newRow("shift-jis") << 620 << QByteArray("\x82\xA0\x82\xA2\n") << QStringLiteral("\u3042\u3044\n");
}

void DocumentsReloadTest::tailDecoderHoldsSplitCharacters()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Every split of the bytes into two and into single bytes gives the whole text.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        TailDecoder decoder{encoding::EncodingId(encoding)};
        std::string joined = decoder.feed(bytes.left(cut));
        joined += decoder.feed(bytes.mid(cut));
        QCOMPARE(QString::fromStdString(joined), text);
        QCOMPARE(decoder.pendingBytes(), qsizetype(0));
    }
    // Feeding one byte at a time is the finest split: the joined output of all the calls must
    // still equal the text.
    TailDecoder single{encoding::EncodingId(encoding)};
    std::string joined;
    for (const char byte : bytes)
        joined += single.feed(QByteArray(1, byte));
    QCOMPARE(QString::fromStdString(joined), text);
}

void DocumentsReloadTest::reloadKeepsTheCaretLineAndColumn()
{
    DocumentsWindow w;
    const QString path = file("r.txt");
    writeBytes(path, "zero\none\ntwo\nthree\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    EditorPosition caret;
    caret.line = 2;
    caret.column = 2;
    w.view(id)->setCaretPosition(caret);
    // The new content mixes LF and CR LF; after the reload the view holds it exactly, with no
    // modified flag and no undo step.
    writeBytes(path, "ZERO\nONE\nTWO-changed\r\n");
    w->reloadDocumentFromDisk(id);
    QCOMPARE(w.view(id)->text(), std::string("ZERO\nONE\nTWO-changed\r\n"));
    QCOMPARE(w.view(id)->caretPosition().line, std::int64_t(2));
    QCOMPARE(w.view(id)->caretPosition().column, std::int64_t(2));
    QVERIFY(!w.view(id)->isModified());
    QVERIFY(!w.view(id)->canUndo());
    writeBytes(path, "short");
    w->reloadDocumentFromDisk(id);
    QCOMPARE(w.view(id)->caretPosition().line, std::int64_t(0));
    QCOMPARE(w->lastDocumentStatus(), QStringLiteral("Reloaded 'r.txt' (changed on disk)."));
}

void DocumentsReloadTest::aReloadThatCannotReadKeepsTheText()
{
    const QString unreadable = fileThatFailsToRead();
    if (unreadable.isNull())
        QSKIP("this system has no file that opens but fails to read");
    DocumentsWindow w;
    const QString target = file("real.txt");
    const QString link = file("link.txt");
    writeBytes(target, "kept\n");
    // Opening through a link lets the test later point the same path at a file that opens but
    // cannot be read, while the document's path stays the same.
    QVERIFY(QFile::link(target, link));
    const std::uint64_t id = w->openFileAsDocument(link);
    // The file now opens but fails to read: the document keeps its text.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(unreadable, link));
    w->reloadDocumentFromDisk(id);
    // The failed read keeps the old text and leaves it unmodified; only the status line reports
    // the failure.
    QCOMPARE(w.view(id)->text(), std::string("kept\n"));
    QVERIFY(!w.view(id)->isModified());
    QVERIFY(w->lastDocumentStatus().startsWith(QStringLiteral("Could not reload 'link.txt': ")));
}

void DocumentsReloadTest::aBackgroundChangeIsAskedAboutWhenItsTabBecomesCurrent()
{
    DocumentsWindow w;
    const QString a = file("a.txt");
    const QString b = file("b.txt");
    writeBytes(a, "a");
    writeBytes(b, "b");
    const std::uint64_t first = w->openFileAsDocument(a);
    w->openFileAsDocument(b);
    w.view(first)->setText("edited a");
    writeBytes(a, "a from outside");
    w->promptReloadDocument(first); // a sits in the background
    QVERIFY(w.prompts->asked.empty());
    // Answers are used in order: No to the first question and Yes to the second.
    w.prompts->answers = {Button::No, Button::Yes};
    w->activeTabs()->setCurrentIndex(0);
    // QTRY waits because the question comes after the tab switch; promptReloadDocument did not ask
    // while the tab was in the background.
    QTRY_COMPARE(w.prompts->asked.size(), std::size_t(1));
    QCOMPARE(w.prompts->asked[0].id, std::string("reloadFromDisk"));
    QCOMPARE(w.prompts->asked[0].defaultButton, Button::No); // unsaved changes
    QCOMPARE(w.view(first)->text(), std::string("edited a"));
    // Declined: asked again on the next switch, and then reloaded.
    w->activeTabs()->setCurrentIndex(1);
    w->activeTabs()->setCurrentIndex(0);
    QTRY_COMPARE(w.prompts->asked.size(), std::size_t(2));
    QCOMPARE(w.view(first)->text(), std::string("a from outside"));
    w->activeTabs()->setCurrentIndex(1);
    w->activeTabs()->setCurrentIndex(0);
    // After the reload nothing is pending, so a further switch must not ask; the wait gives any
    // queued question time to appear.
    QTest::qWait(20);
    QCOMPARE(w.prompts->asked.size(), std::size_t(2));
}

void DocumentsReloadTest::aDocumentClosedDuringTheReloadQuestionIsNotTouched()
{
    DocumentsWindow w;
    const QString path = file("q.txt");
    writeBytes(path, "q");
    const std::uint64_t id = w->openFileAsDocument(path);
    writeBytes(path, "q2");
    // duringQuestion runs while the reload question is open and closes the current tab, which
    // holds this document. The Yes that follows must leave the closed document alone, and its
    // changedOnDisk entry must be gone.
    w.prompts->duringQuestion = [&w] { w->closeTab(w->activeGroup(), w->activeTabs()->currentIndex()); };
    w.prompts->answers = {Button::Yes};
    w->promptReloadDocument(id);
    QCOMPARE(w.prompts->asked.size(), std::size_t(1));
    QVERIFY(!w->tabForDocument(id));
    QVERIFY(w->privateState()->changedOnDisk.count(id) == 0);
}

void DocumentsReloadTest::aDeletedFileStaysOpenAndASaveRecreatesIt()
{
    DocumentsWindow w;
    const QString path = file("d.txt");
    writeBytes(path, "keep me");
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(QFile::remove(path));
    // The file was deleted a line earlier; calling markDocumentMissing directly avoids waiting for
    // the watcher.
    w->markDocumentMissing(id);
    QVERIFY(w.tab(id)->missingOnDisk);
    // The missing state shows in the tooltip and as a warning-sign prefix on the tab text, while
    // the document keeps its text.
    QCOMPARE(w->activeTabs()->tabToolTip(0), path + "\n(deleted or moved on disk -- save to recreate)");
    QVERIFY(w->activeTabs()->tabText(0).startsWith(QStringLiteral("\u26A0 ")));
    QCOMPARE(w.view(id)->text(), std::string("keep me"));
    // Saving writes the text back to the path and clears both the missing flag and the tooltip
    // note.
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), QByteArray("keep me"));
    QVERIFY(!w.tab(id)->missingOnDisk);
    QCOMPARE(w->activeTabs()->tabToolTip(0), path);
}

void DocumentsReloadTest::tailModeFollowsAGrowingFileInItsEncoding()
{
    DocumentsWindow w;
    const QString path = file("log16.txt");
    // Encodes UTF-16 little endian without a mark, so the mark can be prepended once at the start
    // of the file.
    auto utf16 = [](const QString& text) {
        QByteArray out;
        for (const char16_t unit : text.toStdU16String())
            out.append(char(unit & 0xFF)).append(char(unit >> 8));
        return out;
    };
    writeBytes(path, QByteArray("\xFF\xFE", 2) + utf16("start\n"));
    const std::uint64_t id = w->openFileAsDocument(path);
    QCOMPARE(w->documentEncodingOf(id), plugin::DocumentEncoding(5));
    // Monitoring makes the view read-only until it is switched off.
    w->toggleMonitoring(id, true);
    QVERIFY(w->fileWatcher()->isMonitoring(id));
    QVERIFY(w.view(id)->isReadOnly());
    // An outside writer appends a line whose euro sign is cut in half between two writes.
    const QByteArray line = utf16(QStringLiteral("price \u20AC5\n"));
    // price and the space take 12 bytes, so the first 13 bytes end in the middle of the euro
    // sign's two-byte code unit; the first wait only needs price to show up.
    appendBytes(path, line.left(13));
    QTRY_VERIFY(w.view(id)->text().find("price") != std::string::npos);
    appendBytes(path, line.mid(13));
    // Once the second half arrives, the euro sign must appear whole, with no replacement character
    // left by the cut.
    QTRY_COMPARE(QString::fromStdString(w.view(id)->text()), QStringLiteral("start\nprice \u20AC5\n"));
    QVERIFY(!w.view(id)->isModified());
    // Truncated (rotated): reloaded whole.
    writeBytes(path, QByteArray("\xFF\xFE", 2) + utf16("new\n"));
    QTRY_COMPARE(QString::fromStdString(w.view(id)->text()), QStringLiteral("new\n"));
    w->toggleMonitoring(id, false);
    QVERIFY(!w.view(id)->isReadOnly());
    // What was followed saves back intact.
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), QByteArray("\xFF\xFE", 2) + utf16("new\n"));
}

void DocumentsReloadTest::tailModeRefusesToSaveAndUntitledDocuments()
{
    DocumentsWindow w;
    const std::uint64_t untitled = w->currentEditorTab()->documentId;
    // An untitled document has no file to follow, so monitoring is refused with a status message.
    w->toggleMonitoring(untitled, true);
    QVERIFY(!w->fileWatcher()->isMonitoring(untitled));
    QCOMPARE(w->lastDocumentStatus(), QStringLiteral("Save the file before monitoring it."));
    const QString path = file("t.txt");
    writeBytes(path, "t\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    w->toggleMonitoring(id, true);
    std::vector<plugin::events::DocumentAboutToSave> about;
    auto token = w.record(about);
    writeBytes(path, "t\n");
    // The save is refused before DocumentAboutToSave is published, so no plug-in hears of a save
    // that does not happen.
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Cancelled);
    QVERIFY(about.empty());
    QCOMPARE(w->lastDocumentStatus(), QStringLiteral("'t.txt' is being monitored (tail -f); stop monitoring to save."));
}

void DocumentsReloadTest::followingAModifiedDocumentAsksFirst()
{
    DocumentsWindow w;
    const QString path = file("m.txt");
    writeBytes(path, "disk\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    w.view(id)->setText("mine");
    // Cancel on the monitorDiscard question keeps the edits and leaves monitoring off.
    w.prompts->answers = {Button::Cancel};
    w->toggleMonitoring(id, true);
    QVERIFY(!w->fileWatcher()->isMonitoring(id));
    QCOMPARE(w.view(id)->text(), std::string("mine"));
    QCOMPARE(w.prompts->asked.back().id, std::string("monitorDiscard"));
    // Custom1 throws the edits away: monitoring starts and the view shows the disk text.
    w.prompts->answers = {Button::Custom1};
    w->toggleMonitoring(id, true);
    QVERIFY(w->fileWatcher()->isMonitoring(id));
    QCOMPARE(w.view(id)->text(), std::string("disk\n"));
}

void DocumentsReloadTest::textChangedFollowsEditsThatKeepTheLength()
{
    DocumentsWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    const std::uint64_t id = w->currentEditorTab()->documentId;
    IEditorView* view = w.view(id);
    view->setText("abc");
    std::vector<plugin::events::TextChanged> changes;
    std::vector<plugin::events::SelectionChanged> selections;
    auto t1 = w.record(changes);
    auto t2 = w.record(selections);
    w->announceActiveDocumentChanged();
    // MatchRange{1, 2} replaces b with X, one byte added and one removed, so the text keeps its
    // length of 3 and only the counts reveal the edit.
    view->replaceTarget({1, 2}, "X", plugin::SearchOptions{});
    QTRY_VERIFY(!selections.empty());
    QTRY_COMPARE(changes.size(), std::size_t(1));
    QCOMPARE(changes[0].addedBytes, std::int64_t(1));
    QCOMPARE(changes[0].removedBytes, std::int64_t(1));
    // Undo counts as a second change and brings back abc.
    view->undo();
    QTRY_COMPARE(changes.size(), std::size_t(2));
    QCOMPARE(view->text(), std::string("abc"));
    // Appending adds one byte and removes none.
    view->appendText("d");
    QTRY_COMPARE(changes.size(), std::size_t(3));
    QCOMPARE(changes[2].addedBytes, std::int64_t(1));
    QCOMPARE(changes[2].removedBytes, std::int64_t(0));
    // Moving the caret publishes only the selection.
    const std::size_t before = selections.size();
    EditorPosition caret;
    view->setCaretPosition(caret);
    QTRY_VERIFY(selections.size() > before);
    // The count is still 3, because the caret move published a selection change but no text
    // change.
    QCOMPARE(changes.size(), std::size_t(3));
}

// A plug-in changing a document the user is not in: no caret update follows,
// yet plug-ins that mirror the text hear of it, once per burst, after the
// change has returned.
void DocumentsReloadTest::textChangedReportsEditsOfDocumentsThatAreNotActive()
{
    DocumentsWindow w;
    const QString a = file("a.txt");
    const QString b = file("b.txt");
    writeBytes(a, "first\n");
    writeBytes(b, "second\n");
    const std::uint64_t background = w->openFileAsDocument(a);
    const std::uint64_t active = w->openFileAsDocument(b);
    QCOMPARE(w->privateState()->activeDocumentId(), active);
    std::vector<plugin::events::TextChanged> changes;
    auto token = w.record(changes);
    // The plug-in editor service edits a document that is not active, without switching to it.
    plugin::IEditorService& editor = *w->privateState()->editorService;
    editor.setText(background, "FIRST\n");
    editor.setText(background, "FIRST!\n");
    // Nothing is published while the calls run; the event arrives later from the event loop.
    QVERIFY(changes.empty());
    QTRY_COMPARE(changes.size(), std::size_t(1));
    QCOMPARE(changes[0].doc, background);
    // The two edits merge into one event. The first replaces 6 bytes with 6, the second replaces 6
    // with 7, so 6 + 7 bytes are added and 6 + 6 removed.
    QCOMPARE(changes[0].addedBytes, std::int64_t(6 + 7));
    QCOMPARE(changes[0].removedBytes, std::int64_t(6 + 6));
    // A further wait shows no second event, and the active document has not changed.
    QTest::qWait(50);
    QCOMPARE(changes.size(), std::size_t(1));
    QCOMPARE(w->privateState()->activeDocumentId(), active);
}

QTEST_MAIN(DocumentsReloadTest)
#include "tst_documentsreload.moc"
