// Notepad++ theme files: editor colours, category sources, the failures and
// the provenance read from the header comment.
#include <QtTest>

#include <QJsonArray>

#include "ThemeTestSupport.h"
#include "plugins/Calvenrook/engine/NppThemeConverter.h"

using namespace ZOQ::themeimport;
using themetest::attributionOf;
using themetest::fixture;
using ZOQ::plugin::theme_format::ThemeColor;
using ZOQ::plugin::theme_format::ThemeStyleData;

namespace {

ImportedTheme convert(const QByteArray& bytes, const QString& path = QStringLiteral("Test.xml"))
{
    // Runs a fresh converter with an empty include resolver. The path matters because the theme's
    // name and id come from the file's base name.
    return NppThemeConverter().convert(bytes, path, {});
}

// A theme file with the given global styles and lexers.
QByteArray themeXml(const QByteArray& globals, const QByteArray& lexers = {})
{
    // Lexer styles are placed before global styles, and both sit inside the NotepadPlus root that
    // the converter requires.
    return "<?xml version=\"1.0\"?>\n<NotepadPlus>\n<LexerStyles>" + lexers + "</LexerStyles>\n<GlobalStyles>" + globals
           + "</GlobalStyles>\n</NotepadPlus>\n";
}

QByteArray cpp(const QByteArray& styles)
{
    // Wraps word styles in a LexerType named cpp. readsTokenStyles reads its COMMENT style back as
    // the "comment" category.
    return "<LexerType name=\"cpp\">" + styles + "</LexerType>";
}

// Builds the expected style. An absent optional leaves the has-flag false and the value at its
// default, so style({}) equals a default ThemeStyleData.
ThemeStyleData style(std::optional<std::uint32_t> fore, std::optional<std::uint32_t> back = {}, bool bold = false,
                     bool italic = false)
{
    ThemeStyleData s;
    if (fore) {
        s.fore = *fore;
        s.hasFore = true;
    }
    if (back) {
        s.back = *back;
        s.hasBack = true;
    }
    s.bold = bold;
    s.italic = italic;
    return s;
}

QStringList lines(const char* text)
{
    // Splits on '\n' only and keeps empty entries, so a blank line reaches headerAttribution as an
    // empty string.
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

QJsonArray strings(std::initializer_list<const char*> items)
{
    QJsonArray array;
    for (const char* item : items)
        array.append(QString::fromUtf8(item));
    return array;
}

} // namespace

// Lets ThemeStyleData serve as a QTest column in readsTokenStyles_data.
Q_DECLARE_METATYPE(ZOQ::plugin::theme_format::ThemeStyleData)

class TestNppConverter : public QObject {
    Q_OBJECT

private slots:
    // Acceptance needs all three conditions: a .xml path in any case, a NotepadPlus root, and a
    // LexerStyles or GlobalStyles section. Whitespace between the root and the section is allowed.
    void acceptsOnlyNotepadPlusXml_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lexer styles") << "a.xml" << QByteArray("<NotepadPlus><LexerStyles>") << true;
        QTest::newRow("global styles, upper-case name")
            << "A.XML" << QByteArray("<NotepadPlus> <GlobalStyles>") << true;
        QTest::newRow("no section") << "a.xml" << QByteArray("<NotepadPlus></NotepadPlus>") << false;
        QTest::newRow("no root") << "a.xml" << QByteArray("<GlobalStyles>") << false;
        QTest::newRow("other extension") << "a.json" << QByteArray("<NotepadPlus><LexerStyles>") << false;
    }
    void acceptsOnlyNotepadPlusXml()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QCOMPARE(NppThemeConverter().canHandle(path, bytes), accepted);
    }

    // Converts a whole fixture file. The name is the base name without directory or extension, the
    // id is its slug, and the variant is dark and flagged as guessed, since it is derived from the
    // background rather than declared.
    void convertsAShippedStyleTheme()
    {
        const ImportedTheme imported = convert(fixture("npp/Obsidian-Night.xml"), "themes/Obsidian-Night.xml");
        QVERIFY2(imported.error.empty(), imported.error.c_str());
        const auto& theme = imported.theme;
        QCOMPARE(imported.format, std::string("npp"));
        QCOMPARE(theme.name, std::string("Obsidian-Night"));
        QCOMPARE(theme.id, std::string("obsidian-night"));
        QCOMPARE(theme.variant, std::string("dark"));
        QVERIFY(imported.variantGuessed);

        const auto& chrome = theme.chrome;
        QCOMPARE(chrome.defaultBack, (ThemeColor{0x22282a, true}));
        QCOMPARE(chrome.defaultFore, (ThemeColor{0xe0e2e4, true}));
        QCOMPARE(chrome.selectionBack, (ThemeColor{0x4f6164, true}));
        QCOMPARE(chrome.currentLineBack, (ThemeColor{0x2f393c, true}));
        QCOMPARE(chrome.braceMatchFore, (ThemeColor{0xffffff, true}));
        QCOMPARE(chrome.braceBadFore, (ThemeColor{0xff0000, true}));
        QCOMPARE(chrome.smartHighlightBack, (ThemeColor{0x00ff00, true}));
        QCOMPARE(chrome.markBack, (ThemeColor{0xff0000, true})); // only "Find Mark Style" is there
        QCOMPARE(chrome.urlFore, (ThemeColor{0xa0b4ff, true}));
        QCOMPARE(chrome.pairMatchBack, (ThemeColor{0x8000ff, true}));
        QVERIFY(!chrome.bookmarkFore.present && !chrome.bookmarkBack.present); // empty attributes
        QVERIFY(!chrome.diffAddedBack.present && !chrome.diagnosticErrorFore.present);

        const auto& styles = theme.styles;
        // All 18 categories exist after conversion. The four listed at the end were not in the
        // file and came from fallbacks: character from string, constant from number and label from
        // keyword.
        QCOMPARE(styles.size(), std::size_t(18));
        QCOMPARE(styles.at("keyword"), style(0x93c763, {}, true));
        QCOMPARE(styles.at("type"), style(0x678cb1)); // lower- and upper-case attribute names
        QCOMPARE(styles.at("comment"), style(0x66747b, {}, false, true));
        QCOMPARE(styles.at("documentation"), style(0x7d8c93, {}, true, true));
        QCOMPARE(styles.at("string"), style(0xec7600)); // background too close to the editor's
        QCOMPARE(styles.at("number"), style(0xffcd22, 0x3a3f41));
        QCOMPARE(styles.at("function"), style(0xffcd22)); // from lua, as php has none
        QCOMPARE(styles.at("variable"), style(0x678cb1));
        QCOMPARE(styles.at("attribute"), style(0xe0e2e4, {}, false, true));
        QCOMPARE(styles.at("character"), styles.at("string"));
        QCOMPARE(styles.at("constant"), styles.at("number"));
        QCOMPARE(styles.at("label"), styles.at("keyword"));
        QCOMPARE(imported.filledCategories, (std::vector<std::string>{"character", "constant", "regex", "label"}));
    }

    void recordsAnMitHeader()
    {
        const ImportedTheme imported = convert(fixture("npp/Obsidian-Night.xml"), "themes/Obsidian-Night.xml");
        const QJsonObject attribution = attributionOf(imported);
        QCOMPARE(attribution.value("license").toString(), QStringLiteral("MIT"));
        QCOMPARE(attribution.value("licenseUrl").toString(), QStringLiteral("https://opensource.org/licenses/MIT"));
        QCOMPARE(attribution.value("authors").toArray(), strings({"Mara Quell", "Tobin Arlo"}));
        QCOMPARE(
            attribution.value("copyright").toArray(),
            strings({"Copyright (c) 2014-2016 Mara Quell <mara@example.org>",
                     "Copyright (c) 2018 Tobin Arlo - https://example.net/tobin", "Copyright (c) 2014 Mara Quell"}));
        const QJsonArray notice = attribution.value("notice").toArray();
        QCOMPARE(notice.size(), 17);
        QVERIFY(notice.first().toString().startsWith("Permission is hereby granted, free of charge"));
        QCOMPARE(notice.last().toString(), QStringLiteral("OTHER DEALINGS IN THE SOFTWARE."));
        QVERIFY(notice.contains(QString())); // the blank lines between its paragraphs
        QCOMPARE(attribution.value("credits").toArray(),
                 strings({"Ink palette by R. Vale", "Testing by the night shift"}));
        QCOMPARE(attribution.value("basedOn").toString(), QStringLiteral("Obsidian-Night (Notepad++ theme)"));
        const QJsonArray upstream = attribution.value("upstream").toArray();
        QCOMPARE(upstream.size(), 2);
        QCOMPARE(upstream[0].toObject().value("work").toString(), QStringLiteral("Obsidian-Night"));
        QCOMPARE(upstream[0].toObject().value("source").toString(), QStringLiteral("themes/Obsidian-Night.xml"));
        QCOMPARE(upstream[1].toObject().value("work").toString(),
                 QStringLiteral("Monokai by Wimer Hazenberg, https://example.com/monokai"));
        QCOMPARE(upstream[1].toObject().value("source").toString(),
                 QStringLiteral("themes/Obsidian-Night.xml (header comment)"));
    }

    void recordsACreativeCommonsHeader()
    {
        const ImportedTheme imported = convert(fixture("npp/Sandstone.xml"), "Sandstone.xml");
        QVERIFY2(imported.error.empty(), imported.error.c_str());
        QCOMPARE(imported.theme.variant, std::string("light"));
        QCOMPARE(imported.theme.chrome.defaultBack.value, 0xf5efe6u); // "DEFAULT STYLE" with upper-case attributes
        QCOMPARE(imported.theme.chrome.defaultFore.value, 0x3b3228u);
        QCOMPARE(imported.theme.chrome.markBack, (ThemeColor{0xf2c94c, true})); // "Mark Style 1" wins
        const QJsonObject attribution = attributionOf(imported);
        QCOMPARE(attribution.value("license").toString(), QStringLiteral("CC-BY-3.0"));
        QCOMPARE(attribution.value("licenseUrl").toString(),
                 QStringLiteral("https://creativecommons.org/licenses/by/3.0/"));
        QCOMPARE(attribution.value("authors").toArray(), strings({"Ilse Brandt"}));
        QCOMPARE(attribution.value("notice").toArray(),
                 strings({"Creative Commons Attribution 3.0 Unported", "http://creativecommons.org/licenses/by/3.0/"}));
        QVERIFY(!attribution.contains("copyright"));
        const QJsonArray upstream = attribution.value("upstream").toArray();
        QCOMPARE(upstream.size(), 2);
        QCOMPARE(upstream[1].toObject().value("work").toString(), QStringLiteral("Sandstone (TextMate theme)"));
    }

    void reportsFilesThatAreNoTheme_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("other root") << QByteArray("<html><GlobalStyles/></html>")
                                    << "not a Notepad++ theme (root element is <html>)";
        QTest::newRow("no element") << QByteArray("<?xml version=\"1.0\"?>\n<!-- nothing -->\n")
                                    << "malformed XML: Premature end of document. (line 3)";
        QTest::newRow("truncated fixture")
            << fixture("npp/broken.xml") << "malformed XML: Premature end of document. (line 7)";
    }
    void reportsFilesThatAreNoTheme()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const ImportedTheme imported = convert(bytes);
        // On failure the format id is still "npp", while the id and styles stay empty and usable()
        // reports false.
        QCOMPARE(QString::fromStdString(imported.error), error);
        QCOMPARE(imported.format, std::string("npp"));
        QVERIFY(imported.theme.id.empty());
        QVERIFY(imported.theme.styles.empty());
        QVERIFY(!imported.usable());
    }

    // With no global style at all, the converter uses black on white, calls the theme light, and
    // uses the background for both selection and current line. Every category but "error" is
    // filled (17), and "error" still gets the literal style.
    void anEmptyThemeIsLightAndFilledThroughout()
    {
        const ImportedTheme imported = convert(themeXml(""), "Monokai.xml");
        QVERIFY(imported.error.empty());
        QCOMPARE(imported.theme.name, std::string("Monokai"));
        QCOMPARE(imported.theme.id, std::string("monokai"));
        QCOMPARE(imported.theme.variant, std::string("light"));
        QVERIFY(imported.variantGuessed);
        const auto& chrome = imported.theme.chrome;
        QCOMPARE(chrome.defaultFore, (ThemeColor{0x000000, true}));
        for (const ThemeColor& color : {chrome.defaultBack, chrome.selectionBack, chrome.currentLineBack})
            QCOMPARE(color, (ThemeColor{0xffffff, true}));
        QCOMPARE(imported.filledCategories.size(), std::size_t(17));
        QCOMPARE(imported.theme.styles.at("error"), errorLiteralStyle());
    }

    void aDarkBackgroundGivesTheDarkDefaults()
    {
        // A background of 0x1e1e1e turns the variant dark and switches the default foreground to
        // 0xd4d4d4, while the selection still defaults to the background.
        const ImportedTheme imported = convert(themeXml("<WidgetStyle name=\"Default Style\" bgColor=\"1E1E1E\"/>"));
        QCOMPARE(imported.theme.variant, std::string("dark"));
        QCOMPARE(imported.theme.chrome.defaultBack.value, 0x1e1e1eu);
        QCOMPARE(imported.theme.chrome.defaultFore, (ThemeColor{0xd4d4d4, true}));
        QCOMPARE(imported.theme.chrome.selectionBack.value, 0x1e1e1eu);
    }

    // The rows fix the background threshold: 1C1C10 differs from 101010 by 12 + 12 + 0 = 24 and is
    // dropped, while 1D1C10 differs by 13 + 12 + 0 = 25 and is kept. fontStyle 3 sets bold and
    // italic, 4 sets neither, and a non-number is ignored. Attribute names match in any case, a
    // leading '#' is optional, and an eight-digit value keeps only its first six digits.
    void readsTokenStyles_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<ThemeStyleData>("expected");
        // The editor background is 101010.
        QTest::newRow("distance 24 drops the background")
            << QByteArray("fgColor=\"FF8000\" bgColor=\"1C1C10\"") << style(0xff8000);
        QTest::newRow("distance 25 keeps it")
            << QByteArray("fgColor=\"#FF8000\" bgColor=\"1D1C10\"") << style(0xff8000, 0x1d1c10);
        QTest::newRow("font style 3") << QByteArray("fontStyle=\"3\"") << style({}, {}, true, true);
        QTest::newRow("font style 4") << QByteArray("fontStyle=\"4\"") << style({});
        QTest::newRow("font style not a number") << QByteArray("fontStyle=\"bold\"") << style({});
        QTest::newRow("alpha ignored") << QByteArray("FGCOLOR=\"FF800080\"") << style(0xff8000);
        QTest::newRow("unusable colours") << QByteArray("fgColor=\"orange\" bgColor=\"\"") << style({});
    }
    void readsTokenStyles()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(ThemeStyleData, expected);
        // The attributes go onto COMMENT in the cpp lexer over a 101010 editor background and are
        // read back from the "comment" category.
        const ImportedTheme imported = convert(themeXml("<WidgetStyle name=\"Default Style\" bgColor=\"101010\"/>",
                                                        cpp("<WordsStyle name=\"COMMENT\" " + attributes + "/>")));
        QCOMPARE(imported.theme.styles.at("comment"), expected);
        // A style that exists defines its category, even when it is empty.
        QVERIFY(std::find(imported.filledCategories.begin(), imported.filledCategories.end(), "comment")
                == imported.filledCategories.end());
    }

    // Placement matters: a WordsStyle outside any LexerType and a WidgetStyle outside GlobalStyles
    // are both skipped. The black default is therefore ignored (the variant stays light), and
    // comment and number are both filled as empty styles.
    void ignoresStylesOutsideTheirSections()
    {
        const QByteArray bytes = "<NotepadPlus><WordsStyle name=\"COMMENT\" fgColor=\"FF0000\"/>"
                                 "<WidgetStyle name=\"Default Style\" bgColor=\"000000\"/>"
                                 "<LexerStyles><LexerType name=\"cpp\"></LexerType>"
                                 "<WordsStyle name=\"NUMBER\" fgColor=\"00FF00\"/></LexerStyles>"
                                 "<GlobalStyles></GlobalStyles></NotepadPlus>";
        const ImportedTheme imported = convert(bytes);
        QVERIFY(imported.error.empty());
        QCOMPARE(imported.theme.variant, std::string("light"));
        QCOMPARE(imported.theme.styles.at("comment"), ThemeStyleData{});
        QCOMPARE(imported.theme.styles.at("number"), ThemeStyleData{});
        QCOMPARE(imported.filledCategories.size(), std::size_t(17));
    }

    // Each category tries a list of style names across lexers: type comes from cpp's TYPE WORD,
    // and constant and variable from php's PREDEFINED CONSTANT and VARIABLE2. attribute has no
    // source of its own here and takes variable's colour by fallback, so it is listed as filled.
    // keyword, preprocessor, function, tag and label find nothing and stay empty, yet still count
    // as filled.
    void fallsBackAlongTheCandidates()
    {
        const QByteArray lexers =
            cpp("<WordsStyle name=\"TYPE WORD\" fgColor=\"111111\"/>")
            + "<LexerType name=\"php\"><WordsStyle name=\"PREDEFINED CONSTANT\" fgColor=\"222222\"/>"
              "<WordsStyle name=\"VARIABLE2\" fgColor=\"333333\"/></LexerType>";
        const ImportedTheme imported = convert(themeXml("", lexers));
        const auto& styles = imported.theme.styles;
        QCOMPARE(styles.at("keyword"), ThemeStyleData{});
        QCOMPARE(styles.at("type"), style(0x111111));
        QCOMPARE(styles.at("constant"), style(0x222222));
        QCOMPARE(styles.at("variable"), style(0x333333));
        QCOMPARE(styles.at("attribute"), style(0x333333));
        for (const char* id : {"keyword", "preprocessor", "function", "tag", "label"})
            QCOMPARE(styles.at(id), ThemeStyleData{});
        for (const char* id : {"keyword", "preprocessor", "function", "tag", "label", "attribute"})
            QVERIFY2(std::find(imported.filledCategories.begin(), imported.filledCategories.end(), id)
                         != imported.filledCategories.end(),
                     id);
    }

    void picksTheHeaderComment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no comment") << "<NotepadPlus/>" << QStringList();
        QTest::newRow("the marked one") << "<!-- plain remark -->\n<!--Copyright (c) 2020 A\r\n  B   \rC\n-->"
                                        << QStringList{"Copyright (c) 2020 A", "  B", "C"};
        QTest::newRow("first when none is marked") << "<!--one--><!--two-->" << QStringList{"one"};
        QTest::newRow("slash pairs") << "<!--//\nLicense: x\n//-->" << QStringList{"", "License: x"};
        QTest::newRow("unterminated") << "<!-- Copyright (c) x" << QStringList();
    }
    void picksTheHeaderComment()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(NppThemeConverter::headerLines(text), expected);
    }

    void readsCopyrightHolders_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("authors");
        QTest::newRow("years and address dropped")
            << "Copyright (C) 2010-2013 Ada Lind <ada@example.org>" << QStringList{"Ada Lind"};
        QTest::newRow("indented second holder")
            << "Copyright (c) 2010 Ada Lind\n  2012 Bo Tran - http://bo.example" << QStringList{"Ada Lind", "Bo Tran"};
        QTest::newRow("duplicate listed once")
            << "Copyright (c) 2010 Ada Lind\n\tCopyright (c) 2011 Ada Lind" << QStringList{"Ada Lind"};
        QTest::newRow("only the first statement")
            << "Copyright (c) Ada Lind\nx\n  Bo Tran\nCopyright (c) Cy Wu" << QStringList{"Ada Lind"};
        QTest::newRow("spaced year range") << "COPYRIGHT(c)1999 - 2001   Di Ma" << QStringList{"Di Ma"};
    }
    void readsCopyrightHolders()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, authors);
        // nullptr is passed for the work out-parameter because the based-on text is not needed
        // here.
        const QJsonObject object = NppThemeConverter::headerAttribution(header.split(QLatin1Char('\n')), nullptr);
        QJsonArray expected;
        for (const QString& author : authors)
            expected.append(author);
        QCOMPARE(object.value("authors").toArray(), expected);
        QVERIFY(!object.contains("license"));
    }

    // An empty header gives an empty object and clears the work string. A field's value continues
    // on indented lines until a blank line, so "three" is dropped; the lower-case key and "Credits
    // Extra:notafield" are not fields, leaving only "credits". "Based on" must be two whole words,
    // is read through the following link with "at" replaced by a comma, and stops there. The work
    // is reset on every call, so the last call, which matches nothing, leaves it empty.
    void readsFieldsAndTheWorkBasedOn()
    {
        QString work;
        const QJsonObject noHeader = NppThemeConverter::headerAttribution({}, &work);
        QVERIFY(noHeader.isEmpty());
        QVERIFY(work.isEmpty());

        // An indented line after a blank line belongs to no field; a
        // lower-case key is no field.
        const QJsonObject credits = NppThemeConverter::headerAttribution(
            lines("Credits: one\n  two\n\n  three\nname: x\nCredits Extra:notafield"), &work);
        QCOMPARE(credits.value("credits").toArray(), strings({"one", "two"}));
        QCOMPARE(credits.size(), 1);

        NppThemeConverter::headerAttribution(
            lines("Description: Based upon nothing\n  Based on Zenburn\n  at https://z.example/x, see"), &work);
        QCOMPARE(work, QStringLiteral("Zenburn, https://z.example/x,"));
        NppThemeConverter::headerAttribution(lines("Description:\n  Basedon x\n  Based onion\nAbout: no"), &work);
        QVERIFY(work.isEmpty());
    }

    void anMitOpeningWithoutClosingIsNoLicenceBlock()
    {
        const QJsonObject object = NppThemeConverter::headerAttribution(
            lines("Copyright (c) Ada Lind\nPermission is hereby granted, free of charge, to anyone"), nullptr);
        QVERIFY(!object.contains("license"));
        QCOMPARE(object.value("authors").toArray(), strings({"Ada Lind"}));
    }

    void anMitBlockGivesEmptyArraysWithoutCopyright()
    {
        const QJsonObject object = NppThemeConverter::headerAttribution(
            lines("  Permission is hereby granted, free of charge, to anyone\nOTHER DEALINGS IN THE SOFTWARE."),
            nullptr);
        QCOMPARE(object.value("license").toString(), QStringLiteral("MIT"));
        QVERIFY(object.value("authors").isArray() && object.value("authors").toArray().isEmpty());
        QVERIFY(object.value("copyright").isArray() && object.value("copyright").toArray().isEmpty());
        QCOMPARE(object.value("notice").toArray().size(), 2);
    }

private:
    // The expected error style: white on 0xe51400, neither bold nor italic, matching
    // errorLiteral() in the model tests.
    static ThemeStyleData errorLiteralStyle() { return style(0xffffff, 0xe51400); }
};

QTEST_GUILESS_MAIN(TestNppConverter)
#include "tst_nppconverter.moc"
