#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "plugin/EditorTypes.h"
#include "plugin/SearchOptions.h"

namespace ZOQ {

class IEditorView;

// Marks the language's block pair around the caret. The rules come from the
// owner (the syntax controller's rules of the view's language) and the search
// from the owner's pair matcher.
class PairHighlightController : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool enabled = true;
        std::int32_t debounceMs = 120;
        std::int64_t windowLines = 1000;
    };

    struct BlockPair {
        std::string open;
        std::vector<std::string> middle;
        std::string close;
    };

    // A language's pair rules with its style map.
    struct Rules {
        bool tagMatch = false;
        bool caseSensitive = true;
        std::vector<BlockPair> blockPairs;
        std::map<std::int32_t, plugin::SyntaxCategory> styleCategories;
    };

    struct Region {
        std::int64_t start = 0;
        std::int64_t end = 0;
        plugin::SyntaxCategory category = plugin::SyntaxCategory::Default;
    };

    // What the matcher sees: a window of lines, its styled runs and the caret, in window offsets.
    struct Window {
        std::string text;
        std::vector<Region> regions;
        std::int64_t caret = 0;
        const Rules* rules = nullptr;
    };

    using RulesSource = std::function<std::optional<Rules>(IEditorView&)>;
    using Matcher = std::function<std::vector<plugin::MatchRange>(const Window&)>;

    PairHighlightController(RulesSource rules, Matcher matcher, QObject* parent = nullptr);

    void setOptions(const Options& options);
    const Options& options() const { return options_; }
    void scheduleRefresh();
    // The same for a caret move in `view`, unless the view has no language
    // (which gets no pair) and no pair is shown: then no timer wakes the
    // program after the key.
    void scheduleRefresh(const IEditorView& view);
    bool refreshPending() const { return timer_.isActive(); }
    void clear(IEditorView& view);
    void refresh(IEditorView& view);
    // Drops the cached rules; the owner calls it when the language catalogue or a definition changes.
    void invalidateRules();

signals:
    void refreshRequested();

private:
    RulesSource rulesSource_;
    Matcher matcher_;
    Options options_;
    QTimer timer_;
    bool shown_ = false; // the last refresh left a pair shown
    std::string cachedLanguage_;
    bool cacheValid_ = false;
    std::optional<Rules> cachedRules_;
};

} // namespace ZOQ
