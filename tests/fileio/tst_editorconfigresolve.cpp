/*
 * Checks how properties are resolved for a file from the .editorconfig files in its folder and the
 * folders above. Tree writes a set of such files into a temporary folder and resolves paths inside
 * it with resolveForPath, which walks upward and merges the files it finds. Results are checked as
 * the raw key/value map, as typed fields and as the indent from resolveIndent. resolveProperties
 * is also run on an in-memory chain, and one test compares everything against the external
 * editorconfig program, allowing for the values it derives.
 */
#include <QtTest>

#include <map>
#include <string>

#include "fileio/EditorConfigResolve.h"
#include "plugin/ILogger.h"

using namespace zoq::editorconfig;

namespace {

using Files = std::map<QString, QByteArray>;

// A folder tree of ".editorconfig" files; `files` maps a relative path to its content.
class Tree {
public:
    // Parent folders are created per entry; a failed or short write ends the run at once through
    // qFatal.
    explicit Tree(const Files& files)
    {
        for (const auto& [rel, content] : files) {
            const QString path = dir_.filePath(rel);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                qFatal("cannot write %s", qPrintable(path));
        }
    }
    QString path(const QString& rel) const { return dir_.filePath(rel); }
    // The relative path is made absolute inside the temporary folder before resolving; the logger
    // may be null.
    Properties resolve(const QString& rel, ZOQ::plugin::ILogger* logger = nullptr) const
    {
        return resolveForPath(std::filesystem::path(path(rel).toStdString()), logger);
    }

private:
    // The temporary folder and every file in it are removed when the Tree is destroyed.
    QTemporaryDir dir_;
};

QString dumpRaw(const Properties& p)
{
    QStringList out;
    for (const auto& [k, v] : p.raw)
        out << QString::fromStdString(k + "=" + v);
    return out.join(';');
}

QString dumpIndent(const std::optional<Indent>& indent)
{
    if (!indent)
        return "none";
    // Prints e.g. "tabs 3", or "none" when no indent was resolved.
    return QString(indent->useTabs ? "tabs " : "spaces ") + QString::number(indent->width);
}

struct RecordingLogger : ZOQ::plugin::ILogger {
    QStringList lines;
    void log(ZOQ::plugin::LogLevel, std::string_view message) override
    {
        lines << QString::fromUtf8(message.data(), qsizetype(message.size()));
    }
};

} // namespace

class TestEditorConfigResolve : public QObject {
    Q_OBJECT

private slots:
    void rootStopsTheWalk();
    void precedence_data();
    void precedence();
    void typedValues_data();
    void typedValues();
    void indent_data();
    void indent();
    void irregularAndForeignEntriesArePassedOver();
    void relativePathWalksOnlyWhatWasWritten();
    void badGlobIsLoggedDuringResolution();
    void oversizedFileIsIgnored();
    void agreesWithEditorConfigTool();
};

void TestEditorConfigResolve::rootStopsTheWalk()
{
    const Tree tree(Files{{"p/.editorconfig", "[*]\nindent_size = 8\n"},
                          {"p/q/.editorconfig", "root = true\n[*.c]\nindent_size = 2\n"}});
    // a.c matches [*.c] in q, and q is root, so p's size 8 is never read.
    QCOMPARE(tree.resolve("p/q/a.c").indentSize, std::optional<std::int32_t>(2));
    // a.h matches no section in q, and root keeps the walk from reaching p, so nothing is set.
    QCOMPARE(tree.resolve("p/q/a.h").raw.size(), std::size_t(0));
    // From p the walk reaches only p's file, whose [*] gives 8.
    QCOMPARE(tree.resolve("p/a.h").indentSize, std::optional<std::int32_t>(8));
    // An empty path yields no properties.
    QCOMPARE(dumpRaw(resolveForPath({})), QString());
}

