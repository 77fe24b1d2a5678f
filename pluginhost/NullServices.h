/*
 * Declares one do-nothing class per plug-in service interface the host may stand in for, each
 * final and without data members, with definitions in NullServices.cpp.
 */
#pragma once

#include "plugin/ICompareService.h"
#include "plugin/IDiagnosticsSink.h"
#include "plugin/ILineMarkerService.h"
#include "plugin/IPromptService.h"
#include "plugin/ISnippetSessionService.h"
#include "plugin/IStatusBar.h"
#include "plugin/IThemeService.h"

// Do-nothing services the host hands to plug-ins in place of a service the
// application does not supply, so that a plug-in never checks for one.
namespace ZOQ::plugin_host::detail {

// The segment NullStatusBar::addSegment hands out; text and visibility changes go nowhere.
class NullSegment final : public plugin::IStatusSegment {
public:
    void setText(std::string_view text) override;
    void setVisible(bool visible) override;
};

// Drops every message and clear, and answers addSegment with a new NullSegment.
class NullStatusBar final : public plugin::IStatusBar {
public:
    void showMessage(std::string_view text, int timeoutMs, plugin::StatusLevel level) override;
    void clearMessage() override;
    // Never null.
    std::unique_ptr<plugin::IStatusSegment> addSegment(std::string_view id, int priority) override;
};

// openCompare returns false for any pair of sources, so no compare view is ever reported as
// opened.
class NullCompareService final : public plugin::ICompareService {
public:
    bool openCompare(plugin::CompareSource const& left, plugin::CompareSource const& right,
                     plugin::CompareOptions const& options) override;
};

// Published diagnostics and clears are discarded, with no state kept per document.
class NullDiagnosticsSink final : public plugin::IDiagnosticsSink {
public:
    void publishDiagnostics(std::uint64_t doc, std::string_view source,
                            std::vector<plugin::Diagnostic> const& diagnostics) override;
    void clearDiagnostics(std::uint64_t doc) override;
};

// Keeps no kind or marker: registerKind and claimMarginClick give default tokens, addMarker gives
// id 0, lineOf gives -1 and markers gives an empty list.
class NullLineMarkerService final : public plugin::ILineMarkerService {
public:
    plugin::LineMarkerKindToken registerKind(plugin::LineMarkerKind kind) override;
    std::uint64_t addMarker(std::uint64_t kind, std::uint64_t doc, std::int64_t line) override;
    void removeMarker(std::uint64_t marker) override;
    std::int64_t lineOf(std::uint64_t marker) const override;
    std::vector<std::uint64_t> markers(std::uint64_t kind, std::uint64_t doc) const override;
    void clearMarkers(std::uint64_t kind, std::uint64_t doc) override;
    plugin::MarginClickToken claimMarginClick() override;
};

// The provider passed to registerExpansionProvider is not kept; no session ever begins, expands or
// is active.
class NullSnippetSessionService final : public plugin::ISnippetSessionService {
public:
    plugin::SnippetProviderToken registerExpansionProvider(plugin::ISnippetExpansionProvider& provider) override;
    bool beginSession(std::uint64_t doc, plugin::SnippetInsert const& insert) override;
    bool expandAtCaret(std::uint64_t doc) override;
    bool sessionActive(std::uint64_t doc) const override;
};

// Shows and asks nothing: path questions get an empty string or list, askText nullopt, askItem
// false with -1, askYesNo false, and warnings and information are dropped.
class NullPromptService final : public plugin::IPromptService {
public:
    std::string askDirectory(plugin::DirectoryRequest const& request) override;
    std::string askOpenPath(plugin::OpenFileRequest const& request) override;
    std::vector<std::string> askOpenPaths(plugin::OpenFileRequest const& request) override;
    std::string askSavePath(plugin::SaveFileRequest const& request) override;
    std::optional<std::string> askText(plugin::TextInputRequest const& request) override;
    plugin::ItemPickResult askItem(plugin::ItemPickRequest const& request) override;
    void showWarning(plugin::MessageRequest const& request) override;
    void showInformation(plugin::MessageRequest const& request) override;
    bool askYesNo(plugin::QuestionRequest const& request) override;
};

// Offers no themes and refuses to set, install or preview one; endPreview has nothing to end.
class NullThemeService final : public plugin::IThemeService {
public:
    std::vector<plugin::ThemeSummary> themes() const override;
    std::string activeThemeId() const override;
    bool setActiveTheme(std::string_view id) override;
    bool installTheme(std::string_view json) override;
    bool previewTheme(std::string_view json) override;
    void endPreview() override;
};

} // namespace ZOQ::plugin_host::detail
