// The shared core of theme import: colours, ids, categories and the registry.
#include <QtTest>

#include "plugins/Calvenrook/engine/Categories.h"
#include "plugins/Calvenrook/engine/Colors.h"
#include "plugins/Calvenrook/engine/ThemeConverterRegistry.h"

using namespace ZOQ::themeimport;
using ZOQ::plugin::theme_format::ThemeStyleData;

namespace {

// Builds a style with only a foreground set, so equality checks compare one colour and its
// has-flag while bold, italic and background keep their defaults.
ThemeStyleData foreOnly(std::uint32_t fore)
{
    ThemeStyleData style;
    style.fore = fore;
    style.hasFore = true;
    return style;
}

// Builds the expected filled list: categoryOrder() in its own order, without "error" and without
// the given ids. "error" is left out because completeCategories sets it to errorLiteral() without
// recording it, which is why an empty map reports 17 of 18.
std::vector<std::string> allBut(std::initializer_list<const char*> left)
{
    std::vector<std::string> ids;
    for (const std::string& id : categoryOrder()) {
        if (id != "error" && std::find(left.begin(), left.end(), id) == left.end())
            ids.push_back(id);
    }
    return ids;
}

// A converter that accepts every file whose name ends in its extension.
class ByExtension final : public IThemeConverter {
public:
    ByExtension(std::string id, std::vector<std::string> extensions)
        : id_(std::move(id))
        , extensions_(std::move(extensions))
    {
    }
    std::string formatId() const override { return id_; }
    std::string displayName() const override { return id_; }
    std::vector<std::string> extensions() const override { return extensions_; }
    bool canHandle(const QString& path, const QByteArray&) const override
    {
        for (const std::string& extension : extensions_) {
            // The match needs the dot and is case-sensitive (QString::endsWith default), so
            // "a.jsonc" fails ".json" in the first converter and falls through to the second.
            if (path.endsWith(QLatin1Char('.') + QString::fromStdString(extension)))
                return true;
        }
        return false;
    }
    ImportedTheme convert(const QByteArray&, const QString&, const IncludeResolver&) const override { return {}; }

private:
    std::string id_;
    std::vector<std::string> extensions_;
};

} // namespace

// Registers std::optional<Rgba> with the meta-type system so it can be a QTest data column and be
// read back by QFETCH.
Q_DECLARE_METATYPE(std::optional<Rgba>)

