// What a user waits for when a language server talks a lot, or a document
// is large: cutting and parsing the server's messages, the incremental
// change sent per keystroke, and applying a formatter's edits.
//   bench_lsp_wire [folder for temporary files]
// Peers in the same run: jq -c . over the same message bodies; cmp and
// wc -l over the same texts; GNU patch applying the same edits. The plain
// forms that the library avoids (erasing each message from the front of the
// buffer, a byte loop for line ends, replacing edits in place) run beside it
// to show what they would cost.

#include "plugins/Ostrevane/wire/LspClient.h"
#include "plugins/Ostrevane/wire/LspTransport.h"
#include "plugins/Ostrevane/wire/MessageFraming.h"
#include "plugins/Ostrevane/wire/Positions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ZOQ;

namespace {

// One mebibyte; every MB and MB/s in the output uses this size.
constexpr double kMB = 1024.0 * 1024.0;

// The client needs a transport. This one drops everything it is given and never delivers a
// payload, so messages reach the client only through the onIncoming calls in main.
class NullTransport final : public lsp::ILspTransport {
public:
    void sendPayload(std::string_view) override {}
    void setOnPayload(std::function<void(std::string)>) override {}
};

// Returns the shortest of `runs` timings in seconds, converted from nanoseconds.
double secondsOf(const std::function<void()>& work, int runs = 3)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Times starting the program and waiting for it to finish, best of `runs`, with standard output
// going to `output` or thrown away. A peer that fails or times out is reported, but its time still
// counts.
double runPeer(const QString& program, const QStringList& args, const QString& output = QString(), int runs = 3)
{
    return secondsOf(
        [&] {
            QProcess process;
            process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
            process.start(program, args);
            // Waits at most 600000 ms, ten minutes, per run.
            if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit)
                std::fprintf(stderr, "peer %s failed\n", qPrintable(program));
        },
        runs);
}

