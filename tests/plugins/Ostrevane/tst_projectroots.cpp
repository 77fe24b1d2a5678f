/*
 * Tests how file paths become file URIs and document keys, the small path helpers, and how a
 * project root is found from a folder. Root finding is checked twice. One check runs over an
 * in-memory set of paths built by probeOver, the other over a real temporary tree read through the
 * Qt host environment. The same project probe serves both checks, so only the source of file facts
 * changes between them. The editorconfig checks cover deciding from text whether a file declares
 * itself the root, both directly and through the host, which reads only the start of the file.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include "DiscoveryTestSupport.h"
#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/discovery/ProjectRoot.h"

using namespace ZOQ;
using lsp::ProjectProbe;

namespace {

// A file tree given as a set of existing paths.
ProjectProbe probeOver(std::set<std::string> paths, std::set<std::string> editorConfigRoots = {})
{
    // The lambdas copy the sets, so the probe stays usable after the caller's sets are gone.
    ProjectProbe probe;
    probe.exists = [paths](const std::string& path) { return paths.count(path) != 0; };
    // A file counts when its parent is the folder and its name is longer than the ending and ends
    // with it. The match here is case-sensitive, while the real host in markersOnATemporaryTree
    // also accepts Tools.SLN.
    probe.hasFileWithExtension = [paths](const std::string& folder, std::string_view ending) {
        for (const std::string& path : paths) {
            if (lsp::parentDirectoryOf(path) == folder && path.size() > ending.size()
                && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
                return true;
        }
        return false;
    };
    // Whether an .editorconfig declares the root is given directly by the set, not read from text.
    probe.isEditorConfigRoot = [editorConfigRoots](const std::string& path) {
        return editorConfigRoots.count(path) != 0;
    };
    return probe;
}

ProjectProbe probeOf(const lsp::ILspHostEnvironment& host)
{
    // The lambdas hold the host by reference, so the probe must not outlive it; rootOf keeps both
    // within one call.
    ProjectProbe probe;
    probe.exists = [&host](const std::string& path) { return host.exists(path); };
    probe.hasFileWithExtension = [&host](const std::string& folder, std::string_view ending) {
        return host.hasFileWithExtension(folder, ending);
    };
    probe.isEditorConfigRoot = [&host](const std::string& path) { return host.isEditorConfigRoot(path); };
    return probe;
}

using Paths = std::set<std::string>;

} // namespace

// Lets the path set serve as a QTest data column.
Q_DECLARE_METATYPE(Paths)

class TestProjectRoots : public QObject {
    Q_OBJECT

private slots:
    void uris_data();
    void uris();
    void documentKeys_data();
    void documentKeys();
    void pathFunctions();
    void markerOrder_data();
    void markerOrder();
    void markersOnATemporaryTree();
    void editorConfigRoot_data();
    void editorConfigRoot();
};

// A blank becomes %20 and é becomes its UTF-8 bytes %C3%A9.
void TestProjectRoots::uris_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::newRow("blank and accent") << QStringLiteral("/Users/me/a b/é.cpp") << "file:///Users/me/a%20b/%C3%A9.cpp";
    // Percent, '#', '?' and brackets are escaped, while unreserved marks, sub-delimiters, ':' and
    // '@' pass through unchanged; an empty path gives an empty URI.
    QTest::newRow("reserved") << "/t/100%#1?[x]"
                              << "file:///t/100%25%231%3F%5Bx%5D";
    QTest::newRow("kept") << "/t/a-b._~!$&'()*+,;=:@"
                          << "file:///t/a-b._~!$&'()*+,;=:@";
    QTest::newRow("empty") << QString() << QString();
}

void TestProjectRoots::uris()
{
    QFETCH(QString, path);
    QFETCH(QString, uri);
    const std::string made = lsp::pathToFileUri(path.toStdString());
    QCOMPARE(QString::fromStdString(made), uri);
    // Decoding the made URI must give back the path; the empty row has nothing to decode.
    if (!path.isEmpty())
        QCOMPARE(QString::fromStdString(lsp::fileUriToPath(made)), path);
}

// The key trims whitespace, drops a trailing slash, decodes escapes in either hex case and keeps
// letter case.
void TestProjectRoots::documentKeys_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path"); // what fileUriToPath gives
    QTest::newRow("trailing slash") << "file:///tmp/x/"
                                    << "/tmp/x"
                                    << "/tmp/x/";
    // A URI that is not a file URI keeps its trimmed text as key and has no path.
    QTest::newRow("not a file") << "  untitled:Untitled-1 \t"
                                << "untitled:Untitled-1" << QString();
    QTest::newRow("escaped blank") << "file:///tmp/a%20b.cpp"
                                   << "/tmp/a b.cpp"
                                   << "/tmp/a b.cpp";
    QTest::newRow("escaped colon, lower-case hex") << "file:///tmp/c%3a/%c3%a9.h"
                                                   << "/tmp/c:/é.h"
                                                   << "/tmp/c:/é.h";
    QTest::newRow("unescaped blank") << "file:///tmp/a b.cpp"
                                     << "/tmp/a b.cpp"
                                     << "/tmp/a b.cpp";
    // A bare path is its own key, but fileUriToPath gives nothing for it.
    QTest::newRow("bare path") << "/tmp/x"
                               << "/tmp/x" << QString();
    // A host part is kept as a leading "//server".
    QTest::newRow("host") << "file://server/share/a.c"
                          << "//server/share/a.c"
                          << "//server/share/a.c";
    QTest::newRow("case kept") << "file:///Tmp/X.cpp"
                               << "/Tmp/X.cpp"
                               << "/Tmp/X.cpp";
}

void TestProjectRoots::documentKeys()
{
    QFETCH(QString, uri);
    QFETCH(QString, key);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(lsp::documentKeyForUri(uri.toStdString())), key);
    QCOMPARE(QString::fromStdString(lsp::fileUriToPath(uri.toStdString())), path);
    // The key of the URI we make for the path is the same.
    if (!path.isEmpty())
        QCOMPARE(QString::fromStdString(lsp::documentKeyForUri(lsp::pathToFileUri(key.toStdString()))), key);
}

void TestProjectRoots::pathFunctions()
{
    // Backslashes become slashes and trailing slashes go, but a bare root stays "/"; "." segments
    // are kept as they are.
    QCOMPARE(lsp::normalizePath("C:\\src\\app\\"), std::string("C:/src/app"));
    QCOMPARE(lsp::normalizePath("/"), std::string("/"));
    QCOMPARE(lsp::normalizePath("//"), std::string("/"));
    QCOMPARE(lsp::normalizePath("/a/./b//"), std::string("/a/./b"));

    // The parent of the root is the root, a bare name has an empty parent, and a trailing slash is
    // ignored.
    QCOMPARE(lsp::parentDirectoryOf("/a/b"), std::string("/a"));
    QCOMPARE(lsp::parentDirectoryOf("/a"), std::string("/"));
    QCOMPARE(lsp::parentDirectoryOf("/"), std::string("/"));
    QCOMPARE(lsp::parentDirectoryOf("a"), std::string());
    QCOMPARE(lsp::parentDirectoryOf("a/b/"), std::string("a"));

    // Containment works on whole path parts, so "/ab" is not within "/a". A path is within itself,
    // and everything is within "/". The last argument makes letter case count as equal. An empty
    // parent contains nothing.
    QVERIFY(lsp::pathIsWithin("/a/b", "/a", false));
    QVERIFY(lsp::pathIsWithin("/a", "/a/", false));
    QVERIFY(!lsp::pathIsWithin("/ab", "/a", false));
    QVERIFY(lsp::pathIsWithin("/x", "/", false));
    QVERIFY(!lsp::pathIsWithin("/A/b", "/a", false));
    QVERIFY(lsp::pathIsWithin("/A/b", "/a", true));
    QVERIFY(!lsp::pathIsWithin("/a", "", false));
    QVERIFY(!lsp::pathIsWithin("/a", "/a/b", false));
}

// Each row gives the existing paths, which .editorconfig files declare the root, the starting
// folder and the expected root.
void TestProjectRoots::markerOrder_data()
{
    QTest::addColumn<Paths>("paths");
    QTest::addColumn<Paths>("editorConfigRoots");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("root");
    // compile_commands.json at /w outranks a nearer package.json, so order in the marker list
    // beats nearness.
    QTest::newRow("list order outranks nearness")
        << Paths{"/w/app/package.json", "/w/compile_commands.json"} << Paths{} << "/w/app/src"
        << "/w";
    // For CMakeLists.txt and .sln the outermost match wins, while go.mod takes the nearest one.
    QTest::newRow("outermost CMakeLists")
        << Paths{"/w/CMakeLists.txt", "/w/lib/CMakeLists.txt", "/w/lib/src/CMakeLists.txt"} << Paths{} << "/w/lib/src"
        << "/w";
    QTest::newRow("nearest go.mod") << Paths{"/w/go.mod", "/w/mod/go.mod"} << Paths{} << "/w/mod/pkg"
                                    << "/w/mod";
    QTest::newRow("outermost solution") << Paths{"/w/App.sln", "/w/sub/Part.sln"} << Paths{} << "/w/sub/x"
                                        << "/w";
    // setup.py at /r/sub beats .git further up, and .git beats a root .editorconfig.
    QTest::newRow(".git only when nothing else") << Paths{"/r/.git", "/r/sub/setup.py"} << Paths{} << "/r/sub/deep"
                                                 << "/r/sub";
    QTest::newRow(".git") << Paths{"/r/.git", "/r/sub/.editorconfig"} << Paths{"/r/sub/.editorconfig"} << "/r/sub/x"
                          << "/r";
    // Only the /e .editorconfig declares the root, so the one in /e/a is passed over.
    QTest::newRow("editorconfig root") << Paths{"/e/.editorconfig", "/e/a/.editorconfig"} << Paths{"/e/.editorconfig"}
                                       << "/e/a/b"
                                       << "/e";
    QTest::newRow("trailing slash") << Paths{"/w/Cargo.toml"} << Paths{} << "/w/src/"
                                    << "/w";
    // pom.xml takes the outermost match, which here is "/" itself.
    QTest::newRow("marker at the file-system root") << Paths{"/pom.xml", "/w/pom.xml"} << Paths{} << "/w/x"
                                                    << "/";
    QTest::newRow("nothing") << Paths{"/w/README"} << Paths{} << "/w/x" << QString();
    // An empty folder finds nothing, even with a marker at "/".
    QTest::newRow("empty folder") << Paths{"/compile_commands.json"} << Paths{} << QString() << QString();
    // A relative folder is tested by itself and does not climb to "/go.mod".
    QTest::newRow("relative name tested alone") << Paths{"proj/go.mod", "/go.mod"} << Paths{} << "proj"
                                                << "proj";
}

void TestProjectRoots::markerOrder()
{
    QFETCH(Paths, paths);
    QFETCH(Paths, editorConfigRoots);
    QFETCH(QString, directory);
    QFETCH(QString, root);
    QCOMPARE(QString::fromStdString(
                 lsp::findProjectRootForDir(directory.toStdString(), probeOver(paths, editorConfigRoots))),
             root);
}

void TestProjectRoots::markersOnATemporaryTree()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString w = tmp.path();
    // Creates the folder and asks a fresh host each time; the tree keeps growing, so each step's
    // new marker must outrank those before it.
    const auto rootOf = [&](const QString& relative) {
        lsp::QtLspHostEnvironment host([] { return std::string(); });
        QDir().mkpath(w + "/" + relative);
        return QString::fromStdString(lsp::findProjectRootForDir((w + "/" + relative).toStdString(), probeOf(host)));
    };

    // A root .editorconfig is the weakest marker; one that does not declare the root is none.
    test::writeFile(w + "/repo/.editorconfig", "# top\nroot = true\n[*]\nindent_size = 2\n");
    // This file's "root = true" comes after a section, so it does not declare the root.
    test::writeFile(w + "/repo/pkg/.editorconfig", "[*]\nroot = true\n");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo");
    // ".git" (here a folder) comes before it.
    QDir().mkpath(w + "/repo/pkg/.git");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo/pkg");
    // A solution file in any letter case, before ".git"; a folder that ends in .sln is no file.
    QDir().mkpath(w + "/repo/pkg/src/fake.sln");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo/pkg");
    // Tools.SLN at /repo is a solution file despite its upper-case ending.
    test::writeFile(w + "/repo/Tools.SLN");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo");
    // package.json in the folder itself, before the solution.
    test::writeFile(w + "/repo/pkg/src/package.json", "{}");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo/pkg/src");
    // CMakeLists.txt takes the outermost one.
    test::writeFile(w + "/repo/pkg/CMakeLists.txt");
    test::writeFile(w + "/repo/CMakeLists.txt");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo");
    // A compilation database anywhere up the tree wins.
    test::writeFile(w + "/repo/pkg/compile_commands.json", "[]");
    QCOMPARE(rootOf("repo/pkg/src"), w + "/repo/pkg");
}

// Only lines before the first section count, and key and value match in any case.
void TestProjectRoots::editorConfigRoot_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("root");
    QTest::newRow("spaced") << QByteArray("root = true\n") << true;
    QTest::newRow("upper case") << QByteArray("ROOT=TRUE") << true;
    QTest::newRow("false") << QByteArray("root = false\n") << false;
    QTest::newRow("after a section") << QByteArray("[*]\nroot = true\n") << false;
    QTest::newRow("after comment and key") << QByteArray("# c\n; c\nindent_size = 2\n\n  \t\nroot=true\n") << true;
    // With a trailing comment the value is not "true", so no root is declared.
    QTest::newRow("inline comment") << QByteArray("root = true # note\n") << false;
    QTest::newRow("CR LF") << QByteArray("x = 1\r\n\troot = true \t\r\n") << true;
    // A leading UTF-8 byte-order mark is skipped.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFroot=true") << true;
    // The first root key decides even when its value is not true.
    QTest::newRow("first root decides") << QByteArray("root = no\nroot = true\n") << false;
    // A line with no '=' is skipped.
    QTest::newRow("line without =") << QByteArray("root\nroot=true") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << false;
}

void TestProjectRoots::editorConfigRoot()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, root);
    QCOMPARE(lsp::editorConfigDeclaresRoot(std::string_view(text.constData(), std::size_t(text.size()))), root);

    // The same through a real file; only its first 4096 bytes are read.
    QTemporaryDir tmp;
    test::writeFile(tmp.path() + "/.editorconfig", text);
    // Bytes 0 to 4094 are '#' and byte 4095 is a newline, so the first 4096 bytes are one comment
    // line. The row's text starts beyond them and is never read.
    test::writeFile(tmp.path() + "/late/.editorconfig", QByteArray(5000, '#').replace(4095, 1, "\n") + "\n" + text);
    lsp::QtLspHostEnvironment host([] { return std::string(); });
    QCOMPARE(host.isEditorConfigRoot((tmp.path() + "/.editorconfig").toStdString()), root);
    QCOMPARE(host.isEditorConfigRoot((tmp.path() + "/late/.editorconfig").toStdString()), false);
    // A missing file declares no root.
    QCOMPARE(host.isEditorConfigRoot((tmp.path() + "/missing/.editorconfig").toStdString()), false);
}

QTEST_GUILESS_MAIN(TestProjectRoots)
#include "tst_projectroots.moc"