class TestThemeImportModel : public QObject {
    Q_OBJECT

private slots:
    // Accepted forms are an optional single '#', surrounding blanks trimmed, and 3, 4, 6 or 8 hex
    // digits. Short forms double each digit (abc becomes aabbcc), the fourth or last pair gives
    // alpha, otherwise alpha is 255. The rows with 5 digits, a second '#', a sign or "0x" show
    // that no other length or prefix is let through.
    void parsesColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Rgba>>("expected");
        QTest::newRow("three digits") << "#abc" << std::optional<Rgba>(Rgba{0xaabbcc, 255});
        QTest::newRow("four digits, no #") << "abcd" << std::optional<Rgba>(Rgba{0xaabbcc, 0xdd});
        QTest::newRow("six with blanks") << "  #A0B0C0 " << std::optional<Rgba>(Rgba{0xa0b0c0, 255});
        QTest::newRow("eight digits") << "#a1b2c3d4" << std::optional<Rgba>(Rgba{0xa1b2c3, 0xd4});
        QTest::newRow("five digits") << "#abcde" << std::optional<Rgba>();
        QTest::newRow("empty") << "" << std::optional<Rgba>();
        QTest::newRow("not hexadecimal") << "#ggg" << std::optional<Rgba>();
        QTest::newRow("two #") << "##abc" << std::optional<Rgba>();
        QTest::newRow("a sign") << "+12345" << std::optional<Rgba>();
        QTest::newRow("0x prefix") << "0x1234" << std::optional<Rgba>();
    }
    void parsesColours()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Rgba>, expected);
        QCOMPARE(parseColor(text), expected);
    }

    // The expected values match per-channel round((c*a + b*(255-a)) / 255). For the selection row,
    // red 0x26 at alpha 0x99 over 0x1e gives (38*153 + 30*102) / 255 = 8874/255 = 34.8, and the
    // expected 0x23 is 35, so plain truncation would fail. Alpha 0 yields the background and 255
    // yields the colour unchanged.
    void blendsOverTheBackground_data()
    {
        QTest::addColumn<uint>("rgb");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("expected");
        QTest::newRow("half red over black") << 0xff0000u << 0x80 << 0x000000u << 0x800000u;
        QTest::newRow("half red over white") << 0xff0000u << 0x80 << 0xffffffu << 0xff7f7fu;
        QTest::newRow("transparent") << 0x123456u << 0 << 0xabcdefu << 0xabcdefu;
        QTest::newRow("opaque") << 0x123456u << 255 << 0xabcdefu << 0x123456u;
        QTest::newRow("selection over dark") << 0x264f78u << 0x99 << 0x1e1e1eu << 0x233b54u;
    }
    void blendsOverTheBackground()
    {
        QFETCH(uint, rgb);
        QFETCH(int, alpha);
        QFETCH(uint, background);
        QFETCH(uint, expected);
        QCOMPARE(composite(Rgba{rgb, alpha}, background), expected);
    }

    // The two grey rows pin the split: 0x7f in every channel still counts as dark, while 0x80 is
    // already light.
    void choosesTheVariantByLuminance_data()
    {
        QTest::addColumn<uint>("background");
        QTest::addColumn<QString>("variant");
        QTest::newRow("editor dark") << 0x1e1e1eu << "dark";
        QTest::newRow("white") << 0xffffffu << "light";
        QTest::newRow("just below half") << 0x7f7f7fu << "dark";
        QTest::newRow("just above half") << 0x808080u << "light";
    }
    void choosesTheVariantByLuminance()
    {
        QFETCH(uint, background);
        QFETCH(QString, variant);
        QCOMPARE(QString::fromStdString(variantForBackground(background)), variant);
    }

    // Distance is the sum of absolute channel differences: black to white is 3*255 = 765, and
    // 0x102030 against 0x201008 gives 16 + 16 + 40, where 0x30 - 0x08 = 40.
    void measuresColourDistance()
    {
        QCOMPARE(colorDistance(0x000000, 0xffffff), 765);
        QCOMPARE(colorDistance(0x123456, 0x123456), 0);
        QCOMPARE(colorDistance(0x102030, 0x201008), 16 + 16 + 40);
    }

    // Runs of anything that is not an ASCII letter or digit become one hyphen, hyphens at either
    // end are trimmed, and letters are lower-cased. "Ünïcode" loses the Ü and splits at the ï into
    // "n-code", and a name with nothing left becomes "imported-theme".
    void makesIdsFromNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("words and punctuation") << "  My Theme (Dark)! "
                                               << "my-theme-dark";
        QTest::newRow("non-ASCII letters separate") << QString::fromUtf8("Ünïcode") << "n-code";
        QTest::newRow("only punctuation") << "!!! ***"
                                          << "imported-theme";
        QTest::newRow("empty") << ""
                               << "imported-theme";
        QTest::newRow("digits kept") << "Solarized 2.0"
                                     << "solarized-2-0";
        QTest::newRow("underscores") << "__one__two__"
                                     << "one-two";
    }
    void makesIdsFromNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QCOMPARE(QString::fromStdString(slugify(name)), id);
    }

    // There are 18 categories, "comment" first and "label" last. fallbackOf returns an empty
    // string both for a category without a fallback and for an unknown id, so the result alone
    // does not tell the two apart.
    void knowsTheCategoriesAndTheirFallbacks()
    {
        QCOMPARE(categoryOrder().size(), std::size_t(18));
        QCOMPARE(categoryOrder().front(), std::string("comment"));
        QCOMPARE(categoryOrder().back(), std::string("label"));
        QCOMPARE(fallbackOf("attribute"), std::string("variable"));
        QCOMPARE(fallbackOf("comment"), std::string());
        QCOMPARE(fallbackOf("no-such-category"), std::string());
        const ThemeStyleData error = errorLiteral();
        QVERIFY(error.hasFore && error.hasBack && !error.bold && !error.italic);
        QCOMPARE(error.fore, 0xffffffu);
        QCOMPARE(error.back, 0xe51400u);
    }

    // Only "comment" is given and the default is an empty style. "documentation" inherits the
    // comment colour through its fallback, "keyword" does not lead to "comment" and ends on the
    // default, and "error" gets errorLiteral() without appearing in filled.
    void completesFromTheCommentAlone()
    {
        StyleMap styles{{"comment", foreOnly(0x00ff00)}};
        std::vector<std::string> filled;
        completeCategories(styles, ThemeStyleData{}, filled);
        QCOMPARE(styles.size(), std::size_t(18));
        QCOMPARE(filled, allBut({"comment"}));
        QCOMPARE(styles["documentation"], foreOnly(0x00ff00));
        QCOMPARE(styles["error"], errorLiteral());
        QCOMPARE(styles["keyword"], ThemeStyleData{});
    }

    // A chain is followed through every step: operator, variable and attribute all end up with
    // identifier's colour, while tag, whose chain does not reach identifier, takes the default
    // passed in.
    void followsChainsToTheirEnd()
    {
        StyleMap styles{{"identifier", foreOnly(0x112233)}};
        std::vector<std::string> filled;
        completeCategories(styles, foreOnly(0x999999), filled);
        for (const char* id : {"operator", "variable", "attribute"})
            QCOMPARE(styles[id], foreOnly(0x112233));
        QCOMPARE(styles["tag"], foreOnly(0x999999));
        QCOMPARE(filled, allBut({"identifier"}));
    }

    // An existing entry, "error" included, is never overwritten, and filled is appended to rather
    // than cleared: the preset "earlier" stays first, followed by 17 added ids. With an empty map,
    // "attribute" runs its whole chain down to the default.
    void completesAnEmptyMapAndKeepsWhatIsThere()
    {
        ThemeStyleData ownError = foreOnly(0xabcdef);
        StyleMap styles{{"error", ownError}};
        std::vector<std::string> filled{"earlier"};
        completeCategories(styles, foreOnly(0x010101), filled);
        QCOMPARE(styles["error"], ownError);
        QCOMPARE(filled.size(), std::size_t(18)); // the earlier entry and seventeen more
        QCOMPARE(filled.front(), std::string("earlier"));

        StyleMap empty;
        std::vector<std::string> none;
        completeCategories(empty, foreOnly(0x010101), none);
        QCOMPARE(none.size(), std::size_t(17));
        QCOMPARE(empty["error"], errorLiteral());
        QCOMPARE(empty["attribute"], foreOnly(0x010101));
    }

    // add returns the registry for chaining and takes nullptr without changing the outcome.
    // allExtensions merges the extensions in registration order and lists "json" once. find asks
    // the converters in that same order, so "first" wins "a.json" although both claim it.
    void registryPicksTheFirstConverterThatAccepts()
    {
        ThemeConverterRegistry registry;
        registry.add(std::make_unique<ByExtension>("first", std::vector<std::string>{"xml", "json"}))
            .add(nullptr)
            .add(std::make_unique<ByExtension>("second", std::vector<std::string>{"json", "jsonc"}));
        QCOMPARE(registry.allExtensions(), (std::vector<std::string>{"xml", "json", "jsonc"}));
        QCOMPARE(registry.find("a.xml", {})->formatId(), std::string("first"));
        QCOMPARE(registry.find("a.json", {})->formatId(), std::string("first"));
        QCOMPARE(registry.find("a.jsonc", {})->formatId(), std::string("second"));
        QVERIFY(!registry.find("a.txt", {}));
        QCOMPARE(registry.byId("second")->formatId(), std::string("second"));
        // byId compares the id exactly, including case.
        QVERIFY(!registry.byId("Second"));
    }

    // The default registry holds two converters, and its find checks the content as well as the
    // extension: a .txt path with npp markup is refused, while an upper-case ".XML" path is
    // accepted.
    void defaultRegistryHoldsBothConverters()
    {
        const ThemeConverterRegistry registry = makeDefaultRegistry();
        QCOMPARE(registry.allExtensions(), (std::vector<std::string>{"xml", "json", "jsonc"}));
        QCOMPARE(registry.byId("vscode")->displayName(), std::string("VS Code"));
        QCOMPARE(registry.byId("npp")->displayName(), std::string("Notepad++"));
        QVERIFY(!registry.byId("VSCode"));
        QVERIFY(!registry.find("theme.txt", "<NotepadPlus><GlobalStyles>"));
        QCOMPARE(registry.find("t.XML", "<NotepadPlus><LexerStyles>")->formatId(), std::string("npp"));
    }
};

QTEST_GUILESS_MAIN(TestThemeImportModel)
#include "tst_model.moc"
