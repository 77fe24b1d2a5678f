/*
 * Tests the service that lets plug-ins declare line-marker kinds, put markers on document lines
 * through attached editor views, and claim margin clicks. Kinds draw on a shared pool of marker
 * numbers: a glyph-only kind takes one number and a kind with glyph and tint takes two. A kind
 * with lower zOrder gets lower numbers and pushes earlier kinds up, while their markers keep their
 * lines. Markers live in the views attached to a document, follow edits and vanish when the last
 * view goes. Kind and claim tokens release what they hold on reset, even once the service is gone.
 */
#include <QtTest>

#include <memory>
#include <set>

#include "app/UiServiceTestSupport.h"
#include "services/MainWindowLineMarkerService.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"

using namespace ZOQ;
using plugin::LineMarkerGlyph;
using plugin::LineMarkerKind;

namespace {

// A kind with a glyph name and an empty tint name, so it needs one marker number.
LineMarkerKind glyphKind(int zOrder = 0, LineMarkerGlyph glyph = LineMarkerGlyph::Circle)
{
    return LineMarkerKind{glyph, "test/glyph", "", zOrder};
}

// A kind with both a glyph and a tint name, so it needs two marker numbers.
LineMarkerKind bothKind(int zOrder = 0)
{
    return LineMarkerKind{LineMarkerGlyph::Arrow, "test/glyph", "test/tint", zOrder};
}

// Each line ends in a newline, so the text for 20 lines gives the view 21 lines (0 to 20), as the
// refusal test asserts.
std::string lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// Members are built in order, so the logger exists before the service and the view before the
// constructor attaches it; at destruction the view goes first and leaves the service by itself.
struct Fixture {
    uitest::RecordingLogger log;
    MainWindowLineMarkerService service{log};
    std::unique_ptr<IEditorView> view = createEditorView();

    Fixture(std::uint64_t doc = 1)
    {
        view->setText(lines(20));
        service.attachView(doc, *view);
    }
};

} // namespace

class TestLineMarkers : public QObject {
    Q_OBJECT

private slots:
    // A default-built kind is refused with a false token whose id is 0 and a log line; a kind with
    // a glyph name is accepted with a non-zero id.
    void kindWithoutGlyphOrTintIsRefused()
    {
        Fixture f;
        plugin::LineMarkerKindToken refused = f.service.registerKind(LineMarkerKind{});
        QVERIFY(!refused);
        QCOMPARE(refused.id(), 0u);
        QVERIFY(f.log.contains("ILineMarkerService::registerKind: a kind needs a glyph or a line tint; refused."));
        plugin::LineMarkerKindToken accepted = f.service.registerKind(glyphKind());
        QVERIFY(accepted);
        QVERIFY(accepted.id() != 0);
    }

