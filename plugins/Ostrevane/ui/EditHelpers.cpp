/*
 * Converts a server position to a byte column and a line plus byte column to a caret offset. It
 * finds the word or selection a rename starts from. It applies a workspace edit document by
 * document through the target's three callbacks and counts only the documents whose text actually
 * changed.
 */
#include "plugins/Ostrevane/ui/EditHelpers.h"

#include <algorithm>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/wire/Positions.h"

namespace ZOQ::lsp {

std::int32_t byteColumnForPosition(std::string_view text, std::int32_t line, std::int32_t character)
{
    const LineIndex index(text);
    // Both lookups share one line index, and the column is the difference between the position's
    // offset and its line start.
    const std::uint64_t lineStart = byteOffsetForPosition(text, index, line, 0);
    const std::uint64_t at = byteOffsetForPosition(text, index, line, character);
    return static_cast<std::int32_t>(at - lineStart);
}

std::int64_t byteOffsetForCaret(std::string_view text, std::int32_t line, std::int32_t byteColumn)
{
    const auto lineStart = static_cast<std::int64_t>(byteOffsetForPosition(text, line, 0));
    const auto size = static_cast<std::int64_t>(text.size());
    // A negative column counts as 0, and the sum is clamped only to the whole text, not to the
    // line. Example: a line start of 10, a column of 5 and a text size of 12 give 12.
    return std::clamp<std::int64_t>(lineStart + std::max(byteColumn, 0), 0, size);
}

bool isWordByte(unsigned char byte)
{
    // Every byte of 0x80 and above counts, whether or not its character is a letter, so
    // punctuation outside ASCII also joins a word.
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_'
           || byte >= 0x80;
}

std::string wordAroundOffset(std::string_view text, std::int64_t offset)
{
    const auto size = static_cast<std::int64_t>(text.size());
    // An offset outside the text is clamped first. Example: in "foo bar", offset 5 grows left to 4
    // and right to 7, giving "bar". Offset 3, just before the space, gives "foo".
    offset = std::clamp<std::int64_t>(offset, 0, size);
    std::int64_t start = offset;
    while (start > 0 && isWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(start - 1)])))
        --start;
    std::int64_t end = offset;
    while (end < size && isWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(end)])))
        ++end;
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string renameProposal(std::string_view text, std::int64_t offset, std::int64_t selectionStart,
                           std::int64_t selectionEnd, const std::string& selectedText)
{
    if (selectionNamesTarget(selectionStart, selectionEnd, offset) && !selectedText.empty())
        return selectedText;
    return wordAroundOffset(text, offset);
}

std::int32_t applyWorkspaceEdit(const WorkspaceEdit& edit, const WorkspaceEditTarget& target)
{
    // Without all three callbacks nothing is applied and 0 is returned.
    if (!target.documentFor || !target.text || !target.setText)
        return 0;
    std::int32_t changed = 0;
    for (const FileEdits& file : edit.files) {
        if (file.edits.empty())
            continue;
        // A URI that gives no local path is skipped before documentFor is asked for it.
        const std::string path = fileUriToPath(file.uri);
        if (path.empty())
            continue;
        const std::uint64_t document = target.documentFor(file.uri, path);
        if (document == 0)
            continue;
        const std::string current = target.text(document);
        std::string updated = applyTextEdits(current, file.edits);
        // Edits that leave the text unchanged are neither written nor counted.
        if (updated == current)
            continue;
        target.setText(document, updated);
        ++changed;
    }
    return changed;
}

} // namespace ZOQ::lsp
