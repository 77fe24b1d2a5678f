/*
 * Tests SyntaxCatalog and JsonSyntaxLoader together: loading the shipped resources and a temporary
 * folder tree, choosing a colorizer from a path and a first line, resolving keyword and style
 * names against lexer metadata and a theme, and keeping detection order as colorizers are added,
 * replaced and removed. Every test builds its own catalog, so no state carries from one test to
 * the next. The writeFile and definition helpers prepare the inputs; detection reads its cases
 * from detection_data.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ILexer.h"
#include "Lexilla.h"

#include "editor/LexerDescription.h"
#include "syntax/JsonSyntaxLoader.h"
#include "syntax/SyntaxCatalog.h"
#include "support/TestPaths.h"

using namespace ZOQ::syntax;
using ZOQ::plugin::SyntaxCategory;

namespace {

// Creates the parent folders first, since QFile does not make them. A failed open returns from
// this helper only, and QTest still records the failure.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Builds a minimal colorizer whose name equals its id and whose lexer is always "cpp", so
// detection tests depend only on extensions, file names and first-line patterns.
ColorizerDefinition definition(std::string id, std::vector<std::string> extensions,
                               std::vector<std::string> filenames = {}, std::vector<std::string> firstLine = {})
{
    ColorizerDefinition d;
    d.id = id;
    d.name = id;
    d.lexer = "cpp";
    d.extensions = std::move(extensions);
    d.filenames = std::move(filenames);
    d.firstLine = std::move(firstLine);
    return d;
}

} // namespace

class CatalogTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the real resources folder end to end: the JSON must load without messages, every
    // lexer it names must be creatable and described, and no style or keyword name may be left
    // unresolved.
    void shippedDataLoadsCleanly()
    {
        SyntaxCatalog catalog;
        LoadDiagnostics diagnostics;
        JsonSyntaxLoader::loadInto(zoqtest::sourcePath("/resources"), catalog, diagnostics);
        for (const auto& m : diagnostics.messages)
            qWarning("%s", m.c_str());
        QVERIFY(diagnostics.messages.empty());
        // This is a lower bound, so shipping more colorizers still passes while shipping fewer
        // fails.
        QVERIFY(diagnostics.colorizers >= 34);
        QCOMPARE(diagnostics.themes, 2);
        for (const auto& lexer : catalog.lexers()) {
            // Only the lexer's existence is checked here, so the created object is released at
            // once.
            Scintilla::ILexer5* created = CreateLexer(lexer.c_str());
            QVERIFY2(created, lexer.c_str());
            created->Release();
            const auto description = ZOQ::describeLexer(lexer);
            QVERIFY(description);
            // The style map is registered for each lexer before unresolvedNames is read, so that
            // list reports only names the shipped colorizers really get wrong.
            catalog.addLexerInfo(lexer, description->styleMap);
        }
        for (const auto& name : catalog.unresolvedNames())
            qWarning("%s", name.c_str());
        QVERIFY(catalog.unresolvedNames().empty());
        for (const char* id : {"light", "dark"}) {
            const Theme* theme = catalog.findTheme(id);
            QVERIFY(theme);
            QCOMPARE(theme->styles.size(), 19u);
            // chromeKeys pairs each key's text with a pointer to member, and chrome.*member
            // reaches the field that key fills.
            for (const auto& [key, member] : ZOQ::plugin::theme_format::chromeKeys())
                QVERIFY2((theme->chrome.*member).present, key);
        }
        QCOMPARE(catalog.detect("/src/x.py", "")->id, std::string("python"));
        QCOMPARE(catalog.detect("/src/x.cpp", "")->id, std::string("cpp"));
        QCOMPARE(catalog.detect("/src/Makefile", "")->id, std::string("makefile"));
        // The path has no extension, so only the shebang in the first line can select shell.
        QCOMPARE(catalog.detect("/bin/tool", "#!/usr/bin/env bash")->id, std::string("shell"));
        // An extension no colorizer lists, with a first line no pattern matches, yields a null
        // result.
        QVERIFY(!catalog.detect("/src/notes.unknownext", "hello"));
    }

    void folderLoading()
    {
        QTemporaryDir shipped;
        QTemporaryDir user;
        // Both a.json and b.json declare id "one", and the user tree later replaces it again.
        writeFile(shipped.filePath("colorizers/a.json"), "{\"id\":\"one\",\"lexer\":\"cpp\",\"extensions\":[\"a\"]}");
        writeFile(shipped.filePath("colorizers/b.json"), "{\"id\":\"one\",\"lexer\":\"cpp\",\"extensions\":[\"b\"]}");
        writeFile(shipped.filePath("colorizers/c.json"), "{\"id\":\"two\",\"lexer\":\"cpp\",\"name\":\"Two\"}");
        // The upper-case .JSON suffix is still loaded, as findById("three") shows below;
        // .hidden.json is skipped, and the folder named folder.json is passed over without any
        // message.
        writeFile(shipped.filePath("colorizers/Lang.JSON"), "{\"id\":\"three\",\"lexer\":\"cpp\"}");
        writeFile(shipped.filePath("colorizers/.hidden.json"), "{\"id\":\"hidden\",\"lexer\":\"cpp\"}");
        QDir().mkpath(shipped.filePath("colorizers/folder.json"));
        writeFile(shipped.filePath("colorizers/d.json"), "[1]");
        writeFile(user.filePath("themes/t.json"), "{\"name\":\"no id\"}");
        writeFile(user.filePath("themes/u.json"), "{\"id\":\"user\"}");
        writeFile(user.filePath("colorizers/one.json"), "{\"id\":\"one\",\"lexer\":\"python\",\"extensions\":[\"u\"]}");
        writeFile(user.filePath("colorizers/locked.json"), "{}");
        // With all permissions removed, an ordinary user cannot open this file, but root still
        // can.
        QFile::setPermissions(user.filePath("colorizers/locked.json"), QFileDevice::Permissions());

        SyntaxCatalog catalog;
        LoadDiagnostics diagnostics;
        JsonSyntaxLoader::loadInto(shipped.path(), catalog, diagnostics);
        JsonSyntaxLoader::loadInto(user.path(), catalog, diagnostics);
        // A folder that does not exist adds no message and changes nothing.
        JsonSyntaxLoader::loadInto(user.filePath("missing"), catalog, diagnostics);

        std::vector<std::string> expected{
            shipped.filePath("colorizers/d.json").toStdString() + ": top-level JSON is not an object.",
            user.filePath("themes/t.json").toStdString() + ": invalid theme JSON (not an object, or missing 'id').",
        };
        // Opening the file tells which of the two messages to expect. Either way it sits between
        // the shipped d.json message and the user theme message, because a tree's colorizers are
        // reported before its themes.
        const bool root = QFile(user.filePath("colorizers/locked.json")).open(QIODevice::ReadOnly);
        if (!root)
            expected.insert(expected.begin() + 1,
                            user.filePath("colorizers/locked.json").toStdString() + ": cannot open file.");
        else
            expected.insert(expected.begin() + 1, user.filePath("colorizers/locked.json").toStdString()
                                                      + ": colorizer is missing required 'id' or 'lexer'.");
        QCOMPARE(diagnostics.messages, expected);
        // Every parsed colorizer counts, including replaced ones: a, b, c and Lang from the
        // shipped tree plus one.json from the user tree make 5, while the hidden file, d.json and
        // locked.json do not count.
        QCOMPARE(diagnostics.colorizers, 5);
        QCOMPARE(diagnostics.themes, 1);
        // After the replacement, "one" uses python and "two" and "three" use cpp, so each lexer
        // appears once.
        QCOMPARE(catalog.lexers(), (std::vector<std::string>{"cpp", "python"}));
        QCOMPARE(catalog.findById("one")->lexer, std::string("python"));
        // The user file replaces the definition whole: its extensions are only "u", with none kept
        // from a.json or b.json.
        QCOMPARE(catalog.findById("one")->extensions, std::vector<std::string>{"u"});
        QVERIFY(catalog.findById("three"));
        QVERIFY(!catalog.findById("hidden"));
    }

    // The cases run against the catalog that detection() builds: first {c,h}, second
    // {c,gz,non-ASCII}, named by file name, shell by first line, over with nothing, plus overrides
    // H→over and zz→nobody.
    void detection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("expected");
        // The override for "H" is checked before extensions, so it wins over first, which lists
        // "h".
        QTest::newRow("override") << "/x/a.H"
                                  << ""
                                  << "over";
        // An override that names an unknown id is ignored, and detection goes on to file names.
        QTest::newRow("override to unknown id falls to name") << "/x/config.zz"
                                                              << ""
                                                              << "named";
        // File names match regardless of case and are tried before extensions, even though first
        // lists "c".
        QTest::newRow("file name beats extension") << "/x/Config.c"
                                                   << ""
                                                   << "named";
        // first and second both list "c", and the one added earlier wins.
        QTest::newRow("earlier definition wins") << "/x/a.c"
                                                 << ""
                                                 << "first";
        QTest::newRow("dotfile name") << "/home/.bashrc"
                                      << ""
                                      << "named";
        // Only the last extension counts, and its case is folded, so "GZ" matches second.
        QTest::newRow("double extension") << "/x/archive.tar.GZ"
                                          << ""
                                          << "second";
        // The empty extension after a trailing dot matches nothing.
        QTest::newRow("trailing dot") << "/x/notes."
                                      << ""
                                      << "";
        // With a separator at the end, the file name is empty, so "c" is not used and the
        // first-line pattern decides.
        QTest::newRow("separator at end") << "/x/a.c/"
                                          << "#!/bin/sh -e"
                                          << "shell";
        // The pattern is found even when blanks precede it, and a backslash path is accepted.
        QTest::newRow("pattern in the middle") << "C:\\x\\tool"
                                               << "  #!/bin/sh"
                                               << "shell";
        QTest::newRow("pattern longer than line") << "tool"
                                                  << "#!/bin"
                                                  << "";
        // This non-ASCII capital extension is not folded to match the non-ASCII entry that second
        // lists.
        QTest::newRow("non-ASCII capital") << "/x/a.\xc3\x89"
                                           << ""
                                           << "";
    }
    void detection()
    {
        QFETCH(QString, path);
        QFETCH(QString, firstLine);
        QFETCH(QString, expected);
        SyntaxCatalog catalog;
        // An empty catalog returns null rather than failing.
        QVERIFY(!catalog.detect("a.c", ""));
        catalog.addColorizer(definition("first", {"c", "h"}));
        catalog.addColorizer(definition("second", {"c", "gz", "\xc3\xa9"}));
        catalog.addColorizer(definition("named", {}, {"config.c", "config.zz", ".bashrc"}));
        // Because of the empty pattern, rows with an empty first line would come out as shell if
        // an empty pattern matched; the expected results show that it matches nothing.
        catalog.addColorizer(definition("shell", {}, {}, {"", "#!/bin/sh"}));
        catalog.addColorizer(definition("over", {}));
        catalog.setExtensionOverride("H", "over");
        catalog.setExtensionOverride("zz", "nobody");
        const ColorizerDefinition* found = catalog.detect(path.toStdString(), firstLine.toStdString());
        QCOMPARE(found ? QString::fromStdString(found->id) : QString(), expected);
    }

    void resolution()
    {
        SyntaxCatalog catalog;
        ColorizerDefinition d = definition("c", {"c"});
        d.keywords = {{"Primary keywords and identifiers", "int"}, {"nope", "x"}};
        d.styles = {{"COMMENT", SyntaxCategory::Comment},
                    {"COMMENTDOC", SyntaxCategory::Documentation},
                    {"WORD", SyntaxCategory::Keyword},
                    {"NOSUCH", SyntaxCategory::Keyword}};
        catalog.addColorizer(d);
        Theme theme;
        theme.id = "t";
        theme.chrome.defaultFore = {0x111111, true};
        theme.styles[SyntaxCategory::Comment].fore = 0x00FF00;
        theme.styles[SyntaxCategory::Comment].hasFore = true;
        theme.styles[SyntaxCategory::Keyword].bold = true;

        // Without lexer info nothing resolves, and a single message names the colorizer id and its
        // lexer.
        auto spec = catalog.resolve(d, &theme, {});
        QVERIFY(spec.keywordSets.empty() && spec.styles.empty());
        QCOMPARE(catalog.unresolvedNames(),
                 std::vector<std::string>{"c: no metadata for lexer 'cpp' (styles and keywords unresolved)"});

        catalog.addLexerInfo("cpp", ZOQ::describeLexer("cpp")->styleMap);
        // With lexer info but no theme, the valid keyword group resolves to set 0 and "nope" is
        // dropped. No theme means no styles and no default foreground.
        spec = catalog.resolve(d, nullptr, {});
        QCOMPARE(spec.keywordSets.size(), 1u);
        QCOMPARE(spec.keywordSets[0].index, 0);
        QVERIFY(spec.styles.empty() && !spec.hasDefaultForeground);

        spec = catalog.resolve(d, &theme, {});
        QVERIFY(spec.hasDefaultForeground);
        // COMMENT (which has a foreground) and WORD (which is bold) produce entries. COMMENTDOC
        // maps to Documentation, which the theme leaves unset, and NOSUCH is unknown.
        QCOMPARE(spec.styles.size(), 2u);
        ResolveOptions noComments;
        noComments.colorComments = false;
        // With colorComments false the Comment entry is dropped, leaving only the bold Keyword.
        spec = catalog.resolve(d, &theme, noComments);
        QCOMPARE(spec.styles.size(), 1u);
        QCOMPARE(spec.styles[0].category, SyntaxCategory::Keyword);
        QVERIFY(spec.styles[0].bold);
        // Although resolve ran three times with lexer info, each problem appears once, and the
        // earlier no-metadata entry is gone.
        QCOMPARE(catalog.unresolvedNames(), (std::vector<std::string>{"c: unknown keyword group 'nope' for lexer 'cpp'",
                                                                      "c: unknown style 'NOSUCH' for lexer 'cpp'"}));
    }

    void changesKeepOrder()
    {
        SyntaxCatalog catalog;
        // With no themes loaded, the lookup returns null.
        QVERIFY(!catalog.themeForVariant("dark"));
        catalog.addColorizer(definition("b", {"x"}));
        catalog.addColorizer(definition("a", {"x"}));
        ColorizerDefinition noLexer = definition("c", {});
        noLexer.lexer.clear();
        catalog.addColorizer(noLexer);
        ColorizerDefinition replaced = definition("b", {"x"});
        replaced.name = "z";
        // Replacing b keeps its place ahead of a for detection, as the next check shows, even
        // though colorizers() lists a first.
        catalog.addColorizer(replaced);
        QCOMPARE(catalog.detect("f.x", "")->id, std::string("b"));
        QCOMPARE(catalog.colorizers().front().id, std::string("a"));
        // Removing an unknown id reports false and changes nothing.
        QVERIFY(!catalog.removeColorizer("none"));
        QVERIFY(catalog.removeColorizer("b"));
        QCOMPARE(catalog.detect("f.x", "")->id, std::string("a"));
        Theme light;
        light.id = "l";
        light.variant = "light";
        catalog.addTheme(light);
        // When no theme has the requested variant, the light theme is returned instead.
        QCOMPARE(catalog.themeForVariant("dark")->id, std::string("l"));
        // Override keys ignore case: "TXT" applies to r.txt.
        catalog.setExtensionOverride("TXT", "a");
        QCOMPARE(catalog.detect("r.txt", "")->id, std::string("a"));
        // The same extension in another case replaces the override; the
        // colorizer it names is gone, so nothing takes the file.
        catalog.setExtensionOverride("txt", "b");
        QVERIFY(!catalog.detect("r.TXT", ""));
        catalog.addColorizer(definition("b", {"x"}));
        // The override stores an id and looks it up at each detect, so adding b back brings the
        // override into force again.
        QCOMPARE(catalog.detect("r.TXT", "")->id, std::string("b"));
    }
};

QTEST_GUILESS_MAIN(CatalogTest)
#include "tst_catalog.moc"
