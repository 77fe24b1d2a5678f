// The counts kept edit by edit: after every edit they equal a full count of
// the new text, also where the edit splits or joins a word, a CR LF pair or a
// UTF-8 sequence at the edge of a counted stretch; and an edit of a long text
// recounts only the stretches it touched.
#include <QtTest>

#include <random>
#include <string>

#include "plugins/Rathvelle/engine/DocumentStats.h"
#include "plugins/Rathvelle/engine/IncrementalStats.h"
#include "tests/plugins/Rathvelle/TextStatsToString.h"

using namespace ZOQ::docstats;

namespace {

// Counts what is pending from `text`, the way the plug-in does: a stretch at
// a time, each given whole.
void countPending(IncrementalStats& counts, const std::string& text)
{
    while (const auto range = counts.firstPending()) {
        const std::string_view stretch = std::string_view(text).substr(std::size_t(range->start),
                                                                       std::size_t(range->length));
        QCOMPARE(counts.count(stretch), range->length);
    }
}

// A document and its counts, edited together.
struct Edited {
    std::string text;
    IncrementalStats counts;

    Edited(std::string initial, std::int64_t stretchBytes)
        : text(std::move(initial))
        , counts(stretchBytes)
    {
        counts.reset(std::int64_t(text.size()));
        countPending(counts, text);
    }

    // Replaces `removed` bytes at `position` by `inserted`; returns the edit
    // that undoes it.
    TextEdit edit(std::int64_t position, std::int64_t removed, const std::string& inserted)
    {
        const std::string gone = text.substr(std::size_t(position), std::size_t(removed));
        text.replace(std::size_t(position), std::size_t(removed), inserted);
        [&] { QVERIFY(counts.apply({position, std::int64_t(inserted.size()), removed})); }();
        undoText = gone;
        return {position, std::int64_t(gone.size()), std::int64_t(inserted.size())};
    }
    std::string undoText;
};

// The text around an edit: the edit lands at the start, in the middle and at
// the end of a text longer than a stretch.
const char* const kPadding = "pad words, \r\n caf\xC3\xA9 \xE4\xB8\x80 end\n";

} // namespace

class TestIncrementalStats : public QObject {
    Q_OBJECT

private slots:
    void anEditGivesTheCountsOfTheNewText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QByteArray>("inserted");

