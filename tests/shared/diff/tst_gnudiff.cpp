// The edit distance is unique, so on every generated pair the lines in our
// hunks must add up to the "<" and ">" lines of GNU diff --minimal.

#include "shared/diff/Diff.h"

#include <QtTest>

#include <random>
#include <string>
#include <vector>

using namespace ZOQ::diff;

namespace {

// A small vocabulary makes equal lines common, so the diff must choose among many possible
// matches; pairs such as Name and NAME differ only in letter case.
const char* const words[] = {"if",          "else",        "return", "value", "count", "{",  "}",    "int",
                             "x",           "y",           "=",      "+",     "0;",    "1;", "Name", "NAME",
                             "caf\xC3\xA9", "CAF\xC3\x89", "//",     "end",   "loop",  "(a)"};

// About one line in ten is empty and one in ten is a lone "}", so exact duplicates are frequent;
// the rest join 1 to 6 words, with a tab instead of a space about one time in eight.
std::string randomLine(std::mt19937& random)
{
    const int kind = int(random() % 10);
    if (kind == 0)
        return {};
    if (kind == 1)
        return "}";
    std::string line;
    const int count = 1 + int(random() % 6);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += random() % 8 == 0 ? "\t" : " ";
        line += words[random() % std::size(words)];
    }
    return line;
}

// Returns one of four white-space-only variants: two leading spaces, a trailing space and tab,
// each space made a tab plus a trailing space, or all spaces dropped plus a trailing form feed.
std::string respaced(std::string line, std::mt19937& random)
{
    switch (random() % 4) {
    case 0:
        return "  " + line;
    case 1:
        return line + " \t";
    case 2:
        for (char& c : line) {
            if (c == ' ')
                c = '\t';
        }
        return line + " ";
    default: {
        std::string out;
        for (char c : line) {
            if (c != ' ')
                out += c;
        }
        return out + "\f";
    }
    }
}