    // Nine glyph-only kinds get the distinct numbers 0 and 2 through 9, and a tenth is refused
    // with a log line; resetting the first token frees its number, so a new registration succeeds.
    void nineNumbersAreSharedAndTheTenthKindIsRefused()
    {
        Fixture f;
        std::vector<plugin::LineMarkerKindToken> tokens;
        std::set<int> numbers;
        for (int i = 0; i < 9; ++i) {
            tokens.push_back(f.service.registerKind(glyphKind()));
            QVERIFY(tokens.back());
        }
        for (const auto& token : tokens)
            numbers.insert(f.service.assignmentOf(token.id()).glyph);
        QCOMPARE(numbers, (std::set<int>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY(!f.service.registerKind(glyphKind()));
        QVERIFY(f.log.contains("ILineMarkerService::registerKind: no free marker slot left (the editor has 9 for all "
                               "plugins together); refused."));
        // Withdrawing one kind frees its number for the next.
        tokens.front().reset();
        QVERIFY(f.service.registerKind(glyphKind()));
    }

    // The first two-number kind gets tint 0 and glyph 2, and the fourth gets tint 7 and glyph 8;
    // the pool is then full, so a fifth is refused.
    void kindsWithGlyphAndTintTakeTwoNumbers()
    {
        Fixture f;
        std::vector<plugin::LineMarkerKindToken> tokens;
        for (int i = 0; i < 4; ++i)
            tokens.push_back(f.service.registerKind(bothKind()));
        QCOMPARE(f.service.assignmentOf(tokens[0].id()).tint, 0);
        QCOMPARE(f.service.assignmentOf(tokens[0].id()).glyph, 2);
        QCOMPARE(f.service.assignmentOf(tokens[3].id()).tint, 7);
        QCOMPARE(f.service.assignmentOf(tokens[3].id()).glyph, 8);
        QVERIFY(!f.service.registerKind(bothKind()));
    }

    void lowerZOrderMovesEarlierKindsAndTheirMarkersStay()
    {
        Fixture f;
        plugin::LineMarkerKindToken a = f.service.registerKind(bothKind(10));
        QCOMPARE(f.service.assignmentOf(a.id()).tint, 0);
        QCOMPARE(f.service.assignmentOf(a.id()).glyph, 2);
        const std::uint64_t m1 = f.service.addMarker(a.id(), 1, 4);
        const std::uint64_t m2 = f.service.addMarker(a.id(), 1, 9);
        QVERIFY(m1 != 0 && m2 != 0);
        plugin::LineMarkerKindToken b = f.service.registerKind(bothKind(0));
        QCOMPARE(f.service.assignmentOf(b.id()).tint, 0);
        QCOMPARE(f.service.assignmentOf(b.id()).glyph, 2);
        QCOMPARE(f.service.assignmentOf(a.id()).tint, 3);
        QCOMPARE(f.service.assignmentOf(a.id()).glyph, 4);
        QCOMPARE(f.service.lineOf(m1), 4);
        QCOMPARE(f.service.lineOf(m2), 9);
        QCOMPARE(f.service.markers(a.id(), 1), (std::vector<std::uint64_t>{m1, m2}));
    }

    // With equal zOrder, the kind registered first keeps the lower number: 0, then 2.
    void equalZOrderKeepsRegistrationOrder()
    {
        Fixture f;
        plugin::LineMarkerKindToken first = f.service.registerKind(glyphKind(5));
        plugin::LineMarkerKindToken second = f.service.registerKind(glyphKind(5));
        QCOMPARE(f.service.assignmentOf(first.id()).glyph, 0);
        QCOMPARE(f.service.assignmentOf(second.id()).glyph, 2);
    }

    void addMarkerRefusals_data()
    {
        QTest::addColumn<bool>("knownKind");
        QTest::addColumn<quint64>("doc");
        QTest::addColumn<qint64>("line");
        QTest::newRow("line equal to the line count") << true << quint64(1) << qint64(21);
        QTest::newRow("negative line") << true << quint64(1) << qint64(-1);
        QTest::newRow("unknown kind") << false << quint64(1) << qint64(2);
        QTest::newRow("document without views") << true << quint64(7) << qint64(2);
    }

    void addMarkerRefusals()
    {
        QFETCH(bool, knownKind);
        QFETCH(quint64, doc);
        QFETCH(qint64, line);
        Fixture f;
        QCOMPARE(f.view->lineCount(), 21);
        plugin::LineMarkerKindToken kind = f.service.registerKind(glyphKind());
        const std::uint64_t kindId = knownKind ? kind.id() : kind.id() + 100;
        QCOMPARE(f.service.addMarker(kindId, doc, line), 0u);
        QVERIFY(f.service.addMarker(kind.id(), 1, 20) != 0);
    }

    void markersFollowEditsAndAreSortedByLine()
    {
        Fixture f;
        plugin::LineMarkerKindToken kind = f.service.registerKind(glyphKind());
        const std::uint64_t late = f.service.addMarker(kind.id(), 1, 10);
        const std::uint64_t early = f.service.addMarker(kind.id(), 1, 3);
        QCOMPARE(f.service.markers(kind.id(), 1), (std::vector<std::uint64_t>{early, late}));
        f.view->replaceTarget(plugin::MatchRange{0, 0}, "new 1\nnew 2\n", plugin::SearchOptions{});
        QCOMPARE(f.service.lineOf(early), 5);
        QCOMPARE(f.service.lineOf(late), 12);
        f.service.removeMarker(early);
        QCOMPARE(f.service.lineOf(early), -1);
        QCOMPARE(f.service.markers(kind.id(), 1), (std::vector<std::uint64_t>{late}));
    }

    void wholeTextReplacementKeepsOrDropsMarkers()
    {
        Fixture f;
        plugin::LineMarkerKindToken kind = f.service.registerKind(bothKind());
        const std::uint64_t kept = f.service.addMarker(kind.id(), 1, 2);
        const std::uint64_t lost = f.service.addMarker(kind.id(), 1, 15);
        f.view->setText(lines(5));
        QCOMPARE(f.service.lineOf(kept), 2);
        QCOMPARE(f.service.lineOf(lost), -1);
        QCOMPARE(f.service.markers(kind.id(), 1), (std::vector<std::uint64_t>{kept}));
        // The lost marker is gone for good, not only hidden.
        f.view->setText(lines(20));
        QCOMPARE(f.service.lineOf(lost), -1);
    }

    // clearMarkers(kind, doc) clears that kind in that document only, and document 0 clears the
    // kind in every document; markers of the other kind are untouched.
    void clearMarkersByDocument()
    {
        uitest::RecordingLogger log;
        MainWindowLineMarkerService service(log);
        auto one = createEditorView();
        auto two = createEditorView();
        one->setText(lines(5));
        two->setText(lines(5));
        service.attachView(1, *one);
        service.attachView(2, *two);
        plugin::LineMarkerKindToken kind = service.registerKind(glyphKind());
        plugin::LineMarkerKindToken other = service.registerKind(glyphKind());
        const std::uint64_t a = service.addMarker(kind.id(), 1, 1);
        const std::uint64_t b = service.addMarker(kind.id(), 2, 1);
        const std::uint64_t c = service.addMarker(other.id(), 2, 2);
        service.clearMarkers(kind.id(), 2);
        QCOMPARE(service.lineOf(a), 1);
        QCOMPARE(service.lineOf(b), -1);
        const std::uint64_t d = service.addMarker(kind.id(), 2, 3);
        service.clearMarkers(kind.id(), 0);
        QCOMPARE(service.lineOf(a), -1);
        QCOMPARE(service.lineOf(d), -1);
        QCOMPARE(service.lineOf(c), 2);
    }

    // With a shared view attached to the same document, detaching the first view keeps the marker.
    // Destroying the second view forgets the document's markers, and new markers there are refused
    // with 0.
    void detachingTheLastViewForgetsTheDocumentsMarkers()
    {
        Fixture f;
        auto second = f.view->createSharedView();
        QVERIFY(second);
        f.service.attachView(1, *second);
        plugin::LineMarkerKindToken kind = f.service.registerKind(glyphKind());
        const std::uint64_t marker = f.service.addMarker(kind.id(), 1, 6);
        f.service.detachView(1, *f.view);
        QCOMPARE(f.service.lineOf(marker), 6); // the shared view places it now
        second.reset();                        // a destroyed view leaves by itself
        QCOMPARE(f.service.lineOf(marker), -1);
        QVERIFY(f.service.markers(kind.id(), 1).empty());
        QCOMPARE(f.service.addMarker(kind.id(), 1, 1), 0u);
    }

    // Resetting the claim token ends the claim. Resetting the kind token removes its markers in
    // both documents, makes assignmentOf report glyph -1 and leaves no marker lines in the view.
    void releasingTokensEndsClaimsAndKinds()
    {
        Fixture f;
        auto other = createEditorView();
        other->setText(lines(5));
        f.service.attachView(2, *other);
        plugin::MarginClickToken claim = f.service.claimMarginClick();
        QVERIFY(f.service.hasMarginClickClaim());
        claim.reset();
        QVERIFY(!f.service.hasMarginClickClaim());

        plugin::LineMarkerKindToken kind = f.service.registerKind(glyphKind());
        const std::uint64_t a = f.service.addMarker(kind.id(), 1, 1);
        const std::uint64_t b = f.service.addMarker(kind.id(), 2, 1);
        const std::uint64_t id = kind.id();
        kind.reset();
        QCOMPARE(f.service.lineOf(a), -1);
        QCOMPARE(f.service.lineOf(b), -1);
        QCOMPARE(f.service.assignmentOf(id).glyph, -1);
        QVERIFY(f.view->markerLines().empty());
    }

    // The tokens outlive the service; resetting them and then editing the view must not crash, so
    // reaching the end is the whole check.
    void tokensOutliveTheService()
    {
        uitest::RecordingLogger log;
        plugin::LineMarkerKindToken kind;
        plugin::MarginClickToken claim;
        auto view = createEditorView();
        {
            MainWindowLineMarkerService service(log);
            service.attachView(1, *view);
            kind = service.registerKind(glyphKind());
            claim = service.claimMarginClick();
        }
        kind.reset();
        claim.reset();
        view->setText("still fine\n"); // the view's callbacks were taken back
        QVERIFY(true);
    }

    // Even when another onDestroyed callback replaces the service's own, the service treats the
    // destroyed view as gone: the marker reports -1 and new markers are refused. Releasing the
    // kind and the service afterwards must not touch the dead view.
    void aViewWhoseFarewellWasTakenOverIsNotTouchedOnceGone()
    {
        uitest::RecordingLogger log;
        auto service = std::make_unique<MainWindowLineMarkerService>(log);
        auto view = createEditorView();
        view->setText(lines(5));
        service->attachView(1, *view);
        plugin::LineMarkerKindToken kind = service->registerKind(glyphKind());
        const std::uint64_t marker = service->addMarker(kind.id(), 1, 2);
        view->setOnDestroyed([] {}); // someone else's callback replaces the service's
        view.reset();
        QCOMPARE(service->lineOf(marker), -1);
        QCOMPARE(service->addMarker(kind.id(), 1, 1), 0u);
        kind.reset();
        service.reset();
    }

    // A glyph value outside the named ones still takes number 0 and accepts markers.
    void glyphAboveFiveTakesANumberButDrawsNothing()
    {
        Fixture f;
        plugin::LineMarkerKindToken odd = f.service.registerKind(glyphKind(0, static_cast<LineMarkerGlyph>(9)));
        QVERIFY(odd);
        QCOMPARE(f.service.assignmentOf(odd.id()).glyph, 0);
        QVERIFY(f.service.addMarker(odd.id(), 1, 2) != 0);
    }
};

QTEST_MAIN(TestLineMarkers)
#include "tst_linemarkers.moc"
