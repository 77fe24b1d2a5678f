/*
 * Tests for MainWindowEditorService. Each test builds a separate service over the window's private
 * state, with a recording logger, while two tests use the window's own service. The tests check
 * text range clamping, replacing the selection, the fallback answers for unknown document ids,
 * opening a file at a position, centring a line, save failures, remembered indentation, wrap
 * indent, the clipboard, bookmarks, marks and groups, the edit log and the completion hook.
 * Cleanup resets the service before the window because the service was built over the window's
 * private state.
 */
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "services/MainWindowEditorService.h"
#include "editor/IEditorView.h"
#include "serviceplugin/ServiceTestSupport.h"

using namespace ZOQ;

class TestEditorService : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    // Holds the files the tests write and open.
    QTemporaryDir files;
    std::unique_ptr<MainWindow> window;
    servicetest::RecordingLogger log;
    std::unique_ptr<MainWindowEditorService> service;

    // Writes bytes to a file named inside the files folder and returns its full path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        writeTextFile(path, bytes);
        return path;
    }

    // Creates an untitled document holding the given text, with an empty second argument.
    std::uint64_t untitledWith(std::string_view text)
    {
        const std::uint64_t doc = service->createUntitled(text, "");
        return doc;
    }

private slots:
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        window = servicetest::makeWindow();
        // The logger is a member that lives across tests, so it is emptied here; the save test
        // expects no entries at all.
        log.entries.clear();
        // A service of the test's own, separate from the one the window holds.
        service = std::make_unique<MainWindowEditorService>(*window->privateState(), log);
    }

    void cleanup()
    {
        service.reset();
        window.reset();
    }

    // The window carries its own service, and that service reports the same active document as the
    // window's state.
    void windowLendsItsServiceToTheHost()
    {
        QVERIFY(window->privateState()->editorService);
        QCOMPARE(window->privateState()->editorService->activeDocument(), window->privateState()->activeDocumentId());
    }

    // On "0123456789": [2,5) gives "234", a reversed range gives nothing, start -4 clamps to 0 for
    // "012", end 100 clamps to 10 for "789", and a range below zero is empty.
    void textRangeClamps_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("inside") << qint64(2) << qint64(5) << QByteArray("234");
        QTest::newRow("reversed") << qint64(5) << qint64(2) << QByteArray();
        QTest::newRow("negative start") << qint64(-4) << qint64(3) << QByteArray("012");
        QTest::newRow("past the end") << qint64(7) << qint64(100) << QByteArray("789");
        QTest::newRow("both negative") << qint64(-9) << qint64(-1) << QByteArray();
    }

    void textRangeClamps()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QByteArray, expected);
        const std::uint64_t doc = untitledWith("0123456789");
        QCOMPARE(QByteArray::fromStdString(service->textRange(doc, start, end)), expected);
        // An unknown document id gives an empty string.
        QCOMPARE(service->textRange(doc + 1000, 0, 3), std::string());
    }

    // An empty selection at 10 takes "XYZ" there and the caret ends at 10 + 3 = 13; the selection
    // {0,4} then replaces "0123" with "-".
    void replaceSelectionInsertsAtCaretOrReplaces()
    {
        const std::uint64_t doc = untitledWith("0123456789abcdef");
        service->setSelection(doc, {10, 10});
        service->replaceSelection(doc, "XYZ");
        QCOMPARE(service->text(doc), std::string("0123456789XYZabcdef"));
        const plugin::MatchRange after = service->selectionRange(doc);
        QCOMPARE(after.start, 13);
        QCOMPARE(after.end, 13);

        service->setSelection(doc, {0, 4});
        service->replaceSelection(doc, "-");
        QCOMPARE(service->text(doc), std::string("-456789XYZabcdef"));

        // An unknown document is logged, not raised.
        service->replaceSelection(doc + 1000, "x");
        QVERIFY(log.contains("replaceSelection: no editor for document."));
    }

    // Unknown documents answer -1 for positions and lines, indentation {false,4}, wrap mode Same,
    // no path and a failed save; stableId returns the id it was given. Setters log instead.
    void missingDocumentsGiveTheEmptyAnswers()
    {
        const std::uint64_t none = 987654;
        QCOMPARE(service->length(none), 0);
        QCOMPARE(service->selectionRange(none).start, -1);
        QCOMPARE(service->findInRange(none, "a", 0, 10, {}).end, -1);
        QCOMPARE(service->replaceTarget(none, {0, 1}, "b", {}), -1);
        QCOMPARE(service->nextBookmark(none, 0, true), -1);
        QCOMPARE(service->firstVisibleLine(none), -1);
        QCOMPARE(service->indentation(none), (plugin::Indentation{false, 4}));
        QCOMPARE(service->wrapIndent(none), plugin::WrapIndentMode::Same);
        QCOMPARE(service->stableId(none), none);
        QVERIFY(!service->filePath(none));
        QVERIFY(!service->saveDocument(none));
        service->setText(none, "x");
        QVERIFY(log.contains("setText: no editor for document."));
        service->replaceTextAsReload(none, "x");
        QVERIFY(log.contains("replaceTextAsReload: no editor for document."));
    }

    void openFileAtClampsAndPlacesTheCaret()
    {
        const QString path = writeFile("three.txt", "one\ntwo\nthree\n");
        const std::uint64_t doc = service->openFileAt(path.toStdString(), {100, 2});
        QVERIFY(doc != 0);
        QCOMPARE(service->activeDocument(), doc);
        QCOMPARE(service->caret(doc).line, 3);
        // Opening the same path again returns the same document, and column -5 clamps to 0.
        QCOMPARE(service->openFileAt(path.toStdString(), {1, -5}), doc);
        QCOMPARE(service->caret(doc), (plugin::EditorPosition{1, 0}));
        QCOMPARE(service->filePath(doc).value_or(""), path.toStdString());
        // A file that does not exist gives 0.
        QCOMPARE(service->openFileAt(QDir(files.path()).filePath("absent.txt").toStdString(), {0, 0}), 0u);
    }

    // The window is sized and shown so the view reports a real visible line count.
    void centringScrollsOnlyWhenTheLineIsOffScreen()
    {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "line " + std::to_string(i) + "\n";
        const std::uint64_t doc = untitledWith(text);
        IEditorView* view = window->privateState()->viewForDocument(doc);
        QVERIFY(view);
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        view->scrollToDisplayLine(0);
        const std::int64_t visible = view->visibleLineCount();
        QVERIFY(visible > 2);
        MainWindowEditorService::centreIfOffScreen(*view, 1, 0, visible);
        QCOMPARE(view->firstVisibleDisplayLine(), 0);
        MainWindowEditorService::centreIfOffScreen(*view, 300, 0, visible);
        QCOMPARE(view->firstVisibleDisplayLine(), 300 - visible / 2);
    }

    void savingUntitledIsQuietAndAFailedWriteIsReported()
    {
        const std::uint64_t untitled = untitledWith("draft");
        // An untitled document has no path, so the save fails and nothing is logged.
        QVERIFY(!service->saveDocument(untitled));
        QVERIFY(log.entries.empty());

        // A folder that turns into a file under the document: the write fails even for root.
        QDir(files.path()).mkdir("gone");
        const QString path = writeFile("gone/doc.txt", "text\n");
        const std::uint64_t doc = service->openFile(path.toStdString());
        QVERIFY(doc != 0);
        // The folder is replaced by a file of the same name, so the document's path can no longer
        // be written.
        QVERIFY(QDir(QDir(files.path()).filePath("gone")).removeRecursively());
        writeTextFile(QDir(files.path()).filePath("gone"), "a file now");
        service->setText(doc, "changed\n");
        QVERIFY(!service->saveDocument(doc));
        // The log entry names the path and carries the failure after the colon.
        QVERIFY(log.contains("IEditorService::saveDocument failed for '" + path.toStdString() + "': "));
    }

    void indentationIsRememberedOnlyForOpenDocuments()
    {
        int hooked = 0;
        service->indentationPushed = [&hooked](std::uint64_t) { ++hooked; };
        // The id is not an open document, so nothing is remembered and the hook does not run.
        service->setIndentation(424242, true, 8);
        QVERIFY(!service->lastPushedIndent(424242));
        QCOMPARE(hooked, 0);

        const std::uint64_t doc = untitledWith("x");
        // For an open document the value is remembered, applied to the editor and reported to the
        // hook once.
        service->setIndentation(doc, true, 3);
        QCOMPARE(service->lastPushedIndent(doc).value_or(plugin::Indentation{}), (plugin::Indentation{true, 3}));
        QCOMPARE(service->indentation(doc), (plugin::Indentation{true, 3}));
        QCOMPARE(hooked, 1);
        // Forgetting the document drops the remembered indentation.
        service->forgetDocument(doc);
        QVERIFY(!service->lastPushedIndent(doc));
    }

    void wrapIndentMapsUnknownModesToSame()
    {
        const std::uint64_t doc = untitledWith("x");
        service->setWrapIndent(doc, plugin::WrapIndentMode::Indent);
        QCOMPARE(service->wrapIndent(doc), plugin::WrapIndentMode::Indent);
        // 9 is outside the listed modes, and the service reports it back as Same.
        service->setWrapIndent(doc, static_cast<plugin::WrapIndentMode>(9));
        QCOMPARE(service->wrapIndent(doc), plugin::WrapIndentMode::Same);
    }

    void clipboardWithoutProviderReadsTheApplicationClipboard()
    {
        // No clipboard provider is set, so the service reads the application clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
        QCOMPARE(service->clipboardText(), std::string("from the clipboard"));
    }

    // Bookmarks and marks go to the editor; the document starts in group 0 of one group, and
    // showing it in group 1 adds a second group that holds it too.
    void bookmarksMarksAndGroupsReachTheWindow()
    {
        const std::uint64_t doc = untitledWith("a\nb\nc\nd\n");
        service->toggleBookmark(doc, 2);
        QCOMPARE(service->bookmarkedLines(doc), std::vector<std::int64_t>{2});
        QCOMPARE(service->nextBookmark(doc, 0, false), 2);
        service->markRange(doc, {0, 1});
        QCOMPARE(service->markedRanges(doc).size(), 1u);
        service->clearMarks(doc);
        QVERIFY(service->markedRanges(doc).empty());
        QCOMPARE(service->groupCount(), 1);
        QCOMPARE(service->groupOf(doc), 0);
        QVERIFY(service->showDocumentInGroup(doc, 1));
        QCOMPARE(service->groupCount(), 2);
        QCOMPARE(service->groupsOf(doc), (std::vector<std::int32_t>{0, 1}));
    }

    // The window's service logs every edit once and in order, also while the
    // document is shown in two groups and both views report each edit; it
    // says when it no longer holds the edits asked for.
    void theEditLogKeepsEachEditOnceInOrder()
    {
        MainWindowEditorService& real = *window->privateState()->editorService;
        const std::uint64_t doc = real.createUntitled("hello world", "");
        const std::uint64_t start = real.editCount(doc);
        real.setSelection(doc, {5, 11});
        real.replaceSelection(doc, "!");
        QVERIFY(real.showDocumentInGroup(doc, 1));
        real.setSelection(doc, {0, 0});
        real.replaceSelection(doc, ">");
        QCOMPARE(real.text(doc), std::string(">hello!"));
        QCOMPARE(real.editCount(doc), start + 3);
        std::vector<plugin::DocumentEdit> edits;
        QVERIFY(real.editsSince(doc, start, edits));
        QCOMPARE(edits.size(), std::size_t(3));
        const auto same = [](const plugin::DocumentEdit& e, std::int64_t position, std::int64_t inserted,
                             std::int64_t removed) {
            return e.position == position && e.inserted == inserted && e.removed == removed;
        };
        QVERIFY(same(edits[0], 5, 0, 6));
        QVERIFY(same(edits[1], 5, 1, 0));
        QVERIFY(same(edits[2], 0, 1, 0));
        // Asking for a count past the current one fails, and so does an unknown document.
        QVERIFY(!real.editsSince(doc, start + 4, edits));
        QVERIFY(!real.editsSince(doc + 1000, 1, edits));

        // kLoggedEdits + 1 more single inserts push the start count out of the log, so that
        // request fails while the last ten can still be fetched.
        for (std::size_t i = 0; i <= MainWindowEditorService::kLoggedEdits; ++i)
            real.replaceSelection(doc, "x");
        QVERIFY(!real.editsSince(doc, start, edits));
        edits.clear();
        QVERIFY(real.editsSince(doc, real.editCount(doc) - 10, edits));
        QCOMPARE(edits.size(), std::size_t(10));
        // The caret sits after ">" and moves past each "x" inserted, so the last "x" lies just
        // before "hello!": length - 6 - 1.
        QVERIFY(same(edits.back(), std::int64_t(real.length(doc)) - 6 - 1, 1, 0));
    }

    void completionTriggerIsCalledWithTheDocument()
    {
        std::uint64_t asked = 0;
        // With no trigger set, the call has no effect that the test can see.
        service->triggerCompletion(5);
        service->completionTrigger = [&asked](std::uint64_t doc) { asked = doc; };
        service->triggerCompletion(5);
        // The id passes through as given, although 5 is not an open document here.
        QCOMPARE(asked, 5u);
    }
};

QTEST_MAIN(TestEditorService)
#include "tst_editorservice.moc"
