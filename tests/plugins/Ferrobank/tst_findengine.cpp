// The find-in-files engine: the line matcher against its text rules, the
// byte scanner against the matcher line by line, and the worker walking real
// folders on its own thread.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "plugins/Ferrobank/engine/FileScanner.h"
#include "plugins/Ferrobank/engine/FindInFilesWorker.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"
#include "plugins/PluginTestFiles.h"
#include "support/FilePermissions.h"

using namespace ZOQ::findinfiles;
using ZOQ::plugin::SearchMode;
using ZOQ::plugin::SearchOptions;

namespace {

SearchOptions options(SearchMode mode = SearchMode::Normal, bool matchCase = false, bool wholeWord = false)
{
    SearchOptions o;
    o.mode = mode;
    o.matchCase = matchCase;
    o.wholeWord = wholeWord;
    return o;
}

// Collects what the worker reports. files and matches stay -1 until the finished signal arrives,
// so a report of zero can be told apart from no report at all. hitsAfterFinish turns true for any
// batch that arrives after finished or after the test has asked to cancel.
struct Outcome {
    QList<FileHit> hits;
    int batches = 0;
    int files = -1;
    int matches = -1;
    bool canceled = false;
    bool truncated = false;
    bool finished = false;
    bool hitsAfterFinish = false;
};

// One worker on a real thread, as the plug-in runs it; the receiver plays
// the results panel and takes every batch unless told to hold back.
class Run {
public:
    // The worker runs its run slot when the thread starts. Both result signals are queued to the
    // receiver, which lives on the test thread, so the lambdas run only while that thread
    // processes events (see wait). With takeBatches false, flow->taken is never raised, so it acts
    // like a panel that never consumes a batch.
    explicit Run(FindRequest request, bool takeBatches = true)
        : flow(std::make_shared<BatchFlow>())
        , thread(new QThread)
        , worker(new FindInFilesWorker(std::move(request), flow))
    {
        // The move must come before the thread starts, so that run executes on the worker thread
        // and not on the test thread.
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &FindInFilesWorker::run);
        QObject::connect(
            worker, &FindInFilesWorker::hits, &receiver,
            [this, takeBatches](QList<FileHit> const& batch) {
                // Checked before the batch is added, so a batch that lands after finished, or
                // after cancel was requested, is flagged even when it holds no hits.
                out.hitsAfterFinish = out.hitsAfterFinish || out.finished || cancelSent;
                out.hits += batch;
                ++out.batches;
                if (takeBatches)
                    flow->taken.fetch_add(1);
            },
            Qt::QueuedConnection);
        QObject::connect(
            worker, &FindInFilesWorker::finished, &receiver,
            [this](int files, int matches, bool canceled, bool truncated) {
                out.files = files;
                out.matches = matches;
                out.canceled = canceled;
                out.truncated = truncated;
                out.finished = true;
            },
            Qt::QueuedConnection);
        // A direct connection: quit is called on the worker's own thread as soon as finished is
        // emitted, without waiting for the test thread's event loop.
        QObject::connect(worker, &FindInFilesWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
        thread->start();
    }
    // The worker is asked to cancel and the thread is joined before anything is deleted. This
    // keeps the worker from being deleted while run is still executing on its thread.
    ~Run()
    {
        worker->cancel();
        thread->wait();
        delete worker;
        delete thread;
    }
    // Events have to be pumped because every result signal is queued to the test thread. It polls
    // in 10 ms slices and returns false if finished has not arrived within ms.
    bool wait(int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!out.finished && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return out.finished;
    }
    // Batches already posted are delivered before cancelSent is set. From then on, only batches
    // sent afterwards count as arriving after the cancel.
    void cancel()
    {
        QCoreApplication::processEvents();
        cancelSent = true;
        worker->cancel();
    }

