/*
 * Tests Retranslator, which hangs at most one helper under a widget and replays label texts and
 * actions when a language change reaches that widget. row(form, field, text) adds a form row whose
 * label comes from text(), which runs once at once and again on every LanguageChange. add(action)
 * registers an action that runs only on a change, in one order together with the rows. The widget
 * still receives the event, other event types do nothing, incomplete rows are never added, and
 * rows whose label, field or form has gone are skipped. Page counts the language changes that
 * still reach the widget itself.
 */
#include <QtTest>

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "plugin/Retranslator.h"

using ZOQ::plugin::Retranslator;

namespace {

// Counts the language changes the page itself still receives.
class Page : public QWidget {
public:
    // Incremented only when LanguageChange reaches Page's own changeEvent, which shows the
    // Retranslator did not swallow the event.
    int languageChanges = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++languageChanges;
        // Passes every event on to QWidget so its default handling still runs.
        QWidget::changeEvent(event);
    }
};

void changeLanguage(QWidget* widget)
{
    // sendEvent delivers the event at once, so every row and action has run by the time this
    // returns.
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(widget, &event);
}

QString labelText(QFormLayout* form, QWidget* field)
{
    // labelForField may return a widget that is not a QLabel; qobject_cast then yields null and
    // the text is empty.
    auto* label = qobject_cast<QLabel*>(form->labelForField(field));
    return label ? label->text() : QString();
}

} // namespace

