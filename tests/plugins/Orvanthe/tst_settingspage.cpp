// The Snippets settings page on its own: the table, its edit dialog driven as
// a user would, and what Apply hands to the saver.
#include <QtTest>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "SnippetsTestSupport.h"
#include "plugins/Orvanthe/page/SnippetsSettingsPage.h"

using namespace ZOQ::snippets;
using snippetstest::answerEditDialog;
using snippetstest::EditAnswer;

// Each test starts from init with four stored snippets and a saver that records every list it is
// handed in saved and returns saveError. A test makes Apply fail by setting saveError to a message
// first; the tests leave it empty for a save that succeeds.
class TestSettingsPage : public QObject {
    Q_OBJECT

    std::vector<StoredSnippet> stored;
    // One entry per call of the saver, holding the list it was given, so saved.size() counts the
    // save attempts, failed ones included.
    std::vector<std::vector<Snippet>> saved;
    std::string saveError;
    std::unique_ptr<SnippetsSettingsPage> page;
    // Parent of the page's widget. Resetting it deletes the widget too.
    std::unique_ptr<QWidget> host;
    // Owned by host, not by the test; pageSurvivesItsWidget deletes it directly and then asks the
    // page for a new one.
    QWidget* widget = nullptr;

    // Looked up by object name on every call, so the helpers follow a widget that a test has
    // replaced.
    QTableWidget* table() const { return widget->findChild<QTableWidget*>("snippetTable"); }
    QPushButton* button(const char* name) const { return widget->findChild<QPushButton*>(name); }
    // Texts of column c from the top row down. It reads item(row, c) of every row, so each row
    // must have an item in that column.
    QStringList column(int c) const
    {
        QStringList cells;
        for (int row = 0; row < table()->rowCount(); ++row)
            cells << table()->item(row, c)->text();
        return cells;
    }
    // Makes the row current; the Edit and Remove buttons act on the current row.
    void select(int row) const { table()->setCurrentCell(row, 0); }

private slots:
    // Runs before every test. The stored entries give one user snippet, one read-only snippet from
    // extra.json and two bundled ones; the Source column shows "user", "extra.json (read-only)"
    // and "bundled" for them.
    void init()
    {
        stored = {{{"mine", {"cpp"}, "m", "own"}, true, {}},
                  {{"extra", {}, "e", ""}, false, "extra.json"},
                  {{"for", {"c", "cpp"}, "for ($1) {}", "loop"}, false, {}},
                  {{"if", {}, "if ($1)", ""}, false, {}}};
        saved.clear();
        saveError.clear();
        page = std::make_unique<SnippetsSettingsPage>([this] { return stored; },
                                                      [this](std::vector<Snippet> list) {
                                                          saved.push_back(list);
                                                          return saveError;
                                                      });
        host = std::make_unique<QWidget>();
        page->reset(); // as the preferences dialog does, before the widget exists
        widget = page->createWidget(host.get());
        host->show();
    }

    // The host goes first, so the widget is deleted while the page that made it still exists.
    void cleanup()
    {
        host.reset();
        page.reset();
    }

    // Scopes show joined by ", ", and an empty scope list shows as an empty cell.
    void tableListsUserSnippetsFirst()
    {
        QCOMPARE(page->category(), std::string("Snippets"));
        QCOMPARE(page->title(), std::string("Snippets"));
        QCOMPARE(page->scope(), std::string("plugins/org.zoq.snippets"));
        QCOMPARE(widget->parentWidget(), host.get());
        QCOMPARE(table()->horizontalHeaderItem(3)->text(), QStringLiteral("Source"));
        QCOMPARE(column(0), (QStringList{"mine", "extra", "for", "if"}));
        QCOMPARE(column(1), (QStringList{"cpp", "", "c, cpp", ""}));
        QCOMPARE(column(2), (QStringList{"own", "", "loop", ""}));
        QCOMPARE(column(3), (QStringList{"user", "extra.json (read-only)", "bundled", "bundled"}));
        QVERIFY(!page->isDirty());
    }