    Outcome out;
    // Shared between the test and the worker. It is declared before worker, so it is built before
    // the worker's initializer passes it in.
    std::shared_ptr<BatchFlow> flow;
    QObject receiver;
    QThread* thread;
    FindInFilesWorker* worker;
    bool cancelSent = false;
};

// Filters left empty are taken by the worker as "*.*" (see workerSearchesTheFilesOfTheFilters).
// The options default to a normal, caseless, non-word search.
FindRequest request(QString const& dir, QString const& query, QString const& filters = {}, SearchOptions o = options())
{
    FindRequest r;
    r.query = query;
    r.directory = dir;
    r.filters = filters;
    r.options = o;
    return r;
}

// One file can give many hits, so paths are deduplicated. They are also sorted, so the comparison
// does not depend on walk order.
QStringList relativePaths(QString const& root, QList<FileHit> const& hits)
{
    QStringList paths;
    for (FileHit const& hit : hits) {
        const QString rel = QDir(root).relativeFilePath(hit.path);
        if (!paths.contains(rel))
            paths << rel;
    }
    paths.sort();
    return paths;
}

// What the scanner finds in a text, as "line:column:byteColumn:text".
QStringList scanned(LineMatcher const& matcher, QByteArray const& text)
{
    QStringList found;
    BufferScanner scanner(matcher.fresh());
    scanner.scan(
        std::string_view(text.constData(), std::size_t(text.size())), 1,
        [&](std::int64_t line, std::string_view lineText, std::int64_t start, std::int64_t length) {
            const FileHit hit = makeHit({}, 0, line, lineText, start, length, matcher.regex);
            found << QStringLiteral("%1:%2:%3:%4").arg(hit.line).arg(hit.column).arg(hit.byteColumn).arg(hit.lineText);
            return true;
        });
    return found;
}

// The same, line by line through the matcher's text interface.
QStringList reference(LineMatcher const& matcher, QByteArray const& text)
{
    QStringList found;
    // Splitting "a\nb\n" gives "a", "b" and an empty last element. That empty element is dropped,
    // but a last line without a newline is kept.
    QList<QByteArray> lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines[i];
        // A CR is stripped only from lines that a LF ends. The data's final "tail cat t\r" has no
        // LF after it, so it keeps its CR, and a lone CR inside a line, as in "t\rcat", stays as
        // well.
        if (i + 1 < lines.size() || text.endsWith('\n')) {
            if (bytes.endsWith('\r'))
                bytes.chop(1);
        }
        const QString line = QString::fromUtf8(bytes);
        const auto [start, length] = matcher.firstMatch(line);
        if (start < 0)
            continue;
        // Literal starts count UTF-16 units, so the byte column is found by encoding the prefix:
        // in "äb cat" the start 3 becomes 4 bytes. Regex starts already count bytes, as the "regex
        // after non-ASCII counts bytes" row shows.
        const int byteColumn = matcher.regex ? start : int(line.left(start).toUtf8().size());
        // Both columns are reported 1-based, the same as the scanner's hits.
        found << QStringLiteral("%1:%2:%3:%4").arg(i + 1).arg(start + 1).arg(byteColumn + 1).arg(line);
    }
    return found;
}

} // namespace

// Each slot is a separate case that Qt Test runs in declaration order, with its _data rows where
// it has them.
class TestFindEngine : public QObject {
    Q_OBJECT

private slots:
    // Mode is passed as the integer value of SearchMode: rows named regex use 2, literal rows use
    // 0, and the extended row uses 1. A start of -1 with length 0 means no match.
    void matcherFindsTheFirstMatchOfALine_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");

