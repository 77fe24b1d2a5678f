// VS Code colour themes: JSON with comments, include chains, blending, the
// variant rules and the TextMate scope matching behind the categories.
#include <QtTest>

#include <QJsonArray>

#include "ThemeTestSupport.h"
#include "plugins/Calvenrook/engine/Categories.h"
#include "plugins/Calvenrook/engine/Jsonc.h"
#include "plugins/Calvenrook/engine/TextMateScopeMatcher.h"
#include "plugins/Calvenrook/engine/ThemeDiscovery.h"
#include "plugins/Calvenrook/engine/VsCodeThemeConverter.h"

using namespace ZOQ::themeimport;
using themetest::attributionOf;
using themetest::fixture;
using themetest::json;
using themetest::MemoryFiles;
using ZOQ::plugin::theme_format::ThemeColor;
using ZOQ::plugin::theme_format::ThemeStyleData;

namespace {

// Runs a fresh converter each time. The default resolver is empty, so no include is followed
// unless a test passes one.
ImportedTheme convert(const QByteArray& bytes, const QString& path = QStringLiteral("theme.json"),
                      const IncludeResolver& resolver = {})
{
    return VsCodeThemeConverter().convert(bytes, path, resolver);
}

// Expected style for a rule that sets only a foreground; hasFore is set so the colour takes part
// in comparisons.
ThemeStyleData fore(std::uint32_t color, bool bold = false, bool italic = false)
{
    ThemeStyleData style;
    style.fore = color;
    style.hasFore = true;
    style.bold = bold;
    style.italic = italic;
    return style;
}

// A token rule carrying only selectors, enough for the matcher tests.
TokenRule rule(std::vector<QString> scopes)
{
    TokenRule made;
    made.scopes = std::move(scopes);
    return made;
}

// True when a category was filled in from a related one instead of being set by the theme.
bool filled(const ImportedTheme& imported, const char* category)
{
    return std::find(imported.filledCategories.begin(), imported.filledCategories.end(), category)
           != imported.filledCategories.end();
}

} // namespace

// Lets ThemeStyleData travel through QTest data columns.
Q_DECLARE_METATYPE(ZOQ::plugin::theme_format::ThemeStyleData)

class TestVsCodeConverter : public QObject {
    Q_OBJECT

private slots:
    void stripsCommentsAndTrailingCommas_data()
    {
        QTest::addColumn<QByteArray>("jsonc");
        QTest::addColumn<QByteArray>("json");
        // A line comment is removed up to the newline, and the newline is kept.
        QTest::newRow("line comment") << json("{'a': 1 // one\n}") << json("{'a': 1 \n}");
        QTest::newRow("block comment") << QByteArray("[1,/* two\n */2]") << QByteArray("[1, 2]");
        // Comment marks inside strings, even after an escaped quote, are left alone.
        QTest::newRow("comment marks in a string") << QByteArray("{\"a\": \"x // y /* z */\", \"b\": \"q\\\"//\"}")
                                                   << QByteArray("{\"a\": \"x // y /* z */\", \"b\": \"q\\\"//\"}");
        // A comma followed only by whitespace and a closer is dropped, and the whitespace stays.
        QTest::newRow("trailing commas") << QByteArray("[1, 2 ,\n\t ]") << QByteArray("[1, 2 \n\t ]");
        QTest::newRow("comma inside a string") << json("['a,]', 'b,}']") << json("['a,]', 'b,}']");
        // A comment between the comma and the closer does not stop the comma being dropped.
        QTest::newRow("comma before a comment") << json("{'a': 1, // c\n}") << json("{'a': 1 \n}");
        // With no closer after it, the comma stays.
        QTest::newRow("comma at the end stays") << QByteArray("[1,  ") << QByteArray("[1,  ");
        // A leading UTF-8 byte order mark is removed.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << QByteArray("{}");
        // An unterminated block comment is removed to the end of the input.
        QTest::newRow("unterminated block") << QByteArray("[1] /* open") << QByteArray("[1] ");
        QTest::newRow("lone slashes") << QByteArray("1 / 2 /") << QByteArray("1 / 2 /");
        QTest::newRow("star slash inside opener") << QByteArray("[/*/ 1 */2]") << QByteArray("[ 2]");
    }
    void stripsCommentsAndTrailingCommas()
    {
        QFETCH(QByteArray, jsonc);
        QFETCH(QByteArray, json);
        QCOMPARE(jsoncToJson(jsonc), json);
    }

