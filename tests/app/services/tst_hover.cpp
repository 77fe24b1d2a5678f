/*
 * Tests for HoverController and SignatureHelpController on a real editor view. Requests go to a
 * PendingRequests recorder, which keeps each request with its reply callback so the test can
 * answer later and in any order. The tests check that only the reply to the latest request shows,
 * and that leaving the text, typing a closing parenthesis, dismissing, detaching or destroying the
 * view makes pending replies stale. Helpers reach the Scintilla widget behind the view to emit
 * dwell signals and to look at the hover tip and the call tip.
 */
#include <QtTest>

#include <QTextBrowser>

#include <functional>
#include <memory>
#include <vector>

#include "services/HoverController.h"
#include "services/SignatureHelpController.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"

#include "ScintillaEditBase.h"

using namespace ZOQ;

namespace {

// Null when the view's host is not a ScintillaEditBase.
ScintillaEditBase* editOf(IEditorView& view)
{
    return qobject_cast<ScintillaEditBase*>(view.nativeHost());
}

// The hover tip is found as a QTextBrowser child of the edit widget; null if none was made.
QTextBrowser* hoverTipOf(IEditorView& view)
{
    return editOf(view)->findChild<QTextBrowser*>();
}

// The text is compared as plain text, so the reply "**about** it" matches "about it" once
// rendered.
bool hoverTipShows(IEditorView& view, const QString& text)
{
    QTextBrowser* tip = hoverTipOf(view);
    return tip && tip->isVisible() && tip->toPlainText().contains(text);
}

bool callTipActive(IEditorView& view)
{
    // Scintilla answers nonzero while a call tip is shown.
    return editOf(view)->send(SCI_CALLTIPACTIVE) != 0;
}

void dwell(IEditorView& view)
{
    // Emits the dwell signal directly at position (4,4), so no mouse movement is needed.
    emit editOf(view)->dwellStart(4, 4);
}

void leave(IEditorView& view)
{
    emit editOf(view)->dwellEnd(4, 4);
}

// Holds each request and its reply, to be answered later by the test.
template <typename Request, typename Reply>
struct PendingRequests {
    std::vector<Request> requests;
    std::vector<std::function<void(Reply)>> replies;
    // The lambda captures this, so the recorder must outlive any call the controller makes;
    // replies[i] answers requests[i].
    auto function()
    {
        return [this](Request const& request, std::function<void(Reply)> reply) {
            requests.push_back(request);
            replies.push_back(std::move(reply));
        };
    }
};

using HoverRequests = PendingRequests<plugin::HoverRequest, std::string>;
using HelpRequests = PendingRequests<plugin::SignatureHelpRequest, plugin::SignatureHelp>;

// The view is sized and shown so its tips can become visible.
std::unique_ptr<IEditorView> shownView()
{
    auto view = createEditorView();
    view->setText("call(first, second)\n");
    view->nativeHost()->resize(400, 200);
    view->nativeHost()->show();
    return view;
}

} // namespace

class TestHover : public QObject {
    Q_OBJECT

private slots:
    void dwellAsksAndShowsTheCurrentReply()
    {
        HoverRequests pending;
        HoverController hover(pending.function());
        auto view = shownView();
        hover.attach(*view, 7);
        dwell(*view);
        QCOMPARE(pending.requests.size(), std::size_t(1));
        QCOMPARE(pending.requests[0].doc, 7u);
        // The view has no language, so the request carries an empty id.
        QCOMPARE(pending.requests[0].languageId, std::string());
        pending.replies[0]("**about** it");
        QVERIFY(hoverTipShows(*view, "about it"));
    }

    void laterEventsMakeRepliesStale()
    {
        HoverRequests pending;
        HoverController hover(pending.function());
        auto view = shownView();
        hover.attach(*view, 1);
        dwell(*view);
        // Leaving after the dwell makes reply 0 stale.
        leave(*view);
        pending.replies[0]("too late");
        QVERIFY(!hoverTipShows(*view, "too late"));

        dwell(*view);
        // Two dwells: only the reply to the second one may show.
        dwell(*view);
        pending.replies[1]("first");
        QVERIFY(!hoverTipShows(*view, "first"));
        pending.replies[2]("second");
        QVERIFY(hoverTipShows(*view, "second"));
        pending.replies[2]("");
        QVERIFY(hoverTipShows(*view, "second")); // an empty reply leaves the tip
    }