    // Row 2 is the bundled "for". Saving the dialog adds a user copy after the existing user row
    // and leaves the bundled row in place, so the table grows from four rows to five.
    void editingAShippedSnippetAddsAUserCopy()
    {
        select(2);
        answerEditDialog([](EditAnswer& dialog) {
            QCOMPARE(dialog.prefix->text(), QStringLiteral("for"));
            QCOMPARE(dialog.scopes->text(), QStringLiteral("c, cpp"));
            dialog.body->setPlainText("for (;;) {}");
        });
        button("snippetEdit")->click();
        QCOMPARE(column(0), (QStringList{"mine", "for", "extra", "for", "if"}));
        QCOMPARE(column(3).mid(0, 3), (QStringList{"user", "user", "extra.json (read-only)"}));
        QVERIFY(page->isDirty());

        page->apply();
        // The first Apply clears the dirty state, so this one must not call the saver. Only user
        // snippets are saved, and the copy keeps its scopes and description.
        page->apply(); // nothing new to save
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0],
                 (std::vector<Snippet>{{"mine", {"cpp"}, "m", "own"}, {"for", {"c", "cpp"}, "for (;;) {}", "loop"}}));
        QVERIFY(!page->isDirty());
    }

    // Prefix and description are trimmed. Scopes are split at commas, each piece is trimmed and
    // empty pieces are dropped. The body is stored byte for byte. A blank prefix or an empty body
    // adds no row.
    void dialogTextsAreStoredAsTheRulesSay_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("scopes");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QStringList>("storedScopes");
        QTest::newRow("scopes trimmed, empty pieces dropped") << "  new "
                                                              << " c , ,cpp "
                                                              << "x" << true << QStringList{"c", "cpp"};
        QTest::newRow("empty scope is every language") << "new"
                                                       << ""
                                                       << "x" << true << QStringList{};
        QTest::newRow("body kept exactly") << "new"
                                           << "*"
                                           << "\n  body  \n\t" << true << QStringList{"*"};
        QTest::newRow("blank prefix adds nothing") << "   "
                                                   << "c"
                                                   << "x" << false << QStringList{};
        QTest::newRow("empty body adds nothing") << "new"
                                                 << "c"
                                                 << "" << false << QStringList{};
    }

    void dialogTextsAreStoredAsTheRulesSay()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, scopes);
        QFETCH(QString, body);
        QFETCH(bool, added);
        QFETCH(QStringList, storedScopes);
        answerEditDialog([&](EditAnswer& dialog) {
            QCOMPARE(dialog.dialog->windowTitle(), QStringLiteral("Edit Snippet"));
            dialog.prefix->setText(prefix);
            dialog.scopes->setText(scopes);
            dialog.description->setText("  described ");
            dialog.body->setPlainText(body);
        });
        // With no row selected, Add opens the dialog that the answer above fills.
        button("snippetAdd")->click();
        QCOMPARE(page->isDirty(), added);
        QCOMPARE(table()->rowCount(), added ? 5 : 4);
        page->apply();
        // Nothing changed, so Apply leaves the saver uncalled.
        if (!added) {
            QVERIFY(saved.empty());
            return;
        }
        // The new snippet comes last in the saved list, after "mine".
        const Snippet& snippet = saved.at(0).back();
        QCOMPARE(snippet.prefix, prefix.trimmed().toStdString());
        std::vector<std::string> expectedScopes;
        for (const QString& scope : storedScopes)
            expectedScopes.push_back(scope.toStdString());
        QCOMPARE(snippet.scopes, expectedScopes);
        QCOMPARE(snippet.description, std::string("described"));
        QCOMPARE(snippet.body, body.toStdString());
    }

    void cancelledDialogChangesNothing()
    {
        select(0);
        // false makes answerModal reject the dialog, so the changed prefix must be dropped.
        answerEditDialog([](EditAnswer& dialog) { dialog.prefix->setText("changed"); }, false);
        button("snippetEdit")->click();
        QCOMPARE(column(0).first(), QStringLiteral("mine"));
        QVERIFY(!page->isDirty());
    }

    void onlyUserSnippetsCanBeRemoved()
    {
        // These rows are read-only or bundled, so Remove is disabled; clicking a disabled button
        // does nothing.
        for (int row : {1, 2, 3}) {
            select(row);
            QVERIFY(!button("snippetRemove")->isEnabled());
            button("snippetRemove")->click();
        }
        QCOMPARE(table()->rowCount(), 4);
        QVERIFY(!page->isDirty());

        select(0);
        QVERIFY(button("snippetRemove")->isEnabled());
        button("snippetRemove")->click();
        QCOMPARE(column(0), (QStringList{"extra", "for", "if"}));
        QVERIFY(page->isDirty());

        // Reset drops the unsaved removal.
        page->reset();
        QCOMPARE(column(0).first(), QStringLiteral("mine"));
        QVERIFY(!page->isDirty());
    }

    // A failed save keeps the page dirty and shows the saver's message. Reset does not drop
    // changes that failed to save. The retry makes two saver calls in all.
    void failedSaveStaysUnsavedAndSaysSo()
    {
        select(0);
        button("snippetRemove")->click();
        saveError = "Your snippets could not be saved.";
        page->apply();
        QVERIFY(page->isDirty());
        auto* error = widget->findChild<QLabel*>("snippetSaveError");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QString::fromStdString(saveError));

        // Reopening the page keeps it unsaved; the next Apply tries again.
        page->reset();
        QVERIFY(page->isDirty());
        saveError.clear();
        page->apply();
        QCOMPARE(saved.size(), std::size_t(2));
        QVERIFY(!page->isDirty());
        QVERIFY(!error->isVisible());
    }

    // Without a widget, reset and apply work on the page's own state; nothing changed, so nothing
    // is saved. The next createWidget fills a new table with the four stored rows.
    void pageSurvivesItsWidget()
    {
        delete widget;
        widget = nullptr;
        page->reset();
        page->apply();
        QVERIFY(saved.empty());
        // A new widget is filled afresh.
        widget = page->createWidget(host.get());
        QCOMPARE(table()->rowCount(), 4);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets and the modal edit dialog need.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
