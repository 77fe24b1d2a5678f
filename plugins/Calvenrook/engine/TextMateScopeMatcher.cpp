#include "plugins/Calvenrook/engine/TextMateScopeMatcher.h"

#include <utility>

namespace ZOQ::themeimport {

TextMateScopeMatcher::TextMateScopeMatcher(std::vector<TokenRule> rules)
    : rules_(std::move(rules))
{
}

std::optional<std::size_t> TextMateScopeMatcher::match(const QString& scope) const
{
    std::optional<std::size_t> best;
    qsizetype bestSpecificity = 0;
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        for (const QString& written : rules_[index].scopes) {
            const QString selector = written.trimmed();
            if (selector.isEmpty() || selector.contains(QLatin1String(" - ")) || selector.startsWith(QLatin1Char('-')))
                continue;
            const QStringList pieces = selector.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (pieces.isEmpty())
                continue;
            const QString& last = pieces.last();
            const bool matches = last == scope
                                 || (scope.startsWith(last) && scope.size() > last.size()
                                     && scope[last.size()] == QLatin1Char('.'));
            if (!matches)
                continue;
            const qsizetype specificity = last.count(QLatin1Char('.')) + 1;
            if (specificity >= bestSpecificity) {
                bestSpecificity = specificity;
                best = index;
            }
        }
    }
    return best;
}

std::optional<std::size_t> TextMateScopeMatcher::matchFirst(const std::vector<QString>& scopes) const
{
    for (const QString& scope : scopes) {
        if (const std::optional<std::size_t> found = match(scope))
            return found;
    }
    return std::nullopt;
}

} // namespace ZOQ::themeimport
