/*
 * Builds the Tab insertion and the completion items from one shared SnippetStore. expansionAt
 * reads at most 64 bytes before the caret, takes the prefix there, looks it up for the document's
 * colorizer, fills the body variables, gives the body the document's line ending and the caret
 * line's indentation, then expands it into text, fields and an exit offset that replace the
 * prefix.
 */
#include "plugins/Orvanthe/engine/SnippetController.h"

#include <algorithm>
#include <filesystem>

#include <QDate>

#include "plugins/Orvanthe/engine/SnippetEngine.h"
#include "plugins/Orvanthe/engine/SnippetText.h"

namespace ZOQ::snippets {

namespace {

// A prefix is never longer than this; nothing before it is read.
constexpr std::int64_t kPrefixWindow = 64;
// The line ending is judged from the start of the document only.
constexpr std::int64_t kEolWindow = 4096;

std::string fileNameOf(const std::optional<std::string>& path)
{
    // Untitled documents have no path, so $FILENAME expands to an empty string.
    if (!path || path->empty())
        return {};
    return std::filesystem::path(*path).filename().string();
}

} // namespace

std::string todayIsoDate()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

SnippetController::SnippetController(plugin::IEditorService& editorService, const SnippetStore& snippets)
    : editor(editorService)
    , store(snippets)
{
}

std::optional<plugin::SnippetInsert> SnippetController::expansionAt(std::uint64_t doc)
{
    const plugin::MatchRange selection = editor.selectionRange(doc);
    // Expands only at a plain caret; a selection or a negative start gives no insertion.
    if (selection.start < 0 || selection.start != selection.end)
        return std::nullopt;
    const std::int64_t caret = selection.start;
    const std::string prefix = prefixAt(editor.textRange(doc, std::max<std::int64_t>(0, caret - kPrefixWindow), caret));
    if (prefix.empty())
        return std::nullopt;
    const Snippet* snippet = store.find(prefix, editor.colorizerId(doc));
    if (!snippet)
        return std::nullopt;

    VariableValues values;
    values.filename = fileNameOf(editor.filePath(doc));
    values.date = todayIsoDate();
    values.selection = editor.selectedText(doc);
    values.clipboard = editor.clipboardText();

    const std::string eol = detectEol(editor.textRange(doc, 0, std::min(editor.length(doc), kEolWindow)));
    const auto prefixLength = static_cast<std::int64_t>(prefix.size());
    // Example: caret 20 in column 8 gives lineStart 12; with prefix "for" the indentation is read
    // from [12, 17) and the replacement covers [17, 20).
    const std::int64_t lineStart = caret - editor.caret(doc).column;
    const std::string indent = leadingIndent(editor.textRange(doc, lineStart, caret - prefixLength));

    ExpandedSnippet expanded = SnippetEngine::expand(withEolAndIndent(snippet->body, eol, indent), values);
    plugin::SnippetInsert insert;
    insert.replaceStart = caret - prefixLength;
    insert.replaceLength = prefixLength;
    insert.text = std::move(expanded.text);
    insert.fields = std::move(expanded.fields);
    // Stays -1 when the body has no $0.
    insert.exitOffset = expanded.finalCaret;
    return insert;
}

SnippetCompletionProvider::SnippetCompletionProvider(const SnippetStore& snippets)
    : store(snippets)
{
}

std::vector<plugin::CompletionItem> SnippetCompletionProvider::complete(plugin::CompletionRequest const& request)
{
    std::vector<plugin::CompletionItem> items;
    for (const Snippet* snippet : store.snippetsForLanguage(request.languageId))
        items.push_back({snippet->prefix, snippet->description, 4});
    return items;
}

} // namespace ZOQ::snippets
