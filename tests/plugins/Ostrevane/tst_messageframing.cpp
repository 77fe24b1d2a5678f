/*
 * Checks the language-server wire framing in both directions. frameMessage puts a Content-Length
 * header, counted in bytes, in front of a body. MessageReader takes arbitrary slices through
 * feed() and hands back each complete body from next(). Most tests feed a stream in chunks of
 * several sizes and drain next() after every feed, so the same bodies must come out wherever the
 * stream is cut. Other cases cover header parsing quirks, the limits on header block size and
 * declared body length, and the faulted state that refuses all later input.
 */
#include <QtTest>

#include <QJsonDocument>

#include "LspTestSupport.h"
#include "plugins/Ostrevane/wire/MessageFraming.h"

using namespace ZOQ;
using lsp::MessageReader;

using Bodies = std::vector<std::string>;
Q_DECLARE_METATYPE(Bodies)

namespace {

// Feeds the stream in slices of chunk bytes and drains next() after each slice, so a body is
// collected as soon as its last byte arrives. The final slice may be shorter because substr
// clamps. chunk must be nonzero, or at never advances and the loop does not end.
Bodies readInChunks(std::string_view stream, std::size_t chunk)
{
    MessageReader reader;
    Bodies bodies;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        reader.feed(stream.substr(at, chunk));
        // A loop rather than a single call, because one slice can complete several messages, as in
        // the two-in-one-chunk row.
        while (auto body = reader.next())
            bodies.push_back(std::move(*body));
    }
    return bodies;
}

} // namespace

class TestMessageFraming : public QObject {
    Q_OBJECT

private slots:
    void framesPayloads();
    void yieldsBodyOnceFedByteByByte();
    void readsHeaders_data();
    void readsHeaders();
    void cutsRecordedServerOutputInAnyChunks();
    void refusesUnboundedOutput_data();
    void refusesUnboundedOutput();
    void acceptsTheLimitsThemselves();
};

void TestMessageFraming::framesPayloads()
{
    QCOMPARE(lsp::frameMessage(""), std::string("Content-Length: 0\r\n\r\n"));
    const std::string payload(1234, 'x');
    QCOMPARE(lsp::frameMessage(payload), "Content-Length: 1234\r\n\r\n" + payload);
    // A count of bytes, not of characters.
    QCOMPARE(lsp::frameMessage("\xC3\xA9"), std::string("Content-Length: 2\r\n\r\n\xC3\xA9"));
}

// With one byte per feed, the body may appear only when the very last byte arrives, never on the
// header alone. Afterwards the reader must hold nothing.
void TestMessageFraming::yieldsBodyOnceFedByteByByte()
{
    const std::string stream = lsp::frameMessage("{\"jsonrpc\":\"2.0\",\"method\":\"x\"}");
    MessageReader reader;
    int yielded = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        reader.feed(stream.substr(i, 1));
        while (auto body = reader.next()) {
            QCOMPARE(i, stream.size() - 1);
            QCOMPARE(*body, std::string("{\"jsonrpc\":\"2.0\",\"method\":\"x\"}"));
            ++yielded;
        }
    }
    QCOMPARE(yielded, 1);
    QVERIFY(!reader.next());
    QCOMPARE(reader.pendingBytes(), std::size_t(0));
}

// The rows set out the header rules. The name matches in any case, with blanks around it. The
// value is read from its leading digits. A block without a usable length is dropped whole, and the
// next block is read. Other headers are ignored, and the first usable length in a block wins. A
// partial header or body yields nothing yet.
void TestMessageFraming::readsHeaders_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<Bodies>("bodies");
    const auto row = [](const char* name, std::string_view stream, Bodies bodies) {
        QTest::newRow(name) << QByteArray(stream.data(), qsizetype(stream.size())) << bodies;
    };
    row("two in one chunk", "Content-Length: 3\r\n\r\nabcContent-Length: 2\r\n\r\nde", {"abc", "de"});
    row("lower case", "content-length: 3\r\n\r\nabc", {"abc"});
    row("upper case", "CONTENT-LENGTH: 3\r\n\r\nabc", {"abc"});
    row("mixed case, blanks around", "  cOnTeNt-LeNgTh \t:  3 \r\n\r\nabc", {"abc"});
    row("no blank after the colon", "Content-Length:3\r\n\r\nabc", {"abc"});
    // The leading digits give 3, so the fourth byte d stays pending as the start of a further
    // header, and no second body appears.
    row("digits then letters", "Content-Length: 3bytes\r\n\r\nabcd", {"abc"});
    // A value that does not start with a digit makes the whole block unusable; the reader skips
    // past its blank line to the next block.
    row("value starts with a letter", "Content-Length: x3\r\n\r\nContent-Length: 1\r\n\r\nz", {"z"});
    row("negative value", "Content-Length: -3\r\n\r\nContent-Length: 1\r\n\r\nz", {"z"});
    row("empty value", "Content-Length:\r\n\r\nContent-Length: 1\r\n\r\nz", {"z"});
    row("content type before", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\nok",
        {"ok"});
    row("content type after", "Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nok",
        {"ok"});
    // nope is unusable and 2 is the first usable value, so the later 5 is ignored and xyz stays
    // pending.
    row("first usable length decides", "Content-Length: nope\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nokxyz",
        {"ok"});
    row("block of other headers dropped", "X-Other: 1\r\nContent-Type: x\r\n\r\nContent-Length: 1\r\n\r\nz", {"z"});
    row("garbage line before the length", "garbage garbage\r\nContent-Length: 2\r\n\r\nok", {"ok"});
    row("garbage in front of the name", "junk Content-Length: 2\r\n\r\nContent-Length: 1\r\n\r\nz", {"z"});
    row("leading empty block", "\r\n\r\nContent-Length: 2\r\n\r\nok", {"ok"});
    row("empty body", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nz", {"", "z"});
    // The length counts bytes, so the body ends after the fourth byte and the remaining three
    // bytes wait for a header.
    row("multi-byte body cut by bytes", "Content-Length: 4\r\n\r\n\xC3\xA9\xC3\xA8\xE2\x82\xAC", {"\xC3\xA9\xC3\xA8"});
    row("incomplete body waits", "Content-Length: 10\r\n\r\nabc", {});
    row("incomplete header waits", "Content-Length: 1\r\n", {});
}

