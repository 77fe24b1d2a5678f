/*
 * Tests the JSON formats: JsonSyntaxLoader parses colorizers and themes, while theme_format parses
 * and serializes themes and provides its colour and JSON helpers. Each parse call takes the text,
 * a source name that prefixes every diagnostic ("f" or "t.json"), and a LoadDiagnostics that
 * collects messages. Colorizer tests check both whether a definition comes back and the exact
 * messages in order. Theme tests check the defaults, which fields are dropped, and that
 * serializing and parsing again gives back an equal theme.
 */
#include <QJsonValue>
#include <QTest>

#include "shared/ThemeFormat.h"
#include "syntax/JsonSyntaxLoader.h"

using namespace ZOQ::syntax;
namespace tf = ZOQ::plugin::theme_format;
using ZOQ::plugin::SyntaxCategory;

class FormatsTest : public QObject {
    Q_OBJECT
private slots:
    void badColorizers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QStringList>("messages");
        // A JSON array as the top-level value is rejected with a message.
        QTest::newRow("array") << "[]" << false << QStringList{"f: top-level JSON is not an object."};
        QTest::newRow("no lexer") << "{\"id\":\"x\"}" << false
                                  << QStringList{"f: colorizer is missing required 'id' or 'lexer'."};
        // An empty id counts as missing.
        QTest::newRow("empty id") << "{\"id\":\"\",\"lexer\":\"cpp\"}" << false
                                  << QStringList{"f: colorizer is missing required 'id' or 'lexer'."};
        // A bad keyword group is dropped, but the definition is still returned.
        QTest::newRow("keyword group") << "{\"id\":\"x\",\"lexer\":\"cpp\",\"keywords\":{\"\":\"a\"}}" << true
                                       << QStringList{"f: empty keyword group name ignored."};
        // Category names are case-sensitive ("Comment" is unknown), and a value that is not a
        // string is reported as the category ''.
        QTest::newRow("styles")
            << "{\"id\":\"x\",\"lexer\":\"cpp\",\"styles\":{\"\":\"comment\",\"A\":\"Comment\",\"B\":3}}" << true
            << QStringList{"f: empty style name ignored.", "f: unknown category 'Comment' for style 'A'.",
                           "f: unknown category '' for style 'B'."};
        // An object without close and a bare number each produce the same message.
        QTest::newRow("pairs") << "{\"id\":\"x\",\"lexer\":\"cpp\",\"blockPairs\":[{\"open\":\"if\"},7]}" << true
                               << QStringList{"f: blockPairs entry missing 'open'/'close' ignored.",
                                              "f: blockPairs entry missing 'open'/'close' ignored."};
        // An indent block with no style, or one that is not an object, is dropped as a whole.
        QTest::newRow("indent") << "{\"id\":\"x\",\"lexer\":\"cpp\",\"indent\":{\"width\":2}}" << true
                                << QStringList{"f: indent.style must be tabs|spaces|auto; block ignored."};
        QTest::newRow("indent not object") << "{\"id\":\"x\",\"lexer\":\"cpp\",\"indent\":3}" << true
                                           << QStringList{"f: indent.style must be tabs|spaces|auto; block ignored."};
        // Messages follow the order keywords, styles, blockPairs, indent, whatever the order of
        // keys in the JSON.
        QTest::newRow("order") << "{\"id\":\"x\",\"lexer\":\"cpp\",\"indent\":{},\"blockPairs\":[{}],\"styles\":{\"\":"
                                  "\"x\"},\"keywords\":{\"\":\"\"}}"
                               << true
                               << QStringList{"f: empty keyword group name ignored.", "f: empty style name ignored.",
                                              "f: blockPairs entry missing 'open'/'close' ignored.",
                                              "f: indent.style must be tabs|spaces|auto; block ignored."};
    }
    void badColorizers()
    {
        QFETCH(QString, json);
        QFETCH(bool, returned);
        QFETCH(QStringList, messages);
        LoadDiagnostics diagnostics;
        const auto definition = JsonSyntaxLoader::parseColorizer(json.toStdString(), "f", diagnostics);
        QCOMPARE(definition.has_value(), returned);
        QStringList got;
        for (const auto& m : diagnostics.messages)
            got << QString::fromStdString(m);
        QCOMPARE(got, messages);
    }

    void parseErrorIsOneMessage()
    {
        LoadDiagnostics diagnostics;
        // Empty input yields one parse-error message and no definition.
        QVERIFY(!JsonSyntaxLoader::parseColorizer("", "f", diagnostics));
        QCOMPARE(diagnostics.messages.size(), 1u);
        QVERIFY(diagnostics.messages[0].starts_with("f: JSON parse error: "));
    }

    void colorizerFields()
    {
        LoadDiagnostics diagnostics;
        const auto d = JsonSyntaxLoader::parseColorizer(
            "{\"id\":\"py\",\"lexer\":\"python\",\"extensions\":[\".PY\",\"Pyw\",\"\",3,\".\",\"..x\"],                "
            " \"filenames\":[\"SConstruct\"],\"firstLine\":[\"#!/usr/bin/env Python\"],                 "
            "\"keywords\":{\"b\":\"if else\",\"a\":[\"x\"]},\"styles\":{\"WORD\":\"keyword\",\"DEFAULT\":\"default\"}, "
            "                \"tagMatch\":\"yes\",\"pairsCaseSensitive\":1,                 "
            "\"blockPairs\":[{\"open\":\"if\",\"middle\":[\"else\",\"\",4],\"close\":\"fi\"}],                 "
            "\"indent\":{\"style\":\"spaces\",\"width\":40}}",
            "f", diagnostics);
        QVERIFY(d);
        QVERIFY(diagnostics.messages.empty());
        QCOMPARE(d->name, std::string("py"));
        // One leading dot is stripped and the text is lowercased: ".PY" becomes "py" and "..x"
        // becomes ".x". The number is dropped, and the empty and lone-dot entries together leave a
        // single empty entry.
        QCOMPARE(d->extensions, (std::vector<std::string>{"py", "pyw", "", ".x"}));
        // File names are lowercased, but first-line patterns keep their case.
        QCOMPARE(d->filenames, std::vector<std::string>{"sconstruct"});
        QCOMPARE(d->firstLine, std::vector<std::string>{"#!/usr/bin/env Python"});
        QCOMPARE(d->keywords.size(), 2u);
        // Groups come back sorted by name, and a group given as an array gets empty text.
        QCOMPARE(d->keywords[0], (std::pair<std::string, std::string>{"a", ""}));
        QCOMPARE(d->keywords[1], (std::pair<std::string, std::string>{"b", "if else"}));
        QCOMPARE(d->styles.at("DEFAULT"), SyntaxCategory::Default);
        QCOMPARE(d->styles.at("WORD"), SyntaxCategory::Keyword);
        // The string "yes" does not count as true, while the number 1 does.
        QVERIFY(!d->tagMatch);
        QVERIFY(d->pairsCaseSensitive);
        QCOMPARE(d->blockPairs.size(), 1u);
        // In middle, the empty string and the number are dropped.
        QCOMPARE(d->blockPairs[0].middle, std::vector<std::string>{"else"});
        QVERIFY(d->indent);
        // A width of 40 is lowered to 16, and none of these clean-ups adds a message.
        QCOMPARE(d->indent->width, 16);
    }

    void indentWidth_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("expected");
        // Zero is raised to 1. Strings and numbers outside the 32-bit range fall back to 4 instead
        // of being clamped the way 40 is.
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("fraction") << "3.5" << 4;
        QTest::newRow("text") << "\"8\"" << 4;
        QTest::newRow("two") << "2" << 2;
        // Beyond every integer type: checked before any conversion.
        QTest::newRow("1e19") << "1e19" << 4;
        QTest::newRow("-1e300") << "-1e300" << 4;
        QTest::newRow("just above 32 bits") << "2147483648" << 4;
    }
    void indentWidth()
    {
        QFETCH(QString, width);
        QFETCH(int, expected);
        LoadDiagnostics diagnostics;
        const auto d = JsonSyntaxLoader::parseColorizer(
            ("{\"id\":\"x\",\"lexer\":\"cpp\",\"indent\":{\"style\":\"tabs\",\"width\":" + width + "}}").toStdString(),
            "f", diagnostics);
        QVERIFY(d && d->indent);
        QCOMPARE(d->indent->width, expected);
        QCOMPARE(d->indent->style, IndentSpec::Style::Tabs);
    }

    void colors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // A colour has three or six hex digits; the "#" is optional and surrounding blanks are
        // trimmed, so "#ABC" expands to 0xAABBCC.
        QTest::newRow("short hash") << "#ABC" << true;
        QTest::newRow("short") << "abc" << true;
        QTest::newRow("long blanks") << "  #aabbcc " << true;
        QTest::newRow("four") << "#abcd" << false;
        QTest::newRow("five") << "abcde" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not hex") << "zzzzzz" << false;
    }
    void colors()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // Starting at 7 shows that a failed parse leaves the output untouched.
        unsigned int value = 7;
        QCOMPARE(tf::detail::parseColor(text, value), ok);
        QCOMPARE(value, ok ? 0xAABBCCu : 7u);
        // Output always has a "#" and six lowercase digits, padded with zeros.
        QCOMPARE(tf::detail::colorText(0xAABBCC), QString("#aabbcc"));
        QCOMPARE(tf::detail::colorText(0x0A), QString("#00000a"));
    }

    void minimalThemeWritesFourMembers()
    {
        const auto theme = tf::parse("{\"id\":\"t\"}");
        QVERIFY(theme);
        QCOMPARE(theme->name, std::string("t"));
        // The name defaults to the id and the variant to light. The default foreground is absent,
        // while the default background holds white.
        QCOMPARE(theme->variant, std::string("light"));
        QVERIFY(!theme->chrome.defaultFore.present);
        QCOMPARE(theme->chrome.defaultBack.value, 0xFFFFFFu);
        // Only id, name, styles and variant are written, in key order with four-space indent.
        QCOMPARE(tf::serialize(*theme), std::string("{\n    \"id\": \"t\",\n    \"name\": \"t\",\n    \"styles\": {\n  "
                                                    "  },\n    \"variant\": \"light\"\n}\n"));
    }

    void themeRoundTrip()
    {
        const std::string json =
            "{\"id\":\"t\",\"variant\":\"dark\",\"defaultFore\":\"#123\",\"markBack\":5,             "
            "\"selectionBack\":\"#abcd\",\"styles\":{\"comment\":{\"bold\":true},\"x\":3,\"string\":{\"fore\":\"#"
            "010203\",\"back\":\"bax\"}},             "
            "\"pluginColors\":{\"a\":\"#fff\",\"b\":4},\"attribution\":{\"by\":\"me\"}}";
        const auto theme = tf::parse(json);
        QVERIFY(theme);
        // "#123" expands digit by digit to 0x112233.
        QCOMPARE(theme->chrome.defaultFore.value, 0x112233u);
        // A numeric markBack and a four-digit selectionBack are both dropped as absent.
        QVERIFY(!theme->chrome.markBack.present);
        QVERIFY(!theme->chrome.selectionBack.present);
        QCOMPARE(theme->styles.size(), 3u);
        QVERIFY(theme->styles.at("comment").bold);
        QVERIFY(!theme->styles.at("comment").hasFore);
        // A style that is not an object is kept as an empty style rather than dropped.
        QCOMPARE(theme->styles.at("x"), tf::ThemeStyleData{});
        // The invalid "bax" background clears hasBack, while the valid foreground stays.
        QVERIFY(theme->styles.at("string").hasFore && !theme->styles.at("string").hasBack);
        // The numeric plugin colour b is dropped.
        QCOMPARE(theme->pluginColors.size(), 1u);
        // Attribution is kept as compact JSON text of the original value.
        QCOMPARE(theme->attribution, std::string("{\"by\":\"me\"}"));
        const auto again = tf::parse(tf::serialize(*theme));
        QVERIFY(again);
        // The serialized form parses back to an equal theme.
        QCOMPARE(*again, *theme);
        QVERIFY(tf::serialize(*theme).find("\"bold\": true") != std::string::npos);
    }

    void attribution()
    {
        auto theme = tf::parse("{\"id\":\"t\",\"attribution\":\"Jo\"}");
        // A string attribution is stored with its quotes as JSON text, and it survives a round
        // trip.
        QCOMPARE(theme->attribution, std::string("\"Jo\""));
        QCOMPARE(tf::parse(tf::serialize(*theme))->attribution, std::string("\"Jo\""));
        theme->attribution = "not json";
        // Attribution text that is not JSON is left out when serializing.
        QVERIFY(tf::serialize(*theme).find("attribution") == std::string::npos);
        QVERIFY(tf::detail::compactJsonToValue("1,2").isUndefined());
    }

    void badThemes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("no id") << "{\"name\":\"x\"}";
        QTest::newRow("empty id") << "{\"id\":\"\"}";
        QTest::newRow("array") << "[]";
        QTest::newRow("broken") << "{";
    }
    // Missing id, empty id, an array or broken JSON all give the same single message, unlike
    // colorizers, which report a separate parse error.
    void badThemes()
    {
        QFETCH(QString, json);
        LoadDiagnostics diagnostics;
        QVERIFY(!JsonSyntaxLoader::parseTheme(json.toStdString(), "t.json", diagnostics));
        QCOMPARE(diagnostics.messages,
                 std::vector<std::string>{"t.json: invalid theme JSON (not an object, or missing 'id')."});
    }

    void themeCategories()
    {
        LoadDiagnostics diagnostics;
        const auto theme = JsonSyntaxLoader::parseTheme(
            "{\"id\":\"t\",\"styles\":{\"Default\":{},\"default\":{\"fore\":\"#111111\"},\"label\":{}}}", "t.json",
            diagnostics);
        QVERIFY(theme);
        // Only the capitalized "Default" is reported; the lowercase key sets the colour.
        QCOMPARE(diagnostics.messages, std::vector<std::string>{"t.json: unknown category 'Default' ignored."});
        QCOMPARE(theme->styles.at(SyntaxCategory::Default).fore, 0x111111u);
        // An empty style object still creates an entry for its category.
        QVERIFY(theme->styles.contains(SyntaxCategory::Label));
        LoadDiagnostics again;
        // serializeTheme output parses back to an equal theme with no new messages.
        QCOMPARE(*JsonSyntaxLoader::parseTheme(JsonSyntaxLoader::serializeTheme(*theme), "x", again), *theme);
        QVERIFY(again.messages.empty());
    }
};

QTEST_GUILESS_MAIN(FormatsTest)
#include "tst_formats.moc"
