/*
 * Matches TextMate scope names against a theme's token rules. The constructor turns each usable
 * selector into a Selector entry holding its last element, its rule index and a specificity equal
 * to its segment count. match looks through all of them for the most specific one, and matchFirst
 * tries several scope names in turn. The rule indexes point into rules_, so that vector's order is
 * fixed once the matcher is built.
 */
#include "plugins/Calvenrook/engine/TextMateScopeMatcher.h"

#include <utility>

namespace ZOQ::themeimport {

TextMateScopeMatcher::TextMateScopeMatcher(std::vector<TokenRule> rules)
    : rules_(std::move(rules))
{
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        for (const QString& written : rules_[index].scopes) {
            const QString selector = written.trimmed();
            // Exclusions are not understood, so they never match.
            if (selector.isEmpty() || selector.contains(QLatin1String(" - ")) || selector.startsWith(QLatin1Char('-')))
                continue;
            // Of a descendant selector only the last element counts.
            const QStringList pieces = selector.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (pieces.isEmpty())
                continue;
            // Specificity is the segment count: "keyword.control" gives 2, and "comment" gives 1.
            selectors_.push_back({pieces.last(), index, pieces.last().count(QLatin1Char('.')) + 1});
        }
    }
}

std::optional<std::size_t> TextMateScopeMatcher::match(const QString& scope) const
{
    std::optional<std::size_t> best;
    qsizetype bestSpecificity = 0;
    // In theme order, so that a later selector wins a tie.
    for (const Selector& selector : selectors_) {
        const QString& last = selector.last;
        // A match is on whole segments: "string" matches "string" and "string.quoted", but not
        // "strings".
        const bool matches = last == scope
                             || (scope.size() > last.size() && scope.startsWith(last)
                                 && scope[last.size()] == QLatin1Char('.'));
        // Every specificity is at least 1, so the first match always beats the starting 0; using
        // >= lets a later selector of equal specificity take over.
        if (matches && selector.specificity >= bestSpecificity) {
            bestSpecificity = selector.specificity;
            best = selector.rule;
        }
    }
    return best;
}

std::optional<std::size_t> TextMateScopeMatcher::matchFirst(const std::vector<QString>& scopes) const
{
    // Stops at the first scope name that matches anything, even if a later name would have a more
    // specific match.
    for (const QString& scope : scopes) {
        if (const std::optional<std::size_t> found = match(scope))
            return found;
    }
    return std::nullopt;
}

} // namespace ZOQ::themeimport
