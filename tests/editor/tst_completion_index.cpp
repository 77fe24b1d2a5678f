#include <QtTest>

#include <map>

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

plugin::CompletionRequest request(std::uint64_t doc, const char* prefix)
{
    return {doc, prefix, 0, "", false};
}

} // namespace

class CompletionIndexTest : public QObject {
    Q_OBJECT
private slots:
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
