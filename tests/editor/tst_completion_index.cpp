#include <QtTest>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "editor/CompletionController.h"
#include "editor/CompletionProviders.h"
#include "editor/CompletionWordIndex.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"

using namespace ZOQ;
using namespace ZOQ::completion;

namespace {

// Open documents whose texts the test changes, counting how often each is read.
struct Documents {
    std::map<std::uint64_t, std::string> texts;
    std::map<std::uint64_t, std::string> nearCaret;
    std::map<std::uint64_t, int> reads;
    std::map<std::uint64_t, int> ranges;
    std::map<std::uint64_t, std::uint64_t> revisions;

    std::vector<BufferDocument> list()
    {
        std::vector<BufferDocument> out;
        for (const auto& [id, text] : texts) {
            BufferDocument document;
            document.id = id;
            document.length = static_cast<std::int64_t>(text.size());
            document.revision = revisions[id];
            document.text = [this, id = id] {
                ++reads[id];
                return texts[id];
            };
            document.nearCaret = [this, id = id] { return nearCaret[id]; };
            document.range = [this, id = id](std::int64_t from, std::int64_t to) {
                const std::string& all = texts[id];
                from = std::clamp<std::int64_t>(from, 0, std::int64_t(all.size()));
                to = std::clamp<std::int64_t>(to, from, std::int64_t(all.size()));
                ++ranges[id];
                return all.substr(std::size_t(from), std::size_t(to - from));
            };
            out.push_back(std::move(document));
        }
        return out;
    }
};

std::vector<std::string> texts(const std::vector<plugin::CompletionItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.text);
    return out;
}

// Drives the background index of long documents as the event loop would, until done.
bool finish(BufferWordIndex& index, Documents& open)
{
    QElapsedTimer clock;
    clock.start();
    while (index.advance(open.list()) && clock.elapsed() < 30000)
        std::this_thread::yield();
    return !index.indexing();
}

// The bytes of a literal, NULs included.
template <std::size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// The distinct words splitWords finds, and what DistinctWords gives, sorted;
// the second also in the order given, so that a word given twice shows.
std::vector<std::string> splitDistinct(std::string_view text)
{
    std::set<std::string> words;
    splitWords(text, [&words](std::string_view word) { words.emplace(word); });
    return {words.begin(), words.end()};
}

std::vector<std::string> sorted(const std::vector<std::string_view>& words)
{
    std::vector<std::string> out(words.begin(), words.end());
    std::sort(out.begin(), out.end());
    return out;
}

plugin::CompletionRequest request(std::uint64_t doc, const char* prefix)
{
    return {doc, prefix, 0, "", false};
}

} // namespace

