/*
 * Tests snippet sessions at two levels: SnippetSessionModel on its own, which keeps field ranges,
 * the current field and the exit position in step with edits, and SnippetSessionController on a
 * real editor view. The controller inserts a SnippetInsert, selects its first field and moves
 * between fields on Tab and Backtab. The session ends on Escape, when the caret leaves the fields,
 * or on Tab from the last field, which puts the caret at the exit. Documents are named by numeric
 * id, and the controller resolves an id to a view through the function given at construction.
 * Registered expansion providers are consulted when Tab is pressed with no session active.
 */
#include <QtTest>

#include "ViewFixture.h"
#include "editor/SnippetSessionController.h"

using namespace ZOQ;
using Range = SnippetSessionModel::Range;
Q_DECLARE_METATYPE(std::vector<Range>)

namespace {
// Flattens the model into start and length pairs followed by the exit position, so one comparison
// checks every range and the exit.
std::vector<std::int64_t> flat(const SnippetSessionModel& m)
{
    std::vector<std::int64_t> out;
    for (const auto& r : m.ranges) {
        out.push_back(r.start);
        out.push_back(r.length);
    }
    out.push_back(m.exitPosition);
    return out;
}

// Returns a fixed answer for any position and counts how often it is asked.
struct FixedProvider : plugin::ISnippetExpansionProvider {
    std::optional<plugin::SnippetInsert> answer;
    int asked = 0;
    std::optional<plugin::SnippetInsert> expansionAt(std::uint64_t) override
    {
        ++asked;
        return answer;
    }
};

// "for (i; n) {body}" with three fields: i, n, body.
plugin::SnippetInsert threeFields(std::int64_t at)
{
    plugin::SnippetInsert insert;
    insert.replaceStart = at;
    insert.text = "for (i; n) {body}";
    // The fields are offsets into the text: {5,1} covers "i", {8,1} covers "n" and {12,4} covers
    // "body"; an exit offset of -1 puts the caret at the end of the insertion when the session
    // ends.
    insert.fields = {{5, 1}, {8, 1}, {12, 4}};
    insert.exitOffset = -1;
    return insert;
}

struct Session {
    // The view is declared before the controller, whose resolver captures this and returns the
    // view for id 7 only; every other id resolves to null.
    std::unique_ptr<ScintillaEditorView> view = test::makeView("x\n");
    SnippetSessionController controller{
        [this](std::uint64_t doc) -> IEditorView* { return doc == 7 ? view.get() : nullptr; }};
    Session()
    {
        // Routing the view's callbacks lets real key clicks, edits and caret moves reach the
        // controller under id 7; the result returned from onEditKey decides whether the view still
        // handles the key.
        view->setOnEditKeyPressed([this](IEditorView::EditKey key) { return controller.onEditKey(*view, 7, key); });
        view->setOnTextModified(
            [this](std::int64_t p, std::int64_t i, std::int64_t d) { controller.onTextModified(*view, 7, p, i, d); });
        view->setOnCaretChanged([this] { controller.onCaretChanged(*view, 7); });
        // The host is shown so that QTest key clicks are delivered to it.
        view->nativeHost()->show();
    }
    QWidget* w() { return view->nativeHost(); }
};
} // namespace