class TestRetranslator : public QObject {
    Q_OBJECT
private slots:
    void installOnReturnsOneRetranslatorPerWidget()
    {
        Page page;
        Retranslator* first = Retranslator::installOn(&page);
        Retranslator* second = Retranslator::installOn(&page);
        QVERIFY(first != nullptr);
        // A second installOn on the same widget returns the first Retranslator rather than
        // creating another.
        QCOMPARE(first, second);
        QCOMPARE(page.findChildren<Retranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        // A null widget gets no Retranslator.
        QVERIFY(Retranslator::installOn(nullptr) == nullptr);

        // One filter only: a row's text function runs once per language change.
        auto* form = new QFormLayout(&page);
        int calls = 0;
        first->row(form, new QLineEdit(&page), [&] {
            ++calls;
            return QStringLiteral("Name");
        });
        // The text function runs once as the row is added, to set the first label.
        QCOMPARE(calls, 1);
        changeLanguage(&page);
        QCOMPARE(calls, 2);
        QCOMPARE(page.languageChanges, 1); // the page still gets the event
    }

    void incompleteRowsAddNothing()
    {
        Page page;
        auto* form = new QFormLayout(&page);
        Retranslator* r = Retranslator::installOn(&page);
        int calls = 0;
        auto text = [&] {
            ++calls;
            return QStringLiteral("x");
        };
        // Each of these three calls lacks one piece (form, field or text), so none adds a row and
        // the text function never runs.
        r->row(nullptr, new QLineEdit(&page), text);
        r->row(form, nullptr, text);
        r->row(form, new QLineEdit(&page), std::function<QString()>());
        QCOMPARE(form->rowCount(), 0);
        changeLanguage(&page);
        QCOMPARE(calls, 0);
    }

    void languageChangeReappliesEveryRowInOrder()
    {
        Page page;
        auto* form = new QFormLayout(&page);
        Retranslator* r = Retranslator::installOn(&page);
        QString language = QStringLiteral("en");
        QStringList order;
        auto* name = new QLineEdit(&page);
        auto* path = new QLineEdit(&page);
        r->row(form, name, [&] {
            order << QStringLiteral("name");
            return language == QLatin1String("en") ? QStringLiteral("Name") : QStringLiteral("Nom");
        });
        auto* other = new QLineEdit(&page);
        // A row added straight to the form is unknown to the Retranslator, keeps its text, and
        // counts toward the three rows.
        form->addRow(QStringLiteral("Untouched"), other);
        r->row(form, path, [&] {
            order << QStringLiteral("path");
            return language == QLatin1String("en") ? QStringLiteral("Path") : QStringLiteral("Chemin");
        });
        QCOMPARE(labelText(form, name), QStringLiteral("Name"));
        QCOMPARE(form->rowCount(), 3);

        language = QStringLiteral("fr");
        order.clear();
        changeLanguage(&page);
        // Rows are replayed in the order they were added, not in layout order.
        QCOMPARE(order, (QStringList{QStringLiteral("name"), QStringLiteral("path")}));
        QCOMPARE(labelText(form, name), QStringLiteral("Nom"));
        QCOMPARE(labelText(form, path), QStringLiteral("Chemin"));
        QCOMPARE(labelText(form, other), QStringLiteral("Untouched"));
    }

    void rowsWhoseLabelIsGoneAreSkipped()
    {
        Page page;
        auto* form = new QFormLayout(&page);
        Retranslator* r = Retranslator::installOn(&page);
        auto* replaced = new QLineEdit(&page);
        auto* removed = new QLineEdit(&page);
        auto* kept = new QLineEdit(&page);
        r->row(form, replaced, [] { return QStringLiteral("Replaced"); });
        r->row(form, removed, [] { return QStringLiteral("Removed"); });
        r->row(form, kept, [] { return QStringLiteral("Kept"); });

        // The page swaps one label for a button and deletes another row's field.
        int row = -1;
        QFormLayout::ItemRole role;
        // The label slot of the replaced field's row gets a QPushButton, so it no longer holds a
        // QLabel.
        form->getWidgetPosition(replaced, &row, &role);
        QLayoutItem* oldLabel = form->itemAt(row, QFormLayout::LabelRole);
        form->removeItem(oldLabel);
        delete oldLabel->widget();
        delete oldLabel;
        auto* button = new QPushButton(QStringLiteral("button"), &page);
        form->setWidget(row, QFormLayout::LabelRole, button);
        // removeRow deletes the row along with its field, the one named removed.
        form->removeRow(removed);

        changeLanguage(&page);
        // The button keeps its own text: a label slot holding something other than a QLabel is
        // skipped, while the kept row still works.
        QCOMPARE(button->text(), QStringLiteral("button"));
        QCOMPARE(labelText(form, kept), QStringLiteral("Kept"));
    }

    void deletedFormIsSkipped()
    {
        Page page;
        auto* holder = new QWidget(&page);
        auto* form = new QFormLayout(holder);
        Retranslator* r = Retranslator::installOn(&page);
        r->row(form, new QLineEdit(holder), [] { return QStringLiteral("Gone"); });
        // Deleting holder also deletes the form and its field; the language change must then pass
        // over that row, and the test fails if it touches them.
        delete holder;
        changeLanguage(&page);
    }

    void addedActionsRunWithTheRowsInOrder()
    {
        Page page;
        auto* form = new QFormLayout(&page);
        Retranslator* r = Retranslator::installOn(&page);
        QStringList order;
        r->add([&] { order << QStringLiteral("first"); });
        r->row(form, new QLineEdit(&page), [&] {
            order << QStringLiteral("row");
            return QStringLiteral("x");
        });
        r->add([&] { order << QStringLiteral("last"); });
        // An empty action is not added, so the change below runs without trying to call it.
        r->add(std::function<void()>());
        // Unlike row, add does not run its action right away.
        QCOMPARE(order, QStringList{QStringLiteral("row")}); // added actions wait for a change
        order.clear();
        changeLanguage(&page);
        // Actions and rows run in one shared registration order.
        QCOMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("row"), QStringLiteral("last")}));
    }

    void otherEventsAreIgnored()
    {
        Page page;
        auto* form = new QFormLayout(&page);
        Retranslator* r = Retranslator::installOn(&page);
        int calls = 0;
        r->row(form, new QLineEdit(&page), [&] {
            ++calls;
            return QStringLiteral("x");
        });
        // A FontChange is not a language change, so calls stays at 1, the count from adding the
        // row.
        QEvent other(QEvent::FontChange);
        QCoreApplication::sendEvent(&page, &other);
        QCOMPARE(calls, 1);
    }
};

// QTEST_MAIN rather than the GUI-less form, since the tests build widgets, which need a
// QApplication.
QTEST_MAIN(TestRetranslator)
#include "tst_retranslator.moc"
