/*
 * Checks how the main window turns files on disk into editor documents, using a DocumentsWindow
 * fixture that each case builds afresh. A case writes exact bytes into the temporary folder and
 * calls an open entry point such as openFileAsDocument, openStartupFile or openDroppedUrls. It
 * then inspects the returned document id, where 0 means nothing opened, along with the tab count,
 * the view's text, its undo and modified flags, the collected warnings and the recorded plug-in
 * events. The folder is shared by the whole run, so every case uses file names of its own.
 */
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

#include "DocumentsFixture.h"
#include "documents/FileDrop.h"
#include "support/FilePermissions.h"

using namespace ZOQ;

class DocumentsOpenTest : public QObject {
    Q_OBJECT

private slots:
    // Before any thread starts, so that permission bits bind every one.
    void initTestCase() { QVERIFY(test::enforceFilePermissions()); }
    void opensUtf16CrlfIntoThePristineTab();
    void opensLatin1();
    void activatesTheTabOfTheSameFileUnderAnotherName();
    void theSameMissingPathHandedOverTwiceIsOneDocument();
    void untitledTextIsKeptAndThePristineTabGoes();
    void aFolderOrUnreadableFileWarnsAndOpensNothing();
    void aFileThatOpensButCannotBeReadOpensNothing();
    void aLargeFileOpensWholeWithoutAnUndoStep();
    void aFileOfUnknownSizeOpensWhole();
    void recentFilesKeepTwentyMostRecentFirst();
    void dropOpensEachFileOnceAndIgnoresFolders();
    void webUrlsCarryNothingToOpen();
    void fileNewPublishesDocumentOpened();

private:
    // Created once for the class and not reset between cases, so files written by earlier cases
    // stay on disk and each case must pick names no other case uses.
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
};

void DocumentsOpenTest::opensUtf16CrlfIntoThePristineTab()
{
    DocumentsWindow w;
    const QString path = file("u16.txt");
    // A UTF-16 little-endian byte order mark, then six code units spelling a, CR LF, e acute, CR
    // LF; the explicit 12 keeps the embedded NUL bytes, which would otherwise end the string.
    writeBytes(path, QByteArray("\xFF\xFE", 2) + QByteArray("a\0\r\0\n\0\xE9\0\r\0\n\0", 12));
    QCOMPARE(w.tabCount(), 1);
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(id != 0);
    QCOMPARE(w.tabCount(), 1); // the empty untitled tab became the document
    QCOMPARE(w->documentEncodingOf(id), plugin::DocumentEncoding(5));
    QCOMPARE(w->lineEndingOf(id), plugin::LineEnding::Windows);
    // The view keeps CR LF in its text; the line ending is reported separately through
    // lineEndingOf and the status fields.
    QCOMPARE(QString::fromStdString(w.view(id)->text()), QStringLiteral("a\r\n\u00E9\r\n"));
    QVERIFY(!w.view(id)->isModified());
    QVERIFY(!w.view(id)->canUndo());
    QCOMPARE(w->windowTitle(), path + QStringLiteral(" - Tarnwick"));
    QCOMPARE(w->statusFieldsForCurrent().eol, DocumentStatusFields::Windows);
}