        QTest::newRow("insert at the start") << QByteArray("hello world") << 0 << 0 << QByteArray("x");
        QTest::newRow("insert at the end") << QByteArray("hello world") << 11 << 0 << QByteArray(" more");
        QTest::newRow("delete at the start") << QByteArray("hello world") << 0 << 3 << QByteArray();
        QTest::newRow("delete at the end") << QByteArray("hello world") << 8 << 3 << QByteArray();
        QTest::newRow("split a word") << QByteArray("hello world") << 2 << 0 << QByteArray(" ");
        QTest::newRow("join two words") << QByteArray("hello world") << 5 << 1 << QByteArray();
        QTest::newRow("join across a comma") << QByteArray("one,two three") << 3 << 1 << QByteArray();
        QTest::newRow("replace a separator by a letter") << QByteArray("a b c d") << 3 << 1 << QByteArray("x");
        QTest::newRow("join CR and LF") << QByteArray("a\rb\nc") << 2 << 1 << QByteArray();
        QTest::newRow("split CR LF") << QByteArray("a\r\nb") << 2 << 0 << QByteArray("x");
        QTest::newRow("LF after a CR") << QByteArray("a\rb") << 2 << 0 << QByteArray("\n");
        QTest::newRow("CR before a LF") << QByteArray("a\nb") << 1 << 0 << QByteArray("\r");
        QTest::newRow("delete the CR of a pair") << QByteArray("x \r\n y") << 2 << 1 << QByteArray();
        QTest::newRow("delete the LF of a pair") << QByteArray("x \r\n y") << 3 << 1 << QByteArray();
        QTest::newRow("cut a two-byte sequence") << QByteArray("caf\xC3\xA9 ok") << 4 << 0 << QByteArray(" ");
        QTest::newRow("delete a lead byte") << QByteArray("caf\xC3\xA9 ok") << 3 << 1 << QByteArray();
        QTest::newRow("complete a sequence") << QByteArray("ab\xC3 cd") << 3 << 0 << QByteArray("\xA9");
        QTest::newRow("cut a three-byte sequence") << QByteArray("x \xE4\xB8\x80 y") << 3 << 0 << QByteArray(" ");
        QTest::newRow("lone continuation bytes joined to a lead")
            << QByteArray("a \xA0\xA0 b") << 2 << 0 << QByteArray("\xE2");
        QTest::newRow("invalid byte between words") << QByteArray("ab cd") << 2 << 1 << QByteArray("\xFF");
        QTest::newRow("a no-break space split") << QByteArray("a\xC2\xA0"
                                                              "b")
                                                << 2 << 0 << QByteArray("c");
        QTest::newRow("CJK next to letters") << QByteArray("ab \xE4\xB8\x80 cd") << 3 << 1 << QByteArray();
        QTest::newRow("delete everything") << QByteArray("all of it\r\n") << 0 << 11 << QByteArray();
        QTest::newRow("into an empty text") << QByteArray() << 0 << 0 << QByteArray("new\r\ntext");
        QTest::newRow("replace a stretch") << QByteArray("one two three four") << 2 << 9 << QByteArray("\r\n\xC3");
    }

    void anEditGivesTheCountsOfTheNewText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QByteArray, inserted);
        // Stretches of a few bytes put the edit at their edges; the padding
        // puts it at the start, inside and at the end of a longer text.
        const std::string padding = std::string(kPadding) + kPadding;
        for (const std::int64_t stretchBytes : {1, 2, 3, 5, 8, 64 * 1024}) {
            for (int where = 0; where < 3; ++where) {
                const std::string before = where == 0 ? std::string() : padding;
                const std::string after = where == 2 ? std::string() : padding;
                const std::string original = before + text.toStdString() + after;
                Edited doc(original, stretchBytes);
                QCOMPARE(doc.counts.total(), computeStats(original));

                const TextEdit undo = doc.edit(std::int64_t(before.size()) + position, removed, inserted.toStdString());
                countPending(doc.counts, doc.text);
                QCOMPARE(doc.counts.total(), computeStats(doc.text));

                // Undoing the edit gives the first counts back.
                doc.edit(undo.position, undo.removed, doc.undoText);
                countPending(doc.counts, doc.text);
                QCOMPARE(doc.text, original);
                QCOMPARE(doc.counts.total(), computeStats(original));
            }
        }
    }

    // Many edits, some counted together, of a text made of the pieces that
    // matter at an edge.
    void randomEditsKeepTheCountsExact()
    {
        const std::vector<std::string> pieces = {
            "a",    "Z",        "9", " ", "\r",       "\n",       "\r\n", "\xC3",         "\xA9",
            "\t",   "\xC3\xA9", "'", "-", "\xC2\xA0", "\xE2\x80", "\x80", "\xE4\xB8\x80", "\xF0\x9F\x98\x80",
            "\xFF", "word"};
        std::mt19937 random(28);
        const auto piecesOf = [&](int count) {
            std::string s;
            for (int i = 0; i < count; ++i)
                s += pieces[random() % pieces.size()];
            return s;
        };
        for (const std::int64_t stretchBytes : {4, 16, 200}) {
            Edited doc(piecesOf(3000), stretchBytes);
            for (int round = 0; round < 400; ++round) {
                for (int k = int(random() % 4); k >= 0; --k) {
                    const auto size = std::int64_t(doc.text.size());
                    const std::int64_t position = size == 0 ? 0 : std::int64_t(random() % std::uint32_t(size + 1));
                    const std::int64_t removed = random() % 3 == 0
                                                     ? 0
                                                     : std::min<std::int64_t>(size - position, random() % 12);
                    doc.edit(position, removed, random() % 3 == 0 ? std::string() : piecesOf(1 + random() % 4));
                }
                countPending(doc.counts, doc.text);
                QCOMPARE(doc.counts.total(), computeStats(doc.text));
            }
            // Stretches stay few: deletions leave no crumbs behind.
            QVERIFY2(doc.counts.stretchCount() <= std::size_t(doc.text.size() / std::size_t(stretchBytes / 4 + 1)) + 4,
                     qPrintable(QString::number(doc.counts.stretchCount())));
        }
    }

    void editsThatDoNotFitTheTextAreRefused()
    {
        Edited doc("twelve bytes", 4);
        QVERIFY(!doc.counts.apply({13, 1, 0}));
        QVERIFY(!doc.counts.apply({10, 0, 3}));
        QVERIFY(!doc.counts.apply({-1, 1, 0}));
        QVERIFY(!doc.counts.apply({0, -1, 0}));
        QVERIFY(doc.counts.complete());
        QCOMPARE(doc.counts.total(), computeStats("twelve bytes"));
    }

    // An edit costs the stretches around it, not the text.
    void anEditOfALongTextRecountsOnlyItsNeighbourhood()
    {
        std::string text;
        while (text.size() < (std::size_t(32) << 20))
            text += kPadding;
        Edited doc(text, IncrementalStats::kStretchBytes);
        QCOMPARE(doc.counts.bytesCounted(), std::int64_t(text.size()));

        for (const std::int64_t position :
             {std::int64_t(0), std::int64_t(text.size() / 2), std::int64_t(text.size())}) {
            const std::int64_t before = doc.counts.bytesCounted();
            doc.edit(position, 0, "x");
            countPending(doc.counts, doc.text);
            QCOMPARE(doc.counts.total(), computeStats(doc.text));
            QVERIFY(doc.counts.bytesCounted() - before <= 2 * IncrementalStats::kStretchBytes);
        }
        // A deletion across many stretches recounts the two at its ends.
        const std::int64_t before = doc.counts.bytesCounted();
        doc.edit(1000, std::int64_t(8) << 20, "");
        countPending(doc.counts, doc.text);
        QCOMPARE(doc.counts.total(), computeStats(doc.text));
        QVERIFY(doc.counts.bytesCounted() - before <= 4 * IncrementalStats::kStretchBytes);
    }

    // A text counted a slice at a time: a part is counted up to its last
    // place where the text may be cut; a part without one counts nothing.
    void aPartIsCountedUpToItsLastCut()
    {
        IncrementalStats counts(8);
        const std::string text = "alpha beta\r\ngamma";
        counts.reset(std::int64_t(text.size()));
        QCOMPARE(counts.count(std::string_view(text).substr(0, 4)), std::int64_t(0));
        // "alpha beta\r" cannot be cut after the CR.
        QCOMPARE(counts.count(std::string_view(text).substr(0, 11)), std::int64_t(6));
        QCOMPARE(counts.firstPending()->start, std::int64_t(6));
        QCOMPARE(counts.count(std::string_view(text).substr(6)), std::int64_t(text.size() - 6));
        QVERIFY(counts.complete());
        QCOMPARE(counts.total(), computeStats(text));
    }
};

QTEST_MAIN(TestIncrementalStats)
#include "tst_incremental.moc"
