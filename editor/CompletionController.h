#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/CompletionProviders.h"

class QSettings;

namespace ZOQ {
class IEditorView;
namespace plugin {
class ILogger;
}
} // namespace ZOQ

namespace ZOQ::completion {

// Decides when the completion list opens, merges keyword, document-word and
// plug-in candidates and hands the rows to the view. Serves every view.
class CompletionController {
public:
    using PluginItems = std::function<std::vector<plugin::CompletionItem>(plugin::CompletionRequest const&)>;

    CompletionController(KeywordLookup keywords, std::function<std::vector<std::string>()> bufferTexts,
                         PluginItems pluginItems, plugin::ILogger* logger);
    // Document words from an index kept between keystrokes, for many or long open documents.
    CompletionController(KeywordLookup keywords, BufferDocuments bufferDocuments, PluginItems pluginItems,
                         plugin::ILogger* logger);

    void setOptions(CompletionOptions const& options) { options_ = options; }
    const CompletionOptions& options() const { return options_; }
    void applyOptions(IEditorView& view) const;
    void onCharTyped(IEditorView& view, std::uint64_t document, std::int32_t ch);
    void triggerManually(IEditorView& view, std::uint64_t document);
    void showFor(IEditorView& view, std::uint64_t document, bool manual);
    void onCompletionAccepted(std::uint64_t document, std::string const& text);

    // Asked to expand the snippet at the caret after a snippet row was accepted.
    std::function<bool(std::uint64_t)> snippetExpander;

private:
    CompletionOptions options_;
    KeywordProvider keywordProvider_;
    BufferWordProvider bufferWordProvider_;
    PluginItems pluginItems_;
    plugin::ILogger* logger_ = nullptr;
    std::unordered_set<std::string> snippetTexts_;
    std::uint64_t lastDocument_ = 0;
};

CompletionOptions loadOptions(QSettings& settings);
void saveOptions(QSettings& settings, CompletionOptions const& options);

} // namespace ZOQ::completion
