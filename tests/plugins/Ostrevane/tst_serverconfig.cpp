/*
 * Checks the rules for server definitions: reading one JSON definition into a ServerConfig,
 * merging user definitions over shipped ones, ordering by priority, matching an executable or a
 * file to a definition, expanding ${name} variables, flagging arguments that look like several in
 * one, reporting a missing project marker and splitting a user argument line. The helpers config
 * and commandsOf build minimal definitions and read back commands, keeping the rows short.
 */
#include <QtTest>

#include <limits>
#include <set>

#include "DiscoveryTestSupport.h"
#include "plugins/Ostrevane/discovery/ServerConfig.h"

using namespace ZOQ;
using lsp::ServerConfig;

namespace {

// Builds a definition with only language, command and priority set; every other field keeps its
// default.
ServerConfig config(std::string language, std::string command, std::int32_t priority = 0)
{
    ServerConfig c;
    c.language = std::move(language);
    c.command = std::move(command);
    c.priority = priority;
    return c;
}

// Keeps the order of the given pointers, so sorting and matching order can be compared directly.
QStringList commandsOf(const std::vector<const ServerConfig*>& configs)
{
    QStringList commands;
    for (const ServerConfig* c : configs)
        commands.append(QString::fromStdString(c->command));
    return commands;
}

} // namespace

class TestServerConfig : public QObject {
    Q_OBJECT

private slots:
    void rejectsWhatIsNoDefinition_data();
    void rejectsWhatIsNoDefinition();
    void readsEveryKey();
    void wrongTypesReadAsDefaults();
    void mergeReplacesInPlace();
    void priorityOrder();
    void executableChoosesTheCandidate_data();
    void executableChoosesTheCandidate();
    void extensions_data();
    void extensions();
    void languageOfAFile();
    void variables_data();
    void variables();
    void launchArguments();
    void suspiciousArguments();
    void missingMarker();
    void userArgumentLine_data();
    void userArgumentLine();
};

// Each row must make parseServerConfig return an empty optional: the text is not an object, is not
// valid JSON, has a command that is not a non-empty string, or has no language.
void TestServerConfig::rejectsWhatIsNoDefinition_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("number") << QByteArray("3");
    QTest::newRow("invalid") << QByteArray("{\"language\": \"cpp\", ");
    QTest::newRow("command a number") << QByteArray(R"({"language": "cpp", "command": 5})");
    QTest::newRow("command empty") << QByteArray(R"({"language": "cpp", "command": ""})");
    QTest::newRow("no language") << QByteArray(R"({"command": "clangd"})");
    QTest::newRow("empty text") << QByteArray();
}

void TestServerConfig::rejectsWhatIsNoDefinition()
{
    QFETCH(QByteArray, json);
    QVERIFY(!lsp::parseServerConfig(json.toStdString()));
}

void TestServerConfig::readsEveryKey()
{
    // Every known key appears in one object, and the unknown key is ignored.
    const auto c = lsp::parseServerConfig(R"({
        "language": "cpp", "command": "clangd", "aliases": ["clangd-14"], "args": ["--stdio", " x "],
        "extensions": [".CPP", "h"], "languageId": "c++", "languageIds": {".C": "c"},
        "projectMarkers": ["compile_commands.json"], "searchDirs": ["C:/LLVM/bin"], "searchDirsMac": ["/opt/llvm"],
        "searchDirsLinux": ["/usr/lib/llvm/bin"], "docsAnchor": "cpp", "projectHint": " hint ",
        "compileCommandsArg": "--compile-commands-dir=${dir}", "priority": -3, "unknown": true})");
    QVERIFY(c);
    QCOMPARE(c->language, std::string("cpp"));
    QCOMPARE(c->command, std::string("clangd"));
    QCOMPARE(test::qlist(c->aliases), QStringList{"clangd-14"});
    QCOMPARE(test::qlist(c->args), (QStringList{"--stdio", " x "}));
    // Extensions are stored as written, including upper case and a missing dot.
    QCOMPARE(test::qlist(c->extensions), (QStringList{".CPP", "h"}));
    QCOMPARE(c->languageId, std::string("c++"));
    // languageIds keys are lowercased, so ".C" becomes ".c".
    QCOMPARE(c->languageIds, (std::map<std::string, std::string>{{".c", "c"}}));
    QCOMPARE(test::qlist(c->projectMarkers), QStringList{"compile_commands.json"});
    QCOMPARE(test::qlist(c->searchDirs), QStringList{"C:/LLVM/bin"});
    QCOMPARE(test::qlist(c->searchDirsMac), QStringList{"/opt/llvm"});
    QCOMPARE(test::qlist(c->searchDirsLinux), QStringList{"/usr/lib/llvm/bin"});
    QCOMPARE(c->docsAnchor, std::string("cpp"));
    // Strings are not trimmed, neither in args nor in projectHint.
    QCOMPARE(c->projectHint, std::string(" hint "));
    QCOMPARE(c->compileCommandsArg, std::string("--compile-commands-dir=${dir}"));
    QCOMPARE(c->priority, -3);
}

