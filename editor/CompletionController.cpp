/*
 * Opens and fills the completion list for a view. A typed word character or a manual request leads
 * to showFor, which reads the word before the caret and gathers candidates from the keyword,
 * document-word and plug-in sources the options allow. It then orders them, drops duplicate texts
 * and hands the rows to the view. It also records which shown texts were snippet rows, and in
 * which document, so onCompletionAccepted can ask snippetExpander to expand one. loadOptions and
 * saveOptions map CompletionOptions to the "completion/" settings keys.
 */
#include "editor/CompletionController.h"

#include <algorithm>
#include <cctype>

#include <QSettings>

#include "editor/IEditorView.h"

namespace ZOQ::completion {

CompletionController::CompletionController(KeywordLookup keywords,
                                           std::function<std::vector<std::string>()> bufferTexts,
                                           PluginItems pluginItems, plugin::ILogger* logger)
    : keywordProvider_(std::move(keywords))
    , bufferWordProvider_(std::move(bufferTexts))
    , pluginItems_(std::move(pluginItems))
    , logger_(logger)
{
}

CompletionController::CompletionController(KeywordLookup keywords, BufferDocuments bufferDocuments,
                                           PluginItems pluginItems, plugin::ILogger* logger)
    : keywordProvider_(std::move(keywords))
    , bufferWordProvider_(std::move(bufferDocuments))
    , pluginItems_(std::move(pluginItems))
    , logger_(logger)
{
}

void CompletionController::applyOptions(IEditorView& view) const
{
    view.setCompletionOptions(options_.ignoreCase, true, options_.chooseSingle, options_.maxVisibleRows);
}

void CompletionController::onCharTyped(IEditorView& view, std::uint64_t document, std::int32_t ch)
{
    // Values outside 0..255 are rejected before std::isalnum, whose argument must fit an unsigned
    // char.
    if (ch < 0 || ch > 255 || !options_.enabled)
        return;
    if (ch == '_' || std::isalnum(ch))
        showFor(view, document, false);
}

void CompletionController::triggerManually(IEditorView& view, std::uint64_t document)
{
    if (options_.enabled)
        showFor(view, document, true);
}

void CompletionController::showFor(IEditorView& view, std::uint64_t document, bool manual)
{
    const std::int64_t caret = view.caretPosition().offset;
    // Only the word before the caret is read, a growing window at a time: the
    // whole text in place would have the component move its gap to the end
    // of a long document at each keystroke.
    std::string prefix;
    // The window grows 64, 512, 4096 bytes and so on until the word's start lies inside it. For
    // example, a 100-byte identifier fills the first window, so start is 0 while from is above 0,
    // and the loop widens to 512. At caret 0 the loop never runs and the prefix stays empty.
    for (std::int64_t window = 64; caret > 0; window *= 8) {
        const std::int64_t from = std::max<std::int64_t>(0, caret - window);
        std::string before = view.textInRange(from, caret);
        std::size_t start = before.size();
        while (start > 0) {
            const auto c = static_cast<unsigned char>(before[start - 1]);
            if (c != '_' && !std::isalnum(c))
                break;
            --start;
        }
        // The loop also stops when the view returned fewer bytes than the range asked for, taking
        // the word from what was read.
        if (start > 0 || from == 0 || before.size() < std::size_t(caret - from)) {
            prefix = before.substr(start);
            break;
        }
    }
    // A manual request shows the list even for an empty or short prefix; a typed character needs
    // at least minPrefix word bytes.
    if (!manual && static_cast<std::int64_t>(prefix.size()) < options_.minPrefix)
        return;

    const plugin::CompletionRequest request{document, prefix, caret, view.colorizerId(), manual};
    std::vector<plugin::CompletionItem> items;
    auto append = [&items](std::vector<plugin::CompletionItem>&& more) {
        items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    if (options_.useKeywords)
        append(keywordProvider_.complete(request));
    if (options_.useBufferWords)
        append(bufferWordProvider_.complete(request));
    if (pluginItems_)
        append(pluginItems_(request));

    // Plug-in symbols first in their own order, the rest by text.
    const auto rest = std::stable_partition(items.begin(), items.end(),
                                            [](const plugin::CompletionItem& item) { return item.kind == 3; });
    // Sorting comes before de-duplication, so where a plug-in item and another item share a text,
    // the plug-in row, being earlier, is the one kept. Only the part after the partition is
    // sorted, in byte order.
    std::sort(rest, items.end(), [](const auto& a, const auto& b) { return a.text < b.text; });

    // Cleared on every show, so only snippet rows of the latest list can trigger expansion.
    snippetTexts_.clear();
    lastDocument_ = document;
    std::vector<IEditorView::CompletionDisplayItem> rows;
    std::unordered_set<std::string> taken;
    for (const auto& item : items) {
        // A maxItems below 1 means no limit; setOptions can pass such a value, though loadOptions
        // raises it to 1. The limit counts distinct rows, since duplicates are skipped before a
        // row is added.
        if (options_.maxItems >= 1 && static_cast<std::int64_t>(rows.size()) >= options_.maxItems)
            break;
        if (!taken.insert(item.text).second)
            continue;
        // Rows of kind 4 are recorded by text so that accepting that text later can ask for
        // expansion.
        if (item.kind == 4)
            snippetTexts_.insert(item.text);
        rows.push_back({item.text, item.kind});
    }
    // An empty result cancels any list already showing rather than leaving its old rows.
    if (rows.empty())
        view.cancelCompletion();
    else
        view.showCompletions(rows, static_cast<std::int64_t>(prefix.size()));
}

void CompletionController::onCompletionAccepted(std::uint64_t document, std::string const& text)
{
    // Expansion is asked for only when the accepted text was a snippet row of the list last shown
    // in the same document; the expander's result is ignored.
    if (snippetExpander && document == lastDocument_ && snippetTexts_.count(text) > 0)
        (void)snippetExpander(document);
}

CompletionOptions loadOptions(QSettings& settings)
{
    CompletionOptions o;
    auto flag = [&settings](const char* key, bool fallback) {
        return settings.value(QLatin1String(key), fallback).toBool();
    };
    auto number = [&settings](const char* key, int fallback) {
        return settings.value(QLatin1String(key), fallback).toInt();
    };
    o.enabled = flag("completion/enabled", o.enabled);
    o.minPrefix = number("completion/minPrefix", o.minPrefix);
    o.ignoreCase = flag("completion/ignoreCase", o.ignoreCase);
    o.chooseSingle = flag("completion/chooseSingle", o.chooseSingle);
    o.maxVisibleRows = number("completion/maxVisibleRows", o.maxVisibleRows);
    o.maxItems = number("completion/maxItems", o.maxItems);
    o.useKeywords = flag("completion/useKeywords", o.useKeywords);
    o.useBufferWords = flag("completion/useBufferWords", o.useBufferWords);
    // A count stored as 0 or negative, or as a non-number that toInt reads as 0, is raised to 1,
    // so a maxItems loaded from settings always limits the list.
    for (std::int32_t* value : {&o.minPrefix, &o.maxVisibleRows, &o.maxItems}) {
        if (*value <= 0)
            *value = 1;
    }
    return o;
}

void saveOptions(QSettings& settings, CompletionOptions const& o)
{
    settings.setValue(QStringLiteral("completion/enabled"), o.enabled);
    settings.setValue(QStringLiteral("completion/minPrefix"), o.minPrefix);
    settings.setValue(QStringLiteral("completion/ignoreCase"), o.ignoreCase);
    settings.setValue(QStringLiteral("completion/chooseSingle"), o.chooseSingle);
    settings.setValue(QStringLiteral("completion/maxVisibleRows"), o.maxVisibleRows);
    settings.setValue(QStringLiteral("completion/maxItems"), o.maxItems);
    settings.setValue(QStringLiteral("completion/useKeywords"), o.useKeywords);
    settings.setValue(QStringLiteral("completion/useBufferWords"), o.useBufferWords);
}

} // namespace ZOQ::completion