void DocumentsOpenTest::opensLatin1()
{
    DocumentsWindow w;
    const QString path = file("latin1.txt");
    // E9, E8 and FB are not valid UTF-8 here, so detection must pick a single-byte encoding. The
    // literal is split so that the e after \xE9 is not read as part of the hex escape.
    writeBytes(path, "caf\xE9 cr\xE8me br\xFBl\xE9"
                     "e\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(id != 0);
    QCOMPARE(QString::fromStdString(w.view(id)->text()), QStringLiteral("caf\u00E9 cr\u00E8me br\u00FBl\u00E9e\n"));
    QVERIFY(w->documentEncodingOf(id) != plugin::DocumentEncoding::Utf8);
}

void DocumentsOpenTest::activatesTheTabOfTheSameFileUnderAnotherName()
{
    DocumentsWindow w;
    QDir(dir.path()).mkpath("sub");
    const QString path = file("same.txt");
    writeBytes(path, "one\n");
    const std::uint64_t id = w->openFileAsDocument(path);
    w->openFileAsDocument(QString()); // nothing
    w->onFileNew();
    QCOMPARE(w.tabCount(), 2);
    // Changing the bytes after the first open lets the last check tell a reused tab from a fresh
    // read.
    writeBytes(path, "changed on disk\n");
    // A symbolic link and a path with a .. step both name same.txt, and each must resolve to the
    // id of the tab already open.
    QVERIFY(QFile::link(path, file("link.txt")));
    QCOMPARE(w->openFileAsDocument(file("link.txt")), id);
    QCOMPARE(w->openFileAsDocument(dir.path() + "/sub/../same.txt"), id);
    QCOMPARE(w.tabCount(), 2);
    // Matching also makes that tab current, although onFileNew had moved the focus to a new
    // untitled tab.
    QCOMPARE(w->currentEditorTab()->documentId, id);
    QCOMPARE(w.view(id)->text(), std::string("one\n")); // not read again
}

void DocumentsOpenTest::theSameMissingPathHandedOverTwiceIsOneDocument()
{
    DocumentsWindow w;
    const QString path = file("not-yet.txt");
    // The file does not exist, yet the call still leaves a current tab. Repeating it, plainly or
    // with a ./ step, must not add a tab, and openDocumentForPath must map the missing path to
    // that same document.
    w->openStartupFile(path, false);
    const std::uint64_t first = w->currentEditorTab()->documentId;
    const int tabs = w.tabCount();
    w->openStartupFile(path, false);
    w->openStartupFile(dir.path() + "/./not-yet.txt", false);
    QCOMPARE(w.tabCount(), tabs);
    QCOMPARE(w->currentEditorTab()->documentId, first);
    QCOMPARE(w->openDocumentForPath(path), first);
}

void DocumentsOpenTest::untitledTextIsKeptAndThePristineTabGoes()
{
    DocumentsWindow w;
    const QString a = file("a.txt");
    writeBytes(a, "a\n");
    // setText makes this untitled tab modified, so it is no longer pristine and the file must get
    // a tab of its own.
    const std::uint64_t untitled = w->currentEditorTab()->documentId;
    w.view(untitled)->setText("draft");
    const std::uint64_t id = w->openFileAsDocument(a);
    QCOMPARE(w.tabCount(), 2);
    QVERIFY(w.tab(untitled));
    QVERIFY(id != untitled);

    // The pristine untitled tab left when the others close takes the file in.
    DocumentsWindow v;
    const std::uint64_t pristine = v->currentEditorTab()->documentId;
    v->onFileNew();
    const std::uint64_t second = v->currentEditorTab()->documentId;
    v.view(second)->setText("x");
    // Index 1 is the tab onFileNew added and filled with x; closing it leaves only the original
    // untitled tab.
    v->closeTab(v->activeGroup(), 1);
    QCOMPARE(v.tabCount(), 1);
    QVERIFY(v.tab(pristine));
    v->activeTabs()->setCurrentIndex(0);
    QVERIFY(v->openFileAsDocument(a) != 0);
    QCOMPARE(v.tabCount(), 1);
    QVERIFY(v.tab(pristine));
    // The file took over the pristine tab: the tab id is the same, and the tab now carries the
    // path.
    QCOMPARE(v.tab(pristine)->path, a);
}

void DocumentsOpenTest::aFolderOrUnreadableFileWarnsAndOpensNothing()
{
    DocumentsWindow w;
    // A folder and a missing path each return 0 and each add one warning whose text starts with
    // the openFailed key and the path.
    QCOMPARE(w->openFileAsDocument(dir.path()), std::uint64_t(0));
    QCOMPARE(w->openFileAsDocument(file("missing.txt")), std::uint64_t(0));
    QCOMPARE(w.warnings.size(), 2);
    QVERIFY(w.warnings[0].startsWith("openFailed|Could not open '" + dir.path() + "':\n"));
    QVERIFY(w.warnings[1].startsWith("openFailed|Could not open '" + file("missing.txt") + "':\n"));
    QCOMPARE(w.tabCount(), 1);
    const QString locked = file("locked.txt");
    writeBytes(locked, "secret");
    // Only the owner's write bit remains, so the owner cannot read the file. The next check makes
    // sure the bits really bind, which they do not for the superuser.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QVERIFY2(!QFile(locked).open(QIODevice::ReadOnly), "permission bits do not bind");
    QCOMPARE(w->openFileAsDocument(locked), std::uint64_t(0));
    QCOMPARE(w.warnings.size(), 3);
}

void DocumentsOpenTest::aFileThatOpensButCannotBeReadOpensNothing()
{
    // Null where the system has no file that opens but then fails on read; the case is then
    // skipped.
    const QString path = fileThatFailsToRead();
    if (path.isNull())
        QSKIP("this system has no file that opens but fails to read");
    DocumentsWindow w;
    const std::uint64_t pristine = w->currentEditorTab()->documentId;
    QCOMPARE(w->openFileAsDocument(path), std::uint64_t(0));
    QCOMPARE(w.warnings.size(), 1);
    QVERIFY(w.warnings[0].startsWith("openFailed|Could not open '" + path + "':\n"));
    QCOMPARE(w.tabCount(), 1);
    QVERIFY(w.tab(pristine) && w.tab(pristine)->path.isEmpty());
}

void DocumentsOpenTest::aLargeFileOpensWholeWithoutAnUndoStep()
{
    // Several read blocks, a CRLF file with a mark, and bytes that are not UTF-8 far past the head.
    QByteArray bytes("\xEF\xBB\xBF");
    // Grows the text to 2.5 MiB: 5 << 20 is 5242880, halved to 2621440, enough for several read
    // blocks. Each line carries a UTF-8 e acute and ends in CR LF.
    for (int i = 0; bytes.size() < (5 << 20) / 2; ++i)
        bytes += "line " + QByteArray::number(i) + " caf\xC3\xA9\r\n";
    bytes += "\xFF end\r\n";
    const QString path = file("large.txt");
    writeBytes(path, bytes);
    DocumentsWindow w;
    std::vector<plugin::events::DocumentOpened> opened;
    auto token = w.record(opened);
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(id != 0);
    // The view holds the bytes after the three-byte mark verbatim, including the lone FF byte.
    QVERIFY(w.view(id)->text() == bytes.mid(3).toStdString());
    QCOMPARE(w->documentEncodingOf(id), plugin::DocumentEncoding(3));
    QCOMPARE(w->lineEndingOf(id), plugin::LineEnding::Windows);
    QVERIFY(!w.view(id)->isModified());
    QVERIFY(!w.view(id)->canUndo());
    QCOMPARE(opened.size(), std::size_t(1));
    // Saved unchanged, it is the same file again.
    w.view(id)->appendText("x");
    w.view(id)->undo();
    QCOMPARE(w->saveDocumentChecked(id).status, SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), bytes);
}