bool writeFile(const QString& path, std::string_view bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

std::string recordedDiagnosticsBody()
{
    // The recorded stream of framed messages is read from the source tree at a fixed relative
    // path.
    QFile file(QStringLiteral(ZOQ_SOURCE_DIR "/tests/plugins/Ostrevane/fixtures/clangd-14-session.bin"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stream = file.readAll();
    lsp::MessageReader reader;
    reader.feed(std::string_view(stream.constData(), std::size_t(stream.size())));
    // Returns the first message body that contains the publishDiagnostics method name. The result
    // is empty if the file is missing or has no such message, and main stops on that.
    while (auto body = reader.next()) {
        if (body->find("textDocument/publishDiagnostics") != std::string::npos)
            return *body;
    }
    return {};
}

// One publishDiagnostics message of about `bytes`, made of the recorded
// diagnostics repeated on successive lines.
std::string hugeDiagnosticsBody(const std::string& recorded, std::size_t bytes)
{
    QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).object();
    QJsonObject params = message.value("params").toObject();
    const QJsonArray sample = params.value("diagnostics").toArray();
    // Size of one copy of the recorded diagnostics array in compact JSON, used to judge how many
    // copies reach `bytes`.
    const std::size_t sampleBytes = std::size_t(QJsonDocument(sample).toJson(QJsonDocument::Compact).size());
    QJsonArray all;
    for (std::size_t made = 0, line = 0; made < bytes; made += sampleBytes, ++line) {
        for (const QJsonValue& value : sample) {
            QJsonObject diagnostic = value.toObject();
            QJsonObject range = diagnostic.value("range").toObject();
            for (const char* end : {"start", "end"}) {
                QJsonObject position = range.value(end).toObject();
                // Only the line of both range ends changes; the character positions stay as
                // recorded.
                position.insert("line", int(line));
                range.insert(end, position);
            }
            diagnostic.insert("range", range);
            all.append(diagnostic);
        }
    }
    params.insert("diagnostics", all);
    message.insert("params", params);
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

// The reader as literally described: each message erased from the front.
std::size_t eraseFrontReader(std::string_view stream, std::size_t chunk)
{
    // Feeds the stream `chunk` bytes at a time and returns the number of complete messages found.
    std::string buffer;
    std::size_t count = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        buffer.append(stream.substr(at, chunk));
        while (true) {
            const std::size_t end = buffer.find("\r\n\r\n");
            if (end == std::string::npos)
                break;
            const std::size_t length = std::stoul(buffer.substr(16, end - 16));
            // Stops at an incomplete body and waits for the next chunk, leaving the header in the
            // buffer to be parsed again.
            if (buffer.size() < end + 4 + length)
                break;
            const std::string body = buffer.substr(end + 4, length);
            // Each erase moves everything after the message to the front. Given the whole stream
            // in one read, the work therefore grows with the message count times the buffer size,
            // which is why main gives it only 5 MB in one piece.
            buffer.erase(0, end + 4 + length);
            ++count;
        }
    }
    return count;
}

// Counts line starts: after each '\n', and after each '\r' not followed by '\n', which covers a
// '\r' at the very end. For example "a\r\nb\rc" gives starts 0, 3 and 5, so the result is 3,
// counting the start at 0.
std::size_t byteLoopLineStarts(std::string_view text)
{
    std::vector<std::uint64_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            starts.push_back(i + 1);
    }
    return starts.size();
}

void line(const char* what, double megabytes, double seconds, const char* peer = nullptr, double peerSeconds = 0)
{
    std::printf("  %-46s %9.1f MB/s", what, megabytes / seconds);
    if (peer)
        std::printf("   %-12s %9.1f MB/s   ratio %6.2fx", peer, megabytes / peerSeconds, peerSeconds / seconds);
    std::printf("\n");
}

// Repeats the five lines in turn until at least `bytes` are made. The last line may go past
// `bytes`, and the reserve of 128 extra covers any one line.
std::string sourceText(std::size_t bytes)
{
    static const std::string lines[] = {
        "    for (std::size_t i = 0; i < items.size(); ++i) {\n",
        "        total += items[i].weight * factor; // caf\xC3\xA9 \xE2\x82\xAC\n",
        "    }\n",
        "int compute(const std::vector<Item>& items, double factor)\n",
        "{\n",
    };
    std::string text;
    text.reserve(bytes + 128);
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += lines[i % 5];
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The XXXXXX part is filled in to make a unique folder, which is removed when `scratch` goes
    // out of scope.
    QTemporaryDir scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/bench_lsp_wire-XXXXXX"
                                   : QDir::tempPath() + "/bench_lsp_wire-XXXXXX");
    const QString jq = QStandardPaths::findExecutable("jq");
    if (!scratch.isValid() || jq.isEmpty()) {
        std::fprintf(stderr, "needs a writable temporary folder and jq\n");
        return 1;
    }

    // --- Messages --------------------------------------------------------
    const std::string recorded = recordedDiagnosticsBody();
    if (recorded.empty()) {
        std::fprintf(stderr, "the recorded clangd session is missing\n");
        return 1;
    }
    std::string stream;
    std::string bodiesForJq;
    std::size_t messages = 0;
    // The recorded body is framed once, and the same framed bytes are repeated until the stream
    // reaches 50 MiB.
    const std::string framed = lsp::frameMessage(recorded);
    while (stream.size() < std::size_t(50 * kMB)) {
        stream += framed;
        // jq gets the same bodies without framing, one per line, so both sides parse the same
        // JSON.
        bodiesForJq += recorded + "\n";
        ++messages;
    }
    const std::string huge = hugeDiagnosticsBody(recorded, std::size_t(50 * kMB));
    const std::string hugeStream = lsp::frameMessage(huge);
    const QString bodiesFile = scratch.filePath("bodies.json");
    const QString hugeFile = scratch.filePath("huge.json");
    writeFile(bodiesFile, bodiesForJq);
    writeFile(hugeFile, huge + "\n");

    NullTransport transport;
    lsp::LspClient client(transport);
    std::size_t diagnosticsSeen = 0;
    // Counts diagnostics over all timed runs; a count of zero at the end shows that parsing never
    // reached the client.
    client.onDiagnostics = [&](const std::string&, std::vector<lsp::LspDiagnostic> d) { diagnosticsSeen += d.size(); };
    // Feeds `bytes` in pieces of `chunk` and takes out every complete message after each feed.
    // With `parse` set, each body also goes through the client's JSON handling. Returns the
    // message count.
    const auto readAndParse = [&](std::string_view bytes, std::size_t chunk, bool parse) {
        lsp::MessageReader reader;
        std::size_t count = 0;
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            reader.feed(bytes.substr(at, chunk));
            while (auto body = reader.next()) {
                if (parse)
                    client.onIncoming(*body);
                ++count;
            }
        }
        return count;
    };

    const double streamMB = double(stream.size()) / kMB;
    const double hugeMB = double(hugeStream.size()) / kMB;
    std::printf("publishDiagnostics: %zu messages of %zu bytes (%.1f MB); one body of %.1f MB\n", messages,
                recorded.size(), streamMB, hugeMB);
    // jq is timed once per input, and that time is set beside both the chunked and the single-read
    // runs.
    const double jqMany = runPeer(jq, {"-c", ".", bodiesFile});
    const double jqHuge = runPeer(jq, {"-c", ".", hugeFile});
    const std::size_t chunk = 64 * 1024;
    line("reader only, 64 KiB chunks", streamMB, secondsOf([&] { readAndParse(stream, chunk, false); }));
    line("reader only, one read", streamMB, secondsOf([&] { readAndParse(stream, stream.size(), false); }));
    line("reader + JSON + diagnostics, 64 KiB chunks", streamMB, secondsOf([&] { readAndParse(stream, chunk, true); }),
         "jq -c .", jqMany);
    line("reader + JSON + diagnostics, one read", streamMB,
         secondsOf([&] { readAndParse(stream, stream.size(), true); }), "jq -c .", jqMany);
    line("one 50 MB body, 64 KiB chunks", hugeMB, secondsOf([&] { readAndParse(hugeStream, chunk, true); }), "jq -c .",
         jqHuge);
    line("one 50 MB body, one read", hugeMB, secondsOf([&] { readAndParse(hugeStream, hugeStream.size(), true); }),
         "jq -c .", jqHuge);
    // Rounds down to whole framed messages so the reader never ends in a partial message. For
    // example, with 3000-byte messages 5242880 / 3000 = 1747, which keeps 5241000 bytes.
    const std::string fiveMB = stream.substr(0, std::size_t(5 * kMB) / framed.size() * framed.size());
    // Timed only once (runs = 1) because of its cost; fed in chunks, each erase only moves what is
    // left of the last 64 KiB.
    line("erase-front reader, 64 KiB chunks (50 MB)", streamMB, secondsOf([&] { eraseFrontReader(stream, chunk); }, 1));
    line("erase-front reader, one read (5 MB only)", double(fiveMB.size()) / kMB,
         secondsOf([&] { eraseFrontReader(fiveMB, fiveMB.size()); }, 1));
    line("our reader, one read (the same 5 MB)", double(fiveMB.size()) / kMB,
         secondsOf([&] { readAndParse(fiveMB, fiveMB.size(), false); }));
    if (diagnosticsSeen == 0)
        std::printf("  (no diagnostics were parsed!)\n");

    // --- Keystrokes ------------------------------------------------------
    std::printf("\nper keystroke: minimalChange + a new LineIndex (ms), beside cmp + wc -l on the same texts\n");
    for (const int megabytes : {1, 10, 100}) {
        const std::string before = sourceText(std::size_t(megabytes * kMB));
        // Every keystroke keeps a full copy of the text, so 100 MB uses only 10 strokes and 11
        // copies.
        const int strokes = megabytes >= 100 ? 10 : 40;
        std::vector<std::string> texts{before};
        for (int k = 0; k < strokes; ++k) {
            std::string next = texts.back();
            // Each text is the one before with an 'x' added near the middle, moving 37 bytes
            // further each stroke, so successive changes fall in different places.
            next.insert(next.size() / 2 + std::size_t(k) * 37, 1, 'x');
            texts.push_back(std::move(next));
        }
        std::size_t sink = 0;
        // The whole stroke loop is timed and then divided by `strokes`, giving a time per
        // keystroke.
        const double ours = secondsOf([&] {
                                for (int k = 0; k < strokes; ++k) {
                                    const lsp::TextChange change = lsp::minimalChange(texts[std::size_t(k)],
                                                                                      texts[std::size_t(k) + 1]);
                                    const lsp::LineIndex index(texts[std::size_t(k) + 1]);
                                    sink += change.start + std::size_t(index.lineCount());
                                }
                            })
                            / strokes;
        // The same change computation, with the byte-loop line count in place of LineIndex, so the
        // gap between the two is the cost of the index.
        const double byteLoop = secondsOf([&] {
                                    for (int k = 0; k < strokes; ++k) {
                                        const lsp::TextChange change = lsp::minimalChange(texts[std::size_t(k)],
                                                                                          texts[std::size_t(k) + 1]);
                                        sink += change.start + byteLoopLineStarts(texts[std::size_t(k) + 1]);
                                    }
                                })
                                / strokes;
        const QString a = scratch.filePath("a.txt");
        const QString b = scratch.filePath("b.txt");
        writeFile(a, texts[0]);
        writeFile(b, texts[1]);
        // cmp on the first pair plus wc -l on the second text, each best of three, added together.
        const double peer = runPeer("cmp", {a, b}) + runPeer("wc", {"-l", b});
        // sink holds the results of both timed loops and is used in the output, so those results
        // are consumed.
        std::printf("  %3d MB: %8.3f ms   byte-loop line index %8.3f ms   cmp + wc -l %8.3f ms   ratio %6.2fx%s\n",
                    megabytes, ours * 1e3, byteLoop * 1e3, peer * 1e3, peer / ours, sink ? "" : " ");
    }

    // --- Formatting edits ------------------------------------------------
    {
        const std::string text = sourceText(std::size_t(5 * kMB));
        const lsp::LineIndex index(text);
        const int lines = index.lineCount() - 1;
        std::vector<lsp::TextEdit> edits;
        std::string after = text;
        const int step = std::max(1, lines / 10000);
        for (int l = 0; l < lines && edits.size() < 10000; l += step)
            edits.push_back({{l, 0, l, 4}, "\t"}); // four leading blanks (or the first word) become a tab
        // Last range first. The in-place loop relies on this, because it computes byte ranges
        // against the unedited text, and replacing a later range first leaves earlier offsets
        // unchanged.
        std::reverse(edits.begin(), edits.end());
        const double ours = secondsOf([&] { after = lsp::applyTextEdits(text, edits); });
        const double inPlace = secondsOf(
            [&] {
                std::string copy = text;
                for (const lsp::TextEdit& e : edits) { // already last range first
                    const auto [s, t] = lsp::byteRangeForLspRange(
                        text, index, e.range.startLine, e.range.startCharacter, e.range.endLine, e.range.endCharacter);
                    copy.replace(s, t - s, e.newText);
                }
                // The in-place result must match applyTextEdits, or the two timings would not be
                // for the same work.
                if (copy != after)
                    std::printf("  (in-place result differs!)\n");
            },
            1);
        const QString original = scratch.filePath("before.cpp");
        const QString edited = scratch.filePath("after.cpp");
        const QString diff = scratch.filePath("edits.diff");
        writeFile(original, text);
        writeFile(edited, after);
        // A unified diff between the texts before and after, made untimed, gives GNU patch the
        // same edits to apply.
        QProcess differ;
        differ.setStandardOutputFile(diff);
        differ.start("diff", {"-u", original, edited});
        differ.waitForFinished(600000);
        const double patch = runPeer("patch", {"-s", "-o", scratch.filePath("patched.cpp"), original, diff});
        QFile patched(scratch.filePath("patched.cpp"));
        // Checks that patch produced exactly the text from applyTextEdits; a mismatch is marked
        // "(differs!)" in the output.
        const bool same = patched.open(QIODevice::ReadOnly) && patched.readAll().toStdString() == after;
        std::printf("\napplyTextEdits: %zu edits on %.1f MB\n", edits.size(), double(text.size()) / kMB);
        std::printf("  ours %8.3f ms   in place %8.3f ms   GNU patch %8.3f ms%s   ratio %6.2fx\n", ours * 1e3,
                    inPlace * 1e3, patch * 1e3, same ? "" : " (differs!)", patch / ours);
    }
    return 0;
}
