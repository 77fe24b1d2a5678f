#pragma once

#include <cstdint>

namespace ZOQ {

// The most a tail-following document takes from its file at once; a larger
// append comes in blocks, one per turn of the event loop.
inline constexpr std::int64_t kTailBlockBytes = 4 * 1024 * 1024;

// What the file watcher may do to documents; implemented by the main window.
// A host that cannot find the document does nothing and returns what is stated.
class IFileWatchHost {
public:
    virtual ~IFileWatchHost() = default;

    // True when the document has unsaved changes; false for an unknown document.
    virtual bool isDocumentModified(std::uint64_t doc) const = 0;
    // Re-reads, decodes and shows the file; only for documents without unsaved changes.
    virtual void reloadDocumentFromDisk(std::uint64_t doc) = 0;
    // Asks the user whether to reload, and reloads on consent.
    virtual void promptReloadDocument(std::uint64_t doc) = 0;
    // The file was deleted or moved; the document stays open, shown as missing.
    virtual void markDocumentMissing(std::uint64_t doc) = 0;
    // Appends the file's bytes from knownSize on, at most kTailBlockBytes of
    // them, and returns the offset it read up to; reloads as reloadTailFromDisk
    // when the file became shorter; returns knownSize when the document or file
    // cannot be reached. The watcher asks again for the rest.
    virtual std::int64_t appendTailFromDisk(std::uint64_t doc, std::int64_t knownSize) = 0;
    // Replaces the text with the whole file, scrolls to the end and returns the
    // file's size; 0 when the document or file cannot be reached. May call watch again.
    virtual std::int64_t reloadTailFromDisk(std::uint64_t doc) = 0;
    // Never called by the watcher; the main window uses it when it switches tail mode.
    virtual void setDocumentReadOnly(std::uint64_t doc, bool readOnly) = 0;
};

} // namespace ZOQ
