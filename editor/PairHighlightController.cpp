/*
 * A single-shot timer debounces refresh requests and emits refreshRequested, leaving the owner to
 * call refresh with a view. refresh caches rules per language, cuts a window of lines around the
 * caret and turns its styles into syntax categories. It passes the window to the matcher, shifts
 * the returned ranges back to document offsets and shows them. Any missing piece clears the shown
 * pair instead.
 */
#include "editor/PairHighlightController.h"

#include <algorithm>

#include "editor/IEditorView.h"

namespace ZOQ {

PairHighlightController::PairHighlightController(RulesSource rules, Matcher matcher, QObject* parent)
    : QObject(parent)
    , rulesSource_(std::move(rules))
    , matcher_(std::move(matcher))
{
    timer_.setSingleShot(true);
    timer_.setInterval(options_.debounceMs);
    connect(&timer_, &QTimer::timeout, this, &PairHighlightController::refreshRequested);
}

void PairHighlightController::setOptions(const Options& options)
{
    options_ = options;
    // A negative debounce is treated as zero.
    timer_.setInterval(std::max(0, options_.debounceMs));
}

void PairHighlightController::scheduleRefresh()
{
    // start restarts a running timer, so a burst of calls yields one refresh after the last.
    if (options_.enabled)
        timer_.start();
}

void PairHighlightController::scheduleRefresh(const IEditorView& view)
{
    if (!shown_ && view.colorizerId().empty())
        return;
    scheduleRefresh();
}

void PairHighlightController::clear(IEditorView& view)
{
    shown_ = false;
    view.setBlockPairRanges({});
}

void PairHighlightController::invalidateRules()
{
    cacheValid_ = false;
    cachedRules_.reset();
}

void PairHighlightController::refresh(IEditorView& view)
{
    if (!options_.enabled || !rulesSource_ || !matcher_)
        return clear(view);
    const std::string language = view.colorizerId();
    if (language.empty())
        return clear(view);
    // Rules are fetched again only after invalidateRules or a language change. An absent rule set
    // is cached too, so the source is not asked again on each refresh.
    if (!cacheValid_ || language != cachedLanguage_) {
        cachedRules_ = rulesSource_(view);
        cachedLanguage_ = language;
        cacheValid_ = true;
    }
    if (!cachedRules_)
        return clear(view);
    const std::int64_t lines = view.lineCount();
    if (lines <= 0)
        return clear(view);
    const auto caret = view.caretPosition();
    const std::int64_t window = std::max<std::int64_t>(options_.windowLines, 0);
    const std::int64_t first = std::max<std::int64_t>(caret.line - window, 0);
    const std::int64_t last = std::min<std::int64_t>(caret.line + window, lines - 1);
    // d is the document offset of the window's first line. Subtracting it turns style spans and
    // the caret into window offsets; the results get it added back.
    const std::int64_t d = view.positionForLine(first);

    Window w;
    w.text = view.textOfLines(first, last);
    const auto f = static_cast<std::int64_t>(w.text.size());
    for (const auto& span : view.styleSpans(d, d + f)) {
        // Styles without a mapped category become Default.
        const auto found = cachedRules_->styleCategories.find(span.style);
        w.regions.push_back(
            {span.start - d, span.start - d + span.length,
             found == cachedRules_->styleCategories.end() ? plugin::SyntaxCategory::Default : found->second});
    }
    // The caret is clamped into the window, so the matcher never sees an offset outside the text.
    w.caret = std::clamp<std::int64_t>(caret.offset - d, 0, f);
    // The pointer stays valid only while cachedRules_ is unchanged, which holds for the matcher
    // call below.
    w.rules = &*cachedRules_;
    auto ranges = matcher_(w);
    for (auto& r : ranges) {
        r.start += d;
        r.end += d;
    }
    // shown_ lets scheduleRefresh skip views without a language unless a pair still needs
    // clearing.
    shown_ = !ranges.empty();
    view.setBlockPairRanges(ranges);
}

} // namespace ZOQ
