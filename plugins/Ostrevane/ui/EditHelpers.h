#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "plugins/Ostrevane/status/LspCommands.h"
#include "plugins/Ostrevane/wire/ProtocolResults.h"

// Text helpers of the code actions that need no server and no manager: the
// byte column of a server position, the name a rename proposes and the
// application of a rename's edits to plain texts.
namespace ZOQ::lsp {

// The byte column within its line of a (line, UTF-16 character) position.
std::int32_t byteColumnForPosition(std::string_view text, std::int32_t line, std::int32_t character);

// The byte offset of a caret given as a line and a byte column: the start of
// the line plus the column, clamped to the text.
std::int64_t byteOffsetForCaret(std::string_view text, std::int32_t line, std::int32_t byteColumn);

// A word byte is an ASCII letter or digit, the underscore, or any byte of
// 0x80 and above, so that a word of multi-byte UTF-8 characters is whole.
bool isWordByte(unsigned char byte);

// The word around the byte offset: extended left while the preceding byte is
// a word byte and right while the byte at the position is one; may be empty.
std::string wordAroundOffset(std::string_view text, std::int64_t offset);

// The name a rename proposes: the selection when it covers the offset,
// otherwise the word around the offset.
std::string renameProposal(std::string_view text, std::int64_t offset, std::int64_t selectionStart,
                           std::int64_t selectionEnd, const std::string& selectedText);

// Where a workspace edit goes: the document of a URI (the open one, or the
// file opened now; 0 when it cannot be), its text and the write of a new text.
struct WorkspaceEditTarget {
    std::function<std::uint64_t(const std::string& uri, const std::string& path)> documentFor;
    std::function<std::string(std::uint64_t document)> text;
    std::function<void(std::uint64_t document, const std::string& newText)> setText;
};

// Applies each entry's edits to its document in one write; entries without
// edits, without a local path, without a document or without an effect are
// skipped. Returns the number of documents changed.
std::int32_t applyWorkspaceEdit(const WorkspaceEdit& edit, const WorkspaceEditTarget& target);

} // namespace ZOQ::lsp
