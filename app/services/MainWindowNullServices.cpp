/*
 * Implements do-nothing versions of the editor service and of the menu, dock and document-tab
 * bridges, plus fillMissing, which puts them into a PluginHostServices record wherever the window
 * left a slot null. Every editor query answers as if no document were open: id 0, empty strings
 * and lists, false for status questions, -1 for line and position results, and default-constructed
 * ranges, positions and indentation. Mutators ignore their arguments and store nothing, so no
 * later query reflects an earlier call. A plug-in therefore sees an empty editor and bridges that
 * keep nothing, instead of a null service.
 */
#include "services/MainWindowNullServices.h"

#include "pluginhost/PluginHostServices.h"

namespace ZOQ {

// NullEditorService: no document is ever open.

std::uint64_t NullEditorService::activeDocument() const
{
    // 0 is also what openFile, openFileAt, createUntitled and stableId return, so every id a
    // plug-in gets from this service is the same value.
    return 0;
}
std::vector<std::uint64_t> NullEditorService::openDocuments() const
{
    return {};
}
void NullEditorService::setActiveDocument(std::uint64_t) {}
std::optional<std::string> NullEditorService::filePath(std::uint64_t) const
{
    return std::nullopt;
}
std::string NullEditorService::text(std::uint64_t) const
{
    return {};
}
// The text is discarded; text and length keep answering empty and 0.
void NullEditorService::setText(std::uint64_t, std::string_view) {}
std::int64_t NullEditorService::length(std::uint64_t) const
{
    return 0;
}
std::string NullEditorService::textRange(std::uint64_t, std::int64_t, std::int64_t) const
{
    return {};
}
std::string NullEditorService::selectedText(std::uint64_t) const
{
    return {};
}
plugin::MatchRange NullEditorService::selectionRange(std::uint64_t) const
{
    return {};
}
void NullEditorService::replaceSelection(std::uint64_t, std::string_view) {}
void NullEditorService::setSelection(std::uint64_t, plugin::MatchRange) {}
std::vector<plugin::MatchRange> NullEditorService::selectionRanges(std::uint64_t) const
{
    return {};
}
bool NullEditorService::isRectangularSelection(std::uint64_t) const
{
    return false;
}
plugin::EditorPosition NullEditorService::caret(std::uint64_t) const
{
    return {};
}
void NullEditorService::setCaret(std::uint64_t, plugin::EditorPosition) {}
// The path is never opened or read; the result matches activeDocument.
std::uint64_t NullEditorService::openFile(std::filesystem::path const&)
{
    return 0;
}
std::uint64_t NullEditorService::openFileAt(std::filesystem::path const&, plugin::EditorPosition)
{
    return 0;
}
void NullEditorService::revealLine(std::uint64_t, std::int64_t) {}
// Reports failure, as closeDocument does, since no document exists to save or close.
bool NullEditorService::saveDocument(std::uint64_t)
{
    return false;
}
bool NullEditorService::closeDocument(std::uint64_t)
{
    return false;
}
plugin::DocumentEncoding NullEditorService::documentEncoding(std::uint64_t) const
{
    // Fixed answers: Unknown encoding and no line ending, whatever setDocumentEncoding or
    // setLineEnding were given.
    return plugin::DocumentEncoding::Unknown;
}
void NullEditorService::setDocumentEncoding(std::uint64_t, plugin::DocumentEncoding) {}
plugin::LineEnding NullEditorService::lineEnding(std::uint64_t) const
{
    return plugin::LineEnding::None;
}
void NullEditorService::setLineEnding(std::uint64_t, plugin::LineEnding) {}
bool NullEditorService::isModified(std::uint64_t) const
{
    return false;
}
bool NullEditorService::isReadOnly(std::uint64_t) const
{
    return false;
}
void NullEditorService::setModified(std::uint64_t, bool) {}
std::uint64_t NullEditorService::createUntitled(std::string_view, std::string_view)
{
    return 0;
}
std::uint64_t NullEditorService::stableId(std::uint64_t) const
{
    return 0;
}
void NullEditorService::setUnsavedChangesPreserved(bool) {}
bool NullEditorService::unsavedChangesPreserved() const
{
    return false;
}
plugin::MatchRange NullEditorService::findInRange(std::uint64_t, std::string_view, std::int64_t, std::int64_t,
                                                  plugin::SearchOptions const&) const
{
    return {};
}
std::int64_t NullEditorService::replaceTarget(std::uint64_t, plugin::MatchRange, std::string_view,
                                              plugin::SearchOptions const&)
{
    // -1 marks "nothing replaced", in line with the -1 results of the bookmark and visible-line
    // queries.
    return -1;
}
void NullEditorService::setIncrementalSearchAnchor(std::uint64_t) {}
plugin::MatchRange NullEditorService::incrementalSearch(std::uint64_t, std::string_view, plugin::SearchOptions const&)
{
    return {};
}
void NullEditorService::toggleBookmark(std::uint64_t, std::int64_t) {}
void NullEditorService::clearBookmarks(std::uint64_t) {}
std::vector<std::int64_t> NullEditorService::bookmarkedLines(std::uint64_t) const
{
    return {};
}
std::int64_t NullEditorService::nextBookmark(std::uint64_t, std::int64_t, bool) const
{
    // No bookmark ever exists, so both directions report -1 whatever the start line or wrap flag.
    return -1;
}
std::int64_t NullEditorService::previousBookmark(std::uint64_t, std::int64_t, bool) const
{
    return -1;
}
void NullEditorService::markRange(std::uint64_t, plugin::MatchRange) {}
void NullEditorService::clearMarks(std::uint64_t) {}
void NullEditorService::setUrlHighlightEnabled(std::uint64_t, bool) {}
bool NullEditorService::isUrlHighlightEnabled(std::uint64_t) const
{
    return false;
}
std::string NullEditorService::urlAtCaret(std::uint64_t) const
{
    return {};
}
void NullEditorService::openUrlAtCaret(std::uint64_t) {}
std::string NullEditorService::clipboardText() const
{
    return {};
}
void NullEditorService::setIndentation(std::uint64_t, bool, std::int32_t) {}
plugin::Indentation NullEditorService::indentation(std::uint64_t) const
{
    return {};
}
void NullEditorService::setWrapIndent(std::uint64_t, plugin::WrapIndentMode) {}
plugin::WrapIndentMode NullEditorService::wrapIndent(std::uint64_t) const
{
    // Reports Left even after setWrapIndent is called with another mode, since that call keeps
    // nothing.
    return plugin::WrapIndentMode::Left;
}
std::vector<plugin::CategorySpan> NullEditorService::textCategories(std::uint64_t, std::int64_t, std::int64_t) const
{
    return {};
}
std::string NullEditorService::colorizerId(std::uint64_t) const
{
    return {};
}
void NullEditorService::triggerCompletion(std::uint64_t) {}
std::int32_t NullEditorService::groupCount() const
{
    return 0;
}
// -1 for any document, consistent with groupCount reporting no groups.
std::int32_t NullEditorService::groupOf(std::uint64_t) const
{
    return -1;
}
std::vector<std::int32_t> NullEditorService::groupsOf(std::uint64_t) const
{
    return {};
}
bool NullEditorService::showDocumentInGroup(std::uint64_t, std::int32_t)
{
    // Fails, since there is neither a document nor a group to show it in.
    return false;
}
std::vector<std::int32_t> NullEditorService::groupWeights() const
{
    return {};
}
void NullEditorService::moveDocumentToGroup(std::uint64_t, std::int32_t) {}
void NullEditorService::setGroupWeights(std::vector<std::int32_t> const&) {}
void NullEditorService::setDocumentTabIndex(std::uint64_t, std::int32_t) {}
std::vector<plugin::MatchRange> NullEditorService::markedRanges(std::uint64_t) const
{
    return {};
}
std::int64_t NullEditorService::firstVisibleLine(std::uint64_t) const
{
    return -1;
}
void NullEditorService::replaceTextAsReload(std::uint64_t, std::string_view) {}
// A default string_view refers to no buffer, so the caller has no lifetime to track.
std::string_view NullEditorService::textInPlace(std::uint64_t) const
{
    return {};
}
void NullEditorService::beginUndoGroup(std::uint64_t) {}
void NullEditorService::endUndoGroup(std::uint64_t) {}

// Menu entries are dropped, so later calls naming their ids find nothing to change.
void NullMenuBridge::onMenuItemAdded(std::uint64_t, std::string const&, std::string const&, int) {}
void NullMenuBridge::onSeparatorAdded(std::uint64_t, std::string const&, int) {}
void NullMenuBridge::onMenuEntryRemoved(std::uint64_t) {}
void NullMenuBridge::onMenuItemCheckedChanged(std::uint64_t, bool) {}
void NullMenuBridge::onMenuItemEnabledChanged(std::uint64_t, bool) {}
void NullMenuBridge::setTopLevelMenuPriority(std::string const&, int) {}
void NullMenuBridge::applyTopLevelMenuOrder() {}

// The factory arrives by value and its unique_ptr destroys it when this body returns.
void NullDockBridge::onDockPanelAdded(std::uint64_t, plugin::DockPanelDescriptor const&,
                                      std::unique_ptr<plugin::IDockPanelFactory>)
{
}
void NullDockBridge::onDockPanelRemoved(std::uint64_t) {}
void NullDockBridge::onDockPanelVisibilityChanged(std::uint64_t, bool) {}
bool NullDockBridge::isDockPanelVisible(std::uint64_t) const
{
    return false;
}

void NullDocumentTabBridge::onTabTypeRegistered(std::uint64_t, plugin::DocumentTabTypeDescriptor const&,
                                                std::unique_ptr<plugin::IDocumentTabFactory>)
{
}
void NullDocumentTabBridge::onTabTypeUnregistered(std::uint64_t) {}
// Returns tab id 0; isTabOpen then answers false for it, as for any id.
std::uint64_t NullDocumentTabBridge::onOpenTabRequested(std::string const&, plugin::DocumentTabOpenParams)
{
    return 0;
}
bool NullDocumentTabBridge::isTabOpen(std::uint64_t) const
{
    return false;
}
void NullDocumentTabBridge::activateTab(std::uint64_t) {}
bool NullDocumentTabBridge::closeTab(std::uint64_t)
{
    return false;
}
std::vector<plugin::OpenDocumentTabState> NullDocumentTabBridge::snapshotOpenTabs() const
{
    return {};
}

// Only null slots are filled, so services the window supplied keep precedence, and a second call
// changes nothing. The slots point at this object's members.
void MainWindowNullServices::fillMissing(plugin_host::PluginHostServices& services)
{
    if (!services.editor)
        services.editor = &editor;
    if (!services.menuBridge)
        services.menuBridge = &menuBridge;
    if (!services.dockBridge)
        services.dockBridge = &dockBridge;
    if (!services.documentTabBridge)
        services.documentTabBridge = &documentTabBridge;
}

} // namespace ZOQ