void TestServerConfig::wrongTypesReadAsDefaults()
{
    // Non-string array elements are dropped, and keys of the wrong type read as empty.
    const auto c = lsp::parseServerConfig(R"({"language": "ts", "command": "tsserver",
        "args": ["--stdio", 3, null, "-v"], "aliases": "x", "languageId": 7,
        "languageIds": {".TSX": "typescriptreact", ".js": 1, ".tsx": "later"}, "priority": 2.5})");
    QVERIFY(c);
    QCOMPARE(test::qlist(c->args), (QStringList{"--stdio", "-v"}));
    QVERIFY(c->aliases.empty());
    QVERIFY(c->languageId.empty());
    // The first key in the object's order keeps its value.
    QCOMPARE(c->languageIds, (std::map<std::string, std::string>{{".tsx", "typescriptreact"}}));
    // 2.5 is not a whole number, so the priority stays 0.
    QCOMPARE(c->priority, 0);
    // A string, a boolean, and values one past either int32 bound all fall back to 0. 1e3 is
    // accepted because its value is the whole number 1000.
    for (const char* priority : {R"("1")", "2147483648", "-2147483649", "1e3", "true"}) {
        const std::string json = std::string(R"({"language": "a", "command": "b", "priority": )") + priority + "}";
        QCOMPARE(lsp::parseServerConfig(json)->priority, std::string_view(priority) == "1e3" ? 1000 : 0);
    }
    // The lowest int32 itself is in range and is kept.
    QCOMPARE(lsp::parseServerConfig(R"({"language": "a", "command": "b", "priority": -2147483648})")->priority,
             std::numeric_limits<std::int32_t>::min());
}

void TestServerConfig::mergeReplacesInPlace()
{
    std::vector<ServerConfig> shipped = {config("cpp", "clangd"), config("python", "pyright-langserver")};
    shipped[0].args = {"--shipped"};
    ServerConfig user = config("cpp", "Clangd");
    user.args = {"--user"};
    ServerConfig later = config("cpp", "CLANGD");
    later.args = {"--later"};
    // A user entry replaces a shipped one at the same index when the language matches exactly and
    // the command matches ignoring case. The last of "Clangd" and "CLANGD" wins with its args.
    // rust/clangd differs in language and python/pylsp in command, so both are appended in input
    // order, making four.
    const auto merged = lsp::mergeServerConfigs(shipped,
                                                {user, config("rust", "clangd"), later, config("python", "pylsp")});
    QCOMPARE(merged.size(), std::size_t(4));
    QCOMPARE(merged[0].command, std::string("CLANGD"));
    QCOMPARE(test::qlist(merged[0].args), QStringList{"--later"});
    QCOMPARE(merged[1].command, std::string("pyright-langserver"));
    QCOMPARE(merged[2].language, std::string("rust"));
    QCOMPARE(merged[3].command, std::string("pylsp"));
}

void TestServerConfig::priorityOrder()
{
    const std::vector<ServerConfig> all = {config("cpp", "ccls", 10), config("py", "pylsp"), config("cpp", "clangd", 5),
                                           config("cpp", "a"),        config("cpp", "b"),    config("cpp", "neg", -1)};
    // Only exact language matches are kept, sorted by ascending priority. a and b share priority 0
    // and keep their input order, neg at -1 comes first and ccls at 10 last.
    QCOMPARE(commandsOf(lsp::configsForLanguage(all, "cpp")), (QStringList{"neg", "a", "b", "clangd", "ccls"}));
    // The language lookup is case-sensitive.
    QVERIFY(lsp::configsForLanguage(all, "Cpp").empty());
}

void TestServerConfig::executableChoosesTheCandidate_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::newRow("upper case with suffix") << "/opt/tools/CLANGD.EXE"
                                            << "clangd";
    QTest::newRow("alias") << "C:\\llvm\\bin\\clangd-18"
                           << "clangd";
    QTest::newRow("last dot cut") << "/x/server-1.2"
                                  << "server-1";
    // With no match, the first candidate, ccls, is returned.
    QTest::newRow("unknown gives the first") << "/usr/bin/unknown"
                                             << "ccls";
    QTest::newRow("leading dot kept") << "/x/.ccls"
                                      << "ccls";
}

