/*
 * Answers snippet lookups over three tiers held by the store: the user's own file, the other files
 * of the user folder, then the shipped set. forEachTier hands each tier to a visitor in that order
 * as a list of pointers, so find and snippetsForLanguage share one precedence rule. find stops at
 * the first entry whose prefix and scope match, while snippetsForLanguage lets a prefix offered by
 * an earlier tier hide later entries with that prefix. loadUserDir splits a folder's files into
 * the user set and the read-only user files, and all flattens every tier unfiltered.
 */
#include "plugins/Orvanthe/engine/SnippetStore.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace ZOQ::snippets {

namespace {

// The store's tiers in lookup order, each a list of snippets.
template <typename Visit>
void forEachTier(const std::vector<Snippet>& user, const std::vector<StoredSnippet>& userFiles,
                 const std::vector<Snippet>& bundled, Visit visit)
{
    // One vector is reused for all three tiers and cleared between visits, so a visitor may keep
    // the pointers, which point into the store's own vectors, but not the vector itself.
    std::vector<const Snippet*> tier;
    for (const Snippet& snippet : user)
        tier.push_back(&snippet);
    visit(tier);
    tier.clear();
    for (const StoredSnippet& stored : userFiles)
        tier.push_back(&stored.snippet);
    visit(tier);
    tier.clear();
    for (const Snippet& snippet : bundled)
        tier.push_back(&snippet);
    visit(tier);
}

} // namespace

// An empty scope list matches every language; otherwise any scope equal to "*" or to the language
// id matches. E.g. scopes {"cpp", "c"} match "c" but not "python".
bool scopeMatches(const Snippet& snippet, const std::string& language)
{
    if (snippet.scopes.empty())
        return true;
    return std::any_of(snippet.scopes.begin(), snippet.scopes.end(),
                       [&language](const std::string& scope) { return scope == "*" || scope == language; });
}

void SnippetStore::setBundled(std::vector<Snippet> snippets)
{
    bundled_ = std::move(snippets);
}

void SnippetStore::setUser(std::vector<Snippet> snippets)
{
    user_ = std::move(snippets);
}

void SnippetStore::setUserFiles(std::vector<StoredSnippet> snippets)
{
    userFiles_ = std::move(snippets);
}

// Replaces the shipped set wholesale, so pointers that find or snippetsForLanguage returned into
// the old set no longer hold.
void SnippetStore::loadBundledDir(const std::string& path, std::vector<LoadProblem>* problems)
{
    bundled_ = loadDir(path, problems);
}

void SnippetStore::loadUserDir(const std::string& path, std::vector<LoadProblem>* problems)
{
    // Both user tiers are cleared first, so a folder without user.json leaves the user set empty
    // instead of keeping earlier entries.
    user_.clear();
    userFiles_.clear();
    for (const JsonFile& file : readJsonFiles(path, problems)) {
        std::string error;
        std::vector<Snippet> parsed = parseSnippetFile(file.bytes, &error);
        // The error is recorded but the loop goes on with whatever parsed; a refused file yields
        // no snippets, so a broken user.json leaves the user set empty.
        if (!error.empty() && problems)
            problems->push_back({file.path, error});
        // The name is compared exactly, so a file named "User.json" is treated as another
        // read-only file.
        if (file.name == kUserFileName) {
            user_ = std::move(parsed);
            continue;
        }
        for (Snippet& snippet : parsed)
            userFiles_.push_back({std::move(snippet), false, file.name});
    }
}

const Snippet* SnippetStore::find(const std::string& prefix, const std::string& language) const
{
    const Snippet* found = nullptr;
    // The early return leaves only the current tier's loop; later tiers are still visited but end
    // at once because found is set, so the first match in tier order wins.
    forEachTier(user_, userFiles_, bundled_, [&](const std::vector<const Snippet*>& tier) {
        for (const Snippet* snippet : tier) {
            if (found)
                return;
            if (snippet->prefix == prefix && scopeMatches(*snippet, language))
                found = snippet;
        }
    });
    return found;
}

std::vector<const Snippet*> SnippetStore::snippetsForLanguage(const std::string& language) const
{
    std::vector<const Snippet*> offered;
    // Views into the stored snippets' prefixes, valid for this call because the store is not
    // changed while it runs.
    std::unordered_set<std::string_view> hidden; // prefixes offered by an earlier tier
    forEachTier(user_, userFiles_, bundled_, [&](const std::vector<const Snippet*>& tier) {
        std::vector<std::string_view> offeredHere;
        for (const Snippet* snippet : tier) {
            // Hiding applies only across tiers: two user entries with prefix "for" are both
            // offered, and a bundled "for" is then skipped.
            if (!scopeMatches(*snippet, language) || hidden.count(snippet->prefix) > 0)
                continue;
            offered.push_back(snippet);
            offeredHere.push_back(snippet->prefix);
        }
        // A tier's prefixes join hidden only after the whole tier is scanned, which is why
        // duplicates inside one tier are not hidden from each other.
        hidden.insert(offeredHere.begin(), offeredHere.end());
    });
    return offered;
}

std::vector<StoredSnippet> SnippetStore::all() const
{
    std::vector<StoredSnippet> everything;
    // Order matches lookup order; user entries get isUser true and no file name, bundled ones
    // isUser false and no file name, which is how the page tells the three sources apart.
    everything.reserve(user_.size() + userFiles_.size() + bundled_.size());
    for (const Snippet& snippet : user_)
        everything.push_back({snippet, true, {}});
    everything.insert(everything.end(), userFiles_.begin(), userFiles_.end());
    for (const Snippet& snippet : bundled_)
        everything.push_back({snippet, false, {}});
    return everything;
}

} // namespace ZOQ::snippets
