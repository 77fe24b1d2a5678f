/*
 * Tests the routines that locate language-server programs: splitting search-path text, choosing
 * executable suffixes, expanding home folders, matching wildcards, expanding glob folders, listing
 * per-platform ecosystem folders, removing duplicate folders, turning a server config into a spec,
 * and resolving the final path. The helpers in the anonymous namespace build environment lookups,
 * folder listings and executable checks from in-memory maps, so no real environment or file system
 * is read. Each `_data` function declares columns and rows, and its paired test fetches those
 * columns by name once per row. `envWith` can record every probed path, which lets `searchOrder`
 * assert the exact probe order.
 */
#include <QtTest>

#include <map>
#include <set>

#include "DiscoveryTestSupport.h"
#include "plugins/Ostrevane/discovery/Discovery.h"

using namespace ZOQ;
using lsp::HostPlatform;

namespace {

// Captures the map by value, so the lookup stays valid after the caller's temporary map is gone.
// An unset name gives nullopt, which is distinct from a name set to an empty value; `specFolders`
// depends on that difference through its EMPTY entry.
lsp::VarLookup varsOf(std::map<std::string, std::string> vars)
{
    return [vars](std::string_view name) -> std::optional<std::string> {
        // The map key is std::string and the default comparator is not transparent, so the
        // string_view is converted before the lookup.
        const auto it = vars.find(std::string(name));
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

// A folder missing from the tree lists as empty, which is how the tests model a folder that does
// not exist. Entries come back in the given vector order, so sorting in the expected results is
// done by the code under test.
lsp::FolderLister listerOf(std::map<std::string, std::vector<std::string>> tree)
{
    return [tree](const std::string& folder) {
        const auto it = tree.find(folder);
        return it == tree.end() ? std::vector<std::string>() : it->second;
    };
}

// Each program in `programs` is a full path that counts as executable. With `suffixes` set to one
// empty string, each name is tried bare unless a test overrides it. When `tried` is given, every
// probed path is appended in call order; the vector must outlive the returned environment.
lsp::DiscoveryEnv envWith(std::vector<std::string> pathDirs, std::vector<std::string> extraDirs,
                          std::set<std::string> programs, std::vector<std::string>* tried = nullptr)
{
    lsp::DiscoveryEnv env;
    env.pathDirs = std::move(pathDirs);
    env.extraDirs = std::move(extraDirs);
    env.suffixes = {""};
    env.isExecutable = [programs, tried](const std::string& path) {
        if (tried)
            tried->push_back(path);
        return programs.count(path) != 0;
    };
    return env;
}

} // namespace

// Registers HostPlatform with the meta-type system so it can be a QTest column type for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(HostPlatform)

class TestDiscovery : public QObject {
    Q_OBJECT

private slots:
    void platformOfThisBuild();
    void pathLists_data();
    void pathLists();
    void suffixes();
    void homeExpansion_data();
    void homeExpansion();
    void wildcards_data();
    void wildcards();
    void globFolders();
    void ecosystemFolders();
    void uniqueFolders();
    void specFolders();
    void searchOrder();
    void explicitPath();
};

// A Windows build skips the current-platform check and compares only the separators.
void TestDiscovery::platformOfThisBuild()
{
#if defined(__APPLE__)
    QCOMPARE(lsp::currentPlatform(), HostPlatform::MacOS);
#elif !defined(_WIN32)
    QCOMPARE(lsp::currentPlatform(), HostPlatform::Linux);
#endif
    QCOMPARE(lsp::pathSeparator(HostPlatform::Windows), std::string_view(";"));
    QCOMPARE(lsp::pathSeparator(HostPlatform::Linux), std::string_view(":"));
    QCOMPARE(lsp::pathSeparator(HostPlatform::MacOS), std::string_view(":"));
}

void TestDiscovery::pathLists_data()
{
    QTest::addColumn<HostPlatform>("platform");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("folders");
    // Empty pieces, whether between separators or at either end, are dropped rather than returned
    // as empty folders.
    QTest::newRow("empty pieces") << HostPlatform::Linux << "/a::/b:" << QStringList{"/a", "/b"};
    QTest::newRow("leading") << HostPlatform::MacOS << ":/a" << QStringList{"/a"};
    QTest::newRow("nothing") << HostPlatform::Linux << QString() << QStringList{};
    // On Windows the quotes around an entry are removed.
    QTest::newRow("quoted") << HostPlatform::Windows << "\"C:\\Program Files\\x\";C:\\y"
                            << QStringList{"C:\\Program Files\\x", "C:\\y"};
    // A single unmatched quote is not stripped and survives as a folder of its own.
    QTest::newRow("lone quote") << HostPlatform::Windows << "\";C:\\y" << QStringList{"\"", "C:\\y"};
    // A quoted empty entry counts as empty and is dropped.
    QTest::newRow("empty quotes") << HostPlatform::Linux << "\"\":/a" << QStringList{"/a"};
    // Windows splits only on ';', so drive-letter colons stay inside their entries.
    QTest::newRow("windows keeps colons") << HostPlatform::Windows << "C:\\a;;D:\\b;" << QStringList{"C:\\a", "D:\\b"};
}

void TestDiscovery::pathLists()
{
    QFETCH(HostPlatform, platform);
    QFETCH(QString, text);
    QFETCH(QStringList, folders);
    QCOMPARE(test::qlist(lsp::splitPathList(text.toStdString(), platform)), folders);
}

void TestDiscovery::suffixes()
{
    // PATHEXT is ignored off Windows, where the only suffix is the bare name.
    QCOMPARE(test::qlist(lsp::executableSuffixes(HostPlatform::Linux, varsOf({{"PATHEXT", ".EXE"}}))), QStringList{""});
    QCOMPARE(test::qlist(lsp::executableSuffixes(HostPlatform::MacOS, {})), QStringList{""});
    // With PATHEXT unset or empty, Windows falls back to the fixed default list, with the bare
    // name first.
    QCOMPARE(test::qlist(lsp::executableSuffixes(HostPlatform::Windows, {})),
             (QStringList{"", ".exe", ".cmd", ".bat", ".com"}));
    QCOMPARE(test::qlist(lsp::executableSuffixes(HostPlatform::Windows, varsOf({{"PATHEXT", ""}}))),
             (QStringList{"", ".exe", ".cmd", ".bat", ".com"}));
    // Entries are lowercased, a missing dot is added and duplicates are dropped, so "EXE;.exe"
    // becomes a single ".exe" after the bare name.
    QCOMPARE(test::qlist(lsp::executableSuffixes(HostPlatform::Windows, varsOf({{"PATHEXT", "EXE;.exe"}}))),
             (QStringList{"", ".exe"}));
    // The PATHEXT order is kept: ".COM;.EXE;BAT" yields .com, .exe, .bat.
    QCOMPARE(test::qlist(lsp::executableSuffixes(HostPlatform::Windows, varsOf({{"PATHEXT", ".COM;.EXE;BAT"}}))),
             (QStringList{"", ".com", ".exe", ".bat"}));
}

void TestDiscovery::homeExpansion_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expanded");
    // A home reference with no home value expands to empty, while a path with no home reference is
    // returned unchanged.
    QTest::newRow("tilde, no home") << "~" << QString() << QString();
    QTest::newRow("plain, no home") << "/x/" << QString() << "/x/";
    QTest::newRow("braced") << "${HOME}"
                            << "/h"
                            << "/h";
    // The trailing slash of the result is trimmed, so "~" with "/Users/ann/" gives "/Users/ann".
    QTest::newRow("tilde") << "~"
                           << "/Users/ann/"
                           << "/Users/ann";
    QTest::newRow("tilde folder") << "~/go/bin/"
                                  << "/Users/ann/"
                                  << "/Users/ann/go/bin";
    // Backslashes are turned into forward slashes after expansion.
    QTest::newRow("backslashes") << "$HOME\\.cargo\\bin"
                                 << "/Users/ann/"
                                 << "/Users/ann/.cargo/bin";
    // $HOME is matched as a prefix, not as a whole variable name, so "$HOMEX" becomes the home
    // folder followed by "X".
    QTest::newRow("run-on name") << "$HOMEX"
                                 << "/Users/ann/"
                                 << "/Users/ann/X";
    // "~" followed by a user name is not expanded; only a bare "~" or "~/" is.
    QTest::newRow("other user") << "~user/x"
                                << "/h"
                                << "~user/x";
    QTest::newRow("empty") << QString() << "/h" << QString();
    // Home references are expanded only at the start of the path.
    QTest::newRow("not at the start") << "/a/~"
                                      << "/h"
                                      << "/a/~";
}

void TestDiscovery::homeExpansion()
{
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, expanded);
    QCOMPARE(QString::fromStdString(lsp::expandHome(path.toStdString(), home.toStdString())), expanded);
}