void DocumentsOpenTest::aFileOfUnknownSizeOpensWhole()
{
    // Such files report a size of 0 and are read to their end all the same.
    const QString path = QStringLiteral("/proc/self/status");
    // Procfs files such as this one report size 0 even though they have content; elsewhere, or
    // when the size is not 0, the case is skipped.
    if (!QFileInfo::exists(path) || QFileInfo(path).size() != 0)
        QSKIP("this system has no file of unknown size");
    DocumentsWindow w;
    const std::uint64_t id = w->openFileAsDocument(path);
    QVERIFY(id != 0);
    const std::string text = w.view(id)->text();
    // rfind at position 0 tests that the text starts with Name:. The Pid line and the final
    // newline show that the file was read to its end.
    QVERIFY(text.rfind("Name:", 0) == 0);
    QVERIFY(text.find("\nPid:") != std::string::npos);
    QVERIFY(text.back() == '\n');
}

void DocumentsOpenTest::recentFilesKeepTwentyMostRecentFirst()
{
    DocumentsWindow w;
    QStringList paths;
    // Opens 21 files, one more than the list holds, so the oldest must fall off.
    for (int i = 0; i < 21; ++i) {
        paths << file(QStringLiteral("r%1.txt").arg(i));
        writeBytes(paths.back(), "x");
        QVERIFY(w->openFileAsDocument(paths.back()) != 0);
    }
    QSettings& settings = *w->privateState()->settings;
    QStringList recent = settings.value("palette/recentFiles").toStringList();
    QCOMPARE(recent.size(), 20);
    QCOMPARE(recent.front(), paths[20]);
    QVERIFY(!recent.contains(paths[0]));
    // Closing and reopening paths[5] must move it to the front without leaving a second entry.
    w->closeDocumentChecked(w->openDocumentForPath(paths[5]));
    QVERIFY(w->openFileAsDocument(paths[5]) != 0);
    recent = settings.value("palette/recentFiles").toStringList();
    QCOMPARE(recent.front(), paths[5]);
    QCOMPARE(recent.count(paths[5]), 1);
}