class CompletionIndexTest : public QObject {
    Q_OBJECT
private slots:
    // The background scans' splitter finds each word splitWords finds, once:
    // runs that start with a digit are left out, words cross the 64-byte
    // blocks it reads and the eight-byte loads of short words, bytes above
    // ASCII end a word, and one table serves text after text.
    void distinctWordsAreTheSplitWords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one letter") << QByteArray("a");
        QTest::newRow("digits only") << QByteArray("123 456 7");
        QTest::newRow("digit-led runs") << QByteArray("9lives x9 _9 9_ 12ab ab12 0x1F");
        QTest::newRow("repeats and case") << QByteArray("Text text TEXT text\ntext Text");
        QTest::newRow("eight and nine bytes") << QByteArray("abcdefgh abcdefgh abcdefghi abcdefghj abcdefgh");
        QTest::newRow("same bytes, other length") << raw("ab ab\0 abc ab_ abcdefghijklmnop abcdefghijklmnopq");
        QTest::newRow("UTF-8 and NUL") << raw("caf\xC3\xA9 na\xC3\xAFve \0word\0 \xFF"
                                              "end");
        QTest::newRow("word over a block boundary") << QByteArray(60, ' ') + "boundary" + QByteArray(70, ' ') + "tail";
        QTest::newRow("digit run over a block boundary")
            << QByteArray(62, ' ') + "1234567890abc" + QByteArray(60, '.') + "keep";
        QTest::newRow("run longer than a block")
            << QByteArray(150, 'w') + " " + QByteArray(150, 'w') + " " + QByteArray(149, 'w');
        QTest::newRow("digit run longer than a block") << "5" + QByteArray(200, 'q') + " q";
        QTest::newRow("text ends in a word") << QByteArray(64, ' ') + "last";
    }
    void distinctWordsAreTheSplitWords()
    {
        QFETCH(QByteArray, text);
        DistinctWords distinct;
        // Every shift of the text against the blocks, with one table throughout.
        for (int shift = 0; shift <= 70; ++shift) {
            const std::string shifted = std::string(std::size_t(shift), '-') + text.toStdString();
            const auto& found = distinct.of(shifted);
            const std::set<std::string_view> once(found.begin(), found.end());
            QCOMPARE(once.size(), found.size());
            QCOMPARE(sorted(found), splitDistinct(shifted));
        }
    }

    // Random texts over an alphabet that makes words, digit-led runs and
    // separators of every length, many distinct words (the table grows).
    void distinctWordsOfRandomTexts()
    {
        std::mt19937 random(28);
        const std::string alphabet = "aAb_z09 \n.\xC3\xA9";
        DistinctWords distinct;
        for (int round = 0; round < 300; ++round) {
            std::string text(std::size_t(random() % 3000), ' ');
            for (char& c : text)
                c = alphabet[random() % alphabet.size()];
            const auto& found = distinct.of(text);
            const std::set<std::string_view> once(found.begin(), found.end());
            QCOMPARE(once.size(), found.size());
            QCOMPARE(sorted(found), splitDistinct(text));
        }
    }

    // An edit that keeps the length is seen through the revision alone.
    void sameLengthEditIsIndexedAgain()
    {
        Documents open;
        open.texts[1] = "alpha";
        open.texts[2] = "here";
        BufferWordProvider indexed([&open] { return open.list(); });
        QCOMPARE(texts(indexed.complete(request(2, "al"))), std::vector<std::string>{"alpha"});
        open.texts[1] = "aloud";
        QCOMPARE(texts(indexed.complete(request(2, "al"))), std::vector<std::string>{"alpha"}); // not counted
        ++open.revisions[1];
        QCOMPARE(texts(indexed.complete(request(2, "al"))), std::vector<std::string>{"aloud"});
        QCOMPARE(open.reads[1], 2);
        QCOMPARE(texts(indexed.complete(request(2, "al"))), std::vector<std::string>{"aloud"});
        QCOMPARE(open.reads[1], 2);
    }

    // The index answers exactly what splitting every text at each request answers.
    void sameWordsAsSplitting_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("two letters") << "fo";
        QTest::newRow("upper case prefix") << "FO";
        QTest::newRow("underscore") << "_p";
        QTest::newRow("digits count in the prefix") << "x1";
        QTest::newRow("no match") << "qq";
        QTest::newRow("word equal to the prefix is left out") << "format";
    }
    void sameWordsAsSplitting()
    {
        QFETCH(QString, prefix);
        Documents open;
        open.texts[1] = "for format Format formats 2nd fo_bar\nx1 x12 x1y _private _p";
        open.texts[2] = "FOO foo fooBar forward x1z\t_pad";
        std::vector<std::string> all{open.texts[1], open.texts[2]};
        BufferWordProvider splitting([&all] { return all; });
        BufferWordProvider indexed([&open] { return open.list(); });
        const auto wanted = texts(splitting.complete(request(1, prefix.toUtf8().constData())));
        QCOMPARE(texts(indexed.complete(request(1, prefix.toUtf8().constData()))), wanted);
        // Asked again, from the stored index.
        QCOMPARE(texts(indexed.complete(request(1, prefix.toUtf8().constData()))), wanted);
    }

    void readsOnlyDocumentsThatChanged()
    {
        Documents open;
        open.texts[1] = "alpha alphabet";
        open.texts[2] = "alpine";
        BufferWordIndex index;
        auto ask = [&](const char* prefix, std::uint64_t typingIn) {
            PrefixCollector collector(prefix);
            index.collect(open.list(), typingIn, collector);
            return texts(collector.items(2));
        };
        QCOMPARE(ask("al", 1), (std::vector<std::string>{"alpha", "alphabet", "alpine"}));
        QCOMPARE(ask("alph", 1), (std::vector<std::string>{"alpha", "alphabet"}));
        QCOMPARE(open.reads[1], 1);
        QCOMPARE(open.reads[2], 1);

        open.texts[2] = "alpine alps";
        QCOMPARE(ask("al", 1), (std::vector<std::string>{"alpha", "alphabet", "alpine", "alps"}));
        QCOMPARE(open.reads[1], 1);
        QCOMPARE(open.reads[2], 2);

        // A closed document's words go with it.
        open.texts.erase(2);
        QCOMPARE(ask("al", 1), (std::vector<std::string>{"alpha", "alphabet"}));
        QCOMPARE(index.indexedDocuments(), std::size_t(1));
    }

    // A long document being typed in is not read whole at each keystroke: its
    // stored words and the words near the caret answer until typing moves on.
    void longDocumentBeingTypedIn()
    {
        Documents open;
        open.texts[1] = "keeper keepsake " + std::string(100, ' ');
        open.texts[2] = "other";
        BufferWordIndex index(/*liveBytes=*/32);
        auto ask = [&](const char* prefix, std::uint64_t typingIn) {
            PrefixCollector collector(prefix);
            index.collect(open.list(), typingIn, collector);
            return texts(collector.items(2));
        };
        QCOMPARE(ask("ke", 1), (std::vector<std::string>{"keeper", "keepsake"}));
        QCOMPARE(open.reads[1], 1);

        open.texts[1] += "kettle";
        open.nearCaret[1] = "kettle";
        QCOMPARE(ask("ke", 1), (std::vector<std::string>{"keeper", "keepsake", "kettle"}));
        QCOMPARE(open.reads[1], 1);

        // Typing elsewhere: the long document is indexed again, once.
        open.nearCaret[1].clear();
        QCOMPARE(ask("ke", 2), (std::vector<std::string>{"keeper", "keepsake", "kettle"}));
        QCOMPARE(ask("ke", 2), (std::vector<std::string>{"keeper", "keepsake", "kettle"}));
        QCOMPARE(open.reads[1], 2);
    }

    // A long document is read a chunk at a time in the background: a request
    // never reads it whole, is answered at once from what is ready, and once
    // the index is done gives what splitting the whole text gives.
    void longDocumentIndexedInChunks_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("chunks shorter than a word") << 4;
        QTest::newRow("chunks of a few words") << 16;
        QTest::newRow("chunks longer than the text") << 4096;
    }
    void longDocumentIndexedInChunks()
    {
        QFETCH(int, chunk);
        Documents open;
        for (int i = 0; i < 40; ++i)
            open.texts[1] += "alpha alphabet Alpine al_" + std::to_string(i) + " beta\n";
        open.texts[1] += "altogether";
        open.texts[2] = "alps";
        open.nearCaret[1] = "alcove";
        BufferWordIndex::Limits limits;
        limits.wholeBytes = 64;
        limits.chunkBytes = chunk;
        BufferWordIndex index(limits);
        auto ask = [&](const char* prefix, std::uint64_t typingIn) {
            PrefixCollector collector(prefix);
            index.collect(open.list(), typingIn, collector);
            return texts(collector.items(2));
        };
        // Typed in: the words near the caret answer while nothing else is ready.
        QCOMPARE(ask("al", 1), (std::vector<std::string>{"alcove", "alps"}));
        QVERIFY(index.indexing());
        QVERIFY(finish(index, open));
        QCOMPARE(open.reads[1], 0);
        QVERIFY(open.ranges[1] >= 1);

        std::vector<std::string> all{open.texts[1], open.texts[2]};
        BufferWordProvider splitting([&all] { return all; });
        const auto wanted = texts(splitting.complete(request(2, "al")));
        QCOMPARE(ask("al", 2), wanted);
        QVERIFY(std::find(wanted.begin(), wanted.end(), "al_39") != wanted.end());

        // Changed while not typed in: indexed again, in the background again.
        open.texts[1] += " alder";
        QCOMPARE(ask("ald", 2), std::vector<std::string>{});
        QVERIFY(finish(index, open));
        QCOMPARE(ask("ald", 2), std::vector<std::string>{"alder"});
        QCOMPARE(open.reads[1], 0);
    }

    // The words kept for a long document are bounded; the scan still ends, and
    // a document closed during its scan ends it too.
    void longDocumentWordsAreBounded()
    {
        Documents open;
        for (int i = 0; i < 5000; ++i)
            open.texts[1] += "word" + std::to_string(i) + " ";
        BufferWordIndex::Limits limits;
        limits.wholeBytes = 64;
        limits.chunkBytes = 256;
        limits.wordCap = 64 * 100;
        BufferWordIndex index(limits);
        auto ask = [&](const char* prefix) {
            PrefixCollector collector(prefix);
            index.collect(open.list(), 2, collector);
            return texts(collector.items(2));
        };
        ask("wo");
        QVERIFY(finish(index, open));
        const std::size_t kept = ask("wo").size();
        QVERIFY2(kept > 10 && kept <= 100, std::to_string(kept).c_str());

        open.texts[1] += "more";
        ask("wo");
        QVERIFY(index.indexing());
        open.texts.erase(1);
        QVERIFY(!index.advance(open.list()));
        QCOMPARE(index.indexedDocuments(), std::size_t(1));
        ask("wo");
        QCOMPARE(index.indexedDocuments(), std::size_t(0));
    }

    // One call reads at most a chunk per worker, even when reading is the slow
    // side and the workers wait for every chunk: the caller's thread (the
    // window's) returns to its events between chunks, and the scan still ends
    // with every word.
    void oneCallReadsAChunkPerWorker_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one worker") << 1;
        QTest::newRow("two workers") << 2;
    }
    void oneCallReadsAChunkPerWorker()
    {
        QFETCH(int, workers);
        Documents open;
        for (int i = 0; i < 40; ++i)
            open.texts[1] += "slow" + std::to_string(i) + " ";
        BufferWordIndex::Limits limits;
        limits.wholeBytes = 64;
        limits.chunkBytes = 8;
        limits.workers = workers;
        BufferWordIndex index(limits);
        auto slowly = [&] {
            std::vector<BufferDocument> documents = open.list();
            for (BufferDocument& document : documents)
                document.range = [range = document.range](std::int64_t from, std::int64_t to) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return range(from, to);
                };
            return documents;
        };
        PrefixCollector started("slow");
        index.collect(slowly(), 2, started);
        QElapsedTimer clock;
        clock.start();
        int reading = 0; // calls that read
        for (int before = 0; index.advance(slowly()); before = open.ranges[1]) {
            QVERIFY2(open.ranges[1] - before <= workers, std::to_string(open.ranges[1] - before).c_str());
            reading += open.ranges[1] > before ? 1 : 0;
            QVERIFY(clock.elapsed() < 30000);
            std::this_thread::yield();
        }
        QVERIFY(reading > 10);
        PrefixCollector collector("slow");
        index.collect(open.list(), 2, collector);
        QCOMPARE(collector.items(2).size(), std::size_t(40));
    }

    // Through the provider and a real view: the first request does not wait for
    // a long document, and the event loop completes the index.
    void providerCompletesLongDocumentFromTheEventLoop()
    {
        auto view = createEditorView();
        std::string text;
        while (text.size() < std::size_t(BufferWordIndex::Limits{}.wholeBytes) + 4096)
            text += "filler words here\n";
        text += "zebrafish zebra\n";
        view->setText(text);
        view->setCaretPosition({0, 0, 0});
        BufferWordProvider provider([&view] { return std::vector<BufferDocument>{bufferDocumentFor(1, *view)}; });
        const auto first = texts(provider.complete(request(2, "ze")));
        QVERIFY(first.empty());
        QTRY_COMPARE_WITH_TIMEOUT(texts(provider.complete(request(2, "ze"))),
                                  (std::vector<std::string>{"zebra", "zebrafish"}), 20000);
    }

    // Typed with real keys in the middle of a long document in a real view:
    // the list opens at once with the words near the caret, the rest of the
    // document's words join once its background index is done, and the prefix
    // is the whole word before the caret however far back it starts.
    void typingInTheMiddleOfALongDocument()
    {
        auto view = createEditorView();
        std::string text = "zebrafish far away\n";
        while (text.size() < std::size_t(BufferWordIndex::Limits{}.wholeBytes) + 4096)
            text += "filler words here\n";
        const std::size_t middle = text.find('\n', text.size() / 2) + 1;
        text.insert(middle, "zenith nearby\n\n");
        view->setText(text);
        CompletionController controller(
            {}, [&view] { return std::vector<BufferDocument>{bufferDocumentFor(1, *view)}; }, {}, nullptr);
        controller.applyOptions(*view);
        view->setOnCharAdded([&](std::int32_t ch) { controller.onCharTyped(*view, 1, ch); });
        QWidget* widget = view->nativeHost();
        widget->resize(600, 400);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        widget->setFocus();
        const std::int64_t at = std::int64_t(middle) + 14; // the empty line after "zenith nearby"
        view->setCaretPosition({view->lineForPosition(at), 0, at});

        QTest::keyClicks(widget, "ze");
        QVERIFY(view->isCompletionActive()); // "zenith", from near the caret
        QCOMPARE(view->textInRange(at, at + 3), std::string("ze\n"));
        view->cancelCompletion();
        // "zebrafish" is only at the far end: offered once the index is done.
        QTest::keyClick(widget, 'b');
        QVERIFY(!view->isCompletionActive());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTest::keyClick(widget, Qt::Key_Backspace);
                QTest::keyClick(widget, 'b');
                const bool offered = view->isCompletionActive();
                view->cancelCompletion();
                return offered;
            }(),
            20000);
        QCOMPARE(view->textInRange(at, at + 4), std::string("zeb\n"));

        // A word before the caret longer than the first window read: its last
        // bytes alone would be the start of a word of the document.
        QTest::keyClick(widget, Qt::Key_Return);
        const std::int64_t wordStart = view->caretPosition().offset;
        const std::string inserted = std::string(300, 'z') + "end\na" + std::string(299, 'z');
        plugin::SearchOptions plain;
        view->replaceTarget({wordStart, wordStart}, inserted, plain);
        const std::int64_t end = wordStart + std::int64_t(inserted.size());
        view->setCaretPosition({view->lineForPosition(end), 300, end});
        QTest::keyClick(widget, 'z');
        QVERIFY(!view->isCompletionActive()); // "azz…z" starts no word of the document
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, "zen");
        QVERIFY(view->isCompletionActive());
    }

    void viewRecordReadsAroundTheCaret()
    {
        auto view = createEditorView();
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += "line" + std::to_string(i) + "\n";
        view->setText(text);
        view->setCaretPosition({500, 0, 0});
        const BufferDocument document = bufferDocumentFor(7, *view);
        QCOMPARE(document.length, static_cast<std::int64_t>(text.size()));
        QCOMPARE(document.text(), text);
        const std::string near = document.nearCaret();
        QVERIFY(near.find("line500\n") != std::string::npos);
        QVERIFY(near.find("line300\n") != std::string::npos);
        QVERIFY(near.find("line299\n") == std::string::npos);
        QVERIFY(near.find("line701\n") == std::string::npos);

        // One line longer than the window: nothing is read near the caret.
        view->setText(std::string(200 * 1024, 'a'));
        view->setCaretPosition({0, 10, 0});
        QVERIFY(bufferDocumentFor(7, *view).nearCaret().empty());
    }
};

QTEST_MAIN(CompletionIndexTest)
#include "tst_completion_index.moc"