void TestDiscovery::wildcards_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    // Matching ignores case, so "Python312" matches "python3*".
    QTest::newRow("prefix star") << "Python312"
                                 << "python3*" << true;
    QTest::newRow("star") << "abc"
                          << "*" << true;
    // Stars match the empty string, but an empty name cannot match a literal letter.
    QTest::newRow("empty, stars") << QString() << "**" << true;
    QTest::newRow("empty, empty") << QString() << QString() << true;
    QTest::newRow("empty, letter") << QString() << "a" << false;
    QTest::newRow("longer name") << "ab"
                                 << "a" << false;
    QTest::newRow("missing end") << "a"
                                 << "ab*c" << false;
    // The first star has to give back characters so that "_" can match later, which needs
    // backtracking.
    QTest::newRow("backtrack") << "Python.3.12_abc"
                               << "python.3.*_*" << true;
    QTest::newRow("middle") << "xaybzc"
                            << "x*b*c" << true;
    QTest::newRow("no star mismatch") << "abd"
                                      << "abc" << false;
}

void TestDiscovery::wildcards()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(lsp::wildcardMatch(name.toStdString(), pattern.toStdString()), match);
}

// Results are sorted in descending order, ignoring case: c, B, a. The sort is by text, so "3.9"
// comes before "3.12".
void TestDiscovery::globFolders()
{
    const auto lister = listerOf({{"/opt", {"a", "B", "c"}},
                                  {"/l", {"llvm-17", "llvm-18", "other", "3.12", "3.9"}},
                                  {"/p", {"x1", "x2"}},
                                  {"/p/x1", {"y1", "z"}},
                                  {"/p/x2", {"y2", "y1"}}});
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/opt/*/bin", lister)),
             (QStringList{"/opt/c/bin", "/opt/B/bin", "/opt/a/bin"}));
    // With no lister, a wildcard pattern yields nothing.
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/opt/*/bin", {})), QStringList{});
    // A pattern without wildcards is returned without listing anything, with its trailing slash
    // trimmed.
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/opt/x/bin/", {})), QStringList{"/opt/x/bin"});
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/l/llvm-*", lister)), (QStringList{"/l/llvm-18", "/l/llvm-17"}));
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/l/3.*", lister)), (QStringList{"/l/3.9", "/l/3.12"}));
    // Each wildcard segment is listed and matched in turn: "z" under x1 fails "y*". The results
    // are sorted across whole paths.
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/p/x*/y*/bin", lister)),
             (QStringList{"/p/x2/y2/bin", "/p/x2/y1/bin", "/p/x1/y1/bin"}));
    // A base folder that does not exist yields no results.
    QCOMPARE(test::qlist(lsp::expandGlobDirs("/none/*/bin", lister)), QStringList{});
}