void TestServerConfig::executableChoosesTheCandidate()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    ServerConfig clangd = config("cpp", "clangd");
    clangd.aliases = {"clangd-18"};
    const ServerConfig ccls = config("cpp", "ccls");
    const ServerConfig versioned = config("cpp", "server-1");
    const std::vector<const ServerConfig*> candidates = {&ccls, &clangd, &versioned};
    QCOMPARE(QString::fromStdString(lsp::configForExecutable(candidates, path.toStdString())->command), command);
    // An empty candidate list gives a null pointer rather than a fallback.
    QCOMPARE(lsp::configForExecutable({}, "/usr/bin/clangd"), nullptr);
}

void TestServerConfig::extensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    // The extension is lowercased and keeps its dot. It comes from the last dot of the last path
    // component only, and is empty for a dot file, a trailing dot or no dot.
    QTest::newRow("upper") << "Main.CPP"
                           << ".cpp";
    QTest::newRow("last") << "a.tar.gz"
                          << ".gz";
    QTest::newRow("none") << "Makefile" << QString();
    QTest::newRow("dot file") << ".gitignore" << QString();
    // The dot in "dir.d" belongs to a folder name, so "file" has no extension.
    QTest::newRow("dot in folder") << "dir.d/file" << QString();
    QTest::newRow("trailing dot") << "file." << QString();
    QTest::newRow("short") << "x.H"
                           << ".h";
    // A backslash also counts as a separator.
    QTest::newRow("backslash") << "C:\\a.b\\x.Py"
                               << ".py";
}

void TestServerConfig::extensions()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(QString::fromStdString(lsp::extensionOf(path.toStdString())), extension);
}

void TestServerConfig::languageOfAFile()
{
    // c and cpp both claim .h. Extension entries compare ignoring case, so ".H" matches a.h.
    ServerConfig c = config("c", "ccls", 10);
    c.extensions = {".h", ".c"};
    ServerConfig cpp = config("cpp", "clangd", 5);
    cpp.extensions = {".H", ".cpp", "hpp"};
    cpp.languageId = "cpp-id";
    cpp.languageIds = {{".h", "c-header"}, {".cpp", ""}};
    ServerConfig text = config("text", "textls");
    const std::vector<ServerConfig> all = {c, cpp, text};

    const auto match = [&](const char* path, const char* editor) {
        // Returns language and languageId as a pair of strings, so each case is one comparison.
        const lsp::LanguageMatch m = lsp::resolveLanguage(all, path, editor);
        return QStringList{QString::fromStdString(m.language), QString::fromStdString(m.languageId)};
    };
    QCOMPARE(match("a.h", ""), (QStringList{"cpp", "c-header"}));  // the lower priority value wins
    QCOMPARE(match("a.cpp", "c"), (QStringList{"cpp", "cpp-id"})); // an empty per-extension id is skipped
    QCOMPARE(match("a.hpp", ""), (QStringList{"", ""}));           // an entry without its dot never matches
    // With no extension match, the editor language picks the definition whose language equals it
    // exactly. Without a languageId, the language name serves as the id.
    QCOMPARE(match("README", "text"), (QStringList{"text", "text"}));
    // An unmatched extension also falls back to the editor language.
    QCOMPARE(match("notes.unknown", "c"), (QStringList{"c", "c"}));
    QCOMPARE(match("README", ""), (QStringList{"", ""}));
    // "Text" differs in case, so nothing matches.
    QCOMPARE(match("README", "Text"), (QStringList{"", ""}));
}

void TestServerConfig::variables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withLookup");
    QTest::addColumn<QString>("expanded");
    // Without a lookup, every ${name} is removed.
    QTest::newRow("no lookup") << "a${x}b" << false << "ab";
    // Text without a closing brace, or a $ not followed by {, stays literal.
    QTest::newRow("unclosed") << "${x" << true << "${x";
    QTest::newRow("no brace") << "$x" << true << "$x";
    QTest::newRow("two") << "${a}${b}" << true << "AB";
    QTest::newRow("unset") << "-${nope}-" << true << "--";
    // The empty name is passed to the lookup like any other name.
    QTest::newRow("empty name") << "${}" << true << "<empty>";
    // A replacement is not scanned again, so ${loop} yields the literal ${a}.
    QTest::newRow("not rescanned") << "${loop}" << true << "${a}";
    // The name runs to the first }, so "a${b" is looked up, is unknown and vanishes, leaving the
    // final }.
    QTest::newRow("no nesting") << "${a${b}}" << true << "}";
    QTest::newRow("trailing dollar") << "a$" << true << "a$";
}