void TestEditorConfigResolve::precedence_data()
{
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("raw");
    // When sections in one file both match, the later one overrides.
    QTest::newRow("later section wins") << ""
                                        << "[*]\nindent_style = space\n[*.mk]\nindent_style = tab\n"
                                        << "a.mk"
                                        << "indent_style=tab";
    QTest::newRow("earlier section kept") << ""
                                          << "[*.mk]\nindent_style = tab\n[*]\nindent_style = space\n"
                                          << "a.mk"
                                          << "indent_style=space";
    QTest::newRow("nearer file wins") << "[*]\nk = outer\nj = 1\n"
                                      << "[*]\nk = inner\n"
                                      << "a"
                                      << "j=1;k=inner";
    // "unset", in any case, removes the key, including a value set by a farther file.
    QTest::newRow("unset removes farther") << "[*]\nindent_size = 4\n"
                                           << "[*]\nindent_size = UnSet\n"
                                           << "a"
                                           << "";
    // A later section can set the key again after unset.
    QTest::newRow("unset then set") << ""
                                    << "[*]\nk = unset\n[a]\nk = 2\n"
                                    << "a"
                                    << "k=2";
    QTest::newRow("values as written") << ""
                                       << "[*]\nEnd_Of_Line = CRLF\nname = Mixed Case\n"
                                       << "a"
                                       << "end_of_line=CRLF;name=Mixed Case";
    // An empty value is kept and still hides the outer 4.
    QTest::newRow("empty value hides farther") << "[*]\nindent_size = 4\n"
                                               << "[*]\nindent_size =\n"
                                               << "a"
                                               << "indent_size=";
    // A name starting with ".." is a file inside the folder, not a step up.
    QTest::newRow("dot-dot name is inside") << ""
                                            << "[*.c]\nk = 1\n"
                                            << "..weird.c"
                                            << "k=1";
    QTest::newRow("outer globs are relative to outer") << "[in/*.c]\nk = 1\n"
                                                       << ""
                                                       << "x.c"
                                                       << "k=1";
    QTest::newRow("inner globs are relative to inner") << ""
                                                       << "[in/*.c]\nk = 1\n"
                                                       << "x.c"
                                                       << "";
    // Unknown keys pass through to raw unchanged.
    QTest::newRow("plug-in overrides pass through") << ""
                                                    << "[*]\nzoq.org.zoq.indentation.mode = smart\n"
                                                    << "a"
                                                    << "zoq.org.zoq.indentation.mode=smart";
}

void TestEditorConfigResolve::precedence()
{
    QFETCH(QString, outer);
    QFETCH(QString, inner);
    QFETCH(QString, file);
    QFETCH(QString, raw);
    // The outer file is always root, so the walk never reaches files above the temporary folder.
    Files files{{"o/.editorconfig", "root = true\n" + outer.toUtf8()}};
    // An empty inner text means no inner file at all.
    if (!inner.isEmpty())
        files["o/in/.editorconfig"] = inner.toUtf8();
    const Tree tree(files);
    QCOMPARE(dumpRaw(tree.resolve("o/in/" + file)), raw);
}

void TestEditorConfigResolve::typedValues_data()
{
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("typed");
    // Values are read without regard to case and a leading "+" is accepted; the typed strings come
    // out lower-cased.
    QTest::newRow("all valid") << "indent_style=Tab\nindent_size=+4\ntab_width=3\nend_of_line=CRLF\n"
                                  "charset=UTF-8-BOM\ntrim_trailing_whitespace=TRUE\ninsert_final_newline=false"
                               << "style=tab size=4 tw=3 eol=crlf cs=utf-8-bom trim=1 final=0";
    QTest::newRow("size tab") << "indent_size=tab"
                              << "sizetab";
    QTest::newRow("rejected numbers") << "indent_size=0\ntab_width=-4"
                                      << "";
    // 2147483648 is past the 32-bit maximum and is rejected, while 2147483647 still fits.
    QTest::newRow("too large") << "indent_size=2147483648\ntab_width=2147483647"
                               << "tw=2147483647";
    QTest::newRow("not numbers") << "indent_size=4 spaces\ntab_width=0x4"
                                 << "";
    QTest::newRow("native eol") << "end_of_line=native"
                                << "";
    QTest::newRow("unknown charset") << "charset=utf8"
                                     << "";
    QTest::newRow("yes is not a flag") << "trim_trailing_whitespace=yes\ninsert_final_newline=1"
                                       << "";
    QTest::newRow("bad style") << "indent_style=tabs"
                               << "";
}

