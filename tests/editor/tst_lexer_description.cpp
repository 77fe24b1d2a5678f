/*
 * Checks describeLexer, which turns a lexer name into an optional description holding the lexer's
 * name and a style map: style names to style numbers, and keyword set descriptions to set indexes.
 * Each slot asks for one or more lexers and looks names up in that map. A style is reachable by
 * its full SCE_ name, by that name without SCE_, and by the bare name after the lexer prefix. The
 * bare name is left out when two styles would share it. The data-driven slot runs one check over
 * many lexer names.
 */
#include <QtTest>

#include "editor/LexerDescription.h"

using ZOQ::describeLexer;

class TestLexerDescription : public QObject {
    Q_OBJECT
private slots:
    void unknownLexerHasNoDescription()
    {
        // An unknown name and an empty name both give no value rather than an empty description.
        QVERIFY(!describeLexer("no-such-lexer").has_value());
        QVERIFY(!describeLexer("").has_value());
        // Lexers of later Lexilla releases fall back to plain text.
        for (const char* missing : {"dart", "escseq", "nix", "sinex", "toml", "troff", "zig"})
            QVERIFY2(!describeLexer(missing).has_value(), missing);
    }

    void jsonGetsBuiltInNamesAndAliases()
    {
        const auto description = describeLexer("json");
        QVERIFY(description.has_value());
        QCOMPARE(description->lexer, std::string("json"));
        const auto& styles = description->styleMap.styles;
        // rfind with a start of 0 only matches at position 0, so this counts names that begin with
        // SCE_JSON_, i.e. the full names alone.
        int full = 0;
        for (const auto& [name, number] : styles)
            full += name.rfind("SCE_JSON_", 0) == 0 ? 1 : 0;
        QCOMPARE(full, 14);
        QCOMPARE(styles.at("SCE_JSON_DEFAULT"), 0);
        QCOMPARE(styles.at("JSON_DEFAULT"), 0);
        QCOMPARE(styles.at("DEFAULT"), 0);
        QCOMPARE(styles.at("NUMBER"), 1);
        QCOMPARE(styles.at("ERROR"), 13);
        // 14 styles times three names each gives 42 entries, so every JSON style has exactly its
        // three forms and the map holds nothing else.
        QCOMPARE(styles.size(), std::size_t(14 * 3));
    }

    void namedStylesComeFromTheLexer()
    {
        const auto cpp = describeLexer("cpp");
        QVERIFY(cpp.has_value());
        const auto& styles = cpp->styleMap.styles;
        QCOMPARE(styles.at("SCE_C_COMMENTLINE"), 2);
        QCOMPARE(styles.at("C_COMMENTLINE"), 2);
        QCOMPARE(styles.at("COMMENTLINE"), 2);
        // Keyword sets by the lexer's own descriptions, numbered from 0.
        QCOMPARE(cpp->styleMap.keywordSets.at("Primary keywords and identifiers"), 0);
        // Only the first set's index is pinned, so this just checks that more than one set was
        // found.
        QVERIFY(cpp->styleMap.keywordSets.size() >= 2);
    }

    // Equal short aliases stay reachable only by their longer names.
    void ambiguousShortAliasesAreLeftOut()
    {
        const auto html = describeLexer("hypertext");
        QVERIFY(html.has_value());
        const auto& styles = html->styleMap.styles;
        QVERIFY(styles.count("SCE_HJ_COMMENT"));
        QVERIFY(styles.count("HJ_COMMENT"));
        QVERIFY(styles.count("SCE_HB_COMMENTLINE"));
        // The test expects the bare COMMENTLINE to be missing here, while the SCE_HB_ form of that
        // style stays present.
        QVERIFY(!styles.count("COMMENTLINE"));
    }

    void sqlSkipsMissingValues()
    {
        const auto sql = describeLexer("sql");
        QVERIFY(sql.has_value());
        const auto& styles = sql->styleMap.styles;
        QCOMPARE(styles.at("SCE_SQL_QOPERATOR"), 24);
        // No name may map to 12 or 14, while a higher number such as 24 is still present, so gaps
        // in the numbering are skipped rather than filled.
        for (const auto& [name, number] : styles)
            QVERIFY(number != 12 && number != 14);
    }

