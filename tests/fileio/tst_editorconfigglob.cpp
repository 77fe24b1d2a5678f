/*
 * Checks matchGlob and globToRegex, which turns a glob into an ECMAScript regular expression.
 * Table rows fix match results and exact regex text. A seeded generator cross-checks matchGlob
 * against std::regex running globToRegex's output. Further tests check numeric ranges by value
 * against both forms, require that invalid or overlong globs match nothing and log exactly one
 * warning, and run patterns up to kMaxGlobLength that are built to strain backtracking or
 * recursive engines.
 */
#include <QtTest>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "fileio/EditorConfigGlob.h"
#include "plugin/ILogger.h"

using namespace zoq::editorconfig;

namespace {

// Keeps every log call so a test can count the warnings and read their text.
struct RecordingLogger : ZOQ::plugin::ILogger {
    std::vector<std::pair<ZOQ::plugin::LogLevel, std::string>> lines;
    void log(ZOQ::plugin::LogLevel level, std::string_view message) override
    {
        lines.emplace_back(level, std::string(message));
    }
};

// The reference semantics: the glob's regular expression run by std::regex
// (only for small inputs: that engine recurses per character). Empty when the
// expression does not compile.
std::optional<std::regex> referenceRegex(const std::string& glob)
{
    try {
        // Constructing std::regex throws regex_error for a pattern it rejects; the catch turns
        // that into an empty optional.
        return std::regex(globToRegex(glob), std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

} // namespace

class TestEditorConfigGlob : public QObject {
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void regexText_data();
    void regexText();
    void agreesWithRegexOnGeneratedGlobs();
    void rangeRegexAgreesWithValueMatching_data();
    void rangeRegexAgreesWithValueMatching();
    void badGlobsMatchNothingAndAreLogged_data();
    void badGlobsMatchNothingAndAreLogged();
    void hostileGlobsFinish_data();
    void hostileGlobsFinish();
};

void TestEditorConfigGlob::matches_data()
{
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    auto row = [](const char* name, const char* glob, const char* path, bool expected) {
        QTest::newRow(name) << QString::fromUtf8(glob) << QString::fromUtf8(path) << expected;
    };
    // depth and anchoring
    row("ext at top", "*.md", "README.md", true);
    row("ext at any depth", "*.md", "docs/a/b.md", true);
    row("star matches dot names", "*", ".hidden", true);
    row("slash anchors", "docs/*.md", "docs/a.md", true);
    row("star stops at slash", "docs/*.md", "docs/a/b.md", false);
    row("anchored at folder", "docs/*.md", "x/docs/a.md", false);
    // The leading "/" anchors the glob to the config's folder without being part of the matched
    // path.
    row("leading slash dropped", "/docs/*.md", "docs/a.md", true);
    row("doublestar no folder", "docs/**/*.md", "docs/a.md", true);
    row("doublestar folders", "docs/**/*.md", "docs/a/b/c.md", true);
    // "**" crosses slashes, unlike "*".
    row("doublestar crosses slash", "a**z", "a/b/z", true);
    row("doublestar slash at top", "**/b.c", "b.c", true);
    row("case sensitive", "*.PY", "x.py", false);
    row("whole path", "a.c", "a.cc", false);
    // single characters
    row("question one", "file?.txt", "file1.txt", true);
    row("question not two", "file?.txt", "file12.txt", false);
    row("question not slash", "file?.txt", "file/.txt", false);
    // "?" takes one byte, so it cannot cover the two-byte UTF-8 sequence in this path.
    row("question one byte", "caf?.txt", "caf\xC3\xA9.txt", false);
    // classes
    row("negated class", "[!a]bc", "xbc", true);
    row("negated class excludes", "[!a]bc", "abc", false);
    row("caret negates", "[^a]bc", "abc", false);
    // A "]" right after the opening "[" is a member, not the close.
    row("bracket first member", "[]a]x", "]x", true);
    row("bracket first member 2", "[]a]x", "ax", true);
    row("class range", "[a-c]1", "b1", true);
    row("class range outside", "[a-c]1", "d1", false);
    row("class trailing dash", "[a-]", "-", true);
    row("class backslash member", "[\\]x", "\\x", true);
    // A "[" with no close is a literal character.
    row("unclosed class literal", "[abc", "[abc", true);
    row("unclosed class not members", "[abc", "a", false);
    // A negated class may match "/", which "?" and "*" never do.
    row("negated class may match slash", "x[!a]y", "x/y", true);
    // escapes
    row("escaped star", "a\\*b", "a*b", true);
    row("escaped star not wild", "a\\*b", "axb", false);
    row("escaped brace", "\\{a,b\\}", "{a,b}", true);
    row("escaped comma", "{a\\,b,c}", "a,b", true);
    row("trailing backslash", "a\\", "a\\", true);
    // braces
    row("alternatives", "{a,b}.txt", "b.txt", true);
    row("alternatives miss", "{a,b}.txt", "c.txt", false);
    row("nested 1", "{a,b{c,d}}", "a", true);
    row("nested 2", "{a,b{c,d}}", "bd", true);
    row("nested miss", "{a,b{c,d}}", "b", false);
    row("empty alternative", "{a,}x", "x", true);
    row("empty alternative 2", "{a,}x", "ax", true);
    // Braces without a comma are literal text.
    row("literal braces", "{foo}", "{foo}", true);
    row("literal braces not content", "{foo}", "foo", false);
    row("empty braces", "{}", "{}", true);
    row("unmatched brace", "{a,b", "{a,b", true);
    row("braces inside literal braces", "{x{a,b}}", "{xb}", true);
    row("glob inside alternative", "{*.c,src/*.h}", "src/a.h", true);
    // numeric ranges, by value
    row("range", "{1..3}.log", "2.log", true);
    row("range outside", "{1..3}.log", "4.log", false);
    // Ranges compare numeric value: "8" lies in 7..9, but the path may not carry leading zeros, so
    // "08" fails.
    row("range leading zero", "{07..09}", "8", true);
    row("range no leading zeros", "{07..09}", "08", false);
    row("range negatives", "{-1..1}", "-1", true);
    row("range zero", "{-1..1}", "0", true);
    // "-0" is not accepted as zero.
    row("range no minus zero", "{-1..1}", "-0", false);
    row("range no plus", "{1..3}", "+2", false);
    // The bounds may be given in either order.
    row("range reversed", "{3..1}", "2", true);
    row("range plus bound", "{+1..3}", "3", true);
    row("wide range inside", "{1..100000}", "99999", true);
    row("wide range by value", "{1..100000}", "100001", false);
    row("wide range not negative", "{1..100000}", "-5", false);
    row("full range", "{-9223372036854775808..9223372036854775807}", "-9223372036854775808", true);
    row("full range overflow", "{-9223372036854775808..9223372036854775807}", "9223372036854775808", false);
    // A bound past the 64-bit maximum is clamped to it.
    row("clamped bound", "{0..99999999999999999999}", "9223372036854775807", true);
    row("two ranges", "{1..3}{4..6}", "15", true);
    // The range takes "1" and the literal "2" takes the rest, so "12" matches.
    row("range then digit", "{1..12}2", "12", true);
    row("range prefix only", "{10..12}", "1", false);
    // Three dots make no range, and with no comma the braces stay literal.
    row("not a range", "{1...3}", "{1...3}", true);
    row("not a range letters", "{a..c}", "b", false);
}

void TestEditorConfigGlob::matches()
{
    QFETCH(QString, glob);
    QFETCH(QString, path);
    QFETCH(bool, expected);
    QCOMPARE(matchGlob(glob.toStdString(), path.toStdString()), expected);
}

void TestEditorConfigGlob::regexText_data()
{
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("regex");
    QTest::newRow("ext") << "*.py"
                         << "^(?:.*/)?[^/]*\\.py$";
    QTest::newRow("anchored doublestar") << "/src/**/*.c"
                                         << "^src/(?:.*/)?[^/]*\\.c$";
    QTest::newRow("alternatives") << "{a,b}.txt"
                                  << "^(?:.*/)?(?:a|b)\\.txt$";
    QTest::newRow("class escapes") << "[]\\a]"
                                   << "^(?:.*/)?[\\]\\\\a]$";
    QTest::newRow("negated class") << "a/[!x]"
                                   << "^a/[^x]$";
    QTest::newRow("literal braces") << "{foo}"
                                    << "^(?:.*/)?\\{foo\\}$";
    QTest::newRow("small range") << "{3..1}"
                                 << "^(?:.*/)?(?:[1-3])$";
    // The range is split by sign and digit count: -1..-9, -10..-12, 0..9, 10..99 and 100..105,
    // each as its own alternative.
    QTest::newRow("range") << "{-12..105}"
                           << "^(?:.*/)?(?:-[1-9]|-1[0-2]|[0-9]|[1-9][0-9]|10[0-5])$";
}

void TestEditorConfigGlob::regexText()
{
    QFETCH(QString, glob);
    QFETCH(QString, regex);
    QCOMPARE(QString::fromStdString(globToRegex(glob.toStdString())), regex);
}

// The automaton and the regular-expression text come from one token list; this
// checks the automaton against std::regex on every small glob a seeded
// generator makes from the characters that mean something.
void TestEditorConfigGlob::agreesWithRegexOnGeneratedGlobs()
{
    // A fixed seed makes every run generate the same globs and paths, so a failure reproduces.
    std::mt19937 rng(12345);
    // The glob characters cover every special character of the syntax plus a few literals.
    const std::string globChars = "ab/*?[]!-{},.\\1";
    const std::string pathChars = "ab/.-1{},[]";
    auto pick = [&rng](const std::string& from, std::size_t maxLen) {
        std::uniform_int_distribution<std::size_t> len(0, maxLen);
        std::uniform_int_distribution<std::size_t> ch(0, from.size() - 1);
        // The length is drawn from 0 to maxLen inclusive, so empty globs and paths are tried too.
        std::string s(len(rng), ' ');
        for (char& c : s)
            c = from[ch(rng)];
        return s;
    };
    std::vector<std::string> paths;
    // One set of 60 paths is shared by every generated glob.
    for (int i = 0; i < 60; ++i)
        paths.push_back(pick(pathChars, 6));
    int compared = 0;
    for (int g = 0; g < 1500; ++g) {
        const std::string glob = pick(globChars, 9);
        // libstdc++ reads "[." in a class as the start of a collating element; not our syntax.
        if (glob.find("[.") != std::string::npos)
            continue;
        const auto re = referenceRegex(glob);
        for (const std::string& path : paths) {
            const bool actual = matchGlob(glob, path);
            // When std::regex rejects the translated glob, matchGlob must match nothing.
            if (!re) {
                QVERIFY2(!actual, ("uncompilable glob matched: " + glob).c_str());
                continue;
            }
            const bool expected = std::regex_match(path, *re);
            if (actual != expected)
                QFAIL(("glob '" + glob + "' on '" + path + "': regex says " + (expected ? "yes" : "no")).c_str());
            ++compared;
        }
    }
    // At most 1500 × 60 = 90000 pairs are compared; the floor makes sure skipped globs did not
    // empty the test.
    QVERIFY(compared > 50000);
}

void TestEditorConfigGlob::rangeRegexAgreesWithValueMatching_data()
{
    QTest::addColumn<qint64>("lo");
    QTest::addColumn<qint64>("hi");
    QTest::newRow("small") << qint64(0) << qint64(9);
    QTest::newRow("two digits") << qint64(13) << qint64(47);
    QTest::newRow("across lengths") << qint64(7) << qint64(1234);
    QTest::newRow("negative") << qint64(-305) << qint64(-17);
    QTest::newRow("around zero") << qint64(-99) << qint64(100);
    QTest::newRow("round") << qint64(100) << qint64(999);
}

void TestEditorConfigGlob::rangeRegexAgreesWithValueMatching()
{
    QFETCH(qint64, lo);
    QFETCH(qint64, hi);
    const std::string glob = "{" + std::to_string(lo) + ".." + std::to_string(hi) + "}";
    const std::regex re(globToRegex(glob), std::regex::ECMAScript);
    // The sweep runs 150 values past each bound, so both edges and values well outside are
    // checked.
    for (qint64 v = lo - 150; v <= hi + 150; ++v) {
        const std::string text = std::to_string(v);
        const bool inRange = v >= lo && v <= hi;
        QCOMPARE(matchGlob(glob, text), inRange);
        QCOMPARE(std::regex_match(text, re), inRange);
        // A leading zero must fail for every value, e.g. "042" for 42.
        QVERIFY(!matchGlob(glob, "0" + text));
    }
}

void TestEditorConfigGlob::badGlobsMatchNothingAndAreLogged_data()
{
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("inverted class") << "[z-a]"
                                    << "b"
                                    << "inverted range";
    QTest::newRow("inverted class among others") << "{x,[9-0]}"
                                                 << "x"
                                                 << "inverted range";
    // One character over the limit; the path equals the glob, so only the length check can make it
    // miss.
    QTest::newRow("too long") << QString(int(kMaxGlobLength) + 1, QLatin1Char('a'))
                              << QString(int(kMaxGlobLength) + 1, QLatin1Char('a')) << "longer than 4096";
}

void TestEditorConfigGlob::badGlobsMatchNothingAndAreLogged()
{
    QFETCH(QString, glob);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    RecordingLogger logger;
    // The bad glob must match nothing, even where the path would fit it as text.
    QVERIFY(!matchGlob(glob.toStdString(), path.toStdString(), &logger));
    // Each call logs exactly one warning.
    QCOMPARE(logger.lines.size(), std::size_t(1));
    QCOMPARE(logger.lines[0].first, ZOQ::plugin::LogLevel::Warning);
    const QString line = QString::fromStdString(logger.lines[0].second);
    QVERIFY2(line.startsWith("EditorConfig: section ["), qPrintable(line));
    QVERIFY2(line.contains(reason), qPrintable(line));
    QVERIFY2(line.size() < 200, "the glob is shortened in the log");
    // without a logger it stays quiet and still matches nothing
    QVERIFY(!matchGlob(glob.toStdString(), path.toStdString()));
}

// Patterns that overflow the stack of recursive regex engines or make
// backtracking ones take exponential time; each finishes with the right answer.
void TestEditorConfigGlob::hostileGlobsFinish_data()
{
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    QStringList alts;
    // The alternatives are "0" through "999", so "999" is the last one tried and "1000" is absent.
    for (int i = 0; i < 1000; ++i)
        alts << QString::number(i);
    QTest::newRow("long alternation") << "{" + alts.join(',') + "}"
                                      << "999" << true;
    QTest::newRow("long alternation miss") << "{" + alts.join(',') + "}"
                                           << "1000" << false;
    // Only the innermost brace holds commas, giving "a" or empty; the 999 outer braces have none
    // and stay literal, so the path is 999 "{", then "a" or nothing, then 999 "}".
    const QString deep = QString(1000, '{') + "a" + QString(999, ',') + QString(1000, '}');
    QTest::newRow("deep nesting") << deep << QString(999, '{') + "a" + QString(999, '}') << true;
    QTest::newRow("deep nesting empty") << deep << QString(999, '{') + QString(999, '}') << true;
    QTest::newRow("deep nesting miss") << deep << "a" << false;
    // Each level offers "a" or the next level, so "b" is reached only through all 1000 levels.
    QString nested;
    for (int i = 0; i < 1000; ++i)
        nested += "{a,";
    nested += "b" + QString(1000, '}');
    QTest::newRow("deep alternatives") << nested << "b" << true;
    // None of the 4000 braces closes, so all are literal.
    QTest::newRow("many unmatched braces") << QString(4000, '{') << QString(4000, '{') << true;
    // The path holds no "b", so a backtracking engine would try the 40 stars in very many splits
    // before failing.
    QTest::newRow("star backtracking") << QString("*a").repeated(40) + "b" << QString(100000, 'a') << false;
    QTest::newRow("doublestar backtracking")
        << QString("**a").repeated(40) + "/b" << QString("a/").repeated(5000) + "c" << false;
    QTest::newRow("huge range") << "{-9223372036854775808..9223372036854775807}x"
                                << "123456789012345678x" << true;
    // Each of the 300 ranges must take exactly one "7".
    QTest::newRow("many ranges") << QString("{0..99999}").repeated(300) << QString("7").repeated(300) << true;
    QTest::newRow("long path") << "**/*.c" << QString("d/").repeated(50000) + "x.c" << true;
}

void TestEditorConfigGlob::hostileGlobsFinish()
{
    QFETCH(QString, glob);
    QFETCH(QString, path);
    QFETCH(bool, expected);
    // The row must stay within kMaxGlobLength, or it would be rejected as too long instead of
    // testing the matcher.
    QVERIFY(glob.size() <= int(kMaxGlobLength));
    QCOMPARE(matchGlob(glob.toStdString(), path.toStdString()), expected);
}

QTEST_GUILESS_MAIN(TestEditorConfigGlob)
#include "tst_editorconfigglob.moc"