void TestDiscovery::ecosystemFolders()
{
    // The listing includes 2.7, which is expected to be excluded from the Mac Python folders
    // below.
    const auto lister = listerOf({{"/h/Library/Python", {"3.11", "3.9", "2.7"}}});
    // The fixed system folders come first, then the home-based folders, and last the
    // NPM_CONFIG_PREFIX value, home-expanded with "/bin" appended.
    QCOMPARE(test::qlist(lsp::ecosystemRoots(HostPlatform::Linux,
                                             varsOf({{"HOME", "/h"}, {"NPM_CONFIG_PREFIX", "~/npm/"}}), lister)),
             (QStringList{"/usr/local/bin", "/usr/lib/llvm/bin", "/home/linuxbrew/.linuxbrew/bin", "/h/.cargo/bin",
                          "/h/go/bin", "/h/.local/bin", "/h/.npm-global/bin", "/h/.dotnet/tools", "/h/npm/bin"}));
    // macOS adds Homebrew folders and one bin folder per listed Python 3 version, so 2.7 is left
    // out, and 3.9 comes before 3.11.
    QCOMPARE(
        test::qlist(lsp::ecosystemRoots(HostPlatform::MacOS, varsOf({{"HOME", "/h"}}), lister)),
        (QStringList{"/opt/homebrew/bin", "/opt/homebrew/opt/llvm/bin", "/usr/local/bin", "/usr/local/opt/llvm/bin",
                     "/h/.cargo/bin", "/h/go/bin", "/h/.local/bin", "/h/.npm-global/bin", "/h/.dotnet/tools",
                     "/h/Library/Python/3.9/bin", "/h/Library/Python/3.11/bin"}));
    // Without a home folder only the fixed folders and a prefix that names no home remain.
    QCOMPARE(test::qlist(lsp::ecosystemRoots(HostPlatform::MacOS, varsOf({{"NPM_CONFIG_PREFIX", "/usr/npm"}}), lister)),
             (QStringList{"/opt/homebrew/bin", "/opt/homebrew/opt/llvm/bin", "/usr/local/bin",
                          "/usr/local/opt/llvm/bin", "/usr/npm/bin"}));
    // With no HOME value, a "~" prefix expands to empty and is dropped, leaving only the four
    // fixed macOS folders.
    QCOMPARE(
        test::qlist(lsp::ecosystemRoots(HostPlatform::MacOS, varsOf({{"NPM_CONFIG_PREFIX", "~/npm"}}), lister)).size(),
        4);
    // The APPDATA trailing backslash is removed and backslashes become slashes. The empty
    // ProgramFiles value contributes no folders, and "Other" fails the Python name match.
    const auto windows = lsp::ecosystemRoots(
        HostPlatform::Windows,
        varsOf(
            {{"APPDATA", "C:\\Users\\a\\AppData\\Roaming\\"}, {"USERPROFILE", "C:\\Users\\a"}, {"ProgramFiles", ""}}),
        listerOf({{"C:/Users/a/AppData/Roaming/Python", {"Python311", "Other"}}}));
    QCOMPARE(test::qlist(windows),
             (QStringList{"C:/Users/a/AppData/Roaming/npm", "C:/Users/a/.cargo/bin", "C:/Users/a/go/bin",
                          "C:/Users/a/.dotnet/tools", "C:/Users/a/AppData/Roaming/Python/Python311/Scripts"}));
}

