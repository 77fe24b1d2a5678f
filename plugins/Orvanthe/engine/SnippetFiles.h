#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::snippets {

// A prefix-triggered snippet. Scopes are language ids; an empty list or "*"
// means every language. The body uses "\n" between lines.
struct Snippet {
    std::string prefix;
    std::vector<std::string> scopes;
    std::string body;
    std::string description;

    bool operator==(const Snippet&) const = default;
};

// A file template offered by "New from Template...".
struct FileTemplate {
    std::string name;
    std::string suggestedName;
    std::string body;

    bool operator==(const FileTemplate&) const = default;
};

// A file of a folder that was read but holds no usable document.
struct LoadProblem {
    std::string path;
    std::string message;
};

// The snippets of a snippet file in file order; nothing for bytes that are not
// a JSON object. When error is given it receives why the bytes were refused,
// and stays empty for a well-formed file (even one without entries).
std::vector<Snippet> parseSnippetFile(std::string_view bytes, std::string* error = nullptr);

// The user snippet file: {"snippets": [...]} in Qt's indented JSON form.
std::string serializeSnippetFile(const std::vector<Snippet>& snippets);

std::vector<FileTemplate> parseTemplateFile(std::string_view bytes, std::string* error = nullptr);

// One "*.json" file of a folder as read from disk (CR LF read as LF).
struct JsonFile {
    std::string name;
    std::string path;
    std::string bytes;
};

// The "*.json" regular files of a folder (the pattern ignores letter case,
// hidden files are left out), sorted by name, case-sensitively. A missing
// folder lists nothing; a file that cannot be opened is left out, and one too
// large to be a snippet file is left out and named in problems.
std::vector<JsonFile> readJsonFiles(const std::string& dir, std::vector<LoadProblem>* problems = nullptr);

// Every snippet (template) file of the folder, concatenated in name order.
// Files that are not JSON objects contribute nothing and are named in problems.
std::vector<Snippet> loadDir(const std::string& dir, std::vector<LoadProblem>* problems = nullptr);
std::vector<FileTemplate> loadTemplatesDir(const std::string& dir, std::vector<LoadProblem>* problems = nullptr);

} // namespace ZOQ::snippets
