/*
 * Decides which entries of the two trees take part, using shell-style patterns. compile turns a
 * trailing '/' into a folder-only flag and notes whether the rest holds a '/', which decides
 * whether a pattern is tested against the relative path or only the name. accepts refuses an entry
 * on any exclude match. Otherwise it lets folders through, and lets everything through when there
 * are no includes; a file then needs a matching include that is not folder-only.
 */
#include "plugins/Gannetholm/engine/GlobFilter.h"

#include <cstddef>

namespace ZOQ::foldercompare {

namespace {

// One remembered star. The pattern byte is tested for '*' before it is
// compared with the subject, so a '*' in a name never stops a star.
bool globMatch(std::string_view pattern, std::string_view subject)
{
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starSubject = 0;
    while (s < subject.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starSubject = s;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == subject[s])) {
            ++p;
            ++s;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            s = ++starSubject;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" accepts "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

GlobFilter::Pattern GlobFilter::compile(std::string_view text)
{
    Pattern pattern;
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
        pattern.directoryOnly = true;
    }
    // The suffix is removed before the '/' test, so "build/" is a folder-only name pattern while
    // "src/gen/" matches against the relative path.
    pattern.text = std::string(text);
    pattern.matchPath = text.find('/') != std::string_view::npos;
    return pattern;
}

void GlobFilter::addInclude(std::string_view text)
{
    if (!text.empty())
        includes_.push_back(compile(text));
}

void GlobFilter::addExclude(std::string_view text)
{
    if (!text.empty())
        excludes_.push_back(compile(text));
}

bool GlobFilter::matches(Pattern const& pattern, std::string_view relativePath, std::string_view name, bool isDirectory)
{
    if (pattern.directoryOnly && !isDirectory)
        return false;
    return globMatch(pattern.text, pattern.matchPath ? relativePath : name);
}

bool GlobFilter::accepts(std::string_view relativePath, std::string_view name, bool isDirectory) const
{
    for (Pattern const& pattern : excludes_) {
        if (matches(pattern, relativePath, name, isDirectory))
            return false;
    }
    // Includes never drop a folder, so files below it are still tested on their own.
    if (isDirectory || includes_.empty())
        return true;
    for (Pattern const& pattern : includes_) {
        // The entry is a file here, so folder-only includes cannot match it and are skipped.
        if (!pattern.directoryOnly && matches(pattern, relativePath, name, false))
            return true;
    }
    return false;
}

} // namespace ZOQ::foldercompare
