/*
 * Builds a full plug-in context for host tests with stubs in place of the application's services.
 * Each stub registry does nothing and returns default-constructed tokens, false, zero or empty
 * collections, so a plug-in's registrations quietly succeed and its queries find nothing. StubHost
 * owns one of every stub, plus the host's event bus, in-memory application settings and null
 * services. makeContext passes all of these into a PluginContext. Because the context borrows
 * these members, the host must outlive every context it makes. Only the per-plug-in settings and
 * document settings are created fresh for each context and owned by it.
 */
#pragma once

// Stand-ins for the services and registries that other parts of the program
// supply, so that a plug-in context can be built and handed to a plug-in.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/IPluginContext.h"
#include "pluginhost/DocumentSettings.h"
#include "pluginhost/EventBus.h"
#include "pluginhost/InMemorySettings.h"
#include "pluginhost/NullServices.h"
#include "pluginhost/PluginContext.h"
#include "support/RecordingLogger.h"
#include "support/StubEditorService.h"

namespace zoqtest {

using namespace ZOQ::plugin;

// The logger and the editor service with no documents are those every test
// folder shares.
using ZOQ::test::RecordingLogger;
using ZOQ::test::StubEditorService;

// The callback passed to registerCommand is discarded, so invoke never reaches it and exists is
// false for every name.
class StubCommandRegistry final : public ICommandRegistry {
public:
    CommandToken registerCommand(CommandDescriptor, std::function<void()>) override { return {}; }
    void invoke(std::string_view) override {}
    bool exists(std::string_view) const override { return false; }
    // Every command has an empty shortcut.
    std::string effectiveShortcut(std::string_view) const override { return {}; }
};

// Tokens are default-constructed, and checked or enabled changes are ignored for any id.
class StubMenuRegistry final : public IMenuRegistry {
public:
    MenuToken addItem(std::string, std::string) override { return {}; }
    MenuToken addSeparator(std::string) override { return {}; }
    void setItemChecked(std::uint64_t, bool) override {}
    void setItemEnabled(std::uint64_t, bool) override {}
};

class StubDockRegistry final : public IDockRegistry {
public:
    // The factory is destroyed when addPanel returns because the stub does not keep it.
    // isPanelVisible stays false even after setPanelVisible(true).
    DockPanelToken addPanel(DockPanelDescriptor, std::unique_ptr<IDockPanelFactory>) override { return {}; }
    void setPanelVisible(std::uint64_t, bool) override {}
    bool isPanelVisible(std::uint64_t) const override { return false; }
};

class StubDocumentTypeRegistry final : public IDocumentTypeRegistry {
public:
    // The factory is dropped here too. openTab returns 0 for every type, and isTypeRegistered is
    // false even for a type that was just registered.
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
    // None of the provider registries keeps the provider it is given. Each one only returns a
    // default token.
    CompletionProviderToken registerProvider(ICompletionProvider&) override { return {}; }
};

class StubContextMenuRegistry final : public IContextMenuRegistry {
public:
    ContextMenuProviderToken registerProvider(IContextMenuProvider&) override { return {}; }
};

class StubHoverRegistry final : public IHoverRegistry {
public:
    // The extra int argument is ignored along with the provider.
    HoverProviderToken registerProvider(IHoverProvider&, int) override { return {}; }
};

class StubSignatureHelpRegistry final : public ISignatureHelpRegistry {
public:
    SignatureHelpProviderToken registerProvider(ISignatureHelpProvider&) override { return {}; }
};

class StubSymbolRegistry final : public ISymbolRegistry {
public:
    SymbolProviderToken registerProvider(ISymbolProvider&) override { return {}; }
    // Both symbol requests drop the reply without calling it, so a plug-in waiting for symbols
    // never hears back.
    void requestDocumentSymbols(DocumentSymbolRequest const&, SymbolReply) const override {}
    void requestWorkspaceSymbols(WorkspaceSymbolRequest const&, SymbolReply) const override {}
};

class StubLanguageRegistry final : public ILanguageRegistry {
public:
    // Unlike RecordingLanguageBridge, this registry reports no languages, an empty language for
    // every document, and failure for every set or detect.
    std::vector<LanguageSummary> availableLanguages() const override { return {}; }
    std::string languageFor(std::uint64_t) const override { return {}; }
    bool setLanguageFor(std::uint64_t, std::string_view) override { return false; }
    bool autoDetectFor(std::uint64_t) override { return false; }
    LanguageToken registerLanguage(LanguageDefinition const&) override { return {}; }
};

class StubSettingsRegistry final : public ISettingsRegistry {
public:
    // The page is destroyed as soon as the call returns.
    SettingsPageToken registerPage(std::unique_ptr<ISettingsPage>) override { return {}; }
};

class StubThemePalette final : public IThemePalette {
public:
    ThemeCategoryToken registerCategory(ThemeCategory) override { return {}; }
    std::vector<ThemeCategory> categories() const override { return {}; }
    // Every colour key resolves to 0, and categories stays empty even after registerCategory.
    std::uint32_t resolveColor(std::string_view) const override { return 0; }
    bool hasOverride(std::string_view) const override { return false; }
    std::string activeVariant() const override { return {}; }
};

// Everything a context borrows, owned in one place, with the do-nothing
// services for those the application would supply.
struct StubHost {
    // Every context made by this host logs into this one logger, so entries from several plug-ins
    // end up in one list.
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
    // Every context made by this host gets this same bus.
    ZOQ::plugin_host::detail::EventBus bus;
    // The application settings are shared by all contexts. The per-plug-in settings are separate
    // objects created in makeContext.
    ZOQ::plugin_host::detail::InMemorySettings appSettings;
    ZOQ::plugin_host::detail::NullStatusBar statusBar;
    ZOQ::plugin_host::detail::NullCompareService compare;
    ZOQ::plugin_host::detail::NullDiagnosticsSink diagnostics;
    ZOQ::plugin_host::detail::NullLineMarkerService lineMarkers;
    ZOQ::plugin_host::detail::NullSnippetSessionService snippets;
    ZOQ::plugin_host::detail::NullPromptService prompts;
    ZOQ::plugin_host::detail::NullThemeService themes;

    // pluginId scopes the document settings. Both paths default to empty, and the overlay defaults
    // to a default-constructed one.
    std::unique_ptr<ZOQ::plugin_host::detail::PluginContext> makeContext(std::string const& pluginId,
                                                                         std::filesystem::path dataDir = {},
                                                                         std::filesystem::path diagnosticsDir = {},
                                                                         ZOQ::plugin_host::DocumentOverlay overlay = {})
    {
        using namespace ZOQ::plugin_host::detail;
        auto settings = std::make_unique<InMemorySettings>();
        // DocumentSettings holds a reference into *settings. Moving the unique_ptr into the
        // context does not move the object itself, so the reference stays valid. Each call gets
        // fresh settings, so two contexts never share them, even when they use the same plug-in
        // id.
        auto documentSettings = std::make_unique<DocumentSettings>(*settings, pluginId, std::move(overlay));
        return std::make_unique<PluginContext>(editor, compare, diagnostics, lineMarkers, commands, menus, docks,
                                               documentTypes, bus, completion, contextMenus, hover, signatureHelp,
                                               symbols, languages, snippets, logger, statusBar, settingsRegistry,
                                               palette, appSettings, std::move(settings), std::move(documentSettings),
                                               std::move(dataDir), std::move(diagnosticsDir), prompts, themes);
    }
};

} // namespace zoqtest