void TestEditorConfigResolve::typedValues()
{
    QFETCH(QString, pairs);
    QFETCH(QString, typed);
    // root=true keeps the folders above the temporary folder out of the result.
    const Tree tree(Files{{".editorconfig", "root=true\n[*]\n" + pairs.toUtf8() + "\n"}});
    const Properties p = tree.resolve("f");
    QStringList out;
    if (p.indentStyle)
        out << "style=" + QString::fromStdString(*p.indentStyle);
    if (p.indentSize)
        out << "size=" + QString::number(*p.indentSize);
    if (p.indentSizeIsTab)
        out << "sizetab";
    if (p.tabWidth)
        out << "tw=" + QString::number(*p.tabWidth);
    if (p.endOfLine)
        out << "eol=" + QString::fromStdString(*p.endOfLine);
    if (p.charset)
        out << "cs=" + QString::fromStdString(*p.charset);
    if (p.trimTrailingWhitespace)
        out << "trim=" + QString::number(*p.trimTrailingWhitespace);
    if (p.insertFinalNewline)
        out << "final=" + QString::number(*p.insertFinalNewline);
    QCOMPARE(out.join(' '), typed);
    // Rejected values still stay in raw; the last pair has no newline, hence the +1.
    QCOMPARE(int(p.raw.size()), int(pairs.count('\n') + 1)); // every key stays in raw
}

void TestEditorConfigResolve::indent_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("size"); // 0: not set, -1: "tab"
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << "" << 0 << 0 << "none";
    // With tab style the width comes from tab_width, then indent_size, then 4.
    QTest::newRow("tab, tab width") << "tab" << 2 << 3 << "tabs 3";
    QTest::newRow("tab, size") << "tab" << 2 << 0 << "tabs 2";
    QTest::newRow("tab alone") << "tab" << 0 << 0 << "tabs 4";
    // With space style the width comes from indent_size, then tab_width, then 4.
    QTest::newRow("space, size") << "space" << 2 << 3 << "spaces 2";
    QTest::newRow("space, tab width") << "space" << 0 << 3 << "spaces 3";
    QTest::newRow("space alone") << "space" << 0 << 0 << "spaces 4";
    QTest::newRow("size alone") << "" << 6 << 0 << "spaces 6";
    // indent_size=tab without tab style gives spaces with the default width.
    QTest::newRow("size tab alone") << "" << -1 << 0 << "spaces 4";
    QTest::newRow("size tab with tab style") << "tab" << -1 << 3 << "tabs 3";
    QTest::newRow("tab width alone") << "" << 0 << 5 << "spaces 5";
}

void TestEditorConfigResolve::indent()
{
    QFETCH(QString, style);
    QFETCH(int, size);
    QFETCH(int, tabWidth);
    QFETCH(QString, expected);
    Properties p;
    if (!style.isEmpty())
        p.indentStyle = style.toStdString();
    if (size > 0)
        p.indentSize = size;
    // Set on every row, so rows without "tab" clear the flag.
    p.indentSizeIsTab = size < 0;
    if (tabWidth > 0)
        p.tabWidth = tabWidth;
    QCOMPARE(dumpIndent(resolveIndent(p)), expected);
}

