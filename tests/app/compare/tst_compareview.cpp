// The compare view and its tab over two real Scintilla panes, with real files
// in temporary folders.
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>

#include <deque>
#include <memory>

#include "commands/ShortcutRegistry.h"
#include "compare/DiffCompareTab.h"
#include "compare/DiffCompareView.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"
#include "fileio/EncodedRead.h"
#include "prompts/PromptProvider.h"
#include "support/FilePermissions.h"

using namespace ZOQ;

namespace {

// Answers the view's questions from a queue (Cancel when it runs dry) and keeps what was asked.
class Answers final : public prompt::IProvider {
public:
    // Consumed from the front, one entry per call to ask; tests refill it before each save they
    // expect to prompt.
    std::deque<prompt::Button> answers;
    // Every request in call order, including those answered with Cancel because the queue was
    // empty, so a test can count prompts as well as read them.
    std::vector<prompt::Request> asked;

    // Records the request before looking at the queue, so a prompt nobody scripted still shows up
    // in asked.
    prompt::Button ask(QWidget*, prompt::Request const& request) override
    {
        asked.push_back(request);
        if (answers.empty())
            return prompt::Button::Cancel;
        const prompt::Button answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The other prompt kinds get default-constructed results, so a path, text, item or review
    // prompt reaching this provider gets an empty answer.
    QString askSaveAsPath(QWidget*, prompt::SaveAsRequest const&) override { return {}; }
    QStringList askOpenPaths(QWidget*, prompt::OpenRequest const&) override { return {}; }
    QString askDirectory(QWidget*, prompt::DirectoryRequest const&) override { return {}; }
    prompt::TextResult askText(QWidget*, prompt::TextRequest const&) override { return {}; }
    prompt::ItemResult askItem(QWidget*, prompt::ItemRequest const&) override { return {}; }
    prompt::ReviewResult reviewChanges(QWidget*, prompt::ReviewRequest const&) override { return {}; }

    // Lets a test check the whole sequence of prompt ids with one QStringList comparison.
    QStringList ids() const
    {
        QStringList out;
        for (const auto& request : asked)
            out << QString::fromStdString(request.id);
        return out;
    }
};

// Both panes are fresh editors and the titles are fixed, whatever the paths. An empty path leaves
// that side without a file, which the tests expect to hide its save button and refuse copies into
// it. With no registry, no shortcuts are registered.
std::unique_ptr<DiffCompareView> makeView(const std::string& left, const std::string& right,
                                          const QString& leftPath = {}, const QString& rightPath = {},
                                          ShortcutRegistry* shortcuts = nullptr)
{
    return std::make_unique<DiffCompareView>(createEditorView(), createEditorView(), QStringLiteral("left.txt"),
                                             QStringLiteral("right.txt"), left, right, false, false, leftPath,
                                             rightPath, shortcuts);
}

// Gives an empty array when the file cannot be opened, so a comparison against expected bytes
// fails instead of aborting the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the open succeeds and every byte is written; WriteOnly truncates an existing
// file, so the old content is fully replaced.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Three changes, each between equal lines.
const std::string kLeft = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n";
const std::string kRight = "one\nTWO\nthree\nfour\nFIVE\nsix\nseven\neight\nNINE\nten\n";

// Above the synchronous limit, with lines that pair up often but in no
// order: the search runs to its bound, which takes seconds.
std::pair<std::string, std::string> slowPair()
{
    // Deterministic: the fixed seed yields the same pair on every run.
    std::string left;
    std::string right;
    quint32 seed = 12345;
    auto next = [&seed] {
        // Each call advances the state; the high bits reduced modulo 40 give 0..39, so every line
        // is one of 40 texts that recur often on both sides.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % 40;
    };
    // Grows both sides until together they pass the synchronous limit by 200000 bytes, so the view
    // is certain to hand the pair to its worker.
    while (left.size() + right.size() <= std::size_t(DiffCompareView::kSynchronousLimit) + 200000) {
        left += "entry " + std::to_string(next()) + "\n";
        right += "entry " + std::to_string(next()) + "\n";
    }
    return {left, right};
}

} // namespace

// Every test builds its own view or tab; only the temporary folder is shared, and QTemporaryDir
// removes it with its contents when the test object is destroyed.
class TestCompareView : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Joins a file name onto the shared temporary folder; every test that writes files uses
    // distinct names, so tests in one run never read each other's files.
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }

