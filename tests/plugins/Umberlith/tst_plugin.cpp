// Umberlith loaded by the real plug-in host into the real main window: the
// dialog answered as a user would, filling carets and rectangular selections
// of real Scintilla views.
#include "plugins/PluginWindow.h"

#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <QDialog>
#include <QLineEdit>
#include "services/MainWindowEditorService.h"

using namespace ZOQ;

// Each test gets a fresh main window from init and drops it in cleanup, while the session, whose
// sandbox and menu path are set once in initTestCase, lasts for the whole run.
class TestColumnEditorPlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    // This is a reference into the session, so assigning or resetting it here changes the window
    // that session.open and session.runMenu work on.
    std::unique_ptr<MainWindow>& window = session.window;

    plugin::IEditorService& editor() const { return *window->privateState()->editorService; }

    // Runs the command; fill sets up the dialog, which is then accepted
    // (or rejected when accept is false). The plug-in has its own copy of the
    // dialog class, so it is recognised by its name.
    bool runWith(std::function<void(QDialog&)> fill, bool accept = true)
    {
        // The command's dialog is modal, so the answer must be queued before the menu entry runs.
        // A zero-delay timer fires on the next turn of an event loop, and while the dialog is open
        // that is the dialog's own loop.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Any other modal widget is rejected so the run does not block on it. In that case
            // seen stays false, and the caller's QVERIFY fails.
            if (!dialog || !dialog->inherits("zoq::column::ColumnEditorDialog")) {
                if (dialog)
                    dialog->reject();
                return;
            }
            // This is set before the fill runs, so a fill whose own checks fail still counts the
            // dialog as having been seen.
            seen = true;
            fill(*dialog);
            // Clicking the OK button goes through the dialog's own accept path, as a user's click
            // would. Rejecting it instead is what Cancel does.
            if (accept)
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            else
                dialog->reject();
        });
        session.runMenu("Column Editor...");
        // This is true only when the timer found the column dialog while runMenu was still
        // running.
        return seen;
    }

    // The fill selects number mode and sets start, step and repeat count, finding each widget by
    // its object name.
    static void numbers(QDialog& dialog, int initial, int increment, int repeat)
    {
        dialog.findChild<QRadioButton*>("numberChoice")->setChecked(true);
        dialog.findChild<QSpinBox*>("initial")->setValue(initial);
        dialog.findChild<QSpinBox*>("increment")->setValue(increment);
        dialog.findChild<QSpinBox*>("repeat")->setValue(repeat);
    }

private slots:
    void initTestCase()
    {
        // The command is looked up under this menu path by session.runMenu.
        session.menu = QStringList{"Edit"};
        plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE);
    }

    void init()
    {
        window = plugintest::makeWindow();
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.columneditor"));
        window->show();
        // Later tests send real key clicks to the view, so the window must be shown and exposed
        // before they run.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    // A rectangular selection made with Alt+Shift+Down in the real view.
    void fillsARectangularSelection()
    {
        IEditorView* view = session.open("ab\ncd\nef\ngh\n", "block.txt");
        QVERIFY(view);
        view->nativeHost()->setFocus();
        QTest::keyClick(view->nativeHost(), Qt::Key_Right);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view->nativeHost(), Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(view->isRectangularSelection());
        const auto ranges = editor().selectionRanges(editor().activeDocument());
        QCOMPARE(ranges.size(), std::size_t(4));
        // With start 1, step 1 and repeat 2, each number is used for two rows: 1, 1, 2, 2. These
        // are inserted at column 1, giving "a1b", "c1d", "e2f" and "g2h".
        QVERIFY(runWith([](QDialog& dialog) { numbers(dialog, 1, 1, 2); }));
        QCOMPARE(plugintest::textOf(*view), QByteArray("a1b\nc1d\ne2f\ng2h\n"));
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Column Editor: inserted 4 row(s)."));
    }

    void hexPaddedOverReplacedRanges()
    {
        IEditorView* view = session.open("xx-yy\n", "hex.txt");
        QVERIFY(view);
        // The two ranges cover "xx" and "yy", and the numbers replace the selected text. Here 255
        // is FF in hex and the next number is 100; padding both to width 4 gives 00FF and 0100.
        view->setSelection({0, 2});
        view->addSelectionRange({3, 5});
        QVERIFY(runWith([](QDialog& dialog) {
            numbers(dialog, 255, 1, 1);
            dialog.findChild<QRadioButton*>("hex")->setChecked(true);
            dialog.findChild<QRadioButton*>("leadingZeros")->setChecked(true);
            dialog.findChild<QSpinBox*>("minimumWidth")->setValue(4);
        }));
        QCOMPARE(plugintest::textOf(*view), QByteArray("00FF-0100\n"));
    }

    void textAtEveryCaret()
    {
        IEditorView* view = session.open("a\nb\nc\n", "carets.txt");
        QVERIFY(view);
        // Offsets 0, 2 and 4 are the starts of the three lines of "a\nb\nc\n", so each caret
        // inserts at the start of a line.
        view->setSelection({0, 0});
        view->addSelectionRange({2, 2});
        view->addSelectionRange({4, 4});
        // Typed where the dialog puts the focus: its line edit.
        bool focused = false;
        QVERIFY(runWith([&focused](QDialog& dialog) {
            // The focus is checked before anything is typed. The keys then go to whatever widget
            // has the focus, just as a user's typing would.
            focused = dialog.focusWidget() == dialog.findChild<QLineEdit*>("textEdit");
            QTest::keyClicks(dialog.focusWidget(), "x");
        }));
        QVERIFY(focused);
        QCOMPARE(plugintest::textOf(*view), QByteArray("xa\nxb\nxc\n"));
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Column Editor: inserted 3 row(s)."));
    }

    void emptyTextAndCancelChangeNothing()
    {
        IEditorView* view = session.open("a\n", "same.txt");
        QVERIFY(view);
        // Accepting with nothing set must leave the text as it was and report the empty text in
        // the status bar.
        QVERIFY(runWith([](QDialog&) {}));
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\n"));
        QCOMPARE(plugintest::statusMessage(*window), QStringLiteral("Column Editor: text to insert is empty."));
        // The status is cleared first, so the empty message checked below cannot be the one left
        // over from the first run.
        plugintest::clearStatus(*window);
        // The numbers are set and then the dialog is cancelled: neither the document nor the
        // status bar may change.
        QVERIFY(runWith([](QDialog& dialog) { numbers(dialog, 5, 1, 1); }, false));
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\n"));
        QCOMPARE(plugintest::statusMessage(*window), QString());
    }
};

QTEST_MAIN(TestColumnEditorPlugin)
#include "tst_plugin.moc"