void TestEditorConfigResolve::irregularAndForeignEntriesArePassedOver()
{
    // The file under "a/b/.editorconfig" makes that name a folder.
    const Tree tree(Files{{"a/.editorconfig", "root=true\n[*]\nk=outer\n"}, {"a/b/.editorconfig/x", ""}});
    // a folder named ".editorconfig" is not a file
    QCOMPARE(dumpRaw(tree.resolve("a/b/f")), QString("k=outer"));

    // chain entries whose folder does not hold the file do not apply
    const std::vector<ConfigInChain> chain{
        {"/elsewhere", false, {Section{"*", {{"k", "1"}}}}},
        {"/w/x", false, {Section{"*", {{"j", "1"}}}}},
        {"/w/f", false, {Section{"*", {{"m", "1"}}}}},
    };
    // resolveProperties works on an in-memory chain and reads no files.
    QCOMPARE(dumpRaw(resolveProperties("/w/x/f", chain)), QString("j=1"));
}

void TestEditorConfigResolve::relativePathWalksOnlyWhatWasWritten()
{
    const Tree tree(Files{{".editorconfig", "[*]\nk=top\n"}, {"rel/.editorconfig", "[*]\nj=near\n"}});
    // The current folder is process-wide, so it is put back after each relative resolve.
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tree.path("rel")));
    // the walk goes through the folders the path names and no further up
    const Properties p = resolveForPath("sub/../f");
    QDir::setCurrent(old);
    QCOMPARE(dumpRaw(p), QString());
    QVERIFY(QDir::setCurrent(tree.path(".")));
    // From the tree's top, "rel/f" reads rel's file but not the top one, though neither is root.
    const Properties q = resolveForPath("rel/f");
    QDir::setCurrent(old);
    QCOMPARE(dumpRaw(q), QString("j=near"));
}

void TestEditorConfigResolve::badGlobIsLoggedDuringResolution()
{
    // The header's glob is "[z-a]", an inverted range, so that section is skipped and logged while
    // [*] still applies.
    const Tree tree(Files{{".editorconfig", "root=true\n[[z-a]]\nbad=1\n[*]\ngood=1\n"}});
    RecordingLogger logger;
    // Only the valid section's pair survives.
    QCOMPARE(dumpRaw(tree.resolve("f", &logger)), QString("good=1"));
    QCOMPARE(logger.lines.size(), 1);
    // The log line quotes the header as written.
    QVERIFY2(logger.lines[0].contains("[[z-a]]"), qPrintable(logger.lines[0]));
}

// Debian's `editorconfig` tool resolves the same tree. It adds derived values
// (tab_width from indent_size, indent_size from indent_style = tab), prints
// "unset" where we remove the key and lower-cases the values of the standard
// properties; the comparison allows for exactly these.
// A huge file is not read at every save: it is passed over with a warning,
// and the walk goes on to the folders above.
void TestEditorConfigResolve::oversizedFileIsIgnored()
{
    const QByteArray head = "root = true\n[*]\nk = inner\n";
    QByteArray big = head;
    // big is one byte over kMaxConfigFileBytes; fits is exactly at the limit.
    big.append(QByteArray(qsizetype(kMaxConfigFileBytes) + 1 - head.size(), '#'));
    QByteArray fits = head;
    fits.append(QByteArray(qsizetype(kMaxConfigFileBytes) - head.size(), '#'));
    const Tree tree(Files{{"o/.editorconfig", "root = true\n[*]\nk = outer\n"},
                          {"o/big/.editorconfig", big},
                          {"o/fits/.editorconfig", fits}});
    RecordingLogger logger;
    // The oversized file is passed over with one warning and the walk goes on to o, whose value is
    // used.
    QCOMPARE(dumpRaw(tree.resolve("o/big/a.txt", &logger)), QString("k=outer"));
    QCOMPARE(logger.lines.size(), 1);
    QVERIFY2(logger.lines[0].contains("larger than"), qPrintable(logger.lines[0]));
    QCOMPARE(dumpRaw(tree.resolve("o/fits/a.txt", &logger)), QString("k=inner"));
    // The count stays at one: a file exactly at the limit is read without a warning.
    QCOMPARE(logger.lines.size(), 1);
}