void DocumentsOpenTest::dropOpensEachFileOnceAndIgnoresFolders()
{
    DocumentsWindow w;
    const QString a = file("drop-a.txt");
    const QString b = file("drop-b.txt");
    writeBytes(a, "a");
    writeBytes(b, "b");
    // Four URLs: a, the folder, b, and a again. The plan keeps two files and one folder, so the
    // duplicate of a is dropped.
    const QList<QUrl> urls{QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(b),
                           QUrl::fromLocalFile(a)};
    const filedrop::DropPlan plan = filedrop::planDrop(filedrop::itemsFromUrls(urls));
    QCOMPARE(plan.files.size(), std::size_t(2));
    QCOMPARE(plan.folders.size(), std::size_t(1));
    // Two documents open but the tab count is 2, not 3, because a goes into the pristine tab.
    QCOMPARE(w->openDroppedUrls(urls), 2);
    QCOMPARE(w.tabCount(), 2);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("gone.txt"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.window.get(), &drop);
    QVERIFY(!drop.isAccepted()); // its one file fails to open
}

void DocumentsOpenTest::webUrlsCarryNothingToOpen()
{
    // Only local files count: a web URL, an empty list and a local folder carry nothing. A list
    // that mixes a web URL with a local path does carry a file, even though x was never written.
    QVERIFY(!MainWindow::dropCarriesOpenableFiles({QUrl("https://example.org/a.txt")}));
    QVERIFY(!MainWindow::dropCarriesOpenableFiles({}));
    QVERIFY(!MainWindow::dropCarriesOpenableFiles({QUrl::fromLocalFile(dir.path())}));
    QVERIFY(MainWindow::dropCarriesOpenableFiles({QUrl("https://example.org"), QUrl::fromLocalFile(file("x"))}));
}

void DocumentsOpenTest::fileNewPublishesDocumentOpened()
{
    DocumentsWindow w;
    std::vector<plugin::events::DocumentOpened> opened;
    std::vector<plugin::events::ActiveDocumentChanged> active;
    auto t1 = w.record(opened);
    auto t2 = w.record(active);
    // A new untitled document publishes DocumentOpened with an empty path and becomes the active
    // document.
    w->onFileNew();
    QCOMPARE(opened.size(), std::size_t(1));
    QCOMPARE(opened[0].path, std::string());
    QVERIFY(!active.empty());
    QCOMPARE(active.back().doc, w->currentEditorTab()->documentId);
    const QString path = file("events.txt");
    writeBytes(path, "e");
    const std::uint64_t id = w->openFileAsDocument(path);
    QCOMPARE(opened.back().doc, id);
    QCOMPARE(opened.back().path, path.toStdString());
    QCOMPARE(active.back().doc, id);
}

QTEST_MAIN(DocumentsOpenTest)
#include "tst_documentsopen.moc"