void TestServerConfig::variables()
{
    QFETCH(QString, text);
    QFETCH(bool, withLookup);
    QFETCH(QString, expanded);
    lsp::VarLookup lookup;
    if (withLookup) {
        lookup = [](std::string_view name) -> std::optional<std::string> {
            if (name == "a")
                return "A";
            if (name == "b")
                return "B";
            if (name.empty())
                return "<empty>";
            if (name == "loop")
                return "${a}";
            return std::nullopt;
        };
    }
    QCOMPARE(QString::fromStdString(lsp::expandVars(text.toStdString(), lookup)), expanded);
}

void TestServerConfig::launchArguments()
{
    ServerConfig c = config("cpp", "clangd");
    // The three values given to expandLaunchArgs fill dataDir, rootHash and dir, in that order.
    c.args = {"--path=${unknown}", "--data=${dataDir}", "--index=${dataDir}/${rootHash}", "${dir}", "plain"};
    c.compileCommandsArg = "--compile-commands-dir=${dir}";
    // With all three empty, their variables stay literal instead of becoming empty, unknown names
    // stay literal too, and compileCommandsArg is not appended.
    QCOMPARE(
        test::qlist(lsp::expandLaunchArgs(c, {})),
        (QStringList{"--path=${unknown}", "--data=${dataDir}", "--index=${dataDir}/${rootHash}", "${dir}", "plain"}));
    // Once dir is set, the expanded compileCommandsArg is appended after the configured args.
    QCOMPARE(test::qlist(lsp::expandLaunchArgs(c, {"/d", "0123", "/p/build"})),
             (QStringList{"--path=${unknown}", "--data=/d", "--index=/d/0123", "/p/build", "plain",
                          "--compile-commands-dir=/p/build"}));
}

void TestServerConfig::suspiciousArguments()
{
    ServerConfig c = config("x", "y");
    // An argument is flagged when whitespace is followed by a dash, as in "--a --b" and "x   -y".
    // "-x  value" and "two words" are not flagged, because no dash follows their spaces.
    c.args = {"--a --b", "--a", "two words", "--log-file=/tmp/my file.log", "-x  value", "/opt/a -b/server", "x   -y"};
    QCOMPARE(test::qlist(lsp::suspiciousArgs(c, {})), (QStringList{"--a --b", "/opt/a -b/server", "x   -y"}));
    // An argument that names an existing path is not flagged, even with " -b" inside it.
    const auto exists = [](const std::string& path) { return path == "/opt/a -b/server"; };
    QCOMPARE(test::qlist(lsp::suspiciousArgs(c, exists)), (QStringList{"--a --b", "x   -y"}));
}

void TestServerConfig::missingMarker()
{
    ServerConfig c = config("cpp", "clangd");
    c.projectMarkers = {"compile_commands.json", "CMakeLists.txt"};
    // Builds an existence check that answers true only for the listed paths.
    const auto holds = [](std::set<std::string> files) {
        return [files](const std::string& path) { return files.count(path) != 0; };
    };
    // Markers are looked for as root + "/" + marker. One present marker is enough, and an empty
    // string means nothing is missing.
    QCOMPARE(lsp::missingProjectMarker(c, "/p", holds({"/p/CMakeLists.txt"})), std::string());
    // With none present, the first marker is reported.
    QCOMPARE(lsp::missingProjectMarker(c, "/p", holds({})), std::string("compile_commands.json"));
    // An empty root, an absent existence check, or a definition without markers reports nothing.
    QCOMPARE(lsp::missingProjectMarker(c, "", holds({})), std::string());
    QCOMPARE(lsp::missingProjectMarker(c, "/p", {}), std::string());
    QCOMPARE(lsp::missingProjectMarker(config("a", "b"), "/p", holds({})), std::string());
}

void TestServerConfig::userArgumentLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("args");
    // Whitespace separates arguments, and double quotes group them; the quotes themselves are
    // removed.
    QTest::newRow("quoted group") << "--a \"b c\" d" << QStringList{"--a", "b c", "d"};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("blank") << " \t " << QStringList{};
    // An empty quoted pair gives no argument.
    QTest::newRow("empty quotes dropped") << "a \"\" b" << QStringList{"a", "b"};
    // Inside quotes, a doubled quote stands for one literal quote, so """hi""" yields "hi" with
    // its quotes.
    QTest::newRow("literal quote") << "say \"\"\"hi\"\"\"" << QStringList{"say", "\"hi\""};
    // A backslash is an ordinary character.
    QTest::newRow("no backslash escape") << "a\\ b" << QStringList{"a\\", "b"};
}

void TestServerConfig::userArgumentLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, args);
    QCOMPARE(test::qlist(lsp::splitCommandArguments(line.toStdString())), args);
}

QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
