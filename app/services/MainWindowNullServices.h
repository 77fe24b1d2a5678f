/*
 * Declares do-nothing implementations of the editor service and of the menu, dock and document-tab
 * bridges the plug-in host uses, plus a record holding one of each. Each class overrides every
 * method of its interface and is final. MainWindowNullServices owns the four objects as members
 * and hands out their addresses through fillMissing, so the host calls them through the same
 * interface pointers as real services. None keeps state between calls, so one instance can serve
 * every plug-in at once.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/IEditorService.h"
#include "pluginhost/IDockBridge.h"
#include "pluginhost/IDocumentTabBridge.h"
#include "pluginhost/IMenuBridge.h"

namespace ZOQ::plugin_host {
// A forward declaration suffices because fillMissing takes the record by reference; the source
// file includes its definition.
struct PluginHostServices;
}

namespace ZOQ {

// Do-nothing stand-ins for the services the plug-in host cannot run without,
// used while the window has no implementation of its own for one of them, so
// that plug-ins still load and every call they make is harmless.
class NullEditorService final : public plugin::IEditorService {
public:
    // Document listing answers: no active document and an empty list of open ones.
    std::uint64_t activeDocument() const override;
    std::vector<std::uint64_t> openDocuments() const override;
    void setActiveDocument(std::uint64_t doc) override;
    std::optional<std::string> filePath(std::uint64_t doc) const override;
    std::string text(std::uint64_t doc) const override;
    void setText(std::uint64_t doc, std::string_view text) override;
    std::int64_t length(std::uint64_t doc) const override;
    std::string textRange(std::uint64_t doc, std::int64_t start, std::int64_t end) const override;
    std::string selectedText(std::uint64_t doc) const override;
    plugin::MatchRange selectionRange(std::uint64_t doc) const override;
    void replaceSelection(std::uint64_t doc, std::string_view text) override;
    void setSelection(std::uint64_t doc, plugin::MatchRange range) override;
    std::vector<plugin::MatchRange> selectionRanges(std::uint64_t doc) const override;
    bool isRectangularSelection(std::uint64_t doc) const override;
    plugin::EditorPosition caret(std::uint64_t doc) const override;
    void setCaret(std::uint64_t doc, plugin::EditorPosition position) override;
    // Opening and creating documents never produce a document.
    std::uint64_t openFile(std::filesystem::path const& path) override;
    std::uint64_t openFileAt(std::filesystem::path const& path, plugin::EditorPosition position) override;
    void revealLine(std::uint64_t doc, std::int64_t line) override;
    bool saveDocument(std::uint64_t doc) override;
    bool closeDocument(std::uint64_t doc) override;
    plugin::DocumentEncoding documentEncoding(std::uint64_t doc) const override;
    void setDocumentEncoding(std::uint64_t doc, plugin::DocumentEncoding encoding) override;
    plugin::LineEnding lineEnding(std::uint64_t doc) const override;
    void setLineEnding(std::uint64_t doc, plugin::LineEnding ending) override;
    bool isModified(std::uint64_t doc) const override;
    bool isReadOnly(std::uint64_t doc) const override;
    void setModified(std::uint64_t doc, bool modified) override;
    std::uint64_t createUntitled(std::string_view text, std::string_view title) override;
    std::uint64_t stableId(std::uint64_t doc) const override;
    void setUnsavedChangesPreserved(bool preserved) override;
    bool unsavedChangesPreserved() const override;
    // Searches find no match and replacements report that nothing was replaced.
    plugin::MatchRange findInRange(std::uint64_t doc, std::string_view pattern, std::int64_t start, std::int64_t end,
                                   plugin::SearchOptions const& options) const override;
    std::int64_t replaceTarget(std::uint64_t doc, plugin::MatchRange range, std::string_view replacement,
                               plugin::SearchOptions const& options) override;
    void setIncrementalSearchAnchor(std::uint64_t doc) override;
    plugin::MatchRange incrementalSearch(std::uint64_t doc, std::string_view pattern,
                                         plugin::SearchOptions const& options) override;
    // Bookmark calls keep nothing, so lookups always find no line.
    void toggleBookmark(std::uint64_t doc, std::int64_t line) override;
    void clearBookmarks(std::uint64_t doc) override;
    std::vector<std::int64_t> bookmarkedLines(std::uint64_t doc) const override;
    std::int64_t nextBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const override;
    std::int64_t previousBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const override;
    void markRange(std::uint64_t doc, plugin::MatchRange range) override;
    void clearMarks(std::uint64_t doc) override;
    void setUrlHighlightEnabled(std::uint64_t doc, bool enabled) override;
    bool isUrlHighlightEnabled(std::uint64_t doc) const override;
    std::string urlAtCaret(std::uint64_t doc) const override;
    void openUrlAtCaret(std::uint64_t doc) override;
    std::string clipboardText() const override;
    void setIndentation(std::uint64_t doc, bool useTabs, std::int32_t width) override;
    plugin::Indentation indentation(std::uint64_t doc) const override;
    void setWrapIndent(std::uint64_t doc, plugin::WrapIndentMode mode) override;
    plugin::WrapIndentMode wrapIndent(std::uint64_t doc) const override;
    std::vector<plugin::CategorySpan> textCategories(std::uint64_t doc, std::int64_t start,
                                                     std::int64_t end) const override;
    std::string colorizerId(std::uint64_t doc) const override;
    void triggerCompletion(std::uint64_t doc) override;
    // Group queries report no groups; moving, showing or reweighting documents has no effect.
    std::int32_t groupCount() const override;
    std::int32_t groupOf(std::uint64_t doc) const override;
    std::vector<std::int32_t> groupsOf(std::uint64_t doc) const override;
    bool showDocumentInGroup(std::uint64_t doc, std::int32_t group) override;
    std::vector<std::int32_t> groupWeights() const override;
    void moveDocumentToGroup(std::uint64_t doc, std::int32_t group) override;
    void setGroupWeights(std::vector<std::int32_t> const& weights) override;
    void setDocumentTabIndex(std::uint64_t doc, std::int32_t index) override;
    std::vector<plugin::MatchRange> markedRanges(std::uint64_t doc) const override;
    std::int64_t firstVisibleLine(std::uint64_t doc) const override;
    void replaceTextAsReload(std::uint64_t doc, std::string_view text) override;
    // Returns a view, but one that refers to no text.
    std::string_view textInPlace(std::uint64_t doc) const override;
    void beginUndoGroup(std::uint64_t doc) override;
    void endUndoGroup(std::uint64_t doc) override;
};

// Takes every menu notification and builds nothing, so plug-in menu items never appear in a window
// using it.
class NullMenuBridge final : public plugin_host::IMenuBridge {
public:
    void onMenuItemAdded(std::uint64_t entryId, std::string const& path, std::string const& commandId,
                         int priority) override;
    void onSeparatorAdded(std::uint64_t entryId, std::string const& path, int priority) override;
    void onMenuEntryRemoved(std::uint64_t entryId) override;
    void onMenuItemCheckedChanged(std::uint64_t entryId, bool checked) override;
    void onMenuItemEnabledChanged(std::uint64_t entryId, bool enabled) override;
    void setTopLevelMenuPriority(std::string const& title, int priority) override;
    void applyTopLevelMenuOrder() override;
};

// Drops the panel factories: no panel is made or shown.
class NullDockBridge final : public plugin_host::IDockBridge {
public:
    // Takes ownership of the factory only to destroy it.
    void onDockPanelAdded(std::uint64_t panelId, plugin::DockPanelDescriptor const& descriptor,
                          std::unique_ptr<plugin::IDockPanelFactory> factory) override;
    void onDockPanelRemoved(std::uint64_t panelId) override;
    void onDockPanelVisibilityChanged(std::uint64_t panelId, bool visible) override;
    bool isDockPanelVisible(std::uint64_t panelId) const override;
};

// Keeps no factory and opens no tab.
class NullDocumentTabBridge final : public plugin_host::IDocumentTabBridge {
public:
    // Same as the dock bridge: the factory is destroyed on return.
    void onTabTypeRegistered(std::uint64_t typeTokenId, plugin::DocumentTabTypeDescriptor const& descriptor,
                             std::unique_ptr<plugin::IDocumentTabFactory> factory) override;
    void onTabTypeUnregistered(std::uint64_t typeTokenId) override;
    // Never opens a tab, so no plug-in tab type is ever shown.
    std::uint64_t onOpenTabRequested(std::string const& typeId, plugin::DocumentTabOpenParams params) override;
    bool isTabOpen(std::uint64_t tabId) const override;
    void activateTab(std::uint64_t tabId) override;
    bool closeTab(std::uint64_t tabId) override;
    std::vector<plugin::OpenDocumentTabState> snapshotOpenTabs() const override;
};

// The window's set of stand-ins; it must outlive the host that points to them.
struct MainWindowNullServices {
    // Held by value so their addresses stay fixed for as long as this record lives.
    NullEditorService editor;
    NullMenuBridge menuBridge;
    NullDockBridge dockBridge;
    NullDocumentTabBridge documentTabBridge;

    // Points every required slot of the record that is still null at a stand-in.
    void fillMissing(plugin_host::PluginHostServices& services);
};

} // namespace ZOQ
