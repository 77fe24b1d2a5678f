#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace ZOQ::themeimport {

// One "tokenColors" entry that names at least one selector.
struct TokenRule {
    std::vector<QString> scopes; // selectors as written, each trimmed
    QString foreground;          // as written; empty when absent
    QString fontStyle;           // as written
    bool hasFontStyle = false;   // the entry had a fontStyle, an empty one included
};

// Picks the rule that styles a scope name, TextMate-like: a selector matches
// by whole dot-separated segments, only the last element of a descendant
// selector counts, exclusions never match, and among equally specific
// matches the later rule wins.
class TextMateScopeMatcher {
public:
    explicit TextMateScopeMatcher(std::vector<TokenRule> rules);

    std::optional<std::size_t> match(const QString& scope) const;
    // The match of the first scope name that has one.
    std::optional<std::size_t> matchFirst(const std::vector<QString>& scopes) const;

    const std::vector<TokenRule>& rules() const { return rules_; }

private:
    // The last element of each selector that can match, with its rule and
    // specificity, worked out once for all the scope names asked about.
    struct Selector {
        QString last;
        std::size_t rule = 0;
        qsizetype specificity = 0;
    };

    std::vector<TokenRule> rules_;
    std::vector<Selector> selectors_;
};

} // namespace ZOQ::themeimport