// On macOS, comparison keeps case, so "/Opt/x" and "/opt/x" are both kept. Trailing slashes are
// ignored, empty entries are dropped and repeats are skipped.
void TestDiscovery::uniqueFolders()
{
    std::vector<std::string> mac = {"/Opt/x"};
    lsp::appendUniqueDirs(mac, {"/opt/x", "/opt/x/", "", "/opt/y", "/opt/y"}, HostPlatform::MacOS);
    QCOMPARE(test::qlist(mac), (QStringList{"/Opt/x", "/opt/x", "/opt/y"}));
    std::vector<std::string> windows = {"c:/tools/bin"};
    // On Windows, comparison ignores case and treats backslashes like slashes. The spelling
    // already in the list wins.
    lsp::appendUniqueDirs(windows, {"C:\\Tools\\Bin\\", "D:\\x"}, HostPlatform::Windows);
    QCOMPARE(test::qlist(windows), (QStringList{"c:/tools/bin", "D:\\x"}));
    // Duplicates already in the first list go too; the order of first sight stays.
    QCOMPARE(test::qlist(lsp::mergePathDirs({"/a", "/b", "/a/"}, {"/c", "/b"}, HostPlatform::Linux)),
             (QStringList{"/a", "/b", "/c"}));
}

// Each macOS entry that uses an unset or empty variable (NOPE, EMPTY) is dropped. A substituted
// value that starts with "~" is then home-expanded, and trailing slashes are trimmed.
void TestDiscovery::specFolders()
{
    lsp::ServerConfig config;
    config.command = "srv";
    config.aliases = {"srv2"};
    config.docsAnchor = "srv-docs";
    config.searchDirsMac = {"${NOPE}/bin", "~/bin", "/opt/srv", "${EMPTY}/x", "${SDK}/tools/"};
    config.searchDirsLinux = {"/linux/only"};
    config.searchDirs = {"${ProgramFiles}\\Srv", "~/win"};
    const auto vars = varsOf({{"HOME", "/h"}, {"EMPTY", ""}, {"SDK", "~/sdk"}, {"ProgramFiles", "C:\\PF"}});

    const lsp::ServerSpec mac = lsp::toServerSpec(config, vars, HostPlatform::MacOS);
    QCOMPARE(mac.command, std::string("srv"));
    QCOMPARE(test::qlist(mac.aliases), QStringList{"srv2"});
    QCOMPARE(mac.docsAnchor, std::string("srv-docs"));
    QCOMPARE(test::qlist(mac.searchDirs), (QStringList{"/h/bin", "/opt/srv", "/h/sdk/tools"}));
    // With no variables at all, the "~" entries are dropped too, because there is no home to
    // expand.
    QCOMPARE(test::qlist(lsp::toServerSpec(config, varsOf({}), HostPlatform::MacOS).searchDirs),
             QStringList{"/opt/srv"});
    // Linux uses only its own folder list.
    QCOMPARE(test::qlist(lsp::toServerSpec(config, vars, HostPlatform::Linux).searchDirs), QStringList{"/linux/only"});
    // No home expansion on Windows.
    QCOMPARE(test::qlist(lsp::toServerSpec(config, vars, HostPlatform::Windows).searchDirs),
             (QStringList{"C:\\PF\\Srv", "~/win"}));
    // Compares addresses to show that the platform's list is returned by reference, not copied.
    QCOMPARE(&lsp::searchDirsFor(config, HostPlatform::Linux), &config.searchDirsLinux);
}

