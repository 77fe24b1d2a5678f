// Work posted from inside the editing component runs once it has returned:
// the scopes on their own, and a real view's callbacks and pop-ups.
#include <QtTest>

#include <string>
#include <vector>

#include "ViewFixture.h"
#include "editor/AfterNotification.h"

using namespace ZOQ;
using editor::ComponentScope;

namespace {

constexpr ComponentScope::Kind kCall = ComponentScope::Kind::Call;
constexpr ComponentScope::Kind kNotification = ComponentScope::Kind::Notification;

} // namespace

class TestAfterNotification : public QObject {
    Q_OBJECT

private slots:
    void workWaitsForTheOutermostCall()
    {
        std::vector<std::string> log;
        {
            const ComponentScope call(kCall);
            {
                const ComponentScope notification(kNotification);
                QVERIFY(editor::insideNotification());
                editor::runAfterNotification(this, [&] { log.push_back("first"); });
                {
                    const ComponentScope nested(kCall); // a message sent from the handler
                }
                editor::runAfterNotification(this, [&] {
                    log.push_back("second");
                    // Posted while the queue runs: after what was posted before.
                    editor::runAfterNotification(this, [&] { log.push_back("fourth"); });
                });
            }
            editor::runAfterNotification(this, [&] { log.push_back("third"); });
            QVERIFY(!editor::insideNotification());
            QVERIFY(log.empty());
        }
        QCOMPARE(log, (std::vector<std::string>{"first", "second", "third", "fourth"}));

        editor::runAfterNotification(this, [&] { log.push_back("outside"); });
        QCOMPARE(log.back(), std::string("outside"));
    }

    void aNotificationOutsideACallRunsFromTheEventLoop()
    {
        // A component timer's notification: the component is still below the handler.
        int runs = 0;
        {
            const ComponentScope notification(kNotification);
            editor::runAfterNotification(this, [&] { ++runs; });
        }
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
    }

    void workOfAForgottenOwnerNeverRuns()
    {
        int kept = 0;
        int dropped = 0;
        int owner = 0;
        {
            const ComponentScope call(kCall);
            editor::runAfterNotification(&owner, [&] { ++dropped; });
            editor::runAfterNotification(this, [&] { ++kept; });
            editor::forgetPendingWork(&owner);
        }
        QCoreApplication::processEvents();
        QCOMPARE(kept, 1);
        QCOMPARE(dropped, 0);
    }

    void viewCallbacksRunOutsideTheNotification()
    {
        auto view = test::makeView("alpha\n");
        view->setModified(false);
        std::vector<std::string> seen;
        view->setOnModifiedChanged([&](bool modified) {
            seen.push_back(std::string(modified ? "modified" : "saved")
                           + (editor::insideNotification() ? " inside" : ""));
        });
        view->setOnTextModified([&](std::int64_t, std::int64_t, std::int64_t) {
            // The list asked for from inside the modification is shown after it.
            view->showCompletions({{"alphabet", 0}, {"alpine", 0}}, 2);
            seen.push_back(view->isCompletionActive() ? "list inside" : "text");
        });
        view->appendText("al");
        // Both ran before the edit returned, neither inside the component's notification.
        QCOMPARE(seen, (std::vector<std::string>{"text", "modified"}));
        QVERIFY(view->isCompletionActive());
        view->cancelCompletion();
    }

    void typedCharacterCallbackRunsAfterTheComponent()
    {
        auto view = test::makeView();
        QWidget* widget = view->nativeHost();
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        std::vector<bool> inside;
        view->setOnCharAdded([&](std::int32_t) {
            inside.push_back(editor::insideNotification());
            // Re-showing or cancelling here used to delete the list the component was using.
            if (view->text().size() == 2)
                view->showCompletions({{"abc", 0}}, 2);
            else
                view->cancelCompletion();
        });
        QTest::keyClicks(widget, "abx");
        QCOMPARE(inside, (std::vector<bool>{false, false, false}));
        QCOMPARE(view->text(), std::string("abx"));
        QVERIFY(!view->isCompletionActive());
    }
};

QTEST_MAIN(TestAfterNotification)
#include "tst_afternotification.moc"