private slots:
    void equalTextsAreShownIdentical()
    {
        // The same text on both sides gives no hunks, so the overlay shows and both navigation
        // buttons are disabled.
        auto view = makeView(kLeft, kLeft);
        QVERIFY(view->hunks().empty());
        QCOMPARE(view->summaryText(), QStringLiteral("Files are identical"));
        auto* overlay = view->findChild<QLabel*>(QStringLiteral("compareIdenticalOverlay"));
        QVERIFY(overlay);
        QVERIFY(!overlay->isHidden());
        QCOMPARE(overlay->text(), QStringLiteral("Files are identical"));
        QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("comparePrevious"))->isEnabled());
        QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("compareNext"))->isEnabled());
    }

    void threeChangesAreMarkedAndAligned()
    {
        // The extra line after NINE makes the third change one left line against two right lines,
        // so the left pane needs one phantom line to stay aligned.
        const std::string right = "one\nTWO\nthree\nfour\nFIVE\nsix\nseven\neight\nNINE\nnine and a half\nten\n";
        auto view = makeView(kLeft, right);
        // TWO, FIVE and NINE with its following insertion count as three hunks, not four.
        QCOMPARE(int(view->hunks().size()), 3);
        QCOMPARE(view->summaryText(), QStringLiteral("3 differences"));
        auto* overlay = view->findChild<QLabel*>(QStringLiteral("compareIdenticalOverlay"));
        QVERIFY(overlay->isHidden());
        // The left pane is padded by one phantom line below its third change,
        // so both panes have the same number of display lines.
        view->resize(800, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        IEditorView* left = view->leftView();
        IEditorView* rightPane = view->rightView();
        // Scrolling both panes far past their end pins each at its last page; equal first lines
        // there mean equal display line counts.
        left->scrollToDisplayLine(1000);
        rightPane->scrollToDisplayLine(1000);
        // Lets the scroll requests take effect before the first visible lines are read.
        QCoreApplication::processEvents();
        QCOMPARE(left->firstVisibleDisplayLine(), rightPane->firstVisibleDisplayLine());
        // Both panes are read-only and hold their side's text.
        QVERIFY(left->isReadOnly() && rightPane->isReadOnly());
        QCOMPARE(left->text(), kLeft);
        QCOMPARE(rightPane->text(), right);
    }

    // Alt+Down and Alt+Up, typed into the left pane, step through the changes and wrap.
    void keysStepThroughTheChangesAndWrap()
    {
        // An ini file in the temporary folder keeps the user's own shortcut settings out of the
        // test.
        QSettings settings(path("shortcuts.ini"), QSettings::IniFormat);
        ShortcutRegistry registry(settings);
        auto view = makeView(kLeft, kRight, {}, {}, &registry);
        view->resize(800, 400);
        view->show();
        view->activateWindow();
        // Key clicks reach shortcuts only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWidget* host = view->leftView()->nativeHost();
        host->setFocus();
        // The view registered its three commands with the registry passed in.
        QVERIFY(registry.hasTarget("core.compare.nextDifference"));
        QVERIFY(registry.hasTarget("core.compare.previousDifference"));
        QVERIFY(registry.hasTarget("core.compare.undoCopy"));

        auto line = [&view] { return view->leftView()->caretPosition().line; };
        QList<std::int64_t> seen;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
            seen << line();
        }
        QCOMPARE(seen, (QList<std::int64_t>{1, 4, 8, 1}));
        QCOMPARE(view->rightView()->caretPosition().line, 1);
        // Above the first change, previous wraps to the last.
        view->leftView()->setCaretPosition({0, 0});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(line(), 8);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(line(), 4);

        // A second view adds its shortcuts to the same commands.
        auto second = makeView(kLeft, kRight, {}, {}, &registry);
        QCOMPARE(second->findChild<QShortcut*>(QStringLiteral("core.compare.nextDifference"))->key(),
                 QKeySequence(Qt::ALT | Qt::Key_Down));
    }

    // Copying a change to the right and pressing Ctrl+Z restores the side byte for byte.
    void undoKeyRestoresACopiedChange()
    {
        // Only the right side has a file, so only copies toward the right are accepted.
        const QString right = path("undo-right.txt");
        QVERIFY(writeAll(right, QByteArray::fromStdString(kRight)));
        auto view = makeView(kLeft, kRight, {}, right);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Focus in the right pane before the Ctrl+Z click below.
        view->rightView()->nativeHost()->setFocus();
        auto* saveRight = view->findChild<QPushButton*>(QStringLiteral("compareSaveRight"));
        // Shown because the right side has a path; disabled until that side is modified.
        QVERIFY(!saveRight->isHidden());
        QVERIFY(!saveRight->isEnabled());

        view->copyHunk(1, true);
        QCOMPARE(view->sideText(false), "one\nTWO\nthree\nfour\nfive\nsix\nseven\neight\nNINE\nten\n");
        QCOMPARE(int(view->hunks().size()), 2);
        QVERIFY(view->isSideModified(false));
        QVERIFY(saveRight->isEnabled());
        QCOMPARE(view->rightView()->caretPosition().line, 4);
        // Left has no file: nothing can be copied to it.
        view->copyHunk(0, false);
        QCOMPARE(view->sideText(true), kLeft);

        // Restores the right side byte for byte, brings the third hunk back, disables saving and
        // empties the undo stack.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->sideText(false), kRight);
        QCOMPARE(view->rightView()->text(), kRight);
        QVERIFY(!view->isSideModified(false));
        QVERIFY(!saveRight->isEnabled());
        QCOMPARE(int(view->hunks().size()), 3);
        QCOMPARE(view->copyUndoDepth(), std::size_t(0));
    }

    void withoutPathsNothingCanBeSavedOrCopied()
    {
        auto view = makeView(kLeft, kRight);
        QVERIFY(view->findChild<QPushButton*>(QStringLiteral("compareSaveLeft"))->isHidden());
        QVERIFY(view->findChild<QPushButton*>(QStringLiteral("compareSaveRight"))->isHidden());
        // Both directions are refused, so nothing is pushed for undo and saving the left side
        // fails.
        view->copyHunk(0, true);
        view->copyHunk(0, false);
        QCOMPARE(view->copyUndoDepth(), std::size_t(0));
        QVERIFY(!view->saveSide(true));
    }

    // An ASCII change copied into a Windows-1252 file with CR LF keeps both,
    // and the file differs from before only in the copied line.
    void savingKeepsTheEncodingAndLineEndsOfTheFile()
    {
        const QString left = path("utf8.txt");
        const QString right = path("cp1252.txt");
        // The right file is single-byte with CR LF, the left UTF-8 with LF; they differ only in
        // the alpha digit.
        const QByteArray original("caf\xE9 line\r\nalpha = 1\r\nna\xEFve\r\nomega\r\n");
        QVERIFY(writeAll(left, QByteArray("caf\xC3\xA9 line\nalpha = 2\nna\xC3\xAFve\nomega\n")));
        QVERIFY(writeAll(right, original));
        // The factory gets a function that returns this provider, so any prompt during the save is
        // recorded.
        auto answers = std::make_unique<Answers>();
        plugin::DocumentTabOpenParams params;
        params.values = {{"leftPath", left.toStdString()}, {"rightPath", right.toStdString()}};
        DiffCompareTabFactory factory({}, nullptr, [&answers] { return answers.get(); });
        std::unique_ptr<plugin::IDocumentTab> tab = factory.create(params);
        QVERIFY(tab);
        auto* view = qobject_cast<DiffCompareView*>(tab->nativeWidget());
        QVERIFY(view);
        // One hunk: the alpha line.
        QCOMPARE(int(view->hunks().size()), 1);
        view->copyHunk(0, true);
        // The side text is held as UTF-8, and the copied line takes the right file's CR LF ending.
        QCOMPARE(view->sideText(false), "caf\xC3\xA9 line\r\nalpha = 2\r\nna\xC3\xAFve\r\nomega\r\n");
        // Every character fits the file's encoding, so the save succeeds without asking anything.
        QVERIFY(view->saveSide(false));
        QVERIFY(answers->asked.empty());
        const QByteArray saved = readAll(right);
        // Written back in the file's own single-byte encoding, line ends unchanged.
        QCOMPARE(saved, QByteArray("caf\xE9 line\r\nalpha = 2\r\nna\xEFve\r\nomega\r\n"));
        QVERIFY(!view->isSideModified(false));

        // cmp lists every differing byte: only the copied digit.
        QFile copy(path("cp1252.orig"));
        // A second copy of the original bytes lets cmp compare before and after.
        QVERIFY(writeAll(copy.fileName(), original));
        QProcess cmp;
        // Needs cmp on PATH; -l prints one line per differing byte with its offset and both values
        // in octal.
        cmp.start(QStringLiteral("cmp"), {QStringLiteral("-l"), copy.fileName(), right});
        QVERIFY(cmp.waitForFinished(10000));
        // Exit code 1 from cmp means the files differ.
        QCOMPARE(cmp.exitCode(), 1);
        const QList<QByteArray> differences = cmp.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(differences.size(), 1);
        // Offset 20 counts from 1: the first line is 11 bytes and "alpha = " adds 8 more, so the
        // digit is byte 20.
        QCOMPARE(differences.front().simplified(), QByteArray("20 61 62")); // byte 20: '1' → '2' (octal)
        // A successful save clears the tab's modified state.
        QCOMPARE(tab->modifiedState(), plugin::TabModifiedState::Unmodified);
    }

    // A character the file's encoding cannot hold is never written as a substitute.
    void aSideTheEncodingCannotHoldAsksFirst()
    {
        const QString left = path("arrow-utf8.txt");
        const QString right = path("arrow-cp1252.txt");
        const QByteArray original("caf\xE9\r\nplain\r\nend\r\n");
        // The left middle line holds a character the right file's encoding cannot store.
        QVERIFY(writeAll(left, QByteArray("caf\xC3\xA9\nplain \xE2\x86\x92 arrow\nend\n")));
        QVERIFY(writeAll(right, original));
        std::string leftText;
        std::string rightText;
        // Both files are decoded to UTF-8 first, so the view gets the same texts the factory would
        // give it.
        QVERIFY(encread::readFileAsUtf8(left, leftText, nullptr));
        QVERIFY(encread::readFileAsUtf8(right, rightText, nullptr));
        auto view = makeView(leftText, rightText, left, right);
        Answers answers;
        view->setPromptProvider(&answers);
        // The only hunk is the middle line; copying it makes the right side unencodable in its
        // file's encoding.
        view->copyHunk(0, true);

        // Cancel refuses the save: the file keeps its bytes and the side stays modified.
        answers.answers = {prompt::Button::Cancel};
        QVERIFY(!view->saveSide(false));
        QCOMPARE(answers.ids(), QStringList{"compareSaveEncodingLoss"});
        // The prompt names the file and its encoding.
        QVERIFY2(answers.asked.front().text.contains(QStringLiteral("'arrow-cp1252.txt' is in ANSI")),
                 qPrintable(answers.asked.front().text));
        QCOMPARE(readAll(right), original);
        QVERIFY(view->isSideModified(false));

        // Custom1 accepts the loss of the encoding: the whole file is rewritten as UTF-8, CR LF
        // kept.
        answers.answers = {prompt::Button::Custom1};
        QVERIFY(view->saveSide(false));
        QCOMPARE(readAll(right), QByteArray("caf\xC3\xA9\r\nplain \xE2\x86\x92 arrow\r\nend\r\n"));
        QVERIFY(!view->isSideModified(false));
    }

    // Another program's change to the file is not overwritten without a question.
    void aFileChangedOnDiskIsNotOverwrittenSilently()
    {
        const QString left = path("disk-left.txt");
        const QString right = path("disk-right.txt");
        QVERIFY(writeAll(left, QByteArray::fromStdString(kLeft)));
        QVERIFY(writeAll(right, QByteArray::fromStdString(kRight)));
        auto view = makeView(kLeft, kRight, left, right);
        Answers answers;
        view->setPromptProvider(&answers);
        view->copyHunk(0, true);
        // The file changes on disk after the view read it, which the save must detect.
        const QByteArray theirs("written by someone else\n");
        QVERIFY(writeAll(right, theirs));

        // Cancel leaves the other program's content in place.
        answers.answers = {prompt::Button::Cancel};
        QVERIFY(!view->saveSide(false));
        QCOMPARE(answers.ids(), QStringList{"compareOverwriteChanged"});
        QCOMPARE(readAll(right), theirs);
        QVERIFY(view->isSideModified(false));

        // Custom2 is this prompt's overwrite choice; the file then holds exactly the side's text.
        answers.answers = {prompt::Button::Custom2};
        QVERIFY(view->saveSide(false));
        QCOMPARE(readAll(right), QByteArray::fromStdString(view->sideText(false)));
        // What it wrote itself is no outside change.
        view->copyHunk(0, true);
        answers.asked.clear();
        QVERIFY(view->saveSide(false));
        QVERIFY(answers.asked.empty());
    }

    void aFailedSaveIsReportedAndKeepsTheSideModified()
    {
        // Must succeed before the permissions below can be relied on to block the write.
        QVERIFY(test::enforceFilePermissions());
        // A separate folder, so locking it leaves the shared folder writable.
        QTemporaryDir locked;
        const QString right = QDir(locked.path()).filePath(QStringLiteral("locked.txt"));
        QVERIFY(writeAll(right, QByteArray::fromStdString(kRight)));
        // With the folder read-and-search only and the file read-only, the save is blocked both in
        // place and by creating a file in the folder.
        QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(right, QFile::ReadOwner));
        auto view = makeView(kLeft, kRight, {}, right);
        Answers answers;
        view->setPromptProvider(&answers);
        view->copyHunk(0, true);
        QVERIFY(!view->saveSide(false));
        QCOMPARE(answers.ids(), QStringList{"compareSaveFailed"});
        // The failure prompt starts with the full path of the file.
        QVERIFY(answers.asked.front().text.startsWith(QStringLiteral("Could not save '%1':\n").arg(right)));
        QVERIFY(view->isSideModified(false));
        QCOMPARE(readAll(right), QByteArray::fromStdString(kRight));
        // Gives write permission back so QTemporaryDir can remove the folder when the test ends.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void swappingTwiceRestoresTheLayout()
    {
        const QString right = path("swap-right.txt");
        QVERIFY(writeAll(right, QByteArray::fromStdString(kRight)));
        auto view = makeView(kLeft, kRight, {}, right);
        // Copies hunk 2 (NINE to nine) into the right side.
        view->copyHunk(2, true);
        const std::string copied = view->sideText(false);
        // A swap moves text, path, title, modified flag and save button to the other side
        // together.
        view->swapSides();
        QCOMPARE(view->sideText(true), copied);
        QCOMPARE(view->sideText(false), kLeft);
        QCOMPARE(view->sidePath(true), right);
        QCOMPARE(view->sideTitle(true), QStringLiteral("right.txt"));
        QVERIFY(view->isSideModified(true));
        QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("compareSaveLeft"))->isHidden());
        QVERIFY(view->findChild<QPushButton*>(QStringLiteral("compareSaveRight"))->isHidden());
        QCOMPARE(view->leftView()->text(), copied);
        view->swapSides();
        QCOMPARE(view->sideText(false), copied);
        QCOMPARE(view->sidePath(false), right);
        QCOMPARE(view->sideTitle(false), QStringLiteral("right.txt"));
        // The undo entry followed the side across both swaps.
        view->undoCopy();
        QCOMPARE(view->sideText(false), kRight);
        QVERIFY(!view->isSideModified(false));
    }

    // Above the limit the diff runs on a worker; a change of options meanwhile
    // gives exactly one more diff, and that result is the one shown.
    void aLargePairIsComparedOnAWorkerAndRequestsCoalesce()
    {
        std::string left;
        std::string right;
        for (int i = 0; i < 70000; ++i) {
            left += "Line " + std::to_string(i) + " of the large pair\n";
            right += (i % 20000 == 7 ? "LINE " : "Line ") + std::to_string(i) + " of the large pair\n";
        }
        // Guards the premise: the pair must exceed the synchronous limit, or no worker is used.
        QVERIFY(left.size() + right.size() > std::size_t(DiffCompareView::kSynchronousLimit));
        auto view = makeView(left, right);
        // The diff is still running right after construction, and swapping is disabled until it
        // ends.
        QVERIFY(view->isComputing());
        QCOMPARE(view->summaryText(), QStringLiteral("Comparing…"));
        QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("compareSwap"))->isEnabled());
        int applied = 0;
        connect(view.get(), &DiffCompareView::diffApplied, this, [&applied] { ++applied; });
        // Both option changes land while the first diff runs; one application in total means the
        // first result is dropped and both changes share one rerun.
        view->findChild<QCheckBox*>(QStringLiteral("compareIgnoreCase"))->setChecked(true);
        view->findChild<QCheckBox*>(QStringLiteral("compareIgnoreWhitespace"))->setChecked(true);
        // Up to 60 seconds for the worker.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isComputing(), 60000);
        QCOMPARE(applied, 1);
        QVERIFY(view->hunks().empty()); // case ignored: the changed lines are equal
        QCOMPARE(view->summaryText(), QStringLiteral("Files are identical"));
        // A short wait to catch a late second application.
        QTest::qWait(50);
        QCOMPARE(applied, 1);
        // Whitespace is still ignored, but case counts again: four hunks.
        view->findChild<QCheckBox*>(QStringLiteral("compareIgnoreCase"))->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isComputing(), 60000);
        QCOMPARE(int(view->hunks().size()), 4);
        QCOMPARE(view->summaryText(), QStringLiteral("4 differences"));
    }

    // Closing a compare whose worker runs does not wait for the search to end.
    void closingDoesNotWaitForARunningWorker()
    {
        const auto [left, right] = slowPair();
        // Times a plain diff with the view's edit-cost bound, to know how long the worker's search
        // takes.
        diff::DiffOptions options;
        options.maxEditCost = DiffCompareView::kMaxEditCost;
        QElapsedTimer full;
        full.start();
        (void)diff::diff(left, right, options);
        const qint64 fullMs = full.elapsed();
        auto view = makeView(left, right);
        QVERIFY(view->isComputing());
        // Gives the worker time to start its search.
        QTest::qWait(100); // the worker is searching now
        QElapsedTimer closing;
        closing.start();
        // Destroys the view while the worker still searches.
        view.reset();
        const qint64 closingMs = closing.elapsed();
        qInfo("full diff %lld ms, closing %lld ms", fullMs, closingMs);
        QVERIFY2(fullMs > 1000, "the pair must be slow enough to show the wait");
        QVERIFY2(closingMs < fullMs / 4, qPrintable(QString::number(closingMs)));
    }

    void theFactoryReadsFilesAndTitlesTheTab()
    {
        const QString left = path("first.txt");
        const QString right = path("second.txt");
        QVERIFY(writeAll(left, QByteArray::fromStdString(kLeft)));
        QVERIFY(writeAll(right, QByteArray::fromStdString(kRight)));
        std::string seenSyntax;
        int pairs = 0;
        // The callback receives the two distinct panes and the syntax path once per tab created;
        // nullptr is passed as the second argument.
        DiffCompareTabFactory factory(
            [&](IEditorView* l, IEditorView* r, const std::string& syntax) {
                QVERIFY(l && r && l != r);
                seenSyntax = syntax;
                ++pairs;
            },
            nullptr);
        plugin::DocumentTabOpenParams params;
        params.values = {{"leftPath", left.toStdString()}, {"rightPath", right.toStdString()}};
        std::unique_ptr<plugin::IDocumentTab> tab = factory.create(params);
        QVERIFY(tab);
        // The title uses file names, the tooltip full paths.
        QCOMPARE(QString::fromStdString(tab->title()), QStringLiteral("Compare: first.txt ↔ second.txt"));
        QCOMPARE(QString::fromStdString(tab->tooltip()), QStringLiteral("Compare:\n%1\n%2").arg(left, right));
        QCOMPARE(pairs, 1);
        // The left path doubles as the syntax path.
        QCOMPARE(QString::fromStdString(seenSyntax), left);
        auto* view = qobject_cast<DiffCompareView*>(tab->nativeWidget());
        // Factory-made views title each side with its full path, unlike makeView's fixed titles.
        QCOMPARE(view->sideTitle(true), left);
        QCOMPARE(int(view->hunks().size()), 3);
        QCOMPARE(tab->saveCapability(), plugin::TabSaveCapability::None);
        QCOMPARE(tab->iconId(), std::string());
        const plugin::DocumentTabOpenParams session = tab->sessionParams();
        // Three values; leftPath and syntaxPath are checked here, the rebuild below covers the
        // rest.
        QCOMPARE(session.values.size(), std::size_t(3));
        QCOMPARE(session.values.at("leftPath"), left.toStdString());
        QCOMPARE(session.values.at("syntaxPath"), left.toStdString());
        // The session's parameters rebuild the same comparison.
        std::unique_ptr<plugin::IDocumentTab> again = factory.create(session);
        QVERIFY(again);
        QCOMPARE(again->title(), tab->title());

        // A missing file gives no tab.
        params.values["rightPath"] = path("missing.txt").toStdString();
        QVERIFY(!factory.create(params));
        QCOMPARE(pairs, 2);
    }

    void textsWithoutTitlesOrPaths()
    {
        DiffCompareTabFactory factory({}, nullptr);
        plugin::DocumentTabOpenParams params;
        // Texts come straight from the parameters, with no paths or titles.
        params.values = {{"leftText", "a\n"}, {"rightText", "A\n"}, {"ignoreCase", "true"}};
        std::unique_ptr<plugin::IDocumentTab> tab = factory.create(params);
        QVERIFY(tab);
        QCOMPARE(QString::fromStdString(tab->title()), QStringLiteral("Compare: Left ↔ Right"));
        // No paths, so both path lines of the tooltip are empty.
        QCOMPARE(tab->tooltip(), std::string("Compare:\n\n"));
        // A comparison of texts has no session parameters to restore.
        QVERIFY(tab->sessionParams().values.empty());
        auto* view = qobject_cast<DiffCompareView*>(tab->nativeWidget());
        QCOMPARE(int(view->hunks().size()), 1); // «true» is not "1"
        // Only "1" turns ignoreCase on, making "a" and "A" equal; a tooltip value replaces the
        // generated one.
        params.values["ignoreCase"] = "1";
        params.values["tooltip"] = "mine";
        tab = factory.create(params);
        QCOMPARE(tab->tooltip(), std::string("mine"));
        QVERIFY(qobject_cast<DiffCompareView*>(tab->nativeWidget())->hunks().empty());
    }

    void closingWithUnsavedCopiesAsksOnce()
    {
        const QString left = path("close-left.txt");
        const QString right = path("close-right.txt");
        QVERIFY(writeAll(left, QByteArray::fromStdString(kLeft)));
        QVERIFY(writeAll(right, QByteArray::fromStdString(kRight)));
        Answers answers;
        DiffCompareTabFactory factory({}, nullptr, [&answers] { return &answers; });
        plugin::DocumentTabOpenParams params;
        params.values = {{"leftPath", left.toStdString()}, {"rightPath", right.toStdString()}};
        std::unique_ptr<plugin::IDocumentTab> tab = factory.create(params);
        // An unmodified tab closes without prompting.
        QVERIFY(tab->canClose());
        QVERIFY(answers.asked.empty());
        auto* view = qobject_cast<DiffCompareView*>(tab->nativeWidget());
        // The first hunk copied into the left side makes the tab modified.
        view->copyHunk(0, false);
        QCOMPARE(tab->modifiedState(), plugin::TabModifiedState::Modified);
        // The empty queue answers Cancel, so closing is refused after exactly one prompt.
        QVERIFY(!tab->canClose());
        QCOMPARE(answers.asked.size(), std::size_t(1));
        QCOMPARE(answers.asked.front().title, QStringLiteral("Compare"));
        QCOMPARE(answers.asked.front().text,
                 QStringLiteral("The comparison has copied changes that were not saved.\nDiscard them?"));
        QCOMPARE(answers.asked.front().defaultButton, prompt::Button::Cancel);
        // Discard lets the tab close.
        answers.answers = {prompt::Button::Discard};
        QVERIFY(tab->canClose());
        // A tab whose view is gone closes without asking.
        delete view;
        QVERIFY(!tab->nativeWidget());
        QVERIFY(tab->canClose());
        QCOMPARE(tab->modifiedState(), plugin::TabModifiedState::Unmodified);
    }
};

// QTEST_MAIN creates the application object that the widgets and key events need.
QTEST_MAIN(TestCompareView)
#include "tst_compareview.moc"
