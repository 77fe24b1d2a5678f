#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/ICompletionRegistry.h"
#include "plugin/IEditorService.h"
#include "plugin/ISnippetSessionService.h"
#include "plugins/Orvanthe/engine/SnippetStore.h"

namespace ZOQ::snippets {

// Today's local date as yyyy-MM-dd, the value of $DATE.
std::string todayIsoDate();

// Expands the word before the caret when a snippet of the document's language
// has it as prefix: the body gets the document's line ending and the caret
// line's indentation, and the host walks the fields.
class SnippetController final : public plugin::ISnippetExpansionProvider {
public:
    SnippetController(plugin::IEditorService& editor, const SnippetStore& store);

    std::optional<plugin::SnippetInsert> expansionAt(std::uint64_t doc) override;

private:
    plugin::IEditorService& editor;
    const SnippetStore& store;
};

// The snippets of the document's language as completion items; the host
// filters, orders and caps its list.
class SnippetCompletionProvider final : public plugin::ICompletionProvider {
public:
    explicit SnippetCompletionProvider(const SnippetStore& store);

    std::vector<plugin::CompletionItem> complete(plugin::CompletionRequest const& request) override;

private:
    const SnippetStore& store;
};

} // namespace ZOQ::snippets
