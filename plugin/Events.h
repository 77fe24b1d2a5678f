#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/DocumentTypes.h"

// The records published on the event bus. They are plain values whose field
// order is shared by the application and every separately built plug-in; a
// record lives for one publication only, and a handler copies what it keeps.
namespace ZOQ::plugin::events {

struct DocumentOpened {
    std::uint64_t doc = 0;
    std::string path; // empty for a document without a file
};

struct DocumentAboutToClose {
    std::uint64_t doc = 0;
};

struct DocumentClosed {
    std::uint64_t doc = 0;
};

struct DocumentAboutToSave {
    std::uint64_t doc = 0;
    std::string path; // the file the document is about to be written to
};

struct DocumentSaved {
    std::uint64_t doc = 0;
};

struct DocumentPrinted {
    std::uint64_t doc = 0;
    std::int32_t pages = 0;
};

struct DocumentEncodingChanged {
    std::uint64_t doc = 0;
    DocumentEncoding encoding = DocumentEncoding::Unknown;
};

struct DocumentLineEndingChanged {
    std::uint64_t doc = 0;
    LineEnding ending = LineEnding::None;
};

struct DocumentModifiedChanged {
    std::uint64_t doc = 0;
    bool modified = false;
};

// A document changed since the last report. For the active document it comes
// with the next caret or selection update: the net change of its length, or,
// where the length stayed (overtype, a same-length replace), the bytes added
// and removed. For a document in the background, the edits summed once the
// editor's notification has returned. Not each edit: IDocumentEditLog has those.
struct TextChanged {
    std::uint64_t doc = 0;
    std::int64_t position = 0; // caret byte offset after the change
    std::int64_t addedBytes = 0;
    std::int64_t removedBytes = 0;
};

struct SelectionChanged {
    std::uint64_t doc = 0;
};

struct ActiveDocumentChanged {
    std::uint64_t doc = 0; // 0 when no document is active
};

// Modifier bits of MarginClicked::modifiers.
inline constexpr std::int32_t kModifierShift = 1;
inline constexpr std::int32_t kModifierControl = 2;
inline constexpr std::int32_t kModifierAlt = 4;
inline constexpr std::int32_t kModifierMeta = 8;

struct MarginClicked {
    std::uint64_t doc = 0;
    std::int64_t line = 0;
    std::int32_t margin = 0; // always 0, the symbol margin
    std::int32_t modifiers = 0;
};

struct CommandShortcutChanged {
    std::string commandId;
    std::string sequence; // the new key sequence as text
};

struct SettingsChanged {
    std::string scope;
};

struct ThemeChanged {
    std::string variant;
};

struct WorkspaceRootChanged {
    std::string root;
};

struct WorkspaceFileEntry {
    std::string path;        // full path
    std::string displayPath; // relative to the workspace root
};

struct WorkspaceFilesChanged {
    std::vector<WorkspaceFileEntry> files;
};

struct AppAboutToQuit {};

struct HostWindowShown {};

} // namespace ZOQ::plugin::events