    void acceptsThemeFilesOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("token colours") << "a.json" << json("{'tokenColors': []}") << true;
        // The extension check ignores case, and the schema marker alone is enough even without
        // valid JSON.
        QTest::newRow("schema, upper case") << "Theme.JSONC" << QByteArray("vscode://schemas/color-theme") << true;
        QTest::newRow("editor colours") << "a.json" << json("{'colors': {'editor.background': 1}}") << true;
        // A colours object counts only when it holds an editor key.
        QTest::newRow("colours without editor keys") << "a.json" << json("{'colors': {'x': 1}}") << false;
        // Extension manifests and their localisation files are refused even though they are JSON.
        QTest::newRow("manifest") << "package.json" << fixture("vscode/package.json") << false;
        QTest::newRow("nls") << "package.nls.json" << fixture("vscode/package.nls.json") << false;
        // A file without a .json or .jsonc extension is refused whatever it holds.
        QTest::newRow("other extension") << "a.xml" << json("{'tokenColors': []}") << false;
    }
    void acceptsThemeFilesOnly()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QCOMPARE(VsCodeThemeConverter().canHandle(path, bytes), accepted);
    }

    void convertsAnExtensionThemeWithItsIncludeChain()
    {
        const QString path = QStringLiteral(ZOQ_THEME_FIXTURES "/vscode/themes/harbour-color-theme.jsonc");
        // The file resolver finds includes relative to the fixture's real path, while the display
        // path is just the file name.
        const ImportedTheme imported = convert(fixture("vscode/themes/harbour-color-theme.jsonc"),
                                               "harbour-color-theme.jsonc", fileIncludeResolver(path));
        QVERIFY2(imported.error.empty(), imported.error.c_str());
        const auto& theme = imported.theme;
        QCOMPARE(imported.format, std::string("vscode"));
        QCOMPARE(theme.name, std::string("Harbour")); // from the base
        QCOMPARE(theme.id, std::string("harbour"));
        QCOMPARE(theme.variant, std::string("dark"));
        QVERIFY(!imported.variantGuessed);

        const auto& chrome = theme.chrome;
        QCOMPARE(chrome.defaultBack, (ThemeColor{0x1b2631, true}));
        QCOMPARE(chrome.defaultFore, (ThemeColor{0xc8d3dd, true})); // the theme's own key wins
        QCOMPARE(chrome.selectionBack, (ThemeColor{0x223f5c, true}));
        QCOMPARE(chrome.currentLineBack, (ThemeColor{0x28333d, true}));
        QCOMPARE(chrome.urlFore, (ThemeColor{0x4fc1ff, true}));
        QCOMPARE(chrome.diagnosticErrorFore, (ThemeColor{0xf14c4c, true}));
        QCOMPARE(chrome.diagnosticWarningFore, (ThemeColor{0xcca700, true})); // two levels down
        QVERIFY(chrome.diffAddedBack.present);
        // Colours set nowhere in the chain stay absent instead of getting defaults.
        QVERIFY(!chrome.braceBadFore.present && !chrome.bookmarkBack.present && !chrome.diffChangedBack.present);

        const auto& styles = theme.styles;
        QCOMPARE(styles.at("comment"), fore(0x6a9955, false, true));
        QCOMPARE(styles.at("documentation"), styles.at("comment"));
        QCOMPARE(styles.at("keyword"), fore(0xc586c0, true, true)); // the later keyword.control rule
        QCOMPARE(styles.at("preprocessor"), styles.at("keyword"));
        QCOMPARE(styles.at("operator"), fore(0x569cd6)); // keyword.operator through keyword
        QCOMPARE(styles.at("string"), fore(0xce9178));
        QCOMPARE(styles.at("character"), fore(0xce9178)); // string.quoted.single
        QCOMPARE(styles.at("regex"), fore(0xd16969));
        QCOMPARE(styles.at("number"), fore(0xb5cea8));
        QCOMPARE(styles.at("function"), fore(0xdcdcaa));
        QCOMPARE(styles.at("identifier"), fore(0xc8d3dd));
        QCOMPARE(styles.at("variable"), fore(0xc8d3dd));
        // The error category gets a fixed style whatever the theme says.
        QCOMPARE(styles.at("error"), errorLiteral());
        // The categories this theme left unset and that were filled from related ones.
        QCOMPARE(imported.filledCategories,
                 (std::vector<std::string>{"type", "constant", "variable", "tag", "attribute", "label"}));

        // The attribution records the author, the base work and the source file under the path
        // given to convert.
        const QJsonObject attribution = attributionOf(imported);
        QCOMPARE(attribution.value("authors").toArray(), QJsonArray{"Pell Ostrander"});
        QCOMPARE(attribution.value("basedOn").toString(), QStringLiteral("Harbour (VS Code theme)"));
        const QJsonObject upstream = attribution.value("upstream").toArray().first().toObject();
        QCOMPARE(upstream.value("work").toString(), QStringLiteral("Harbour"));
        QCOMPARE(upstream.value("source").toString(), QStringLiteral("harbour-color-theme.jsonc"));
    }

    void reportsFilesThatAreNoTheme_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("array fixture") << fixture("vscode/themes/list.json") << "not a JSON object";
        // The parser's message follows the prefix, so only the prefix is checked.
        QTest::newRow("broken") << json("{'colors': {") << "not valid JSON: ";
        // A rule with no scope and empty settings leaves nothing to import.
        QTest::newRow("nothing to import") << json("{'name': 'x', 'tokenColors': [{'settings': {}}]}")
                                           << "no \"colors\" and no \"tokenColors\" in the file";
    }
    void reportsFilesThatAreNoTheme()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const ImportedTheme imported = convert(bytes);
        QVERIFY2(QString::fromStdString(imported.error).startsWith(error), imported.error.c_str());
        // An expected error ending in ": " allows any text after it; any other must match exactly.
        QVERIFY(error.endsWith(QLatin1String(": ")) || QString::fromStdString(imported.error) == error);
        QCOMPARE(imported.format, std::string("vscode"));
        QVERIFY(imported.theme.id.empty() && imported.theme.styles.empty());
    }

    void derivesTheVariantAndDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("guessed");
        QTest::addColumn<uint>("back");
        QTest::addColumn<uint>("foreground");
        // A stated light type with no background gets white behind the given black foreground.
        QTest::newRow("light stated") << json("{'type': 'light', 'colors': {'editor.foreground': '#000000'}}")
                                      << "light" << false << 0xffffffu << 0x000000u;
        // A dark background makes the variant dark, guessed, with the default foreground 0xd4d4d4.
        QTest::newRow("guessed dark") << json("{'colors': {'editor.background': '#1e1e1e'}}") << "dark" << true
                                      << 0x1e1e1eu << 0xd4d4d4u;
        QTest::newRow("guessed light") << json("{'colors': {'editor.background': '#fafafa'}}") << "light" << true
                                       << 0xfafafau << 0x000000u;
        // With no colours and no type, the defaults are dark.
        QTest::newRow("nothing at all") << json("{'tokenColors': [{'scope': 'x', 'settings': {}}]}") << "dark" << true
                                        << 0x1e1e1eu << 0xd4d4d4u;
        // Alpha is blended over black: each channel is 255 × 128 / 255 = 128, giving 0x808080.
        QTest::newRow("half white over black") << json("{'type': 'dark', 'colors': {'editor.background': '#ffffff80'}}")
                                               << "dark" << false << 0x808080u << 0xd4d4d4u;
        // A high-contrast type counts as dark whatever the background. "#fff" expands to 0xffffff.
        QTest::newRow("high contrast") << json("{'type': 'HC-Black', 'colors': {'editor.background': '#fff'}}")
                                       << "dark" << false << 0xffffffu << 0xd4d4d4u;
        // The light high-contrast type counts as light even over a black background.
        QTest::newRow("hc light") << json("{'type': 'hcLight', 'colors': {'editor.background': '#000'}}") << "light"
                                  << false << 0x000000u << 0x000000u;
        // An unknown type is ignored, so the variant is guessed from the light background.
        QTest::newRow("unknown type") << json("{'type': 'vs', 'colors': {'editor.background': '#eee'}}") << "light"
                                      << true << 0xeeeeeeu << 0x000000u;
        // A rule without a scope supplies the editor's background and foreground.
        QTest::newRow("scope-less settings")
            << json("{'tokenColors': [{'settings': {'foreground': '#101010', 'background': '#f0f0f0'}}]}") << "light"
            << true << 0xf0f0f0u << 0x101010u;
        // The foreground is blended over the background: white at 0x80 over black gives 0x808080.
        QTest::newRow("foreground blended")
            << json("{'colors': {'editor.background': '#000000', 'editor.foreground': '#ffffff80'}}") << "dark" << true
            << 0x000000u << 0x808080u;
    }
    void derivesTheVariantAndDefaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, variant);
        QFETCH(bool, guessed);
        QFETCH(uint, back);
        QFETCH(uint, foreground);
        const ImportedTheme imported = convert(bytes);
        QVERIFY2(imported.error.empty(), imported.error.c_str());
        QCOMPARE(QString::fromStdString(imported.theme.variant), variant);
        QCOMPARE(imported.variantGuessed, guessed);
        QCOMPARE(imported.theme.chrome.defaultBack, (ThemeColor{back, true}));
        QCOMPARE(imported.theme.chrome.defaultFore, (ThemeColor{foreground, true}));
    }

    void namesTheThemeAfterItsFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // A "-color-theme" or "-theme" suffix is dropped in any case. A name that is only the
        // suffix keeps it, and only the last extension is removed.
        QTest::newRow("color theme") << "x/monokai-color-theme.json"
                                     << "monokai";
        QTest::newRow("theme") << "my-theme.json"
                               << "my";
        QTest::newRow("any case") << "Night-THEME.jsonc"
                                  << "Night";
        QTest::newRow("only the suffix") << "-theme.json"
                                         << "-theme";
        QTest::newRow("last extension only") << "a.b.json"
                                             << "a.b";
    }
    void namesTheThemeAfterItsFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        const ImportedTheme imported = convert(json("{'tokenColors': [{'scope': 'x', 'settings': {}}]}"), path);
        QCOMPARE(QString::fromStdString(imported.theme.name), name);
    }

    void followsAtMostThreeIncludes()
    {
        MemoryFiles files;
        // Each level includes the next and sets the background to its own number, so level1 gives
        // #000001.
        for (int level = 1; level <= 5; ++level) {
            files.files[QStringLiteral("t/level%1.json").arg(level)] =
                QString::fromUtf8(json("{'include': './level%1.json', 'colors': {'editor.background': '#00000%2'}}"))
                    .arg(level + 1)
                    .arg(level)
                    .toUtf8();
        }
        const ImportedTheme imported = convert(json("{'include': 'level1.json', 'tokenColors': []}"), "t/top.json",
                                               files.resolver());
        // Only three include levels are requested; level4 and level5 are never asked for.
        QCOMPARE(*files.asked, (QStringList{"t/level1.json", "t/level2.json", "t/level3.json"}));
        QCOMPARE(imported.theme.chrome.defaultBack.value, 0x000001u); // the nearest include wins
    }

    void skipsIncludesThatDoNotLoad()
    {
        MemoryFiles files;
        files.files["bad.json"] = "{ not json";
        const QByteArray theme = json("{'include': './bad.json', 'colors': {'editor.background': '#ffffff'}}");
        // An include that does not parse is skipped and the theme still converts.
        QVERIFY(convert(theme, "t.json", files.resolver()).error.empty());
        // A missing include is skipped the same way.
        QVERIFY(convert(json("{'include': 'missing.json', 'tokenColors': [{'scope': 'x', 'settings': {}}]}"), "t.json",
                        files.resolver())
                    .error.empty());
        // Without a resolver no include is asked for.
        QVERIFY(convert(theme, "t.json").error.empty());
    }

    void ownRulesWinTiesWithTheIncludedOnes()
    {
        MemoryFiles files;
        // The include is found beside a theme whose path uses a backslash separator.
        files.files["dir\\base.json"] = json(
            "{'name': 'Base', 'colors': {'editor.background': '#111111', 'editor.foreground': '#222222'}, "
            "'tokenColors': [{'scope': 'string', 'settings': {'foreground': '#0000ff'}}]}");
        const ImportedTheme imported = convert(
            json("{'include': './base.json', 'colors': {'editor.foreground': '#333333'}, 'tokenColors': [{'scope': "
                 "'string', 'settings': {'foreground': '#ff0000'}}]}"),
            "dir\\own.json", files.resolver());
        // The name the own file lacks comes from the base, while the own foreground and own string
        // rule override the included ones.
        QCOMPARE(imported.theme.name, std::string("Base"));
        QCOMPARE(imported.theme.chrome.defaultBack.value, 0x111111u);
        QCOMPARE(imported.theme.chrome.defaultFore.value, 0x333333u);
        QCOMPARE(imported.theme.styles.at("string"), fore(0xff0000));
    }

    void readsFontStyles_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<ThemeStyleData>("style");
        QTest::newRow("italic bold") << json("{'foreground': '#ff0000', 'fontStyle': 'italic bold'}")
                                     << fore(0xff0000, true, true);
        QTest::newRow("Bold Italic") << json("{'foreground': '#ff0000', 'fontStyle': 'Bold  Italic'}")
                                     << fore(0xff0000, true, true);
        // Underline is ignored, so the style is plain.
        QTest::newRow("underline") << json("{'foreground': '#ff0000', 'fontStyle': 'underline'}") << fore(0xff0000);
        // A rule with only a font style takes the editor foreground 0x445566.
        QTest::newRow("only a font style") << json("{'fontStyle': 'italic'}") << fore(0x445566, false, true);
        // A colour that is not hex is ignored, and the editor foreground is used.
        QTest::newRow("unusable foreground") << json("{'foreground': 'red'}") << fore(0x445566);
        // A translucent colour is blended over the black background.
        QTest::newRow("translucent foreground") << json("{'foreground': '#ffffff80'}") << fore(0x808080);
    }
    void readsFontStyles()
    {
        QFETCH(QByteArray, settings);
        QFETCH(ThemeStyleData, style);
        const QByteArray bytes = json("{'colors': {'editor.background': '#000000', 'editor.foreground': '#445566'}, "
                                      "'tokenColors': [{'scope': 'comment', 'settings': ")
                                 + settings + "}]}";
        const ImportedTheme imported = convert(bytes);
        QCOMPARE(imported.theme.styles.at("comment"), style);
        // The rule sets comment directly, so comment is not counted as filled.
        QVERIFY(!filled(imported, "comment"));
    }

    void splitsSelectorLists()
    {
        // Array entries and comma-separated selectors are split, with blank pieces dropped. The
        // second rule holds only blanks and matches nothing.
        const ImportedTheme imported = convert(
            json("{'tokenColors': [ {'scope': ['constant.numeric, , string ', 'entity.name.tag'], 'settings': "
                 "{'foreground': '#010203'}}, {'scope': ' , ', 'settings': {'foreground': '#0a0b0c'}}]}"));
        for (const char* id : {"number", "string", "tag"})
            QCOMPARE(imported.theme.styles.at(id), fore(0x010203));
        // No rule names comment, so it is filled from a related category.
        QVERIFY(filled(imported, "comment"));
    }

    void matchesScopesBySegments_data()
    {
        QTest::addColumn<QStringList>("selectors");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("matches");
        using S = QStringList;
        QTest::newRow("equal") << S{"keyword"} << "keyword" << true;
        QTest::newRow("segment prefix") << S{"keyword"} << "keyword.control" << true;
        // A prefix must end at a dot, so "key" does not match "keyword".
        QTest::newRow("not a segment") << S{"key"} << "keyword" << false;
        // A selector with more segments than the scope does not match it.
        QTest::newRow("longer selector") << S{"keyword.control.import"} << "keyword.control" << false;
        // Only the last part of a descendant selector is compared with the scope.
        QTest::newRow("descendant") << S{"source.python keyword"} << "keyword.control" << true;
        // A selector with an exclusion matches nothing here, not even a scope outside the excluded
        // part.
        QTest::newRow("exclusion") << S{"keyword - keyword.control"} << "keyword" << false;
        QTest::newRow("leading dash") << S{"-keyword"} << "keyword" << false;
        QTest::newRow("blank selectors") << S{"", "   "} << "keyword" << false;
        QTest::newRow("case sensitive") << S{"Keyword"} << "keyword" << false;
    }
    void matchesScopesBySegments()
    {
        QFETCH(QStringList, selectors);
        QFETCH(QString, scope);
        QFETCH(bool, matches);
        // One rule holds all of the row's selectors.
        const TextMateScopeMatcher matcher({rule({selectors.begin(), selectors.end()})});
        QCOMPARE(matcher.match(scope).has_value(), matches);
    }

    void prefersTheMostSpecificThenTheLaterRule()
    {
        const TextMateScopeMatcher matcher({rule({"keyword"}), rule({"keyword.control"}), rule({"string"}),
                                            rule({"keyword.control", "storage"}), rule({"storage.modifier"})});
        // Rules 1 and 3 are equally specific and beat rule 0, so the later index 3 wins.
        QCOMPARE(matcher.match("keyword.control"), std::optional<std::size_t>(3));
        // Only rule 0 covers keyword.operator.
        QCOMPARE(matcher.match("keyword.operator"), std::optional<std::size_t>(0));
        // Scopes are tried in order, and the first that matches any rule decides.
        QCOMPARE(matcher.matchFirst({"keyword.control", "keyword", "storage.modifier"}), std::optional<std::size_t>(3));
        // Scopes without a match are skipped until one matches.
        QCOMPARE(matcher.matchFirst({"nothing", "storage.modifier"}), std::optional<std::size_t>(4));
        QCOMPARE(matcher.matchFirst({"nothing"}), std::optional<std::size_t>());
        // An empty rule list matches nothing.
        QCOMPARE(TextMateScopeMatcher({}).match("keyword"), std::optional<std::size_t>());
    }

    void aLongerCommentSelectorServesOnlyDocumentation()
    {
        // The longer comment.block selector sets documentation only; comment, left unset, is
        // filled from a related category.
        const ImportedTheme imported = convert(
            json("{'tokenColors': [{'scope': 'comment.block', 'settings': {'foreground': '#00ff00'}}]}"));
        QCOMPARE(imported.theme.styles.at("documentation"), fore(0x00ff00));
        QVERIFY(filled(imported, "comment"));
        QVERIFY(!filled(imported, "documentation"));
    }

    void hasARowForEveryCategoryButIdentifier()
    {
        const auto& table = VsCodeThemeConverter::categoryScopes();
        // 17 rows, one per category except identifier, in categoryOrder's order.
        QCOMPARE(table.size(), std::size_t(17));
        std::vector<std::string> ids;
        for (const auto& row : table)
            ids.push_back(row.first);
        std::vector<std::string> expected = categoryOrder();
        expected.erase(std::find(expected.begin(), expected.end(), "identifier"));
        QCOMPARE(ids, expected);
    }
};

// GUILESS main, since the converter tests need no widgets.
QTEST_GUILESS_MAIN(TestVsCodeConverter)
#include "tst_vscodeconverter.moc"
