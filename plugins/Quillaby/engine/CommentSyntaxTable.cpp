/*
 * Maps a file name or path to its comment tokens through two lowercase lookup tables, each built
 * once on first use as a function-local static. syntaxFor takes the part after the last '/' or
 * '\', tries the whole lowered name against the well-known names, then tries the lowered text from
 * the last dot against the extensions. If neither matches, it falls back to defaultSyntax().
 */
#include "plugins/Quillaby/engine/CommentSyntaxTable.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

#include "shared/AsciiCase.h"

namespace zoq::comment {

namespace {

using Table = std::unordered_map<std::string, Syntax>;

// emplace leaves an existing key untouched, so a key listed in two groups would keep the first
// group's syntax.
void addGroup(Table& table, Syntax const& syntax, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        table.emplace(key, syntax);
}

const Table& extensionTable()
{
    static const Table table = [] {
        Table extensions;
        // Keys hold the leading dot and are lowercase, matching how syntaxFor cuts and lowers the
        // extension; each Syntax gives the line token, then the block start and end, with an empty
        // string for a form the language lacks, as in the group for .py.
        addGroup(extensions, {"//", "/*", "*/"},
                 {".c",     ".h",    ".cpp", ".cc",  ".cxx", ".hpp",  ".hxx",  ".inl", ".cs",    ".java",
                  ".js",    ".jsx",  ".mjs", ".cjs", ".ts",  ".tsx",  ".go",   ".rs",  ".swift", ".kt",
                  ".scala", ".dart", ".d",   ".m",   ".mm",  ".scss", ".sass", ".less"});
        addGroup(extensions, {"#", "", ""},
                 {".py", ".pyw", ".sh", ".bash", ".zsh", ".fish", ".rb", ".pl", ".pm", ".tcl", ".yaml", ".yml", ".toml",
                  ".r", ".cmake", ".mk", ".conf", ".ex", ".exs"});
        addGroup(extensions, {"#", "<#", "#>"}, {".ps1", ".psm1"});
        addGroup(extensions, {"", "<!--", "-->"}, {".html", ".htm", ".xml", ".xhtml", ".svg", ".xaml", ".vue", ".md"});
        addGroup(extensions, {"", "/*", "*/"}, {".css"});
        addGroup(extensions, {"--", "/*", "*/"}, {".sql"});
        addGroup(extensions, {"--", "--[[", "]]"}, {".lua"});
        addGroup(extensions, {"'", "", ""}, {".vb", ".vbs", ".bas"});
        addGroup(extensions, {";", "#|", "|#"}, {".lisp", ".cl", ".scm"});
        addGroup(extensions, {";", "", ""}, {".clj", ".cljs", ".ini", ".cfg", ".asm"});
        addGroup(extensions, {"//", "(*", "*)"}, {".pas", ".pp", ".fs", ".fsi", ".fsx"});
        addGroup(extensions, {"!", "", ""}, {".f", ".f90", ".f95", ".for"});
        addGroup(extensions, {"--", "{-", "-}"}, {".hs", ".lhs"});
        addGroup(extensions, {"%", "", ""}, {".tex", ".sty", ".bib", ".erl", ".hrl"});
        addGroup(extensions, {"#", "/*", "*/"}, {".s"});
        addGroup(extensions, {"\"", "", ""}, {".vim"});
        addGroup(extensions, {"#", "#=", "=#"}, {".jl"});
        addGroup(extensions, {"REM", "", ""}, {".bat", ".cmd"});
        return extensions;
    }();
    return table;
}

} // namespace

Syntax syntaxFor(std::string_view name)
{
    if (name.empty())
        return defaultSyntax();
    const std::size_t separator = name.find_last_of("/\\");
    const std::string_view base = separator == std::string_view::npos ? name : name.substr(separator + 1);
    static const Table fileNames = [] {
        Table names;
        addGroup(names, {"#", "", ""},
                 {"makefile", "gnumakefile", "dockerfile", "containerfile", "vagrantfile", "rakefile", "gemfile",
                  "cmakelists.txt", ".gitignore", ".gitattributes", ".dockerignore", ".env", ".bashrc", ".zshrc",
                  ".profile"});
        addGroup(names, {"//", "/*", "*/"}, {"jenkinsfile"});
        return names;
    }();
    // A whole-name match comes first, so 'CMakeLists.txt' gets '#' from the name table and its
    // extension is never tried.
    const std::string key = ZOQ::asciiLower(base);
    // A path ending in a separator leaves an empty base, which neither table is asked about, so it
    // gets the default.
    if (!key.empty()) {
        if (auto found = fileNames.find(key); found != fileNames.end())
            return found->second;
    }
    // A dot that starts the name (".vimrc") marks a hidden file, not an extension.
    const std::size_t dot = base.rfind('.');
    // 'src/Widget.CPP' has base 'Widget.CPP', no name match and a dot at 6, so '.cpp' gives the
    // C-style tokens; 'archive.tar.gz' tries only '.gz', which is in neither table, and gets the
    // default.
    if (dot != std::string_view::npos && dot != 0) {
        const Table& extensions = extensionTable();
        if (auto found = extensions.find(ZOQ::asciiLower(base.substr(dot))); found != extensions.end())
            return found->second;
    }
    return defaultSyntax();
}

} // namespace zoq::comment
