/*
 * Tests the service that keeps diagnostics per document and per source name, merges them in order,
 * and draws them in the document's editor view as indicator underlines. The Fixture gives the
 * service a lookup that returns the real view only for document 1 while viewOpen is set, so a test
 * can close the view. shownStarts reads back what the view really shows by scanning every position
 * for any of the four diagnostic indicators. The tests cover replacing one source's list, clearing
 * all sources, keeping lists while no view is open, and forgetting a document before a refresh.
 */
#include <QtTest>

#include <map>
#include <memory>

#include "services/MainWindowDiagnosticsService.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"
#include "editor/ScintillaViewConstants.h"

#include "ScintillaEditBase.h"

using namespace ZOQ;
using plugin::Diagnostic;
using plugin::DiagnosticSeverity;

namespace {

// Each diagnostic spans one character, so at(10) covers positions 10 up to 11.
Diagnostic at(std::int64_t start, DiagnosticSeverity severity = DiagnosticSeverity::Error, std::string message = {})
{
    return Diagnostic{start, start + 1, severity, {}, std::move(message)};
}

std::vector<std::int64_t> starts(const std::vector<Diagnostic>& list)
{
    std::vector<std::int64_t> result;
    for (const Diagnostic& d : list)
        result.push_back(d.start);
    return result;
}

// The starts of the runs of diagnostic underlines the real view shows.
std::vector<std::int64_t> shownStarts(IEditorView& view)
{
    // A run is a stretch of positions marked by any diagnostic indicator; only its first position
    // is recorded, so marks at 1 and 20 give {1, 20}.
    auto* edit = qobject_cast<ScintillaEditBase*>(view.nativeHost());
    std::vector<std::int64_t> result;
    bool inside = false;
    for (std::int64_t pos = 0; pos < view.length(); ++pos) {
        bool marked = false;
        for (int indicator : {editor::view::kIndicatorError, editor::view::kIndicatorWarning,
                              editor::view::kIndicatorInfo, editor::view::kIndicatorHint})
            marked = marked || edit->send(SCI_INDICATORVALUEAT, indicator, pos) != 0;
        if (marked && !inside)
            result.push_back(pos);
        inside = marked;
    }
    return result;
}

// A real view for document 1, plus a count of lookups that found it.
struct Fixture {
    // view and viewOpen are declared before service, so both exist before the lookup that captures
    // this can run, and service is destroyed before view.
    std::unique_ptr<IEditorView> view = createEditorView();
    bool viewOpen = true;
    MainWindowDiagnosticsService service{
        [this](std::uint64_t doc) -> IEditorView* { return doc == 1 && viewOpen ? view.get() : nullptr; }};
    // Forty digits and a newline give the diagnostics room up to position 40.
    Fixture() { view->setText("0123456789012345678901234567890123456789\n"); }
};

} // namespace

class TestDiagnosticsService : public QObject {
    Q_OBJECT

private slots:
    void sourcesAreMergedByPositionThenSeverity()
    {
        Fixture f;
        f.service.publishDiagnostics(1, "lsp", {at(10), at(5)});
        f.service.publishDiagnostics(1, "lint", {at(7)});
        QCOMPARE(starts(f.service.merged(1)), (std::vector<std::int64_t>{5, 7, 10}));
        // The view shows one run from 5 here, so this check cannot tell the three diagnostics
        // apart; merged() checks their order.
        QCOMPARE(shownStarts(*f.view), (std::vector<std::int64_t>{5}));

        // Publishing "lint" again replaces its list, so 7 is gone; at the same start 3 the Error
        // sorts before the Warning although it was published second.
        f.service.publishDiagnostics(1, "lint",
                                     {at(3, DiagnosticSeverity::Warning, "w"), at(3, DiagnosticSeverity::Error, "e")});
        const std::vector<Diagnostic> merged = f.service.merged(1);
        QCOMPARE(merged.front().message, std::string("e"));
        QCOMPARE(merged.at(1).message, std::string("w"));
        QCOMPARE(starts(merged), (std::vector<std::int64_t>{3, 3, 5, 10}));
    }

    void anEmptyListRemovesOnlyThatSource()
    {
        Fixture f;
        f.service.publishDiagnostics(1, "a", {at(1)});
        f.service.publishDiagnostics(1, "b", {at(20)});
        QCOMPARE(shownStarts(*f.view), (std::vector<std::int64_t>{1, 20}));
        // An empty list removes only source "a", and "b" at 20 stays drawn.
        f.service.publishDiagnostics(1, "a", {});
        QCOMPARE(shownStarts(*f.view), (std::vector<std::int64_t>{20}));
    }

    void clearDropsEverySource()
    {
        Fixture f;
        f.service.publishDiagnostics(1, "a", {at(1)});
        f.service.publishDiagnostics(1, "b", {at(20)});
        f.service.clearDiagnostics(1);
        QVERIFY(shownStarts(*f.view).empty());
        // After the clear, "b" starts afresh, so its old 20 does not return.
        f.service.publishDiagnostics(1, "b", {at(30)});
        QCOMPARE(shownStarts(*f.view), (std::vector<std::int64_t>{30}));
    }

    void listsForADocumentWithoutViewAreKept()
    {
        Fixture f;
        // While the lookup returns null the list is kept but nothing is drawn; refresh after the
        // view reopens draws it.
        f.viewOpen = false;
        f.service.publishDiagnostics(1, "a", {at(6)});
        QVERIFY(shownStarts(*f.view).empty());
        f.viewOpen = true;
        f.service.refresh(1);
        QCOMPARE(shownStarts(*f.view), (std::vector<std::int64_t>{6}));
    }

    void forgetThenRefreshPushesNothing()
    {
        Fixture f;
        f.service.publishDiagnostics(1, "a", {at(6)});
        f.service.forgetDocument(1);
        QCOMPARE(shownStarts(*f.view).size(), std::size_t(1)); // forgetting touches no view
        // With the document forgotten, refresh finds nothing kept and leaves the view without
        // underlines.
        f.service.refresh(1);
        QVERIFY(shownStarts(*f.view).empty());
    }
};

QTEST_MAIN(TestDiagnosticsService)
#include "tst_diagnosticsservice.moc"
