#pragma once

#include <string>
#include <vector>

#include "plugins/Orvanthe/engine/SnippetFiles.h"

namespace ZOQ::snippets {

// The user's own file in the user snippet folder, the only one the settings
// page rewrites.
inline constexpr const char* kUserFileName = "user.json";

// A snippet with where it comes from: the user's own file (editable), another
// file of the user folder (read-only; file names it) or the shipped set.
struct StoredSnippet {
    Snippet snippet;
    bool isUser = false;
    std::string file;

    bool operator==(const StoredSnippet&) const = default;
};

bool scopeMatches(const Snippet& snippet, const std::string& language);

// The shipped and the user snippets. Lookups prefer the user's own file, then
// the other files of the user folder, then the shipped set; an entry of a
// preferred tier hides entries of the later tiers with its prefix.
class SnippetStore {
public:
    void setBundled(std::vector<Snippet> snippets);
    // The snippets of the user's own file.
    void setUser(std::vector<Snippet> snippets);
    // The snippets of the user folder's other files, each with its file name.
    void setUserFiles(std::vector<StoredSnippet> snippets);

    void loadBundledDir(const std::string& path, std::vector<LoadProblem>* problems = nullptr);
    // The user's own file becomes the user set, the folder's other files the
    // read-only user files.
    void loadUserDir(const std::string& path, std::vector<LoadProblem>* problems = nullptr);

    // Valid until the store's sets are replaced.
    const Snippet* find(const std::string& prefix, const std::string& language) const;
    std::vector<const Snippet*> snippetsForLanguage(const std::string& language) const;
    // The user's own, the other user files', then the shipped ones, unfiltered.
    std::vector<StoredSnippet> all() const;

    const std::vector<Snippet>& user() const { return user_; }

private:
    std::vector<Snippet> bundled_;
    std::vector<Snippet> user_;
    std::vector<StoredSnippet> userFiles_;
};

} // namespace ZOQ::snippets