    // Every lexer a language definition is likely to name resolves to styles
    // that can be addressed by name.
    void catalogueLexersAreDescribed_data()
    {
        QTest::addColumn<QString>("lexer");
        QTest::addColumn<QString>("someStyle");
        const std::pair<const char*, const char*> rows[] = {
            {"cpp", "SCE_C_WORD"},
            {"python", "SCE_P_WORD"},
            {"hypertext", "SCE_H_TAG"},
            {"xml", "SCE_H_TAG"},
            {"phpscript", "SCE_HPHP_WORD"},
            {"css", "SCE_CSS_TAG"},
            {"json", "SCE_JSON_STRING"},
            {"markdown", "SCE_MARKDOWN_HEADER1"},
            {"yaml", "SCE_YAML_KEYWORD"},
            {"props", "SCE_PROPS_KEY"},
            {"sql", "SCE_SQL_WORD"},
            {"powershell", "SCE_POWERSHELL_KEYWORD"},
            {"bash", "SCE_SH_WORD"},
            {"lua", "SCE_LUA_WORD"},
            {"perl", "SCE_PL_WORD"},
            {"ruby", "SCE_RB_WORD"},
            {"rust", "SCE_RUST_WORD"},
            {"makefile", "SCE_MAKE_TARGET"},
            {"cmake", "SCE_CMAKE_COMMANDS"},
            {"diff", "SCE_DIFF_ADDED"},
            {"batch", "SCE_BAT_WORD"},
            {"latex", "SCE_L_COMMAND"},
            {"tex", "SCE_TEX_COMMAND"},
            {"pascal", "SCE_PAS_WORD"},
            {"fortran", "SCE_F_WORD"},
            {"haskell", "SCE_HA_KEYWORD"},
            {"lisp", "SCE_LISP_KEYWORD"},
            {"erlang", "SCE_ERLANG_KEYWORD"},
            {"tcl", "SCE_TCL_WORD"},
            {"vb", "SCE_B_KEYWORD"},
            {"vbscript", "SCE_B_KEYWORD"},
            {"verilog", "SCE_V_WORD"},
            {"vhdl", "SCE_VHDL_KEYWORD"},
            {"matlab", "SCE_MATLAB_KEYWORD"},
            {"r", "SCE_R_KWORD"},
            {"d", "SCE_D_WORD"},
            {"asm", "SCE_ASM_CPUINSTRUCTION"},
            {"registry", "SCE_REG_KEYPATH_GUID"},
            {"nim", "SCE_NIM_WORD"},
            {"julia", "SCE_JULIA_KEYWORD1"},
            {"fsharp", "SCE_FSHARP_KEYWORD"},
            {"coffeescript", "SCE_COFFEESCRIPT_WORD"},
            {"raku", "SCE_RAKU_WORD"},
            {"ada", "SCE_ADA_WORD"},
            {"caml", "SCE_CAML_KEYWORD"},
            {"conf", "SCE_CONF_DIRECTIVE"},
            {"nsis", "SCE_NSIS_FUNCTION"},
            {"inno", "SCE_INNO_KEYWORD"},
            {"smalltalk", "SCE_ST_SYMBOL"},
            {"po", "SCE_PO_MSGID"},
            {"gdscript", "SCE_GD_WORD"},
            {"asciidoc", "SCE_ASCIIDOC_HEADER1"},
            {"errorlist", "SCE_ERR_GCC"},
        };
        // Each row is named after its lexer, so a failure reports which lexer broke.
        for (const auto& [lexer, style] : rows)
            QTest::newRow(lexer) << QString::fromLatin1(lexer) << QString::fromLatin1(style);
    }
    void catalogueLexersAreDescribed()
    {
        QFETCH(QString, lexer);
        QFETCH(QString, someStyle);
        const auto description = describeLexer(lexer.toStdString());
        QVERIFY(description.has_value());
        // count must be exactly 1, since a std::map key is either present or absent.
        QVERIFY2(description->styleMap.styles.count(someStyle.toStdString()) == 1, qPrintable(someStyle));
        // mid(4) drops the four characters of SCE_, e.g. SCE_C_WORD becomes C_WORD, which must
        // also resolve.
        QVERIFY(description->styleMap.styles.count(someStyle.mid(4).toStdString()) == 1);
    }
};

// QTEST_APPLESS_MAIN creates no application object, so these tests run describeLexer without one.
QTEST_APPLESS_MAIN(TestLexerDescription)
#include "tst_lexer_description.moc"
