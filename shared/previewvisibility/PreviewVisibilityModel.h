#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ZOQ::plugin {
class IEditorService;
class ISettings;
} // namespace ZOQ::plugin

namespace ZOQ::mdpreview {

// Which open documents show their preview in this run, and per file path
// whether the preview was last shown ("previewByPath"). Document id 0 (no
// document) never enters the sets; `byPath` only grows.
class PreviewVisibilityModel {
public:
    // Replaces `byPath` with the entries of the text form ("1" or "0" and the
    // path on each line); unreadable lines are dropped.
    void load(std::string_view text);
    std::string serialize() const;

    // Decides a document the first time it is seen; afterwards reports the
    // state it has reached.
    bool noteSeen(std::uint64_t doc, bool defaultShown);
    void setVisible(std::uint64_t doc, bool visible);
    // The document is decided afresh next time (reused id, file opened again).
    void forget(std::uint64_t doc);
    bool isShown(std::uint64_t doc) const { return shown.count(doc) != 0; }

    std::set<std::uint64_t> shown;
    std::set<std::uint64_t> seen;
    std::map<std::string, bool, std::less<>> byPath;
};

// The settings key of the per-file memory.
inline constexpr const char* kPreviewByPathKey = "previewByPath";
// Shows the preview by itself for a previewable file seen for the first time.
inline constexpr const char* kAutoOpenKey = "autoOpenOnPreviewable";

// Whether the active document's preview is shown: a previewable file opens
// by itself while auto-open is on, a remembered file keeps its remembered
// state either way, and no document shows nothing.
bool decideVisibility(PreviewVisibilityModel& model, std::uint64_t doc, const std::optional<std::string>& path,
                      bool autoOpen, bool previewable);

// Writes the document's current state into the per-file memory and the
// setting, only when it changed. Untitled documents are not remembered.
void rememberVisibility(PreviewVisibilityModel& model, plugin::ISettings* settings, std::uint64_t doc,
                        const std::optional<std::string>& path);

// The preview's show command: turns the active document's preview on or off
// and remembers the choice. The new state; nothing without an active document.
std::optional<bool> toggleActivePreview(PreviewVisibilityModel& model, plugin::IEditorService* editor,
                                        plugin::ISettings* settings);

} // namespace ZOQ::mdpreview

namespace ZOQ::htmlpreview {
using mdpreview::PreviewVisibilityModel;
}