// Each character costs one draw: an upper-case ASCII letter always becomes lower case, while a
// lower-case one is raised only on an even draw, so lines without ASCII letters come back
// unchanged.
std::string recased(std::string line, std::mt19937& random)
{
    for (char& c : line) {
        if (random() % 2 == 0 && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return line;
}

// A changed copy of the lines: single lines replaced, deleted and added at
// scattered places, blocks inserted, deleted and moved, and white-space-only
// or case-only changes, as the edit kinds ask.
std::vector<std::string> edited(std::vector<std::string> lines, QString const& kinds, std::mt19937& random)
{
    // With mixed, all four kinds run in the order below, so later edits can land on lines that
    // earlier ones already changed.
    const bool mixed = kinds == QLatin1String("mixed");
    auto has = [&](char const* kind) { return mixed || kinds == QLatin1String(kind); };
    if (has("scattered")) {
        // The bound is re-read after each edit; 3000 lines give about 60 edits, and below 50 lines
        // the loop never runs, so the modulo never sees an empty vector.
        for (int i = 0; i < int(lines.size()) / 50; ++i) {
            const std::size_t at = random() % lines.size();
            switch (random() % 3) {
            case 0:
                lines[at] = randomLine(random);
                break;
            case 1:
                lines.erase(lines.begin() + std::ptrdiff_t(at));
                break;
            default:
                lines.insert(lines.begin() + std::ptrdiff_t(at), randomLine(random));
            }
        }
    }
    if (has("blocks")) {
        // Rounds 0, 3, 6 and 9 insert new random blocks, rounds with i % 3 == 1 move a block and
        // the rest delete one.
        for (int i = 0; i < 12; ++i) {
            const std::size_t at = random() % lines.size();
            // Blocks are 5 to 44 lines, cut to what lies after at; at 2990 in 3000 lines, at most
            // 10.
            const std::size_t length = std::min<std::size_t>(5 + random() % 40, lines.size() - at);
            if (i % 3 == 0) {
                std::vector<std::string> block;
                for (std::size_t j = 0; j < length; ++j)
                    block.push_back(randomLine(random));
                lines.insert(lines.begin() + std::ptrdiff_t(at), block.begin(), block.end());
            } else {
                const std::vector<std::string> block(lines.begin() + std::ptrdiff_t(at),
                                                     lines.begin() + std::ptrdiff_t(at + length));
                lines.erase(lines.begin() + std::ptrdiff_t(at), lines.begin() + std::ptrdiff_t(at + length));
                if (i % 3 == 1) {
                    const std::size_t to = random() % lines.size();
                    lines.insert(lines.begin() + std::ptrdiff_t(to), block.begin(), block.end());
                }
            }
        }
    }
    if (has("whitespace")) {
        for (std::string& line : lines) {
            if (random() % 15 == 0)
                line = respaced(line, random);
        }
    }
    if (has("case")) {
        for (std::string& line : lines) {
            if (random() % 15 == 0)
                line = recased(line, random);
        }
    }
    return lines;
}

// The last line gets a terminator too, so every text ends with a break of the chosen style.
QByteArray joined(std::vector<std::string> const& lines, bool crlf)
{
    QByteArray text;
    for (std::string const& line : lines) {
        text += QByteArray::fromStdString(line);
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}

bool writeFile(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestGnuDiffOracle : public QObject {
    Q_OBJECT

private slots:
    // Five edit kinds, two break styles and three flag sets give 30 rows; the running number only
    // keeps the tags distinct.
    void changedLinesMatchMinimalDiff_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("flags");
        int seed = 1;
        for (const char* kinds : {"scattered", "blocks", "whitespace", "case", "mixed"}) {
            for (bool crlf : {false, true}) {
                for (const char* flags : {"", "w", "i"}) {
                    QTest::addRow("%s %s -%s #%d", kinds, crlf ? "CRLF" : "LF", *flags ? flags : "-", seed)
                        << QString::fromLatin1(kinds) << crlf << QString::fromLatin1(flags);
                    ++seed;
                }
            }
        }
    }

    void changedLinesMatchMinimalDiff()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, crlf);
        QFETCH(QString, flags);
        // Seeding from the tag gives each row its own text, reproducible from that tag.
        std::mt19937 random(std::uint32_t(qHash(QString::fromUtf8(QTest::currentDataTag()))));
        std::vector<std::string> oldLines;
        for (int i = 0; i < 3000; ++i)
            oldLines.push_back(randomLine(random));
        const std::vector<std::string> newLines = edited(oldLines, kinds, random);
        const QByteArray oldText = joined(oldLines, crlf);
        const QByteArray newText = joined(newLines, crlf);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString oldPath = dir.filePath(QStringLiteral("old.txt"));
        const QString newPath = dir.filePath(QStringLiteral("new.txt"));
        QVERIFY(writeFile(oldPath, oldText));
        QVERIFY(writeFile(newPath, newText));

        // --strip-trailing-cr drops the CR of each CR LF, so CRLF rows must give the LF count;
        // --minimal asks for a smallest edit.
        QStringList arguments{QStringLiteral("--minimal"), QStringLiteral("--strip-trailing-cr")};
        if (!flags.isEmpty())
            arguments << QLatin1Char('-') + flags;
        arguments << oldPath << newPath;
        QProcess gnuDiff;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The C locale fixes how GNU diff classifies white space and folds case, whatever the
        // host's locale.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        gnuDiff.setProcessEnvironment(environment);
        gnuDiff.start(QStringLiteral("diff"), arguments);
        QVERIFY2(gnuDiff.waitForFinished(120000), "GNU diff did not finish");
        // Exit code 0 means equal and 1 differing; anything else fails with diff's error output as
        // the message.
        QVERIFY2(gnuDiff.exitStatus() == QProcess::NormalExit && gnuDiff.exitCode() <= 1,
                 gnuDiff.readAllStandardError().constData());
        qint64 expected = 0;
        // Normal output prints each removed line after "<" and each added line after ">"; headers
        // and "---" separators start with neither.
        for (const QByteArray& line : gnuDiff.readAllStandardOutput().split('\n')) {
            if (line.startsWith('<') || line.startsWith('>'))
                ++expected;
        }

        // The w and i flags feed the first two option fields, in that order.
        const DiffOptions options{flags.contains(QLatin1Char('w')), flags.contains(QLatin1Char('i')), 0};
        const std::vector<Hunk> hunks = diff(oldText.toStdString(), newText.toStdString(), options);
        qint64 ours = 0;
        for (Hunk const& h : hunks)
            ours += h.oldCount + h.newCount;
        QCOMPARE(ours, expected);
        // Only the changes an option hides may leave nothing to count.
        const bool allHidden = (kinds == QLatin1String("whitespace") && flags == QLatin1String("w"))
                               || (kinds == QLatin1String("case") && flags == QLatin1String("i"));
        // The check runs both ways: a hidden-only row that still shows a change fails, and so does
        // any other row with nothing left.
        QCOMPARE(expected == 0, allHidden);
    }
};

QTEST_GUILESS_MAIN(TestGnuDiffOracle)
#include "tst_gnudiff.moc"