void TestEditorConfigResolve::agreesWithEditorConfigTool()
{
    // The program is looked up on PATH; if it is missing, the test fails instead of being skipped.
    const QString tool = QStandardPaths::findExecutable("editorconfig");
    QVERIFY2(!tool.isEmpty(),
             "the editorconfig program is missing: scripts/bootstrap.sh installs Debian's editorconfig");

    // Sections cover the glob features above: alternatives, ranges, classes, escapes, nesting,
    // anchoring and "**", plus headers with trailing comments or text, a nested non-root file, a
    // nested root file and unset.
    const Tree tree(Files{
        {"top/.editorconfig", "root = true\n"
                              "[*]\nindent_style = space\nindent_size = 4\ncharset = utf-8\nname = Top\n"
                              "[*.{c,h}]\nindent_size = 8\n"
                              "[Makefile]\nindent_style = tab\n"
                              "[{package.json,*.yml}]\nindent_size = 2\n"
                              "[lib/**.js]\nquote = single\n"
                              "[file{1..12}.txt]\nnumbered = yes\n"
                              "[file{-3..-1}.txt]\nnegative = yes\n"
                              "[n{5..100000}]\nwide = yes\n"
                              "[[abc]x.md]\ncls = abc\n"
                              "[[!abc]x.md]\ncls = not\n"
                              "[[a-c][0-9].log]\nspan = yes\n"
                              "[a\\*b.txt]\nstar = literal\n"
                              "[\\[x\\].txt]\nbracket = literal\n"
                              "[{a,b{c,d}}.e]\nnested = yes\n"
                              "[{x,}.f]\noptional = yes\n"
                              "[/anchored/*.py]\nanchored = yes\n"
                              "[**/deep/*.rs]\ndeep = yes\n"
                              "[*.md]\ntrim_trailing_whitespace = false\ninsert_final_newline = true\n"
                              // Headers followed by a comment, or by other text after the "]".
                              "[*.py] # python\nlang = python\n"
                              "[*.rb]\t; ruby\nlang = ruby\n"
                              "[*.t]  # a ] b\nlang = t\n"
                              "[*.r]#x]\nlang = r\n"
                              "[*.z]x\nlang = z\n"},
        {"top/sub/.editorconfig",
         "[*]\nindent_size = 3\nname = Sub\n[*.c]\nend_of_line = crlf\n[*.h]\nindent_size = 6\n"},
        {"top/sub/inner/.editorconfig", "root = true\n[*.c]\ntab_width = 5\n[x?.c]\nq = one\n"},
        {"top/sub/inner2/.editorconfig", "[*.h]\nindent_size = unset\n[*]\nname = unset\n"},
    });
    const QStringList files{
        "top/a.c",
        "top/a.h",
        "top/Makefile",
        "top/x/Makefile",
        "top/package.json",
        "top/ci/build.yml",
        "top/lib/x/y.js",
        "top/lib/y.js",
        "top/js/lib/a.js",
        "top/file1.txt",
        "top/file12.txt",
        "top/file13.txt",
        "top/file0.txt",
        "top/file-2.txt",
        "top/file-4.txt",
        "top/file01.txt",
        "top/n5",
        "top/n99999",
        "top/n100000",
        "top/n100001",
        "top/n4",
        "top/ax.md",
        "top/dx.md",
        "top/b7.log",
        "top/d7.log",
        "top/a*b.txt",
        "top/axb.txt",
        "top/[x].txt",
        "top/x.txt",
        "top/a.e",
        "top/bc.e",
        "top/bd.e",
        "top/b.e",
        "top/x.f",
        "top/.f",
        "top/anchored/m.py",
        "top/sub/anchored/m.py",
        "top/q/deep/m.rs",
        "top/deep/m.rs",
        "top/sub/a.c",
        "top/sub/b.txt",
        "top/sub/a.h",
        "top/sub/inner/a.c",
        "top/sub/inner/x1.c",
        "top/sub/inner/x12.c",
        "top/sub/inner/z.h",
        "top/sub/inner2/a.h",
        "top/sub/inner2/a.c",
        "top/..dots.c",
        "top/README.md",
        "top/.hidden",
        "top/a.py",
        "top/a.rb",
        "top/a.t",
        "top/a.r",
        "top/a.r]#x",
        "top/a.z",
        "top/a.zx",
    };

    QStringList args;
    for (const QString& f : files)
        args << tree.path(f);
    QProcess proc;
    proc.start(tool, args);
    // The run may take up to 30 seconds; a timeout fails the test.
    QVERIFY(proc.waitForFinished(30000));
    QCOMPARE(proc.exitCode(), 0);

    std::map<QString, std::map<QString, QString>> fromTool;
    QString current;
    // Output is header lines "[path]" followed by key=value lines that belong to the last header.
    for (const QString& line : QString::fromUtf8(proc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2);
            // Touching the entry records files for which the tool prints no pairs.
            fromTool[current];
        } else {
            const qsizetype eq = line.indexOf('=');
            QVERIFY2(eq > 0, qPrintable(line));
            fromTool[current][line.left(eq)] = line.mid(eq + 1);
        }
    }
    // Every file must have come back under its own header.
    QCOMPARE(int(fromTool.size()), int(files.size()));

    const QStringList standard{"indent_style",        "indent_size", "tab_width",
                               "end_of_line",         "charset",     "trim_trailing_whitespace",
                               "insert_final_newline"};
    int compared = 0;
    for (const QString& f : files) {
        std::map<QString, QString> ours;
        for (const auto& [k, v] : tree.resolve(f).raw) {
            const QString key = QString::fromStdString(k);
            const QString value = QString::fromStdString(v);
            // Values of standard properties are lower-cased to match how the tool prints them;
            // other values are kept as written.
            ours[key] = standard.contains(key) ? value.toLower() : value;
        }
        std::map<QString, QString> theirs = fromTool[tree.path(f)];
        // Values the tool prints as "unset" and values it derives are dropped before comparing,
        // and the loop advances through erase's result.
        for (auto it = theirs.begin(); it != theirs.end();) {
            // tab_width counts as derived when we have none and it equals the tool's indent_size,
            // e.g. top/a.c: indent_size=8 brings tab_width=8.
            const bool derivedTabWidth = it->first == "tab_width" && !ours.count("tab_width")
                                         && theirs.count("indent_size") && theirs["indent_size"] == it->second;
            // indent_size=tab counts as derived when we have none and the tool's indent_style is
            // tab, as for top/Makefile.
            const bool derivedIndentSize = it->first == "indent_size" && !ours.count("indent_size")
                                           && it->second == "tab" && theirs["indent_style"] == "tab";
            if (it->second == "unset" || derivedTabWidth || derivedIndentSize)
                it = theirs.erase(it);
            else
                ++it;
        }
        // On a mismatch both sides are printed as sorted key=value lists.
        if (ours != theirs) {
            QStringList a, b;
            for (const auto& [k, v] : ours)
                a << k + "=" + v;
            for (const auto& [k, v] : theirs)
                b << k + "=" + v;
            QFAIL(qPrintable(f + ": ours " + a.join(';') + " / tool " + b.join(';')));
        }
        compared += int(ours.size());
    }
    // The total count of compared pairs guards against the tree or the file list losing its
    // content.
    QVERIFY(compared > 100);
}

QTEST_GUILESS_MAIN(TestEditorConfigResolve)
#include "tst_editorconfigresolve.moc"
