/*
 * Checks loading server definitions from disk. loadConfigsFrom turns a folder of JSON files into a
 * list of definitions plus warnings. loadServerConfigs reads the shipped folder and then the user
 * folder, merges them, sends the warnings to a logger and builds one option per language.
 * RecordingLogger collects each warning line. shippedServerDir follows ZOQ_RESOURCE_DIR, which two
 * slots set and cleanup clears after every slot, so the value does not leak into the next slot.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "DiscoveryTestSupport.h"
#include "support/FilePermissions.h"
#include "plugin/ILogger.h"
#include "plugins/Ostrevane/discovery/ServerConfigLoading.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using lsp::ServerConfig;

namespace {

// Fails the test on any level other than Warning, so an unexpected info or error message counts as
// a failure.
class RecordingLogger final : public plugin::ILogger {
public:
    void log(plugin::LogLevel level, std::string_view message) override
    {
        QCOMPARE(level, plugin::LogLevel::Warning);
        lines.append(QString::fromStdString(std::string(message)));
    }
    QStringList lines;
};

// The more text is spliced in after the command, so it must begin with a comma.
QByteArray definition(const char* language, const char* command, const char* more = "")
{
    return QByteArray("{\"language\": \"") + language + "\", \"command\": \"" + command + "\"" + more + "}";
}

// The exact warning text for a file that does not parse into a definition.
QString invalid(const QString& path)
{
    return path
           + " is not a valid server definition (it must be a JSON object with at least \"language\" and \"command\").";
}

QStringList commandsOf(const std::vector<ServerConfig>& configs)
{
    QStringList commands;
    for (const ServerConfig& c : configs)
        commands.append(QString::fromStdString(c.command));
    return commands;
}

QStringList optionsOf(const std::vector<lsp::LanguageOption>& options)
{
    QStringList list;
    for (const lsp::LanguageOption& option : options)
        list.append(QString::fromStdString(option.language + ": " + option.commands));
    return list;
}

} // namespace

class TestServerConfigLoading : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("ZOQ_RESOURCE_DIR"); }
    void shippedDefinitions();
    void userFolderOverShippedOne();
    void folderRules();
    void languageOptions();
    void unreadableFile(); // drops the capabilities of root: keep last
};

void TestServerConfigLoading::shippedDefinitions()
{
    // Points shippedServerDir at the source tree's resources, so the real shipped definitions are
    // read.
    qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    QCOMPARE(lsp::shippedServerDir(), zoqtest::sourcePath("/resources/lsp-servers"));
    std::vector<std::string> warnings;
    const auto shipped = lsp::loadConfigsFrom(lsp::shippedServerDir(), warnings);
    // Every shipped file must load without a warning.
    QCOMPARE(warnings, std::vector<std::string>());
    for (const char* command :
         {"clangd", "pyright-langserver", "typescript-language-server", "bash-language-server", "yaml-language-server"})
        QVERIFY2(commandsOf(shipped).contains(command), command);

    const auto clangd = std::find_if(shipped.begin(), shipped.end(),
                                     [](const ServerConfig& c) { return c.command == "clangd"; });
    QVERIFY(std::find(clangd->aliases.begin(), clangd->aliases.end(), "clangd-14") != clangd->aliases.end());
    // The shipped clangd appends its compile commands argument when only dir is set.
    QCOMPARE(lsp::expandLaunchArgs(*clangd, {"", "", "/p/build"}).back(),
             std::string("--compile-commands-dir=/p/build"));

    const auto languageOf = [&](const char* path) {
        const lsp::LanguageMatch m = lsp::resolveLanguage(shipped, path, "");
        return QString::fromStdString(m.language + "/" + m.languageId);
    };
    QCOMPARE(languageOf("/p/main.cpp"), QStringLiteral("cpp/cpp"));
    // .c is claimed by the cpp definition, with its own per-extension id c.
    QCOMPARE(languageOf("/p/main.c"), QStringLiteral("cpp/c"));
    QCOMPARE(languageOf("/p/Widget.H"), QStringLiteral("cpp/cpp"));
    QCOMPARE(languageOf("/p/tool.py"), QStringLiteral("python/python"));
    QCOMPARE(languageOf("/p/App.tsx"), QStringLiteral("typescript/typescriptreact"));
    QCOMPARE(languageOf("/p/app.js"), QStringLiteral("typescript/javascript"));
    QCOMPARE(languageOf("/p/run.sh"), QStringLiteral("shell/shellscript"));
    QCOMPARE(languageOf("/p/ci.yml"), QStringLiteral("yaml/yaml"));
    // pyright must come first among the python definitions by priority.
    QCOMPARE(commandsOf({*lsp::configsForLanguage(shipped, "python").front()}), QStringList{"pyright-langserver"});
}

void TestServerConfigLoading::userFolderOverShippedOne()
{
    qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    QTemporaryDir tmp;
    const QString user = tmp.path() + "/lsp-servers";
    // "[]" is not an object, so broken.json only produces a warning.
    test::writeFile(user + "/broken.json", "[]");
    test::writeFile(user + "/my-clangd.json", definition("cpp", "Clangd", ", \"args\": [\"--log=verbose\"]"));
    test::writeFile(user + "/ccls.json", definition("cpp", "ccls", ", \"priority\": 20"));

    std::vector<std::string> none;
    // The shipped-only list is the baseline the expected merged order is built from.
    const auto shippedOnly = lsp::loadConfigsFrom(lsp::shippedServerDir(), none);
    RecordingLogger logger;
    const lsp::LoadedServerConfigs loaded = lsp::loadServerConfigs(lsp::shippedServerDir(), user, logger);

    // Warnings reach the logger prefixed with "LSP server definition: ".
    QCOMPARE(logger.lines, QStringList{"LSP server definition: " + invalid(user + "/broken.json")});
    QCOMPARE(
        logger.lines.front(),
        "LSP server definition: " + user
            + "/broken.json is not a valid server definition (it must be a JSON object with at least \"language\" and "
              "\"command\").");

    // The user's clangd stands where the shipped one stood; ccls comes after the shipped ones.
    QStringList expected = commandsOf(shippedOnly);
    expected.replace(expected.indexOf("clangd"), "Clangd");
    expected.append("ccls");
    QCOMPARE(commandsOf(loaded.definitions), expected);
    const auto& mine = loaded.definitions[std::size_t(expected.indexOf("Clangd"))];
    QCOMPARE(mine.args, std::vector<std::string>{"--log=verbose"});
    // The user definition replaces the shipped clangd whole, so the shipped aliases are not
    // carried over.
    QVERIFY(mine.aliases.empty());

    const QStringList options = optionsOf(loaded.options);
    // Options join each language's commands with " / " in priority order; ccls at 20 follows the
    // user Clangd.
    QVERIFY2(options.contains("cpp: Clangd / ccls"), qPrintable(options.join(", ")));
    QVERIFY2(options.contains("python: pyright-langserver / pylsp"), qPrintable(options.join(", ")));
    // Five languages across the shipped and user definitions give five options.
    QCOMPARE(options.size(), 5);
}

void TestServerConfigLoading::folderRules()
{
    QTemporaryDir tmp;
    const QString shipped = tmp.path() + "/shipped";
    const QString user = tmp.path() + "/user";
    // z.json is truncated JSON and gives a warning.
    test::writeFile(shipped + "/z.json", "{\"language\": ");
    test::writeFile(shipped + "/a.json", definition("a", "lower"));
    test::writeFile(shipped + "/B.json", definition("b", "upper"));
    test::writeFile(shipped + "/readme.txt", definition("c", "text"));
    test::writeFile(user + "/Clangd.JSON",
                    definition("cpp", "clangd", ", \"args\": [\"--stdio --log=verbose\", \"--ok\"]"));
    QVERIFY(QDir().mkpath(user + "/extra.json"));
    test::writeFile(user + "/.hidden.json", definition("hidden", "hidden"));
    // This path exists as a folder, so the argument containing " -x" is not flagged as several
    // arguments.
    const QString spaced = user + "/my tools -x";
    QVERIFY(QDir().mkpath(spaced));
    test::writeFile(user + "/spaced.json",
                    "{\"language\": \"s\", \"command\": \"s\", \"args\": [\"" + spaced.toUtf8() + "\"]}");

    RecordingLogger logger;
    const auto loaded = lsp::loadServerConfigs(shipped, user, logger);
    // Only files ending in .json, in any case, are read; readme.txt, the folder named extra.json
    // and the dot file .hidden.json are skipped. Files come in byte order of name (B.json before
    // a.json), and the shipped folder comes before the user one.
    QCOMPARE(commandsOf(loaded.definitions), (QStringList{"upper", "lower", "clangd", "s"}));
    QCOMPARE(logger.lines,
             (QStringList{"LSP server definition: " + invalid(shipped + "/z.json"),
                          "LSP server definition: " + user
                              + "/Clangd.JSON: the argument \"--stdio --log=verbose\" contains a space and looks like "
                                "several arguments in "
                                "one. Each argument is its own array element -- did you mean separate entries?"}));
    // The definition is used all the same.
    QCOMPARE(loaded.definitions[2].args, (std::vector<std::string>{"--stdio --log=verbose", "--ok"}));

    std::vector<std::string> warnings;
    // A folder that does not exist gives no definitions and no warning.
    QVERIFY(lsp::loadConfigsFrom(tmp.path() + "/missing", warnings).empty());
    QVERIFY(warnings.empty());
}

void TestServerConfigLoading::languageOptions()
{
    ServerConfig clangd;
    clangd.language = "cpp";
    clangd.command = "clangd";
    clangd.priority = 10;
    ServerConfig ccls = clangd;
    ccls.command = "ccls";
    ccls.priority = 20;
    ServerConfig py;
    py.language = "python";
    py.command = "pylsp";
    // Languages appear in the order of their first definition, and each lists its commands by
    // ascending priority, whatever the input order.
    QCOMPARE(optionsOf(lsp::languageOptionsFor({clangd, py, ccls})),
             (QStringList{"cpp: clangd / ccls", "python: pylsp"}));
    QCOMPARE(optionsOf(lsp::languageOptionsFor({py, ccls, clangd})),
             (QStringList{"python: pylsp", "cpp: clangd / ccls"}));
    QVERIFY(lsp::languageOptionsFor({}).empty());
}

void TestServerConfigLoading::unreadableFile()
{
    QTemporaryDir tmp;
    test::writeFile(tmp.path() + "/locked.json", definition("cpp", "clangd"));
    test::writeFile(tmp.path() + "/open.json", definition("py", "pylsp"));
    // Clearing every permission is meant to make locked.json unreadable, and the slot stops unless
    // test::enforceFilePermissions succeeds.
    QVERIFY(QFile::setPermissions(tmp.path() + "/locked.json", QFileDevice::Permissions()));
    QVERIFY(test::enforceFilePermissions());
    std::vector<std::string> warnings;
    const auto loaded = lsp::loadConfigsFrom(tmp.path(), warnings);
    QCOMPARE(commandsOf(loaded), QStringList{"pylsp"});
    // The unreadable file is reported and skipped, while the rest of the folder still loads.
    QCOMPARE(warnings, std::vector<std::string>{(tmp.path() + "/locked.json could not be read.").toStdString()});
}

QTEST_GUILESS_MAIN(TestServerConfigLoading)
#include "tst_serverconfigloading.moc"