    void repliesForDetachedOrDestroyedViewsAreDropped()
    {
        HoverRequests pending;
        HoverController hover(pending.function());
        auto view = shownView();
        hover.attach(*view, 1);
        dwell(*view);
        // The view is gone before its reply; the reply must be dropped without touching it.
        view.reset();
        pending.replies[0]("for nobody"); // must not touch the destroyed view
        auto other = shownView();
        hover.attach(*other, 2);
        dwell(*other);
        // After detaching, replies for that view are not shown.
        hover.detach(*other);
        pending.replies[1]("detached");
        QVERIFY(!hoverTipShows(*other, "detached"));
    }

    void noRequestFunctionMeansNoRequest()
    {
        HoverController hover({});
        auto view = shownView();
        hover.attach(*view, 1);
        dwell(*view);
        // With an empty request function the dwell makes no request and the generation stays 0.
        QCOMPARE(hover.generation(), 0u);
    }

    void openingCharactersAskForSignatureHelp()
    {
        HelpRequests pending;
        SignatureHelpController help(pending.function());
        auto view = shownView();
        view->setCaretPosition(EditorPosition{0, 5, 0});
        // 'x' asks nothing; '(' and ',' each send a request with the document id and the caret
        // position 5.
        help.onCharTyped(*view, 3, 'x');
        QVERIFY(pending.requests.empty());
        help.onCharTyped(*view, 3, '(');
        help.onCharTyped(*view, 3, ',');
        QCOMPARE(pending.requests.size(), std::size_t(2));
        QCOMPARE(pending.requests[1].doc, 3u);
        QCOMPARE(pending.requests[1].position, 5);
        QCOMPARE(pending.requests[1].languageId, std::string()); // no language: empty id
        // Reply 0 is stale because the ',' request came after it.
        pending.replies[0](plugin::SignatureHelp{"call(a, b)", 5, 6});
        QVERIFY(!callTipActive(*view));
        pending.replies[1](plugin::SignatureHelp{"call(a, b)", 8, 9});
        QVERIFY(callTipActive(*view));
        // A closing parenthesis hides the shown call tip.
        help.onCharTyped(*view, 3, ')');
        QVERIFY(!callTipActive(*view));
    }

    void closingParenthesisMakesPendingHelpStale()
    {
        HelpRequests pending;
        SignatureHelpController help(pending.function());
        auto view = shownView();
        help.onCharTyped(*view, 1, '(');
        help.onCharTyped(*view, 1, ')');
        // The ')' typed before the reply made it stale.
        pending.replies[0](plugin::SignatureHelp{"late(a)", 5, 6});
        QVERIFY(!callTipActive(*view));
        help.onCharTyped(*view, 1, '(');
        // A reply with an empty signature shows no tip.
        pending.replies[1](plugin::SignatureHelp{"", 0, 0});
        QVERIFY(!callTipActive(*view));
        help.onCharTyped(*view, 1, '(');
        // Dismissing makes the pending reply stale.
        help.dismiss(*view);
        pending.replies[2](plugin::SignatureHelp{"dismissed(a)", 0, 1});
        QVERIFY(!callTipActive(*view));
    }

    void withoutRequestFunctionClosingStillHides()
    {
        // With no request function, '(' makes no request, but ')' still hides a tip shown directly
        // on the view.
        SignatureHelpController help({});
        auto view = shownView();
        view->showCallTip("shown(a)", 0, 1);
        help.onCharTyped(*view, 1, '(');
        QCOMPARE(help.generation(), 0u);
        help.onCharTyped(*view, 1, ')');
        QVERIFY(!callTipActive(*view));
    }
};

QTEST_MAIN(TestHover)
#include "tst_hover.moc"
