/*
 * Defines the fixed list of file types the association page offers and the rule that turns typed
 * text into an extension. The catalog holds seven categories of languages, each language pairing
 * an id and a name with its extensions and their descriptions. The texts are stored untranslated,
 * only marked for the translation tools, so whoever shows them translates them. Every extension
 * listed is already in the form normalizeExtension returns: a dot followed by lower-case letters
 * and digits.
 */
#include "plugins/Lanternby/assoc/Catalog.h"

#include <utility>

#include <QtGlobal>

namespace ZOQ::fileassoc {

namespace {

// Marks the texts for the translation tools without translating them here.
#define CATALOG_TEXT(text) QT_TRANSLATE_NOOP("ZOQ::fileassoc::Catalog", text)

// Lets the catalog below list a language as id, name and extensions without spelling out the
// struct.
CatalogLanguage language(char const* id, char const* name, std::vector<CatalogExtension> extensions)
{
    return {id, name, std::move(extensions)};
}

// The same six characters std::isspace accepts in the C locale, checked directly so the result
// never depends on the current locale or on the sign of char.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only these ASCII characters may appear in an extension; '.' is not among them, so a name such as
// "tar.gz" is refused.
bool isAllowed(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-'
           || c == '_' || c == '~';
}

} // namespace

// Each call builds the whole tree anew, so a caller may change its copy; the order of categories,
// languages and extensions here is the display order.
std::vector<CatalogCategory> builtinCatalog()
{
    return {
        {"c-family",
         CATALOG_TEXT("C / C++ / Objective-C"),
         {language("c", CATALOG_TEXT("C"), {{".c", CATALOG_TEXT("C source")}, {".h", CATALOG_TEXT("C/C++ header")}}),
          language("cpp", CATALOG_TEXT("C++"),
                   {{".cpp", CATALOG_TEXT("C++ source")},
                    {".cxx", CATALOG_TEXT("C++ source")},
                    {".cc", CATALOG_TEXT("C++ source")},
                    {".hpp", CATALOG_TEXT("C++ header")},
                    {".hh", CATALOG_TEXT("C++ header")},
                    {".hxx", CATALOG_TEXT("C++ header")},
                    {".ipp", CATALOG_TEXT("C++ inline")}}),
          language("objc", CATALOG_TEXT("Objective-C"),
                   {{".m", CATALOG_TEXT("Objective-C source")}, {".mm", CATALOG_TEXT("Objective-C++ source")}})}},
        {"jvm-dotnet",
         CATALOG_TEXT("JVM & .NET"),
         {language("java", CATALOG_TEXT("Java"), {{".java", CATALOG_TEXT("Java source")}}),
          language("kotlin", CATALOG_TEXT("Kotlin"),
                   {{".kt", CATALOG_TEXT("Kotlin source")}, {".kts", CATALOG_TEXT("Kotlin script")}}),
          language("csharp", CATALOG_TEXT("C#"), {{".cs", CATALOG_TEXT("C# source")}}),
          language("fsharp", CATALOG_TEXT("F#"), {{".fs", CATALOG_TEXT("F# source")}}),
          language("vbnet", CATALOG_TEXT("Visual Basic"), {{".vb", CATALOG_TEXT("Visual Basic source")}}),
          language("pascal", CATALOG_TEXT("Pascal"),
                   {{".pas", CATALOG_TEXT("Pascal source")}, {".pp", CATALOG_TEXT("Pascal source")}})}},
        {"web",
         CATALOG_TEXT("Web"),
         {language("html", CATALOG_TEXT("HTML"),
                   {{".html", CATALOG_TEXT("HTML document")}, {".htm", CATALOG_TEXT("HTML document")}}),
          language("css", CATALOG_TEXT("CSS"),
                   {{".css", CATALOG_TEXT("Style sheet")},
                    {".scss", CATALOG_TEXT("Sass style sheet")},
                    {".less", CATALOG_TEXT("Less style sheet")}}),
          language("javascript", CATALOG_TEXT("JavaScript"),
                   {{".js", CATALOG_TEXT("JavaScript source")},
                    {".mjs", CATALOG_TEXT("JavaScript module")},
                    {".jsx", CATALOG_TEXT("JSX source")}}),
          language("typescript", CATALOG_TEXT("TypeScript"),
                   {{".ts", CATALOG_TEXT("TypeScript source")}, {".tsx", CATALOG_TEXT("TSX source")}}),
          language("php", CATALOG_TEXT("PHP"), {{".php", CATALOG_TEXT("PHP source")}})}},
        {"scripting",
         CATALOG_TEXT("Scripting"),
         {language("python", CATALOG_TEXT("Python"),
                   {{".py", CATALOG_TEXT("Python source")}, {".pyw", CATALOG_TEXT("Python script")}}),
          language("ruby", CATALOG_TEXT("Ruby"), {{".rb", CATALOG_TEXT("Ruby source")}}),
          language("perl", CATALOG_TEXT("Perl"),
                   {{".pl", CATALOG_TEXT("Perl source")}, {".pm", CATALOG_TEXT("Perl module")}}),
          language("lua", CATALOG_TEXT("Lua"), {{".lua", CATALOG_TEXT("Lua source")}}),
          language("shell", CATALOG_TEXT("Shell"), {{".sh", CATALOG_TEXT("Shell script")}}),
          language("batch", CATALOG_TEXT("Batch"),
                   {{".bat", CATALOG_TEXT("Batch file")}, {".cmd", CATALOG_TEXT("Command script")}}),
          language("powershell", CATALOG_TEXT("PowerShell"), {{".ps1", CATALOG_TEXT("PowerShell script")}})}},
        {"data-config",
         CATALOG_TEXT("Data & Config"),
         {language("json", CATALOG_TEXT("JSON"), {{".json", CATALOG_TEXT("JSON data")}}),
          language("yaml", CATALOG_TEXT("YAML"),
                   {{".yaml", CATALOG_TEXT("YAML data")}, {".yml", CATALOG_TEXT("YAML data")}}),
          language("xml", CATALOG_TEXT("XML"), {{".xml", CATALOG_TEXT("XML document")}}),
          language("toml", CATALOG_TEXT("TOML"), {{".toml", CATALOG_TEXT("TOML data")}}),
          language("ini", CATALOG_TEXT("INI"),
                   {{".ini", CATALOG_TEXT("INI configuration")},
                    {".cfg", CATALOG_TEXT("Configuration file")},
                    {".conf", CATALOG_TEXT("Configuration file")}}),
          language(
              "csv", CATALOG_TEXT("CSV/TSV"),
              {{".csv", CATALOG_TEXT("Comma-separated values")}, {".tsv", CATALOG_TEXT("Tab-separated values")}})}},
        {"markup-docs",
         CATALOG_TEXT("Markup & Docs"),
         {language("markdown", CATALOG_TEXT("Markdown"),
                   {{".md", CATALOG_TEXT("Markdown document")}, {".markdown", CATALOG_TEXT("Markdown document")}}),
          language("rst", CATALOG_TEXT("reStructuredText"), {{".rst", CATALOG_TEXT("reST document")}}),
          language("latex", CATALOG_TEXT("LaTeX"),
                   {{".tex", CATALOG_TEXT("LaTeX document")}, {".sty", CATALOG_TEXT("LaTeX style")}})}},
        {"plain-text",
         CATALOG_TEXT("Plain text & Logs"),
         {language("text", CATALOG_TEXT("Plain text"), {{".txt", CATALOG_TEXT("Plain text")}}),
          language("log", CATALOG_TEXT("Log"), {{".log", CATALOG_TEXT("Log file")}})}},
    };
}

std::optional<std::string> normalizeExtension(std::string_view text)
{
    // Surrounding white space is trimmed before the dot test, so "  .cpp " is treated like ".cpp".
    while (!text.empty() && isCSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isCSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // Only one leading dot is dropped: "..c" keeps ".c", whose dot then fails the character check.
    if (text.front() == '.')
        text.remove_prefix(1);
    // A lone "." leaves nothing after the dot and gives no extension, as empty or all-blank text
    // does.
    if (text.empty())
        return std::nullopt;
    // The result starts with exactly one dot, whether or not the input had one.
    std::string result = ".";
    result.reserve(text.size() + 1);
    for (char c : text) {
        // Bytes outside ASCII are refused: an extension has to be typed the
        // same way on every desktop.
        if (!isAllowed(c))
            return std::nullopt;
        // Upper-case ASCII is lowered by hand, so "CPP" and ".Cpp" both become ".cpp".
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

} // namespace ZOQ::fileassoc
