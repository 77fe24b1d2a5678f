#pragma once

#include <cstdint>
#include <vector>

namespace ZOQ::plugin {

// One edit of a document: `removed` bytes at `position` (a byte offset into
// the text as it was just before this edit) were replaced by `inserted` bytes.
struct DocumentEdit {
    std::int64_t position = 0;
    std::int64_t inserted = 0;
    std::int64_t removed = 0;
};

// The edits of each open document in the order they were made, so that a
// plug-in can follow a long document's changes without reading all of it
// again after each one (TextChanged tells only that it changed). The
// program's editor service implements this beside IEditorService: a plug-in
// reaches it with dynamic_cast from its context's editor service, and reads
// the whole text where that yields none. Every edit is recorded, also undo,
// redo, reloads and edits of documents that are not active; the edits of
// loading a file are one insertion of all of it.
class IDocumentEditLog {
public:
    virtual ~IDocumentEditLog() = default;
    // The number of edits made to the document since the log first saw it; 0
    // for an id that names no document.
    virtual std::uint64_t editCount(std::uint64_t doc) const = 0;
    // Appends to `out` the edits after the first `since` ones, oldest first.
    // False when the log no longer holds all of them (only the latest few
    // thousand are kept) or `since` is beyond the count: the caller must then
    // read the text again.
    virtual bool editsSince(std::uint64_t doc, std::uint64_t since, std::vector<DocumentEdit>& out) const = 0;
};

} // namespace ZOQ::plugin
