/*
 * Runs a line matcher over the text of every open document and turns each match into a FileHit,
 * then takes a chosen hit back into the editor. searchOpenDocuments feeds each document's text to
 * a BufferScanner and adds the empty last line by hand. Documents without a path get their labels
 * from untitledLabel. openHit starts from hitPosition's 0-based values and swaps in the byte
 * column, because the editor counts columns in UTF-8 bytes.
 */
#include "plugins/Ferrobank/engine/OpenDocumentSearch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

#include "plugin/IEditorService.h"
#include "plugins/Ferrobank/engine/FileScanner.h"

namespace ZOQ::findinfiles {

OpenDocumentSearchResult searchOpenDocuments(plugin::IEditorService& editor, LineMatcher const& matcher)
{
    OpenDocumentSearchResult result;
    // The scanner works with the matcher from fresh(), which has its own compiled expression,
    // instead of sharing the caller's.
    BufferScanner scanner(matcher.fresh());
    // Counts only documents without a path, so the first is labelled "Untitled" and the second
    // "Untitled-2".
    int untitled = 0;
    for (const std::uint64_t doc : editor.openDocuments()) {
        ++result.documentsSearched;
        const std::optional<std::string> path = editor.filePath(doc);
        const QString label = path ? QString::fromStdString(*path) : untitledLabel(untitled++);
        const std::string text = editor.text(doc);
        scanner.scan(text, 1,
                     [&](std::int64_t line, std::string_view lineText, std::int64_t start, std::int64_t length) {
                         result.hits.append(makeHit(label, doc, line, lineText, start, length, matcher.regex));
                         return true;
                     });
        // The (possibly empty) line after the last line feed.
        if (text.empty() || text.back() == '\n') {
            // Only a query that can match empty text gets a start of 0 or more here.
            const auto [start, length] = matcher.firstMatchUtf8({});
            if (start >= 0) {
                const auto lines = std::count(text.begin(), text.end(), '\n');
                result.hits.append(makeHit(label, doc, lines + 1, {}, start, length, matcher.regex));
            }
        }
    }
    return result;
}

QString untitledLabel(int index)
{
    if (index <= 0)
        return QStringLiteral("Untitled");
    // Index 1 gives "Untitled-2", because the suffix is index + 1; there is never an "Untitled-1".
    return QStringLiteral("Untitled-%1").arg(index + 1);
}

plugin::EditorPosition hitPosition(FileHit const& hit)
{
    // The hit's line and column are 1-based; a 0 is clamped so that it never becomes -1.
    return {std::max<std::int64_t>(0, std::int64_t(hit.line) - 1),
            std::max<std::int64_t>(0, std::int64_t(hit.column) - 1)};
}

void openHit(plugin::IEditorService& editor, FileHit const& hit)
{
    plugin::EditorPosition position = hitPosition(hit);
    // The editor counts columns in bytes of the line's UTF-8 text.
    if (hit.byteColumn > 0)
        position.column = hit.byteColumn - 1;
    std::uint64_t doc = hit.documentId;
    // A nonzero id means the hit came from an open document; 0 means a file hit, which is opened
    // at the position, and a 0 back from openFileAt leaves nothing to select.
    if (doc != 0) {
        editor.setActiveDocument(doc);
        editor.revealLine(doc, position.line);
        editor.setCaret(doc, position);
    } else {
        doc = editor.openFileAt(std::filesystem::path(hit.path.toStdString()), position);
        if (doc == 0)
            return;
    }
    // The selection runs byteLength bytes from where the caret landed; without a known byte length
    // only the caret is placed.
    if (hit.byteColumn > 0 && hit.byteLength > 0) {
        const plugin::MatchRange caret = editor.selectionRange(doc);
        if (caret.start >= 0)
            editor.setSelection(doc, {caret.start, caret.start + hit.byteLength});
    }
}

} // namespace ZOQ::findinfiles