void TestDiscovery::searchOrder()
{
    lsp::ServerSpec spec;
    spec.command = "clangd";
    spec.aliases = {"clangd-18"};
    spec.searchDirs = {"/spec"};
    spec.docsAnchor = "cpp";

    // The search path wins over the ecosystem folders, also for an alias.
    const auto found = lsp::resolveServer(
        spec, {}, envWith({"/usr/bin"}, {"/opt/homebrew/bin"}, {"/usr/bin/clangd-18", "/opt/homebrew/bin/clangd"}));
    // The alias in a search-path folder is found before the command name in an extra folder.
    QVERIFY(found.found);
    QCOMPARE(found.path, std::string("/usr/bin/clangd-18"));
    QCOMPARE(found.docsAnchor, std::string("cpp"));

    // Every candidate in order: folders by group, names, suffixes.
    std::vector<std::string> tried;
    // A trailing separator on "/p/" is not doubled, and the empty entry yields the bare names with
    // no folder.
    lsp::DiscoveryEnv env = envWith({"/p/", "", "C:\\w\\"}, {"/e"}, {}, &tried);
    env.suffixes = {"", ".exe"};
    // A failed search still carries the docs anchor, so a caller can point to setup help.
    const auto missing = lsp::resolveServer(spec, {}, env);
    QVERIFY(!missing.found);
    QVERIFY(missing.path.empty());
    QCOMPARE(missing.docsAnchor, std::string("cpp"));
    QCOMPARE(test::qlist(tried),
             (QStringList{"/p/clangd",     "/p/clangd.exe",     "/p/clangd-18",     "/p/clangd-18.exe",
                          "clangd",        "clangd.exe",        "clangd-18",        "clangd-18.exe",
                          "C:\\w\\clangd", "C:\\w\\clangd.exe", "C:\\w\\clangd-18", "C:\\w\\clangd-18.exe",
                          "/spec/clangd",  "/spec/clangd.exe",  "/spec/clangd-18",  "/spec/clangd-18.exe",
                          "/e/clangd",     "/e/clangd.exe",     "/e/clangd-18",     "/e/clangd-18.exe"}));

    // The spec's folders come before the ecosystem folders; no test finds nothing.
    QCOMPARE(lsp::resolveServer(spec, {}, envWith({}, {"/e"}, {"/e/clangd", "/spec/clangd-18"})).path,
             std::string("/spec/clangd-18"));
    // Without an executable check nothing counts as found, even for a program that exists.
    lsp::DiscoveryEnv untested = envWith({"/usr/bin"}, {}, {"/usr/bin/clangd"});
    untested.isExecutable = {};
    QVERIFY(!lsp::resolveServer(spec, {}, untested).found);
}

// The explicit path is used as given, spaces included. If it fails the check, the result is not
// found and there is no fallback to /usr/bin/clangd.
void TestDiscovery::explicitPath()
{
    lsp::ServerSpec spec;
    spec.command = "clangd";
    const auto env = envWith({"/usr/bin"}, {}, {"/usr/bin/clangd", "/opt/my clangd"});
    QCOMPARE(lsp::resolveServer(spec, "/opt/my clangd", env).path, std::string("/opt/my clangd"));
    const auto rejected = lsp::resolveServer(spec, "/opt/missing", env);
    QVERIFY(!rejected.found);
    QVERIFY(rejected.path.empty());
}

// Builds a main around a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