void TestMessageFraming::readsHeaders()
{
    QFETCH(QByteArray, stream);
    QFETCH(Bodies, bodies);
    const std::string_view bytes(stream.constData(), std::size_t(stream.size()));
    // Each row is replayed with chunk sizes 1, 2, 3, 5 and the whole stream. The max keeps a zero
    // size, which would never advance readInChunks, from reaching it.
    for (const std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), bytes.size()}) {
        QCOMPARE(readInChunks(bytes, std::max<std::size_t>(chunk, 1)), bodies);
    }
}

// Replays a recorded server session. test::bodiesOf gives the reference split: 12 bodies, each a
// JSON object. Every chunk size from one byte to 65536 must reproduce exactly that list.
void TestMessageFraming::cutsRecordedServerOutputInAnyChunks()
{
    const std::string stream = test::readWhole(test::lspFixture("clangd-14-session.bin"));
    QVERIFY(!stream.empty());
    const Bodies whole = test::bodiesOf(stream);
    QCOMPARE(whole.size(), std::size_t(12));
    for (const std::string& body : whole)
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(body)).isObject());
    for (const std::size_t chunk : {1, 7, 64, 4096, 65536})
        QCOMPARE(readInChunks(stream, chunk), whole);
}

// Each row names the Fault the reader must end in. Text that never ends a header block runs past
// the header block limit. A declared length over the body limit is refused, including one with
// more digits than 64 bits can hold. A fault can also follow a good message.
void TestMessageFraming::refusesUnboundedOutput_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("fault");
    QByteArray logText;
    while (logText.size() < 100000)
        logText += "[info] indexing the project, please wait\n";
    QTest::newRow("log text on standard output") << logText << int(MessageReader::Fault::HeaderTooLong);
    QTest::newRow("one long header block") << "X-Padding: " + QByteArray(9000, 'p') + "\r\nContent-Length: 2\r\n\r\nok"
                                           << int(MessageReader::Fault::HeaderTooLong);
    QTest::newRow("a terabyte declared") << QByteArray("Content-Length: 1099511627776\r\n\r\n{")
                                         << int(MessageReader::Fault::BodyTooLarge);
    QTest::newRow("just over the body limit")
        << QByteArray("Content-Length: 268435457\r\n\r\n{") << int(MessageReader::Fault::BodyTooLarge);
    QTest::newRow("more digits than 64 bits hold")
        << QByteArray("Content-Length: 99999999999999999999999999\r\n\r\n{") << int(MessageReader::Fault::BodyTooLarge);
    // One body comes out here before the fault, which is why the checks below allow up to one
    // body.
    QTest::newRow("after a good message")
        << "Content-Length: 2\r\n\r\nok" + logText << int(MessageReader::Fault::HeaderTooLong);
}

void TestMessageFraming::refusesUnboundedOutput()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, fault);
    // Runs once with 1000-byte slices and once with the whole stream in a single feed, so the
    // limits hold whether the excess arrives gradually or all at once.
    for (const qsizetype chunk : {qsizetype(1000), stream.size()}) {
        MessageReader reader;
        Bodies bodies;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            // std::min clamps the last slice so the view never runs past the end of the array.
            reader.feed(std::string_view(stream.constData() + at, std::size_t(std::min(chunk, stream.size() - at))));
            while (auto body = reader.next())
                bodies.push_back(*body);
            // Never more than a header block and one chunk held.
            QVERIFY(reader.pendingBytes() <= MessageReader::kMaxHeaderBlock + 4 + std::size_t(chunk));
        }
        // Once faulted, the reader reports the fault and a non-empty description, and it has
        // dropped its buffer.
        QCOMPARE(int(reader.fault()), fault);
        QVERIFY(!reader.faultDescription().empty());
        QCOMPARE(reader.pendingBytes(), std::size_t(0));
        QVERIFY(bodies.size() <= 1);
        // A reader in fault takes nothing more.
        reader.feed("Content-Length: 2\r\n\r\nok");
        QVERIFY(!reader.next());
        QCOMPARE(reader.pendingBytes(), std::size_t(0));
    }
}

// The limits are inclusive. A header block of exactly kMaxHeaderBlock bytes, not counting the
// closing CR LF CR LF, still parses. A declared length of exactly kMaxBody is accepted and waits
// for its body instead of faulting.
void TestMessageFraming::acceptsTheLimitsThemselves()
{
    MessageReader reader;
    const std::string header = "Content-Length: 2\r\nX-Padding: ";
    std::string block = header + std::string(MessageReader::kMaxHeaderBlock - header.size(), 'p');
    QCOMPARE(block.size(), MessageReader::kMaxHeaderBlock);
    reader.feed(block + "\r\n\r\nok");
    QCOMPARE(reader.next(), std::optional<std::string>("ok"));

    // The same reader is reused after a good message, so a finished parse must leave it ready for
    // the next header.
    reader.feed("Content-Length: " + std::to_string(MessageReader::kMaxBody) + "\r\n\r\n{");
    QVERIFY(!reader.next());
    QCOMPARE(reader.fault(), MessageReader::Fault::None);
}

QTEST_GUILESS_MAIN(TestMessageFraming)
#include "tst_messageframing.moc"