class SnippetSessionTest : public QObject {
    Q_OBJECT
private slots:
    void modelFollowsEdits_data()
    {
        QTest::addColumn<std::int64_t>("position");
        QTest::addColumn<std::int64_t>("inserted");
        QTest::addColumn<std::int64_t>("deleted");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<std::vector<std::int64_t>>("after");
        // Fields {10,3} {13,2} {20,0}, exit 25, current 0.
        QTest::newRow("type inside") << std::int64_t(11) << std::int64_t(2) << std::int64_t(0) << true
                                     << std::vector<std::int64_t>{10, 5, 15, 2, 22, 0, 27};
        // An insertion where two fields meet grows the earlier field to 4 and pushes the second to
        // 14.
        QTest::newRow("type at shared edge") << std::int64_t(13) << std::int64_t(1) << std::int64_t(0) << true
                                             << std::vector<std::int64_t>{10, 4, 14, 2, 21, 0, 26};
        // An insertion at a field's first byte grows that field instead of shifting it.
        QTest::newRow("type before first byte") << std::int64_t(10) << std::int64_t(1) << std::int64_t(0) << true
                                                << std::vector<std::int64_t>{10, 4, 14, 2, 21, 0, 26};
        // Deleting two bytes at 10 shrinks the first field to 1 and pulls the rest back by 2.
        QTest::newRow("delete inside") << std::int64_t(10) << std::int64_t(0) << std::int64_t(2) << true
                                       << std::vector<std::int64_t>{10, 1, 11, 2, 18, 0, 23};
        // The deletion covers 14 to 17 and runs past the second field's end at 15, so the session
        // ends with every range untouched.
        QTest::newRow("delete spanning end") << std::int64_t(14) << std::int64_t(0) << std::int64_t(3) << false
                                             << std::vector<std::int64_t>{10, 3, 13, 2, 20, 0, 25};
        // An edit before every field ends the session rather than shifting the fields.
        QTest::newRow("outside every field") << std::int64_t(2) << std::int64_t(1) << std::int64_t(0) << false
                                             << std::vector<std::int64_t>{10, 3, 13, 2, 20, 0, 25};
        // Typing into an empty field gives it the inserted length of 3 and moves the exit to 28.
        QTest::newRow("empty field") << std::int64_t(20) << std::int64_t(3) << std::int64_t(0) << true
                                     << std::vector<std::int64_t>{10, 3, 13, 2, 20, 3, 28};
    }
    void modelFollowsEdits()
    {
        QFETCH(std::int64_t, position);
        QFETCH(std::int64_t, inserted);
        QFETCH(std::int64_t, deleted);
        QFETCH(bool, kept);
        QFETCH(std::vector<std::int64_t>, after);
        SnippetSessionModel model;
        model.begin({{10, 3}, {13, 2}, {20, 0}}, 25);
        // The return value equals the session's active state after the edit.
        QCOMPARE(model.onTextModified(position, inserted, deleted), kept);
        QCOMPARE(model.active, kept);
        QCOMPARE(flat(model), after);
    }

    void modelNavigation()
    {
        SnippetSessionModel model;
        // exitPosition is -1 before any session begins.
        QCOMPARE(model.exitPosition, -1);
        // A session without fields never becomes active, and current() still returns a range
        // starting at 0.
        model.begin({}, 3);
        QVERIFY(!model.active);
        QCOMPARE(model.current().start, 0);
        model.begin({{1, 1}, {4, 2}}, 9);
        QVERIFY(model.active);
        // Retreating from the first field stays at index 0; advancing from the last returns false
        // and leaves the index unchanged.
        model.retreat();
        QCOMPARE(model.currentIndex, 0u);
        QVERIFY(model.advance());
        QVERIFY(!model.advance());
        QCOMPARE(model.current().start, 4);
        // The end of a field, 6 for {4,2}, counts as inside it, while 3, between the fields, does
        // not.
        QVERIFY(model.containsPosition(6));
        QVERIFY(!model.containsPosition(3));
    }