        // Only the first hit of a line counts: "xab ab ab" gives start 1, not the later two.
        QTest::newRow("first of three") << "ab" << 0 << false << false << "xab ab ab" << 1 << 2;
        QTest::newRow("case folded") << "NEEDLE" << 0 << false << false << "a needle" << 2 << 6;
        QTest::newRow("case kept") << "NEEDLE" << 0 << true << false << "a needle" << -1 << 0;
        QTest::newRow("word in sentence") << "cat" << 0 << false << true << "a cat." << 2 << 3;
        QTest::newRow("word inside concat") << "cat" << 0 << false << true << "concat" << -1 << 0;
        // Whole word counts an underscore and a non-ASCII letter such as é as word characters, so
        // "cat_1" and "écat" do not match.
        QTest::newRow("word before underscore") << "cat" << 0 << false << true << "cat_1" << -1 << 0;
        QTest::newRow("word after letter e-acute") << "cat" << 0 << false << true << "écat" << -1 << 0;
        QTest::newRow("word later on the line") << "cat" << 0 << false << true << "concat cat" << 7 << 3;
        QTest::newRow("literal after non-ASCII counts UTF-16") << "cat" << 0 << false << false << "äb cat" << 3 << 3;
        QTest::newRow("regex after non-ASCII counts bytes") << "cat" << 2 << false << false << "äb cat" << 4 << 3;
        // Whole word has no effect on a regex: "cat" still matches inside "concat" at 3.
        QTest::newRow("regex ignores whole word") << "cat" << 2 << false << true << "concat" << 3 << 3;
        // An empty regex match at the start of a line is still a hit, reported as (0, 0).
        QTest::newRow("regex empty match") << "x*" << 2 << false << false << "abc" << 0 << 0;
        QTest::newRow("regex case folded") << "N[e]+DLE" << 2 << false << false << "a needle" << 2 << 6;
        // In the extended mode "\t" in the query becomes a tab, so the three characters "a", tab,
        // "b" in "x a\tb" match from 2.
        QTest::newRow("extended tab") << "a\\tb" << 1 << false << false << "x a\tb" << 2 << 3;
    }
    void matcherFindsTheFirstMatchOfALine()
    {
        QFETCH(QString, query);
        QFETCH(int, mode);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(QString, line);
        QFETCH(int, start);
        QFETCH(int, length);
        const auto matcher = LineMatcher::create(query, options(SearchMode(mode), matchCase, wholeWord));
        QVERIFY(matcher);
        QCOMPARE(matcher->firstMatch(line), std::make_pair(start, length));
    }

    void brokenUtf8KeepsMatchesOnTheLinesBytes()
    {
        // A Latin-1 e-acute before the match decodes to a replacement
        // character; the match still lies at the line's own bytes.
        const auto matcher = LineMatcher::create(QStringLiteral("café"), options());
        QVERIFY(matcher);
        using Match = std::pair<std::int64_t, std::int64_t>;
        // Start and length count the line's bytes. The lone E9 byte and the space put "c" at byte
        // 2, and "caf" plus the two-byte é gives length 5.
        QCOMPARE(matcher->firstMatchUtf8("\xE9 caf\xC3\xA9"), Match(2, 5));
        // A sequence cut short before the match, a four-byte character after it.
        QCOMPARE(matcher->firstMatchUtf8("\xF0\x9F CAF\xC3\x89 \xF0\x9F\x98\x80"), Match(3, 5));
        // At the end of a broken line the match used to reach past it.
        QCOMPARE(matcher->firstMatchUtf8("\xE9\xE9\xE9"
                                         "caf\xC3\xA9"),
                 Match(3, 5));
        const QByteArray text("x\n\xE9\xE9 caf\xC3\xA9\n");
        // The two broken bytes each decode to one replacement character, so "c" is UTF-16 column
        // 4. As it also follows three bytes, the byte column is 4 too.
        QCOMPARE(scanned(*matcher, text),
                 QStringList{QStringLiteral("2:4:4:") + QString::fromUtf8("\xE9\xE9 caf\xC3\xA9")});
    }

    void matcherRefusesEmptyAndBrokenPatterns()
    {
        // An empty query is refused. A pattern that does not compile is refused only in regex
        // mode; in normal mode "a(b" is plain text.
        QVERIFY(!LineMatcher::create({}, options()));
        QVERIFY(!LineMatcher::create(QStringLiteral("a(b"), options(SearchMode::Regex)));
        QVERIFY(LineMatcher::create(QStringLiteral("a(b"), options()));
    }

    // The byte scanner must give exactly what the matcher gives line by line.
    void scannerAgreesWithTheMatcherLineByLine_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        // The query set covers case folding, whole word, non-ASCII letters, CR handling, anchors,
        // empty matches and regexes with literal parts inside them.
        QTest::newRow("literal") << "cat" << 0 << false << false;
        QTest::newRow("literal case") << "Cat" << 0 << true << false;
        QTest::newRow("literal word") << "cat" << 0 << false << true;
        QTest::newRow("literal non-ASCII") << "ät" << 0 << false << false;
        QTest::newRow("literal non-ASCII case") << "Ät" << 0 << true << false;
        QTest::newRow("literal Kelvin folds to k") << "kat" << 0 << false << false;
        QTest::newRow("literal crossing CR") << "t\\r" << 1 << false << false;
        QTest::newRow("regex") << "c[a-z]t" << 2 << false << false;
        QTest::newRow("regex anchored") << "^cat" << 2 << false << false;
        QTest::newRow("regex line end") << "at$" << 2 << false << false;
        QTest::newRow("regex class with line feed") << "t[^x]c" << 2 << false << false;
        QTest::newRow("regex empty") << "q*" << 2 << false << false;
        QTest::newRow("regex word") << "\\bcat\\b" << 2 << true << false;
        QTest::newRow("regex literal inside") << "co(n)cat ca" << 2 << false << false;
        QTest::newRow("regex literal needs its line") << "ncat.*ca" << 2 << false << false;
        QTest::newRow("regex optional letter") << "tails? cat" << 2 << false << false;
        QTest::newRow("regex counted") << "cat{1} t{1,2}" << 2 << false << false;
        QTest::newRow("regex literal caseless Kelvin") << "KAT" << 2 << false << false;
        QTest::newRow("regex literal case kept") << "Cat" << 2 << true << false;
    }
    void scannerAgreesWithTheMatcherLineByLine()
    {
        QFETCH(QString, query);
        QFETCH(int, mode);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        // The text mixes plain LF endings, a CRLF line, a CR inside a line, broken UTF-8, an empty
        // line and a last line ending in a CR with no LF.
        const QByteArray text = "cat concat cat\n"
                                "CAT\r\n"
                                "no match here\n"
                                "t\rcat\n"
                                "\xC3\xA4t cat_1 \xC3\xA9"
                                "cat \xC3\x84t\n"
                                "\xE2\x84\xAA"
                                "at and Kat\n"
                                "\n"
                                "tail cat t\r";
        const auto matcher = LineMatcher::create(query, options(SearchMode(mode), matchCase, wholeWord));
        QVERIFY(matcher);
        QCOMPARE(scanned(*matcher, text), reference(*matcher, text));
    }

    // Letter case ignored beyond ASCII: the byte scanner probes for the lead
    // bytes of every character that folds alike and must still find exactly
    // the lines and columns the text comparison finds, with the expected
    // hits written out so that the comparison itself is checked too.
    void caselessScanAcrossScripts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QStringList>("expected"); // "line:column:byteColumn"
        // Expected positions are "line:column:byteColumn", 1-based. A column counts UTF-16 units,
        // a byte column counts UTF-8 bytes.
        QTest::newRow("Latin-1 letters") << QString::fromUtf8("ÄRGER") << 0 << false
                                         << QStringList{"1:1:1", "2:5:5", "11:3:3"};
        QTest::newRow("e-acute") << QString::fromUtf8("CAFÉ") << 0 << false << QStringList{"3:1:1", "12:3:3"};
        QTest::newRow("e-acute as a word") << QString::fromUtf8("café") << 0 << true << QStringList{"3:1:1"};
        QTest::newRow("sharp s is not ss")
            << QString::fromUtf8("straße") << 0 << false << QStringList{"4:1:1", "5:1:1"};
        QTest::newRow("ss is not sharp s") << QStringLiteral("STRASSE") << 0 << false << QStringList{"6:1:1"};
        QTest::newRow("Greek with final sigma")
            << QString::fromUtf8("ΟΔΟΣ") << 0 << false << QStringList{"7:1:1", "8:3:4"};
        // "10:4:4": the two broken bytes each decode to one replacement character and take one
        // byte each, so after the space both columns are 4.
        QTest::newRow("Cyrillic") << QString::fromUtf8("привет") << 0 << false << QStringList{"9:1:1", "10:4:4"};
        QTest::newRow("Kelvin sign and long s")
            << QString::fromUtf8("ſkat") << 0 << false << QStringList{"13:1:1", "14:4:4"};
        QTest::newRow("ASCII query, long s in the text")
            << QStringLiteral("SKAT") << 0 << false << QStringList{"13:1:1", "14:4:4"};
        QTest::newRow("Angstrom sign folds to a-ring")
            << QString::fromUtf8("å") << 0 << false << QStringList{"15:1:1", "16:2:2"};
        QTest::newRow("regex literal and Kelvin")
            << QStringLiteral("SKA[t]") << 2 << false << QStringList{"13:1:1", "14:4:4"};
    }
    void caselessScanAcrossScripts()
    {
        QFETCH(QString, query);
        QFETCH(int, mode);
        QFETCH(bool, wholeWord);
        QFETCH(QStringList, expected);
        const QByteArray text = "\xC3\xA4rger\n"        // 1 ärger
                                "der \xC3\x84RGER\n"    // 2 der ÄRGER
                                "caf\xC3\xA9 au lait\n" // 3 café
                                "STRA\xC3\x9F"
                                "E\n" // 4 STRAßE
                                "STRA\xE1\xBA\x9E"
                                "E\n"                                                 // 5 STRAẞE (capital sharp s)
                                "strasse\n"                                           // 6
                                "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82\n"                  // 7 οδος (final sigma)
                                "\xCE\xB7 \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 x\n"       // 8 η ΟΔΟΣ x
                                "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2!\n" // 9 ПРИВЕТ!
                                "\xE9\xE9 \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n" // 10 broken, привет
                                "\xC3\x28\xC3\xA4RGER\n" // 11 a cut sequence, then ÄRGER
                                "\xE9 CAF\xC3\x89s\n"    // 12 a Latin-1 byte, then CAFÉs
                                "\xC5\xBF\xE2\x84\xAA"
                                "AT\n"           // 13 ſKAT with the long s and the Kelvin sign
                                "ab sKaT\n"      // 14
                                "\xE2\x84\xAB\n" // 15 Angstrom sign
                                "x\xC3\x85\n"    // 16 Å
                                "ordinary line\n";
        // Match case is always off here, because every row checks caseless folding.
        const auto matcher = LineMatcher::create(query, options(SearchMode(mode), false, wholeWord));
        QVERIFY(matcher);
        const QStringList found = scanned(*matcher, text);
        QStringList positions;
        for (QString const& hit : found)
            positions << hit.section(QLatin1Char(':'), 0, 2);
        QCOMPARE(positions, expected);
        // Line by line through the matcher, on the lines' own bytes.
        QStringList byLine;
        QList<QByteArray> lines = text.split('\n');
        // The text ends with a LF, so the last split element is empty and is dropped.
        lines.removeLast();
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray& bytes = lines[i];
            // The lines' raw bytes are passed without decoding, so broken lines like 10 to 12 are
            // checked on their own bytes, the same as the scanner sees them.
            const auto [start, length] = matcher->firstMatchUtf8(
                std::string_view(bytes.constData(), std::size_t(bytes.size())));
            if (start >= 0) {
                const FileHit hit = makeHit({}, 0, i + 1,
                                            std::string_view(bytes.constData(), std::size_t(bytes.size())), start,
                                            length, matcher->regex);
                byLine << QStringLiteral("%1:%2:%3").arg(hit.line).arg(hit.column).arg(hit.byteColumn);
            }
        }
        QCOMPARE(positions, byLine);
    }

    void workerSearchesTheFilesOfTheFilters()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        plugintest::write(root + "/x.cpp", "int needle;\n");
        plugintest::write(root + "/y.h", "// needle\n");
        plugintest::write(root + "/Makefile", "needle:\n");
        plugintest::write(root + "/.hid/z.cpp", "needle\n");
        plugintest::write(root + "/.hidden.cpp", "needle\n");
        plugintest::write(root + "/n.TXT", "needle\n");
        plugintest::write(root + "/sub/w.cpp", "a\nb needle\n");
        // A link to a file, a link to a folder and a dangling link. The expected result keeps the
        // file link, and the files count of 4 shows that the linked folder and the dangling link
        // add nothing.
        QVERIFY(QFile::link(root + "/x.cpp", root + "/sub/link.cpp"));
        QVERIFY(QFile::link(root + "/sub", root + "/linkdir"));
        QVERIFY(QFile::link(root + "/missing.cpp", root + "/broken.cpp"));

        Run run(request(root, "needle", "*.cpp;*.h"));
        QVERIFY(run.wait());
        // .hid/z.cpp and .hidden.cpp are missing, so hidden folders and files are skipped.
        // Makefile does not fit the filters.
        QCOMPARE(relativePaths(root, run.out.hits), (QStringList{"sub/link.cpp", "sub/w.cpp", "x.cpp", "y.h"}));
        QCOMPARE(run.out.files, 4);
        QCOMPARE(run.out.matches, 4);

        // Blanks, empty entries and both ";" and "," as separators are accepted around a filter.
        Run headers(request(root, "needle", " ; *.h , "));
        QVERIFY(headers.wait());
        QCOMPARE(relativePaths(root, headers.out.hits), QStringList{"y.h"});

        // No filter is "*.*": no Makefile; the filter ignores letter case.
        Run all(request(root, "needle"));
        QVERIFY(all.wait());
        QCOMPARE(relativePaths(root, all.out.hits),
                 (QStringList{"n.TXT", "sub/link.cpp", "sub/w.cpp", "x.cpp", "y.h"}));
        Run text(request(root, "needle", "*.txt"));
        QVERIFY(text.wait());
        QCOMPARE(relativePaths(root, text.out.hits), QStringList{"n.TXT"});

        // recurse false keeps the walk at the top folder: sub/w.cpp and sub/link.cpp drop out, and
        // y.h does not fit "*.cpp".
        FindRequest flat = request(root, "needle", "*.cpp");
        flat.recurse = false;
        Run top(flat);
        QVERIFY(top.wait());
        QCOMPARE(relativePaths(root, top.out.hits), QStringList{"x.cpp"});
    }

    // A file the walk lists but the user may not read is left out, not
    // counted; a name that is no valid UTF-8 is still opened by its bytes.
    void workerLeavesOutUnreadableFilesAndOpensAnyName()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        QTemporaryDir dir;
        const QString root = dir.path();
        plugintest::write(root + "/a.cpp", "needle\n");
        plugintest::write(root + "/locked.cpp", "needle\n");
        // With every permission removed, locked.cpp is listed by the walk but cannot be read. It
        // is left out of both counts, which stay at 2.
        QVERIFY(QFile::setPermissions(root + "/locked.cpp", QFileDevice::Permissions{}));
        // The E9 byte makes a name that is not valid UTF-8, so it is created through the C library
        // from raw bytes. The hit's path shows it with U+FFFD, as the comparison below expects.
        const std::string odd = QFile::encodeName(root).toStdString() + "/caf\xE9.cpp";
        {
            FILE* file = std::fopen(odd.c_str(), "w");
            QVERIFY(file);
            std::fputs("a\nneedle\n", file);
            std::fclose(file);
        }
        Run run(request(root, "needle", "*.cpp"));
        QVERIFY(run.wait());
        QCOMPARE(run.out.files, 2);
        QCOMPARE(run.out.matches, 2);
        QStringList names;
        for (FileHit const& hit : run.out.hits)
            names << QFileInfo(hit.path).fileName() + QLatin1Char(':') + QString::number(hit.line);
        names.sort();
        QCOMPARE(names, (QStringList{"a.cpp:1", QStringLiteral("caf") + QChar(0xFFFD) + QStringLiteral(".cpp:2")}));
        QVERIFY(QFile::setPermissions(root + "/locked.cpp", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(std::remove(odd.c_str()), 0); // a name Qt's own removal cannot spell
    }

    void workerReadsLineEndsAndEncodings()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        plugintest::write(root + "/crlf.txt", "one\r\ntwo needle\r\nthree\r\n");
        // A UTF-16 little-endian BOM, followed by the text's UTF-16 code units.
        QByteArray utf16("\xFF\xFE", 2);
        const QString text = QStringLiteral("first\näb needle\n");
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        plugintest::write(root + "/wide.txt", utf16);
        plugintest::write(root + "/bom8.txt", "\xEF\xBB\xBFneedle at start\n");

        Run run(request(root, "needle", "*.txt"));
        QVERIFY(run.wait());
        QCOMPARE(run.out.hits.size(), 3);
        for (FileHit const& hit : run.out.hits) {
            if (hit.path.endsWith("crlf.txt")) {
                // The CR of each CRLF is dropped from the hit's text.
                QCOMPARE(hit.line, 2);
                QCOMPARE(hit.lineText, QStringLiteral("two needle"));
            } else if (hit.path.endsWith("wide.txt")) {
                QCOMPARE(hit.line, 2);
                // "ä" is one UTF-16 unit but two bytes once decoded, so "needle" sits at column 4
                // and byte column 5.
                QCOMPARE(hit.column, 4);
                QCOMPARE(hit.byteColumn, 5);
                QCOMPARE(hit.lineText, QStringLiteral("äb needle"));
            } else {
                // The UTF-8 BOM is not counted: the match starts at column 1 and the text holds no
                // BOM.
                QCOMPARE(hit.column, 1);
                QCOMPARE(hit.lineText, QStringLiteral("needle at start"));
            }
        }
    }

    // A binary file would fill the panel with garbage and its memory with
    // one huge "line"; a very long line keeps a short text but its true column.
    void workerSkipsBinaryFilesAndShortensLongLines()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // Seventeen bytes with a NUL inside. The file is counted as scanned (files is 2), but it
        // gives no hit.
        plugintest::write(root + "/blob.txt", QByteArray("needle\0\x01\x02 needle\n", 17));
        QByteArray longLine(300000, 'a');
        longLine += " needle tail\n";
        plugintest::write(root + "/long.txt", longLine);

        Run run(request(root, "needle", "*.txt"));
        QVERIFY(run.wait());
        QCOMPARE(run.out.files, 2);
        QCOMPARE(run.out.hits.size(), 1);
        const FileHit hit = run.out.hits.first();
        QVERIFY(hit.path.endsWith("long.txt"));
        // 300000 letters and a space come before "needle", so it starts at index 300001, reported
        // 1-based as 300002 in both counts since all of them are ASCII.
        QCOMPARE(hit.column, 300002);
        QCOMPARE(hit.byteColumn, 300002);
        QVERIFY(hit.lineText.size() <= kMaxLineText);
        QVERIFY(hit.lineText.contains("needle tail"));
    }

    void workerStopsAtTheHitLimit()
    {
        QTemporaryDir dir;
        QByteArray many;
        for (int i = 0; i < 12500; ++i)
            many += "hit " + QByteArray::number(i) + "\n";
        plugintest::write(dir.path() + "/a.txt", many);
        plugintest::write(dir.path() + "/b.txt", many);
        // Two files of 12500 hits each give 25000 candidates in all. The match count and the hits
        // stop at kMaxHits, and both files are still counted.
        Run run(request(dir.path(), "hit"));
        QVERIFY(run.wait());
        QCOMPARE(run.out.matches, kMaxHits);
        QCOMPARE(run.out.hits.size(), kMaxHits);
        QVERIFY(run.out.truncated);
        QVERIFY(!run.out.canceled);
        QCOMPARE(run.out.files, 2);
        // Hits come in walk order, each file's in line order.
        for (int i = 1; i < run.out.hits.size(); ++i) {
            const FileHit& a = run.out.hits[i - 1];
            const FileHit& b = run.out.hits[i];
            QVERIFY(a.path != b.path || a.line < b.line);
        }

        // Exactly the limit is truncated too.
        QTemporaryDir exact;
        QByteArray lines;
        // Exactly kMaxHits hits and nothing after them: reaching the limit alone sets truncated.
        for (int i = 0; i < kMaxHits; ++i)
            lines += "hit\n";
        plugintest::write(exact.path() + "/c.txt", lines);
        Run full(request(exact.path(), "hit"));
        QVERIFY(full.wait());
        QCOMPARE(full.out.matches, kMaxHits);
        QVERIFY(full.out.truncated);
    }

    // Stop must work inside one huge file, and nothing may follow it.
    void cancelStopsInsideAHugeFile()
    {
        QTemporaryDir dir;
        {
            QFile file(dir.path() + "/huge.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray block;
            for (int i = 0; i < 20000; ++i)
                block += "a line of text with no match in it at all, just words\n";
            // Grown in 20000-line blocks until the file reaches 200 MiB, so that one file takes
            // the worker far longer than the 100 ms wait.
            while (file.size() < 200LL * 1024 * 1024)
                QVERIFY(file.write(block) == block.size());
        }
        // The pattern never matches the filler, which has " w" but never " wq" or " xq". The
        // worker therefore scans on without sending hits until it is canceled.
        FindRequest r = request(dir.path(), "\\s(w|x)q", {}, options(SearchMode::Regex));
        Run run(r);
        QTest::qWait(100);
        QVERIFY(!run.out.finished);
        QElapsedTimer timer;
        timer.start();
        run.cancel();
        QVERIFY(run.wait(5000));
        QVERIFY2(timer.elapsed() < 1000, QByteArray::number(timer.elapsed()).constData());
        QVERIFY(run.out.canceled);
        QVERIFY(!run.out.truncated);
        QVERIFY(!run.out.hitsAfterFinish);
    }

    // Without a taker, the worker sends two batches and a third, then waits;
    // a cancel ends the wait.
    void backPressureHoldsTheWorkerUntilCanceled()
    {
        QTemporaryDir dir;
        for (int f = 0; f < 40; ++f) {
            QByteArray lines;
            for (int i = 0; i < 200; ++i)
                lines += "hit\n";
            plugintest::write(dir.path() + QStringLiteral("/f%1.txt").arg(f), lines);
        }
        // 40 files of 200 hits each give 8000 hits. With no batch taken, the count stays at 3 both
        // before and after the cancel.
        Run run(request(dir.path(), "hit"), false);
        QTest::qWait(400);
        QVERIFY(!run.out.finished);
        QCOMPARE(run.out.batches, 3);
        run.cancel();
        QVERIFY(run.wait(2000));
        QVERIFY(run.out.canceled);
        QCOMPARE(run.out.batches, 3);
    }

    void workerEndsAtOnceOnBadRequests()
    {
        QTemporaryDir dir;
        plugintest::write(dir.path() + "/a.txt", "x\n");
        // An empty folder, an empty query, a regex that does not compile and a folder that does
        // not exist. Each must end with finished and zero counts, with neither canceled nor
        // truncated set.
        for (FindRequest r :
             {request({}, "x"), request(dir.path(), {}), request(dir.path(), "a(", {}, options(SearchMode::Regex)),
              request(dir.path() + "/missing", "x")}) {
            Run run(r);
            QVERIFY(run.wait());
            QCOMPARE(run.out.files, 0);
            QCOMPARE(run.out.matches, 0);
            QVERIFY(!run.out.canceled && !run.out.truncated);
        }
    }
};

// No widgets are needed. Queued results reach the test thread through the processEvents calls in
// Run::wait and Run::cancel.
QTEST_GUILESS_MAIN(TestFindEngine)
#include "tst_findengine.moc"
