#pragma once

// Stand-ins for the services and registries that other parts of the program
// supply, so that a plug-in context can be built and handed to a plug-in.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugin/IPluginContext.h"
#include "pluginhost/DocumentSettings.h"
#include "pluginhost/EventBus.h"
#include "pluginhost/InMemorySettings.h"
#include "pluginhost/NullServices.h"
#include "pluginhost/PluginContext.h"

namespace zoqtest {

using namespace ZOQ::plugin;

class RecordingLogger final : public ILogger {
public:
    void log(LogLevel level, std::string_view message) override
    {
        std::lock_guard lock(mutex);
        entries.emplace_back(level, std::string(message));
    }
    std::mutex mutex;
    std::vector<std::pair<LogLevel, std::string>> entries;
};

class StubEditorService final : public IEditorService {
public:
    std::uint64_t activeDocument() const override { return 0; }
    std::vector<std::uint64_t> openDocuments() const override { return {}; }
    void setActiveDocument(std::uint64_t) override {}
    std::optional<std::string> filePath(std::uint64_t) const override { return std::nullopt; }
    std::string text(std::uint64_t) const override { return {}; }
    void setText(std::uint64_t, std::string_view) override {}
    std::int64_t length(std::uint64_t) const override { return 0; }
    std::string textRange(std::uint64_t, std::int64_t, std::int64_t) const override { return {}; }
    std::string selectedText(std::uint64_t) const override { return {}; }
    MatchRange selectionRange(std::uint64_t) const override { return {}; }
    void replaceSelection(std::uint64_t, std::string_view) override {}
    void setSelection(std::uint64_t, MatchRange) override {}
    std::vector<MatchRange> selectionRanges(std::uint64_t) const override { return {}; }
    bool isRectangularSelection(std::uint64_t) const override { return false; }
    EditorPosition caret(std::uint64_t) const override { return {}; }
    void setCaret(std::uint64_t, EditorPosition) override {}
    std::uint64_t openFile(std::filesystem::path const&) override { return 0; }
    std::uint64_t openFileAt(std::filesystem::path const&, EditorPosition) override { return 0; }
    void revealLine(std::uint64_t, std::int64_t) override {}
    bool saveDocument(std::uint64_t) override { return false; }
    bool closeDocument(std::uint64_t) override { return false; }
    DocumentEncoding documentEncoding(std::uint64_t) const override { return DocumentEncoding::Unknown; }
    void setDocumentEncoding(std::uint64_t, DocumentEncoding) override {}
    LineEnding lineEnding(std::uint64_t) const override { return LineEnding::None; }
    void setLineEnding(std::uint64_t, LineEnding) override {}
    bool isModified(std::uint64_t) const override { return false; }
    bool isReadOnly(std::uint64_t) const override { return false; }
    void setModified(std::uint64_t, bool) override {}
    std::uint64_t createUntitled(std::string_view, std::string_view) override { return 0; }
    std::uint64_t stableId(std::uint64_t doc) const override { return doc; }
    void setUnsavedChangesPreserved(bool) override {}
    bool unsavedChangesPreserved() const override { return false; }
    MatchRange findInRange(std::uint64_t, std::string_view, std::int64_t, std::int64_t,
                           SearchOptions const&) const override
    {
        return {};
    }
    std::int64_t replaceTarget(std::uint64_t, MatchRange, std::string_view, SearchOptions const&) override
    {
        return -1;
    }
    void setIncrementalSearchAnchor(std::uint64_t) override {}
    MatchRange incrementalSearch(std::uint64_t, std::string_view, SearchOptions const&) override { return {}; }
    void toggleBookmark(std::uint64_t, std::int64_t) override {}
    void clearBookmarks(std::uint64_t) override {}
    std::vector<std::int64_t> bookmarkedLines(std::uint64_t) const override { return {}; }
    std::int64_t nextBookmark(std::uint64_t, std::int64_t, bool) const override { return -1; }
    std::int64_t previousBookmark(std::uint64_t, std::int64_t, bool) const override { return -1; }
    void markRange(std::uint64_t, MatchRange) override {}
    void clearMarks(std::uint64_t) override {}
    void setUrlHighlightEnabled(std::uint64_t, bool) override {}
    bool isUrlHighlightEnabled(std::uint64_t) const override { return false; }
    std::string urlAtCaret(std::uint64_t) const override { return {}; }
    void openUrlAtCaret(std::uint64_t) override {}
    std::string clipboardText() const override { return {}; }
    void setIndentation(std::uint64_t, bool, std::int32_t) override {}
    Indentation indentation(std::uint64_t) const override { return {}; }
    void setWrapIndent(std::uint64_t, WrapIndentMode) override {}
    WrapIndentMode wrapIndent(std::uint64_t) const override { return WrapIndentMode::Same; }
    std::vector<CategorySpan> textCategories(std::uint64_t, std::int64_t, std::int64_t) const override { return {}; }
    std::string colorizerId(std::uint64_t) const override { return {}; }
    void triggerCompletion(std::uint64_t) override {}
    std::int32_t groupCount() const override { return 1; }
    std::int32_t groupOf(std::uint64_t) const override { return -1; }
    std::vector<std::int32_t> groupsOf(std::uint64_t) const override { return {}; }
    bool showDocumentInGroup(std::uint64_t, std::int32_t) override { return false; }
    std::vector<std::int32_t> groupWeights() const override { return {}; }
    void moveDocumentToGroup(std::uint64_t, std::int32_t) override {}
    void setGroupWeights(std::vector<std::int32_t> const&) override {}
    void setDocumentTabIndex(std::uint64_t, std::int32_t) override {}
    std::vector<MatchRange> markedRanges(std::uint64_t) const override { return {}; }
    std::int64_t firstVisibleLine(std::uint64_t) const override { return -1; }
    void replaceTextAsReload(std::uint64_t, std::string_view) override {}
    std::string_view textInPlace(std::uint64_t) const override { return {}; }
    void beginUndoGroup(std::uint64_t) override {}
    void endUndoGroup(std::uint64_t) override {}
};

class StubCommandRegistry final : public ICommandRegistry {
public:
    CommandToken registerCommand(CommandDescriptor, std::function<void()>) override { return {}; }
    void invoke(std::string_view) override {}
    bool exists(std::string_view) const override { return false; }
    std::string effectiveShortcut(std::string_view) const override { return {}; }
};

class StubMenuRegistry final : public IMenuRegistry {
public:
    MenuToken addItem(std::string, std::string) override { return {}; }
    MenuToken addSeparator(std::string) override { return {}; }
    void setItemChecked(std::uint64_t, bool) override {}
    void setItemEnabled(std::uint64_t, bool) override {}
};

class StubDockRegistry final : public IDockRegistry {
public:
    DockPanelToken addPanel(DockPanelDescriptor, std::unique_ptr<IDockPanelFactory>) override { return {}; }
    void setPanelVisible(std::uint64_t, bool) override {}
    bool isPanelVisible(std::uint64_t) const override { return false; }
};

class StubDocumentTypeRegistry final : public IDocumentTypeRegistry {
public:
    DocumentTypeToken registerType(DocumentTabTypeDescriptor, std::unique_ptr<IDocumentTabFactory>) override
    {
        return {};
    }
    std::uint64_t openTab(std::string const&, DocumentTabOpenParams) override { return 0; }
    bool isTabOpen(std::uint64_t) const override { return false; }
    void activateTab(std::uint64_t) override {}
    bool closeTab(std::uint64_t) override { return false; }
    bool isTypeRegistered(std::string const&) const override { return false; }
    std::vector<OpenDocumentTabState> openTabsSnapshot() const override { return {}; }
};

class StubCompletionRegistry final : public ICompletionRegistry {
public:
    CompletionProviderToken registerProvider(ICompletionProvider&) override { return {}; }
};

class StubContextMenuRegistry final : public IContextMenuRegistry {
public:
    ContextMenuProviderToken registerProvider(IContextMenuProvider&) override { return {}; }
};

class StubHoverRegistry final : public IHoverRegistry {
public:
    HoverProviderToken registerProvider(IHoverProvider&, int) override { return {}; }
};

class StubSignatureHelpRegistry final : public ISignatureHelpRegistry {
public:
    SignatureHelpProviderToken registerProvider(ISignatureHelpProvider&) override { return {}; }
};

class StubSymbolRegistry final : public ISymbolRegistry {
public:
    SymbolProviderToken registerProvider(ISymbolProvider&) override { return {}; }
    void requestDocumentSymbols(DocumentSymbolRequest const&, SymbolReply) const override {}
    void requestWorkspaceSymbols(WorkspaceSymbolRequest const&, SymbolReply) const override {}
};

class StubLanguageRegistry final : public ILanguageRegistry {
public:
    std::vector<LanguageSummary> availableLanguages() const override { return {}; }
    std::string languageFor(std::uint64_t) const override { return {}; }
    bool setLanguageFor(std::uint64_t, std::string_view) override { return false; }
    bool autoDetectFor(std::uint64_t) override { return false; }
    LanguageToken registerLanguage(LanguageDefinition const&) override { return {}; }
};

class StubSettingsRegistry final : public ISettingsRegistry {
public:
    SettingsPageToken registerPage(std::unique_ptr<ISettingsPage>) override { return {}; }
};

class StubThemePalette final : public IThemePalette {
public:
    ThemeCategoryToken registerCategory(ThemeCategory) override { return {}; }
    std::vector<ThemeCategory> categories() const override { return {}; }
    std::uint32_t resolveColor(std::string_view) const override { return 0; }
    bool hasOverride(std::string_view) const override { return false; }
    std::string activeVariant() const override { return {}; }
};

// Everything a context borrows, owned in one place, with the do-nothing
// services for those the application would supply.
struct StubHost {
    RecordingLogger logger;
    StubEditorService editor;
    StubCommandRegistry commands;
    StubMenuRegistry menus;
    StubDockRegistry docks;
    StubDocumentTypeRegistry documentTypes;
    StubCompletionRegistry completion;
    StubContextMenuRegistry contextMenus;
    StubHoverRegistry hover;
    StubSignatureHelpRegistry signatureHelp;
    StubSymbolRegistry symbols;
    StubLanguageRegistry languages;
    StubSettingsRegistry settingsRegistry;
    StubThemePalette palette;
    ZOQ::plugin_host::detail::EventBus bus;
    ZOQ::plugin_host::detail::InMemorySettings appSettings;
    ZOQ::plugin_host::detail::NullStatusBar statusBar;
    ZOQ::plugin_host::detail::NullCompareService compare;
    ZOQ::plugin_host::detail::NullDiagnosticsSink diagnostics;
    ZOQ::plugin_host::detail::NullLineMarkerService lineMarkers;
    ZOQ::plugin_host::detail::NullSnippetSessionService snippets;
    ZOQ::plugin_host::detail::NullPromptService prompts;
    ZOQ::plugin_host::detail::NullThemeService themes;

    std::unique_ptr<ZOQ::plugin_host::detail::PluginContext> makeContext(std::string const& pluginId,
                                                                         std::filesystem::path dataDir = {},
                                                                         std::filesystem::path diagnosticsDir = {},
                                                                         ZOQ::plugin_host::DocumentOverlay overlay = {})
    {
        using namespace ZOQ::plugin_host::detail;
        auto settings = std::make_unique<InMemorySettings>();
        auto documentSettings = std::make_unique<DocumentSettings>(*settings, pluginId, std::move(overlay));
        return std::make_unique<PluginContext>(editor, compare, diagnostics, lineMarkers, commands, menus, docks,
                                               documentTypes, bus, completion, contextMenus, hover, signatureHelp,
                                               symbols, languages, snippets, logger, statusBar, settingsRegistry,
                                               palette, appSettings, std::move(settings), std::move(documentSettings),
                                               std::move(dataDir), std::move(diagnosticsDir), prompts, themes);
    }
};

} // namespace zoqtest
