#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::foldercompare {

// Which entries of the two trees take part: excludes first, then includes
// (for files only). Matching is byte-wise and case-sensitive; '?' is one
// byte, '*' any run of bytes including '/'.
class GlobFilter {
public:
    struct Pattern {
        std::string text;           // without a trailing '/'
        bool directoryOnly = false; // written with a trailing '/'
        bool matchPath = false;     // the text holds '/': matched against the relative path
    };

    // An empty text is ignored.
    void addInclude(std::string_view text);
    void addExclude(std::string_view text);

    static Pattern compile(std::string_view text);
    static bool matches(Pattern const& pattern, std::string_view relativePath, std::string_view name, bool isDirectory);
    bool accepts(std::string_view relativePath, std::string_view name, bool isDirectory) const;

    std::vector<Pattern> const& includes() const { return includes_; }
    std::vector<Pattern> const& excludes() const { return excludes_; }

private:
    std::vector<Pattern> includes_;
    std::vector<Pattern> excludes_;
};

} // namespace ZOQ::foldercompare
