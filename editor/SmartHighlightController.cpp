/*
 * Drives smart highlighting for whichever view is passed in, and holds none between calls.
 * scheduleRefresh starts a single-shot debounce timer whose timeout emits refreshRequested.
 * refresh takes the selection as the token, scans the view's text and hands the ranges and count
 * back to the view. Navigation takes the selection or the word at the caret, steps the selection
 * to the neighbouring occurrence and rescans. count_ is the only state kept, and each change of it
 * emits occurrenceCountChanged. loadOptions and saveOptions map the options to "smartHighlight/"
 * settings keys.
 */
#include "editor/SmartHighlightController.h"

#include <QSettings>

#include "editor/IEditorView.h"

namespace ZOQ {

SmartHighlightController::SmartHighlightController(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    // The constructor uses the default of 150 ms directly; setOptions applies later values.
    timer_.setInterval(options_.debounceMs);
    connect(&timer_, &QTimer::timeout, this, &SmartHighlightController::refreshRequested);
}

void SmartHighlightController::setOptions(const Options& options)
{
    options_ = options;
    // A negative delay becomes 0, so the timer still fires once, on a later event-loop pass.
    timer_.setInterval(options_.debounceMs < 0 ? 0 : options_.debounceMs);
}

smarthl::OccurrenceOptions SmartHighlightController::scanOptions() const
{
    return {options_.matchCase, options_.wholeWord, options_.minLength, options_.maxMatches};
}

void SmartHighlightController::scheduleRefresh()
{
    // While disabled, no timer starts, but one that is already running is left to fire.
    if (options_.enabled)
        timer_.start();
}

void SmartHighlightController::scheduleRefresh(const IEditorView& view)
{
    // With nothing shown and a document over the size limit, refresh could only clear what is
    // already clear. When marks are shown, the refresh still runs so that it can remove them.
    if (count_ == 0 && view.length() > options_.maxDocumentBytes)
        return;
    scheduleRefresh();
}

void SmartHighlightController::clear(IEditorView& view)
{
    view.setSmartHighlightRanges({});
    setCount(0);
}

std::int64_t SmartHighlightController::refresh(IEditorView& view)
{
    // Turning the feature off, or a document over the limit, removes existing marks and resets the
    // count to 0.
    if (!options_.enabled || view.length() > options_.maxDocumentBytes) {
        clear(view);
        return 0;
    }
    plugin::MatchRange range;
    // Passing false means only a real selection gives a token; a bare caret clears the marks.
    const std::string token = tokenFor(view, false, range);
    if (token.empty()) {
        clear(view);
        return 0;
    }
    const auto ranges = smarthl::scanOccurrences(view.textInPlace(), token, scanOptions());
    view.setSmartHighlightRanges(ranges);
    // The count is the number of ranges kept, so it never exceeds a positive maxMatches.
    setCount(static_cast<std::int64_t>(ranges.size()));
    return count_;
}

plugin::MatchRange SmartHighlightController::nextOccurrence(IEditorView& view)
{
    return navigate(view, true);
}

plugin::MatchRange SmartHighlightController::previousOccurrence(IEditorView& view)
{
    return navigate(view, false);
}

std::string SmartHighlightController::tokenFor(const IEditorView& view, bool wordAtCaret,
                                               plugin::MatchRange& range) const
{
    const plugin::MatchRange selection = view.selectionRange();
    // start < 0 or an empty selection means no selection, and control falls through to the word at
    // the caret.
    if (selection.start >= 0 && selection.end > selection.start) {
        // A selection over a line break never qualifies: a large one is not
        // copied to find that out.
        if (view.lineForPosition(selection.start) != view.lineForPosition(selection.end))
            return {};
        std::string token = view.selectedText();
        if (!smarthl::tokenQualifies(token, scanOptions()))
            return {};
        range = selection;
        return token;
    }
    if (!wordAtCaret)
        return {};
    const std::string_view text = view.textInPlace();
    // A caret inside "foo" (as in "fo|o") yields the whole word "foo" as the token.
    const auto [start, end] = smarthl::wordRangeAt(text, view.caretPosition().offset);
    if (start < 0 || end <= start)
        return {};
    std::string token(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    if (!smarthl::tokenQualifies(token, scanOptions()))
        return {};
    range = {start, end};
    return token;
}

plugin::MatchRange SmartHighlightController::navigate(IEditorView& view, bool forward)
{
    plugin::MatchRange current;
    // Navigation accepts the word at the caret, so it works without a selection.
    const std::string token = tokenFor(view, true, current);
    if (token.empty())
        return {};
    // Stepping searches the whole text, so occurrences past the highlight cap stay reachable.
    const plugin::MatchRange target = smarthl::stepOccurrence(view.textInPlace(), token, scanOptions(), current.start,
                                                              forward);
    if (target.isNoMatch())
        return {};
    // The found occurrence becomes the selection, so the next step starts from it. Because
    // stepping uses current.start, a forward step always skips the occurrence it starts from.
    view.setSelection(target);
    // When disabled, the selection still moves, but the marks and the count are left untouched.
    if (options_.enabled) {
        const auto ranges = smarthl::scanOccurrences(view.textInPlace(), token, scanOptions());
        view.setSmartHighlightRanges(ranges);
        setCount(static_cast<std::int64_t>(ranges.size()));
    }
    return target;
}

void SmartHighlightController::setCount(std::int64_t count)
{
    // The signal fires only on a real change, so repeated refreshes with the same count stay
    // silent.
    if (count == count_)
        return;
    count_ = count;
    emit occurrenceCountChanged(static_cast<long long>(count));
}

namespace smarthl {

SmartHighlightController::Options loadOptions(QSettings& settings)
{
    SmartHighlightController::Options options;
    options.enabled = settings.value(QStringLiteral("smartHighlight/enabled"), options.enabled).toBool();
    options.matchCase = settings.value(QStringLiteral("smartHighlight/matchCase"), options.matchCase).toBool();
    options.wholeWord = settings.value(QStringLiteral("smartHighlight/wholeWord"), options.wholeWord).toBool();
    options.minLength = settings
                            .value(QStringLiteral("smartHighlight/minLength"),
                                   static_cast<qlonglong>(options.minLength))
                            .toLongLong();
    options.debounceMs = settings.value(QStringLiteral("smartHighlight/debounceMs"), options.debounceMs).toInt();
    // Stored values are clamped: minLength below 1 becomes 1 and a negative delay becomes 0.
    // maxMatches and maxDocumentBytes are never read, so they keep their defaults.
    if (options.minLength <= 0)
        options.minLength = 1;
    if (options.debounceMs < 0)
        options.debounceMs = 0;
    return options;
}

void saveOptions(QSettings& settings, const SmartHighlightController::Options& options)
{
    // Only the five user-editable fields are written; the two limits are not stored.
    settings.setValue(QStringLiteral("smartHighlight/enabled"), options.enabled);
    settings.setValue(QStringLiteral("smartHighlight/matchCase"), options.matchCase);
    settings.setValue(QStringLiteral("smartHighlight/wholeWord"), options.wholeWord);
    settings.setValue(QStringLiteral("smartHighlight/minLength"), static_cast<qlonglong>(options.minLength));
    settings.setValue(QStringLiteral("smartHighlight/debounceMs"), options.debounceMs);
}

} // namespace smarthl

} // namespace ZOQ