    void threeFieldsWalkedOnRealView()
    {
        Session s;
        QVERIFY(s.controller.beginSession(7, threeFields(0)));
        QVERIFY(s.controller.sessionActive(7));
        // The first field is selected on insert, so the typed text replaces it.
        QCOMPARE(s.view->selectedText(), std::string("i"));
        QTest::keyClicks(s.w(), "idx");
        QCOMPARE(s.view->text(), std::string("for (idx; n) {body}x\n"));
        QTest::keyClick(s.w(), Qt::Key_Tab);
        QCOMPARE(s.view->selectedText(), std::string("n"));
        QTest::keyClick(s.w(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Backtab returns to the first field, whose range has grown to cover "idx".
        QCOMPARE(s.view->selectedText(), std::string("idx"));
        QTest::keyClick(s.w(), Qt::Key_Backtab, Qt::ShiftModifier); // first field stays
        QCOMPARE(s.view->selectedText(), std::string("idx"));
        QTest::keyClick(s.w(), Qt::Key_Tab);
        QTest::keyClick(s.w(), Qt::Key_Tab);
        QCOMPARE(s.view->selectedText(), std::string("body"));
        QTest::keyClicks(s.w(), "go");
        QTest::keyClick(s.w(), Qt::Key_Tab); // last field: caret to the exit, moved by the edits
        QVERIFY(!s.controller.sessionActive(7));
        // The exit lands at byte 17, the length of the edited insertion.
        QCOMPARE(s.view->caretPosition().offset, std::int64_t(std::string("for (idx; n) {go}").size()));
        QCOMPARE(s.view->text(), std::string("for (idx; n) {go}x\n"));
        std::string before;
        // Undoes at most ten times until the text is back to "x\n"; before keeps the text from one
        // step earlier.
        for (int i = 0; i < 10 && s.view->text() != "x\n"; ++i) {
            before = s.view->text();
            s.view->undo();
        }
        // The insertion itself is one undo step.
        QCOMPARE(s.view->text(), std::string("x\n"));
        QCOMPARE(before, std::string("for (i; n) {body}x\n"));
    }

    void escapeAndClicksEndTheSession()
    {
        Session s;
        QVERIFY(s.controller.beginSession(7, threeFields(0)));
        // Escape ends the session and is consumed; with no session left, Escape returns false and
        // so remains with the view.
        QVERIFY(s.controller.onEditKey(*s.view, 7, IEditorView::EditKey::Escape));
        QVERIFY(!s.controller.sessionActive(7));
        QVERIFY(!s.controller.onEditKey(*s.view, 7, IEditorView::EditKey::Escape));

        QVERIFY(s.controller.beginSession(7, threeFields(0)));
        // A selection running from one field into the next keeps the session alive; a caret at 19,
        // past the insertion, ends it.
        s.view->setSelection({5, 9}); // from the first field into the second
        s.controller.onCaretChanged(*s.view, 7);
        QVERIFY(s.controller.sessionActive(7));
        s.view->setSelection({19, 19}); // outside
        s.controller.onCaretChanged(*s.view, 7);
        QVERIFY(!s.controller.sessionActive(7));

        QVERIFY(s.controller.beginSession(7, threeFields(0)));
        // Ending the session for another document id leaves this one running.
        s.controller.endSessionFor(8);
        QVERIFY(s.controller.sessionActive(7));
        s.controller.endSessionFor(7);
        QVERIFY(!s.controller.sessionActive(7));
    }

    void insertsWithoutFields_data()
    {
        QTest::addColumn<std::int64_t>("exitOffset");
        QTest::addColumn<std::int64_t>("caret");
        // An exitOffset of 2 puts the caret two bytes into "hello", which is inserted after the x,
        // so at 3; an offset too large or negative puts it at the end, 6.
        QTest::newRow("inside") << std::int64_t(2) << std::int64_t(3);
        QTest::newRow("too large") << std::int64_t(40) << std::int64_t(6);
        QTest::newRow("negative") << std::int64_t(-1) << std::int64_t(6);
    }
    void insertsWithoutFields()
    {
        QFETCH(std::int64_t, exitOffset);
        QFETCH(std::int64_t, caret);
        Session s;
        plugin::SnippetInsert insert{1, 0, "hello", {}, exitOffset};
        // An insert without fields still succeeds but opens no session.
        QVERIFY(s.controller.beginSession(7, insert));
        QVERIFY(!s.controller.sessionActive(7));
        QCOMPARE(s.view->text(), std::string("xhello\n"));
        QCOMPARE(s.view->caretPosition().offset, caret);
        // Id 9 resolves to no view, so beginSession returns false; a read-only view makes it
        // return false as well.
        QVERIFY(!s.controller.beginSession(9, insert)); // no view
        s.view->setReadOnly(true);
        QVERIFY(!s.controller.beginSession(7, threeFields(0)));
        QVERIFY(!s.controller.sessionActive(7));
    }

    void providersByTabAndTokens()
    {
        Session s;
        FixedProvider empty;
        FixedProvider full;
        full.answer = threeFields(0);
        auto t1 = s.controller.registerExpansionProvider(empty);
        auto t2 = s.controller.registerExpansionProvider(full);
        // Both providers are consulted: empty answers nothing, full's expansion is inserted, and
        // the Tab is consumed.
        QVERIFY(s.controller.onEditKey(*s.view, 7, IEditorView::EditKey::Tab));
        QCOMPARE(empty.asked, 1);
        QVERIFY(s.controller.sessionActive(7));
        s.controller.endSession();
        // Resetting full's token stops full from being asked, so expandAtCaret asks only empty
        // again and returns false.
        t2.reset();
        QVERIFY(!s.controller.expandAtCaret(7));
        QCOMPARE(full.asked, 1);
        QCOMPARE(empty.asked, 2);
        // Tab with no expansion falls through to the view: a tab is typed.
        s.view->setText("");
        // With no session and no expansion, the controller leaves Tab to the view, which types a
        // tab.
        QTest::keyClick(s.w(), Qt::Key_Tab);
        QVERIFY(s.view->text() != "");
    }
};

// QTEST_MAIN creates the QApplication that the editor view needs.
QTEST_MAIN(SnippetSessionTest)
#include "tst_snippet_sessions.moc"
