/*
 * Builds the window's built-in menu bar, keeps its texts in the interface language, and refreshes
 * the Compare and View menus each time they open. createShortcutRegistry must run before
 * createMenus, which reads d->shortcutRegistry and d->settings; both may be null, in which case
 * actions get no registry binding and checkable items take their fallbacks. Menus and actions
 * start with empty texts, and retranslateUi fills them from the two source tables. Print,
 * preferences, compare and About go through the replaceable hooks in d->menus rather than straight
 * to their handlers, and an empty hook makes its item do nothing.
 */
#include "mainwindow/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "about/AboutDialog.h"
#include "services/MainWindowMenuBridge.h"
#include "commands/ShortcutRegistry.h"
#include "editor/IEditorView.h"

namespace ZOQ {

namespace {

// Source texts of every built-in menu and action, translated in the context
// ZOQ::MainWindow whenever the interface language changes.
struct MenuText {
    // Pointer to a member of BuiltinMenus, so one static table can serve any window: retranslateUi
    // reads the live menu through m.*(entry.menu).
    QMenu* BuiltinMenus::*menu;
    // Untranslated source text; tr turns it into the current language each time retranslateUi
    // runs.
    const char* source;
};
// Same pairing for actions, read through m.*(entry.action) in retranslateUi.
struct ActionText {
    QAction* BuiltinMenus::*action;
    const char* source;
};

// QT_TRANSLATE_NOOP only marks the text for extraction and yields it unchanged. The context has to
// be the one MainWindow::tr looks up, or retranslateUi would find no translation and show the
// source text.
#define ZOQ_TR(text) QT_TRANSLATE_NOOP("ZOQ::MainWindow", text)

// Entries whose menu pointer is still null when retranslateUi runs are skipped, so this table may
// name menus that are made later.
const MenuText kMenuTexts[] = {
    {&BuiltinMenus::fileMenu, ZOQ_TR("&File")},
    {&BuiltinMenus::editMenu, ZOQ_TR("&Edit")},
    {&BuiltinMenus::multiSelectionMenu, ZOQ_TR("Multiple &Selections")},
    {&BuiltinMenus::compareMenu, ZOQ_TR("Co&mpare")},
    {&BuiltinMenus::compareWithMenu, ZOQ_TR("Compare &With")},
    {&BuiltinMenus::viewMenu, ZOQ_TR("&View")},
    {&BuiltinMenus::moveToPaneMenu, ZOQ_TR("Move to &Pane")},
    {&BuiltinMenus::zoomMenu, ZOQ_TR("&Zoom")},
    {&BuiltinMenus::indentGuidesMenu, ZOQ_TR("&Indentation Guides")},
    {&BuiltinMenus::foldingMenu, ZOQ_TR("Fol&ding")},
    {&BuiltinMenus::highlightModeMenu, ZOQ_TR("&Highlight Mode")},
    {&BuiltinMenus::languageMenu, ZOQ_TR("&Language")},
    {&BuiltinMenus::aboutMenu, ZOQ_TR("&About")},
};

// indentGuidesNone and highlightNone share the source "&None" in the same context, so they share
// one translation.
const ActionText kActionTexts[] = {
    {&BuiltinMenus::fileNew, ZOQ_TR("&New")},
    {&BuiltinMenus::fileOpen, ZOQ_TR("&Open...")},
    {&BuiltinMenus::fileSave, ZOQ_TR("&Save")},
    {&BuiltinMenus::fileSaveAs, ZOQ_TR("Save &As...")},
    {&BuiltinMenus::fileSaveAll, ZOQ_TR("Save A&ll")},
    {&BuiltinMenus::fileClose, ZOQ_TR("&Close")},
    {&BuiltinMenus::fileCloseAll, ZOQ_TR("Clos&e All")},
    {&BuiltinMenus::filePrint, ZOQ_TR("&Print...")},
    {&BuiltinMenus::filePrintPreview, ZOQ_TR("Print Pre&view...")},
    {&BuiltinMenus::filePageSetup, ZOQ_TR("Page Set&up...")},
    {&BuiltinMenus::fileExit, ZOQ_TR("E&xit")},
    {&BuiltinMenus::editUndo, ZOQ_TR("&Undo")},
    {&BuiltinMenus::editRedo, ZOQ_TR("&Redo")},
    {&BuiltinMenus::editCut, ZOQ_TR("Cu&t")},
    {&BuiltinMenus::editCopy, ZOQ_TR("&Copy")},
    {&BuiltinMenus::editPaste, ZOQ_TR("&Paste")},
    {&BuiltinMenus::editPasteAsMarkdown, ZOQ_TR("Paste as &Markdown")},
    {&BuiltinMenus::editCutLine, ZOQ_TR("Cut &Line")},
    {&BuiltinMenus::editSelectAll, ZOQ_TR("Select &All")},
    {&BuiltinMenus::editAddNextOccurrence, ZOQ_TR("Add &Next Occurrence")},
    {&BuiltinMenus::editSelectAllOccurrences, ZOQ_TR("Select &All Occurrences")},
    {&BuiltinMenus::editAddCaretAbove, ZOQ_TR("Add Caret Abo&ve")},
    {&BuiltinMenus::editAddCaretBelow, ZOQ_TR("Add Caret &Below")},
    {&BuiltinMenus::editCollapseSelections, ZOQ_TR("&Collapse to Single Caret")},
    {&BuiltinMenus::editPreferences, ZOQ_TR("&Preferences...")},
    {&BuiltinMenus::compareTwoFiles, ZOQ_TR("Compare Two &Files...")},
    {&BuiltinMenus::compareWithSaved, ZOQ_TR("Compare with Sa&ved")},
    {&BuiltinMenus::compareWithFile, ZOQ_TR("Compare with File...")},
    {&BuiltinMenus::viewCommandPalette, ZOQ_TR("Command &Palette...")},
    {&BuiltinMenus::viewGoToFile, ZOQ_TR("&Go to File...")},
    {&BuiltinMenus::viewGoToSymbol, ZOQ_TR("Go to &Symbol...")},
    {&BuiltinMenus::viewGoToWorkspaceSymbol, ZOQ_TR("Go to Symbol in &Workspace...")},
    {&BuiltinMenus::viewSplitRight, ZOQ_TR("Split &Right")},
    {&BuiltinMenus::viewSplitDocument, ZOQ_TR("Split Doc&ument Right")},
    {&BuiltinMenus::viewMergeGroup, ZOQ_TR("Mer&ge Group")},
    {&BuiltinMenus::viewCloseGroup, ZOQ_TR("C&lose Group")},
    {&BuiltinMenus::viewWordWrap, ZOQ_TR("&Word Wrap")},
    {&BuiltinMenus::viewMinimap, ZOQ_TR("&Minimap")},
    {&BuiltinMenus::viewZoomIn, ZOQ_TR("Zoom &In")},
    {&BuiltinMenus::viewZoomOut, ZOQ_TR("Zoom &Out")},
    {&BuiltinMenus::viewZoomReset, ZOQ_TR("&Reset Zoom (100%)")},
    {&BuiltinMenus::viewWhitespace, ZOQ_TR("Show &Whitespace")},
    {&BuiltinMenus::viewEol, ZOQ_TR("Show &End of Line")},
    {&BuiltinMenus::viewPairHighlight, ZOQ_TR("Highlight Matching &Tag/Block")},
    {&BuiltinMenus::viewMonitoring, ZOQ_TR("&Monitoring (tail -f)")},
    {&BuiltinMenus::indentGuidesNone, ZOQ_TR("&None")},
    {&BuiltinMenus::indentGuidesReal, ZOQ_TR("&Real")},
    {&BuiltinMenus::indentGuidesBoth, ZOQ_TR("&Both")},
    {&BuiltinMenus::viewToggleFold, ZOQ_TR("&Toggle Fold")},
    {&BuiltinMenus::viewFoldAll, ZOQ_TR("&Fold All")},
    {&BuiltinMenus::viewUnfoldAll, ZOQ_TR("&Unfold All")},
    {&BuiltinMenus::highlightNone, ZOQ_TR("&None")},
    {&BuiltinMenus::highlightLine, ZOQ_TR("Current &Line")},
    {&BuiltinMenus::highlightParagraph, ZOQ_TR("Whole &Paragraph")},
    {&BuiltinMenus::viewNextOccurrence, ZOQ_TR("&Next Highlighted Occurrence")},
    {&BuiltinMenus::viewPreviousOccurrence, ZOQ_TR("&Previous Highlighted Occurrence")},
    {&BuiltinMenus::viewZenMode, ZOQ_TR("&Zen Mode")},
    {&BuiltinMenus::helpAbout, ZOQ_TR("&About Tarnwick...")},
};

#undef ZOQ_TR

// The distraction-free view takes the platform's full-screen key: Control+Command+F
// on macOS, F11 elsewhere (Meta is the Super key there, which the desktop owns).
QKeySequence zenModeDefault()
{
#ifdef Q_OS_MACOS
    // In Qt on macOS, META stands for the Control key and CTRL for Command, so this is
    // Control+Command+F.
    return QKeySequence(Qt::META | Qt::CTRL | Qt::Key_F);
#else
    // Every other platform gets plain F11.
    return QKeySequence(Qt::Key_F11);
#endif
}

// One attribution for each discovered plug-in that declares components of other projects.
QList<AboutDialog::PluginAttribution> aboutAttributionsOf(const plugin_host::IPluginHost& host)
{
    // The result follows the order of discoveredPlugins and is empty when no plug-in declares
    // third-party components.
    QList<AboutDialog::PluginAttribution> attributions;
    for (const plugin_host::DiscoveredPluginInfo& info : host.discoveredPlugins()) {
        // A plug-in with no third-party notices adds nothing to the About dialog.
        if (info.thirdParty.empty())
            continue;
        AboutDialog::PluginAttribution attribution;
        attribution.pluginId = QString::fromStdString(info.id);
        // An empty plug-in name falls back to its id, so the dialog never shows a blank heading.
        attribution.pluginName = info.name.empty() ? attribution.pluginId : QString::fromStdString(info.name);
        // Each notice becomes one component entry of name, licence and URL, kept in the order the
        // plug-in declared them.
        for (const auto& notice : info.thirdParty)
            attribution.components.append({QString::fromStdString(notice.name), QString::fromStdString(notice.license),
                                           QString::fromStdString(notice.url)});
        attributions.append(std::move(attribution));
    }
    return attributions;
}

} // namespace

// Null once d is gone as well as before the registry is made, so callers must check the result.
ShortcutRegistry* MainWindow::shortcutRegistry() const
{
    return d ? d->shortcutRegistry.get() : nullptr;
}

void MainWindow::createShortcutRegistry()
{
    // Built over d->settings, which must already exist here; stored shortcut overrides are read
    // from it.
    d->shortcutRegistry = std::make_unique<ShortcutRegistry>(*d->settings);
    // The commands the start enrols are recorded a minute later (or at the
    // end of the run), so that a start writes and syncs no settings file.
    d->shortcutRegistry->setKnownCommandsWriteDelay(60000);
    // Queued, so conflicts found while binding run this slot only after control returns to the
    // event loop. The first queued call takes every pending pair; later queued calls find none and
    // show nothing.
    connect(d->shortcutRegistry.get(), &ShortcutRegistry::newSuppressions, this, &MainWindow::showShortcutSuppressions,
            Qt::QueuedConnection);
    d->altGrGuard = std::make_unique<AltGrGuard>();
    d->altGrGuard->install();
}

// Relies on createShortcutRegistry having run: every command action is bound as soon as it is
// made, so stored overrides apply before any plug-in loads.
void MainWindow::createMenus()
{
    BuiltinMenus& m = d->menus;
    ShortcutRegistry* registry = d->shortcutRegistry.get();
    QSettings* settings = d->settings.get();
    QMenuBar* bar = menuBar();
    const QString fileCategory = tr("File");
    const QString editCategory = tr("Edit");
    const QString viewCategory = tr("View");

    // An action with a command id is named after it and bound at once, so a
    // stored override is on it before any plug-in loads.
    auto command = [&](QMenu* menu, const char* id, const QString& category, auto defaultKey) {
        // The text stays empty until retranslateUi sets it; the object name is the command id, so
        // code can find the action by id.
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(id));
        // Without a registry the action gets no shortcut at all, not even its default key.
        if (registry)
            registry->bind(id, action, category, ShortcutScope::Window, defaultKey);
        return action;
    };
    // Not registered, so these actions get no key from the registry and cannot be rebound in the
    // shortcut settings.
    auto plain = [](QMenu* menu, const char* name) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // The stored state is applied before the caller connects toggled, so building the menu runs no
    // toggle handler. A null key reads no setting and leaves the action unchecked.
    auto checkable = [&](QMenu* menu, const char* name, const char* key, bool fallback) {
        QAction* action = plain(menu, name);
        action->setCheckable(true);
        if (key)
            action->setChecked(settings ? settings->value(QLatin1String(key), fallback).toBool() : fallback);
        return action;
    };
    // The group keeps exactly one member checked; the initial choice comes later from
    // view/highlightMode and view/indentGuides.
    auto exclusive = [&](QMenu* menu, QActionGroup* group, const char* name) {
        QAction* action = plain(menu, name);
        action->setCheckable(true);
        group->addAction(action);
        return action;
    };

    // File
    m.fileMenu = bar->addMenu(QString());
    // command accepts either a standard key or an explicit QKeySequence as the default, because
    // defaultKey is an auto parameter.
    m.fileNew = command(m.fileMenu, "core.file.new", fileCategory, QKeySequence::New);
    connect(m.fileNew, &QAction::triggered, this, [this] { onFileNew(); });
    m.fileOpen = command(m.fileMenu, "core.file.open", fileCategory, QKeySequence::Open);
    connect(m.fileOpen, &QAction::triggered, this, [this] { onFileOpen(); });
    m.fileSave = command(m.fileMenu, "core.file.save", fileCategory, QKeySequence::Save);
    connect(m.fileSave, &QAction::triggered, this, [this] { onFileSave(); });
    m.fileSaveAs = command(m.fileMenu, "core.file.saveAs", fileCategory, QKeySequence::SaveAs);
    connect(m.fileSaveAs, &QAction::triggered, this, [this] { onFileSaveAs(); });
    m.fileSaveAll = command(m.fileMenu, "core.file.saveAll", fileCategory,
                            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    connect(m.fileSaveAll, &QAction::triggered, this, [this] { onFileSaveAll(); });
    m.fileClose = command(m.fileMenu, "core.file.close", fileCategory, QKeySequence::Close);
    connect(m.fileClose, &QAction::triggered, this, [this] { onFileClose(); });
    m.fileCloseAll = command(m.fileMenu, "core.file.closeAll", fileCategory,
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(m.fileCloseAll, &QAction::triggered, this, [this] { closeAllTabs(); });
    m.fileMenu->addSeparator();
    m.filePrint = command(m.fileMenu, "core.file.print", fileCategory, QKeySequence());
    // Goes through hooks.print, which is set further down, so the handler can be swapped without
    // reconnecting; an empty hook makes Print do nothing.
    connect(m.filePrint, &QAction::triggered, this, [this] {
        if (d->menus.hooks.print)
            d->menus.hooks.print();
    });
    m.filePrintPreview = command(m.fileMenu, "core.file.printPreview", fileCategory, QKeySequence());
    connect(m.filePrintPreview, &QAction::triggered, this, [this] {
        if (d->menus.hooks.printPreview)
            d->menus.hooks.printPreview();
    });
    m.filePageSetup = command(m.fileMenu, "core.file.pageSetup", fileCategory, QKeySequence());
    connect(m.filePageSetup, &QAction::triggered, this, [this] {
        if (d->menus.hooks.pageSetup)
            d->menus.hooks.pageSetup();
    });
    m.fileMenu->addSeparator();
    m.fileExit = command(m.fileMenu, "core.file.exit", fileCategory, QKeySequence::Quit);
    // QWidget::close sends a close event, so quitting from the menu goes through the same close
    // handling as closing the window.
    connect(m.fileExit, &QAction::triggered, this, &QWidget::close);

    // Edit
    m.editMenu = bar->addMenu(QString());
    m.editUndo = command(m.editMenu, "core.edit.undo", editCategory, QKeySequence::Undo);
    connect(m.editUndo, &QAction::triggered, this, &MainWindow::onEditUndo);
    m.editRedo = command(m.editMenu, "core.edit.redo", editCategory, QKeySequence::Redo);
    connect(m.editRedo, &QAction::triggered, this, &MainWindow::onEditRedo);
    m.editMenu->addSeparator();
    m.editCut = command(m.editMenu, "core.edit.cut", editCategory, QKeySequence(QKeySequence::Cut));
    connect(m.editCut, &QAction::triggered, this, &MainWindow::onEditCut);
    m.editCopy = command(m.editMenu, "core.edit.copy", editCategory, QKeySequence::Copy);
    connect(m.editCopy, &QAction::triggered, this, &MainWindow::onEditCopy);
    m.editPaste = command(m.editMenu, "core.edit.paste", editCategory, QKeySequence::Paste);
    connect(m.editPaste, &QAction::triggered, this, &MainWindow::onEditPaste);
    m.editPasteAsMarkdown = command(m.editMenu, "core.edit.pasteAsMarkdown", editCategory,
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    connect(m.editPasteAsMarkdown, &QAction::triggered, this, &MainWindow::onEditPasteAsMarkdown);
    // Shift+Delete as the default key for cutting the whole line.
    m.editCutLine = command(m.editMenu, "core.edit.cutLine", editCategory, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    connect(m.editCutLine, &QAction::triggered, this, &MainWindow::onEditCutLine);
    m.editMenu->addSeparator();
    m.editSelectAll = command(m.editMenu, "core.edit.selectAll", editCategory, QKeySequence::SelectAll);
    connect(m.editSelectAll, &QAction::triggered, this, &MainWindow::onEditSelectAll);
    // A submenu of Edit; its logical id is set further down.
    m.multiSelectionMenu = m.editMenu->addMenu(QString());
    m.editAddNextOccurrence = command(m.multiSelectionMenu, "core.edit.multicaret.addNextOccurrence", editCategory,
                                      QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(m.editAddNextOccurrence, &QAction::triggered, this, &MainWindow::onEditAddNextOccurrence);
    m.editSelectAllOccurrences = command(m.multiSelectionMenu, "core.edit.multicaret.selectAllOccurrences",
                                         editCategory, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    connect(m.editSelectAllOccurrences, &QAction::triggered, this, &MainWindow::onEditSelectAllOccurrences);
    m.editAddCaretAbove = command(m.multiSelectionMenu, "core.edit.multicaret.addCaretAbove", editCategory,
                                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up));
    connect(m.editAddCaretAbove, &QAction::triggered, this, &MainWindow::onEditAddCaretAbove);
    m.editAddCaretBelow = command(m.multiSelectionMenu, "core.edit.multicaret.addCaretBelow", editCategory,
                                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down));
    connect(m.editAddCaretBelow, &QAction::triggered, this, &MainWindow::onEditAddCaretBelow);
    m.multiSelectionMenu->addSeparator();
    // Esc stays the editor's own key: shown in the menu, never taken from the editor.
    m.editCollapseSelections = plain(m.multiSelectionMenu, "collapseSelections");
    m.editCollapseSelections->setShortcut(QKeySequence(Qt::Key_Escape));
    // With a widget context the key is live only while a widget holding the action has focus, here
    // the menu. Esc typed in the editor therefore reaches the editor, and the menu merely shows
    // the key.
    m.editCollapseSelections->setShortcutContext(Qt::WidgetShortcut);
    connect(m.editCollapseSelections, &QAction::triggered, this, &MainWindow::onEditCollapseSelections);
    m.editMenu->addSeparator();
    m.editPreferences = command(m.editMenu, "core.edit.preferences", editCategory,
                                QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // With this role Qt moves the item into the application menu on macOS.
    m.editPreferences->setMenuRole(QAction::PreferencesRole);
    connect(m.editPreferences, &QAction::triggered, this, [this] {
        if (d->menus.hooks.preferences)
            d->menus.hooks.preferences();
    });
    // Installing the hooks after the connects is fine, since triggered only fires once the user
    // acts. The compare hooks are left to installCompareHooks.
    m.hooks.preferences = [this] { onEditPreferences(); };
    installCompareHooks();
    m.hooks.print = [this] { onFilePrint(); };
    m.hooks.printPreview = [this] { onFilePrintPreview(); };
    m.hooks.pageSetup = [this] { onFilePageSetup(); };
    m.editMenu->addSeparator();

    // Compare
    m.compareMenu = bar->addMenu(QString());
    // Enabled states are worked out only when the menu is about to open, from the tab current at
    // that moment.
    connect(m.compareMenu, &QMenu::aboutToShow, this, &MainWindow::updateCompareMenuState);
    m.compareTwoFiles = plain(m.compareMenu, "compareTwoFiles");
    connect(m.compareTwoFiles, &QAction::triggered, this, [this] {
        if (d->menus.hooks.compareTwoFiles)
            d->menus.hooks.compareTwoFiles();
    });
    m.compareWithSaved = plain(m.compareMenu, "compareWithSaved");
    connect(m.compareWithSaved, &QAction::triggered, this, [this] {
        if (d->menus.hooks.compareWithSaved)
            d->menus.hooks.compareWithSaved();
    });
    m.compareWithFile = plain(m.compareMenu, "compareWithFile");
    connect(m.compareWithFile, &QAction::triggered, this, [this] {
        if (d->menus.hooks.compareWithFile)
            d->menus.hooks.compareWithFile();
    });
    // Rebuilt on each opening by populateCompareWith, which gets the submenu to fill.
    m.compareWithMenu = m.compareMenu->addMenu(QString());
    m.compareWithMenu->setObjectName(QStringLiteral("compareWithMenu"));
    connect(m.compareWithMenu, &QMenu::aboutToShow, this, [this] {
        if (d->menus.hooks.populateCompareWith)
            d->menus.hooks.populateCompareWith(d->menus.compareWithMenu);
    });

    // View
    m.viewMenu = bar->addMenu(QString());
    // Split, pane and monitoring items are refreshed on every opening of View rather than tracked
    // continuously.
    connect(m.viewMenu, &QMenu::aboutToShow, this, &MainWindow::updateViewMenuState);
    m.viewCommandPalette = command(m.viewMenu, "core.view.commandPalette", viewCategory,
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(m.viewCommandPalette, &QAction::triggered, this, [this] { onViewCommandPalette(); });
    // Ctrl+P opens Go to File, while Ctrl+Shift+P opens the command palette.
    m.viewGoToFile = command(m.viewMenu, "core.view.goToFile", viewCategory, QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m.viewGoToFile, &QAction::triggered, this, [this] { onViewGoToAnything(); });
    m.viewGoToSymbol = command(m.viewMenu, "core.view.goToSymbol", viewCategory,
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(m.viewGoToSymbol, &QAction::triggered, this, [this] { onViewGoToSymbol(); });
    m.viewGoToWorkspaceSymbol = command(m.viewMenu, "core.view.goToWorkspaceSymbol", viewCategory,
                                        QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(m.viewGoToWorkspaceSymbol, &QAction::triggered, this, [this] { onViewGoToWorkspaceSymbol(); });
    m.viewMenu->addSeparator();
    m.viewSplitRight = command(m.viewMenu, "core.view.splitRight", viewCategory,
                               QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    connect(m.viewSplitRight, &QAction::triggered, this, &MainWindow::onViewSplitRight);
    m.viewSplitDocument = command(m.viewMenu, "core.view.splitDocument", viewCategory,
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backslash));
    connect(m.viewSplitDocument, &QAction::triggered, this, &MainWindow::onViewSplitDocumentRight);
    m.moveToPaneMenu = m.viewMenu->addMenu(QString());
    m.moveToPaneMenu->setObjectName(QStringLiteral("moveToPaneMenu"));
    // The pane list is rebuilt each time the submenu opens, so it always matches the current
    // groups.
    connect(m.moveToPaneMenu, &QMenu::aboutToShow, this,
            [this] { populateMoveToPaneMenu(d->menus.moveToPaneMenu, -1); });
    m.viewMergeGroup = plain(m.viewMenu, "mergeGroup");
    connect(m.viewMergeGroup, &QAction::triggered, this, &MainWindow::onViewMergeGroup);
    m.viewCloseGroup = plain(m.viewMenu, "closeGroup");
    connect(m.viewCloseGroup, &QAction::triggered, this, &MainWindow::onViewCloseGroup);
    m.viewMenu->addSeparator();
    // Word wrap, minimap, whitespace and end-of-line start from their stored settings, each
    // defaulting to off.
    m.viewWordWrap = checkable(m.viewMenu, "wordWrap", "view/wordWrap", false);
    connect(m.viewWordWrap, &QAction::toggled, this, &MainWindow::onViewToggleWordWrap);
    m.viewMinimap = checkable(m.viewMenu, "minimap", "view/minimap", false);
    connect(m.viewMinimap, &QAction::toggled, this, [this](bool on) { onViewToggleMinimap(on); });
    m.zoomMenu = m.viewMenu->addMenu(QString());
    m.viewZoomIn = command(m.zoomMenu, "core.view.zoomIn", viewCategory, QKeySequence::ZoomIn);
    connect(m.viewZoomIn, &QAction::triggered, this, &MainWindow::onViewZoomIn);
    m.viewZoomOut = command(m.zoomMenu, "core.view.zoomOut", viewCategory, QKeySequence::ZoomOut);
    connect(m.viewZoomOut, &QAction::triggered, this, &MainWindow::onViewZoomOut);
    m.viewZoomReset = command(m.zoomMenu, "core.view.zoomReset", viewCategory, QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(m.viewZoomReset, &QAction::triggered, this, &MainWindow::onViewZoomReset);
    m.viewMenu->addSeparator();
    m.viewWhitespace = checkable(m.viewMenu, "showWhitespace", "view/showWhitespace", false);
    connect(m.viewWhitespace, &QAction::toggled, this, &MainWindow::onViewToggleWhitespace);
    m.viewEol = checkable(m.viewMenu, "showEol", "view/showEol", false);
    connect(m.viewEol, &QAction::toggled, this, &MainWindow::onViewToggleEol);
    // Pair highlighting is the one toggle here that defaults to on when the setting is missing.
    m.viewPairHighlight = checkable(m.viewMenu, "pairHighlight", "view/pairHighlight", true);
    connect(m.viewPairHighlight, &QAction::toggled, this, &MainWindow::onViewTogglePairHighlight);
    // No settings key, so monitoring starts unchecked; updateViewMenuState sets it per document
    // whenever View opens.
    m.viewMonitoring = checkable(m.viewMenu, "monitoring", nullptr, false);
    connect(m.viewMonitoring, &QAction::toggled, this, [this](bool on) { onViewToggleMonitoring(on); });
    m.indentGuidesMenu = m.viewMenu->addMenu(QString());
    // Parented to the window, which therefore owns and deletes the group.
    m.indentGuidesGroup = new QActionGroup(this);
    m.indentGuidesGroup->setExclusive(true);
    m.indentGuidesNone = exclusive(m.indentGuidesMenu, m.indentGuidesGroup, "indentGuidesNone");
    // Connected to triggered rather than toggled, so the setChecked calls that restore the stored
    // mode do not run these handlers; only user choices do.
    connect(m.indentGuidesNone, &QAction::triggered, this, &MainWindow::onViewIndentGuidesNone);
    m.indentGuidesReal = exclusive(m.indentGuidesMenu, m.indentGuidesGroup, "indentGuidesReal");
    connect(m.indentGuidesReal, &QAction::triggered, this, &MainWindow::onViewIndentGuidesReal);
    m.indentGuidesBoth = exclusive(m.indentGuidesMenu, m.indentGuidesGroup, "indentGuidesBoth");
    connect(m.indentGuidesBoth, &QAction::triggered, this, &MainWindow::onViewIndentGuidesBoth);
    m.foldingMenu = m.viewMenu->addMenu(QString());
    m.viewToggleFold = command(m.foldingMenu, "core.view.toggleFold", viewCategory,
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left));
    connect(m.viewToggleFold, &QAction::triggered, this, &MainWindow::onViewToggleFold);
    m.viewFoldAll = command(m.foldingMenu, "core.view.foldAll", viewCategory,
                            QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
    connect(m.viewFoldAll, &QAction::triggered, this, &MainWindow::onViewFoldAll);
    m.viewUnfoldAll = command(m.foldingMenu, "core.view.unfoldAll", viewCategory,
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_U));
    connect(m.viewUnfoldAll, &QAction::triggered, this, &MainWindow::onViewUnfoldAll);
    m.highlightModeMenu = m.viewMenu->addMenu(QString());
    m.highlightModeGroup = new QActionGroup(this);
    m.highlightModeGroup->setExclusive(true);
    m.highlightNone = exclusive(m.highlightModeMenu, m.highlightModeGroup, "highlightNone");
    connect(m.highlightNone, &QAction::triggered, this, &MainWindow::onViewHighlightNone);
    m.highlightLine = exclusive(m.highlightModeMenu, m.highlightModeGroup, "highlightLine");
    connect(m.highlightLine, &QAction::triggered, this, &MainWindow::onViewHighlightLine);
    m.highlightParagraph = exclusive(m.highlightModeMenu, m.highlightModeGroup, "highlightParagraph");
    connect(m.highlightParagraph, &QAction::triggered, this, &MainWindow::onViewHighlightParagraph);
    m.viewMenu->addSeparator();
    m.viewNextOccurrence = command(m.viewMenu, "core.view.nextOccurrence", viewCategory,
                                   QKeySequence(Qt::ALT | Qt::Key_F3));
    connect(m.viewNextOccurrence, &QAction::triggered, this, &MainWindow::onNextOccurrence);
    m.viewPreviousOccurrence = command(m.viewMenu, "core.view.previousOccurrence", viewCategory,
                                       QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F3));
    connect(m.viewPreviousOccurrence, &QAction::triggered, this, &MainWindow::onPreviousOccurrence);
    m.viewMenu->addSeparator();
    // The default key depends on the platform; see zenModeDefault.
    m.viewZenMode = command(m.viewMenu, "core.view.zenMode", viewCategory, zenModeDefault());
    // Made checkable after command returns, so toggled carries the on or off state to
    // onViewToggleZenMode.
    m.viewZenMode->setCheckable(true);
    connect(m.viewZenMode, &QAction::toggled, this, &MainWindow::onViewToggleZenMode);
    // Also the window's own action, so its key works while the menu bar is hidden.
    addAction(m.viewZenMode);

    // Made here so the Language menu sits between View and About on the bar.
    createLanguageMenu();

    // About
    m.aboutMenu = bar->addMenu(QString());
    // With the About role Qt moves the item into the application menu on macOS.
    m.helpAbout = plain(m.aboutMenu, "about");
    m.helpAbout->setMenuRole(QAction::AboutRole);
    connect(m.helpAbout, &QAction::triggered, this, &MainWindow::onHelpAbout);

    // Logical ids are fixed English names that retranslateUi never changes, so code that looks a
    // menu up by id still finds it after a language switch.
    MainWindowMenuBridge::setMenuLogicalId(m.fileMenu, QStringLiteral("File"));
    MainWindowMenuBridge::setMenuLogicalId(m.editMenu, QStringLiteral("Edit"));
    MainWindowMenuBridge::setMenuLogicalId(m.compareMenu, QStringLiteral("Compare"));
    MainWindowMenuBridge::setMenuLogicalId(m.multiSelectionMenu, QStringLiteral("Multiple Selections"));
    MainWindowMenuBridge::setMenuLogicalId(m.viewMenu, QStringLiteral("View"));
    MainWindowMenuBridge::setMenuLogicalId(m.foldingMenu, QStringLiteral("Folding"));
    MainWindowMenuBridge::setMenuLogicalId(m.highlightModeMenu, QStringLiteral("Highlight Mode"));
    MainWindowMenuBridge::setMenuLogicalId(m.indentGuidesMenu, QStringLiteral("Indentation Guides"));
    MainWindowMenuBridge::setMenuLogicalId(m.languageMenu, QStringLiteral("Language"));
    MainWindowMenuBridge::setMenuLogicalId(m.aboutMenu, QStringLiteral("About"));

    // Exact, case-sensitive words; anything else selects the default.
    const QString highlight =
        settings ? settings->value(QStringLiteral("view/highlightMode"), QStringLiteral("paragraph")).toString()
                 : QStringLiteral("paragraph");
    // Case-sensitive match: a stored "Line" fails both tests and selects paragraph, as does a
    // missing key.
    if (highlight == QLatin1String("none"))
        m.highlightNone->setChecked(true);
    else if (highlight == QLatin1String("line"))
        m.highlightLine->setChecked(true);
    else
        m.highlightParagraph->setChecked(true);
    // Same rule for guides: "real" and "both" are recognised, and anything else, including "Real",
    // selects none.
    const QString guides = settings
                               ? settings->value(QStringLiteral("view/indentGuides"), QStringLiteral("none")).toString()
                               : QStringLiteral("none");
    if (guides == QLatin1String("real"))
        m.indentGuidesReal->setChecked(true);
    else if (guides == QLatin1String("both"))
        m.indentGuidesBoth->setChecked(true);
    else
        m.indentGuidesNone->setChecked(true);

    holdCommandsNotBuiltYet(bar);
    // Connected before the first fill, so every later language change redoes all texts, titles and
    // tab labels.
    connect(this, &MainWindow::interfaceLanguageChanged, this, &MainWindow::retranslateUi);
    // The first fill: every menu and action so far was created with an empty text.
    retranslateUi();
}

void MainWindow::createLanguageMenu()
{
    // The title is set here and set again by retranslateUi from kMenuTexts; the items are rebuilt
    // on each opening.
    d->menus.languageMenu = menuBar()->addMenu(QString());
    connect(d->menus.languageMenu, &QMenu::aboutToShow, this, [this] { populateLanguageMenu(d->menus.languageMenu); });
    d->menus.languageMenu->setTitle(tr("&Language"));
}

void MainWindow::retranslateUi()
{
    // Does nothing once d is gone, so a language change that arrives then has no effect.
    if (!d)
        return;
    BuiltinMenus& m = d->menus;
    for (const MenuText& entry : kMenuTexts) {
        // Null entries, menus not yet made, are skipped.
        if (QMenu* menu = m.*(entry.menu))
            menu->setTitle(tr(entry.source));
    }
    for (const ActionText& entry : kActionTexts) {
        if (QAction* action = m.*(entry.action))
            action->setText(tr(entry.source));
    }
    // Window title, every tab label in every group and the status bar are redone, since they carry
    // translated text outside the menus.
    updateWindowTitleForCurrent();
    for (int g = 0; g < groupCount(); ++g) {
        EditorGroup* group = groupAt(g);
        if (!group || !group->tabWidget)
            continue;
        for (int i = 0; i < group->tabWidget->count(); ++i)
            refreshTabLabel(group, i);
    }
    refreshStatusBarForCurrent();
}

// Runs on each opening of Compare; viewerMode disables every item that needs the current document.
void MainWindow::updateCompareMenuState()
{
    if (!d)
        return;
    EditorGroup* group = activeGroup();
    // -1 when there is no active group or tab widget; editorTabAt is left to decide what that
    // index yields.
    const int index = group && group->tabWidget ? group->tabWidget->currentIndex() : -1;
    const EditorTab* tab = editorTabAt(group, index);
    if (d->menus.compareWithSaved)
        d->menus.compareWithSaved->setEnabled(tab && !tab->path.isEmpty() && !viewerMode);
    if (d->menus.compareWithMenu) {
        d->menus.compareWithMenu->setEnabled(tab && !viewerMode);
        // The submenu and the item that opens it are both disabled, so the entry is greyed out in
        // Compare as well.
        d->menus.compareWithMenu->menuAction()->setEnabled(tab && !viewerMode);
    }
    if (d->menus.compareWithFile)
        d->menus.compareWithFile->setEnabled(tab && !viewerMode);
}

// Example: one group holding one tab gives Split Right off (it needs two tabs), Split Document on,
// and Move to Pane, Merge and Close Group off. Two groups with one tab each turn on Move to Pane,
// Merge and Close Group.
void MainWindow::updateViewMenuState()
{
    if (!d)
        return;
    BuiltinMenus& m = d->menus;
    EditorGroup* group = activeGroup();
    const int n = group && group->tabWidget ? group->tabWidget->count() : 0;
    const bool several = groupCount() > 1;
    if (m.viewSplitRight)
        m.viewSplitRight->setEnabled(n > 1);
    if (m.viewSplitDocument)
        m.viewSplitDocument->setEnabled(n > 0);
    if (m.moveToPaneMenu)
        m.moveToPaneMenu->setEnabled(n > 1 || several);
    if (m.viewMergeGroup)
        m.viewMergeGroup->setEnabled(several);
    if (m.viewCloseGroup)
        m.viewCloseGroup->setEnabled(several);
    // Without a monitoring action there is nothing more to refresh.
    if (!m.viewMonitoring)
        return;
    bool enabled = false;
    bool checked = false;
    const int index = group && group->tabWidget ? group->tabWidget->currentIndex() : -1;
    if (const EditorTab* current = editorTabAt(group, index)) {
        EditorGroup* where = nullptr;
        int at = -1;
        // The document is looked up where it is shown and its path checked on that tab; monitoring
        // is offered only for a document backed by a file.
        if (locateDocument(current->documentId, &where, &at)) {
            const EditorTab* shown = editorTabAt(where, at);
            enabled = shown && !shown->path.isEmpty();
            // Shown checked only when the file watcher exists and reports this document as
            // monitored.
            checked = enabled && d->fileWatch && d->fileWatch->isMonitoring(current->documentId);
        }
    }
    m.viewMonitoring->setEnabled(enabled);
    // Blocks toggled while the check mark is synced, so opening the menu never starts or stops
    // monitoring through onViewToggleMonitoring.
    const QSignalBlocker block(m.viewMonitoring);
    m.viewMonitoring->setChecked(checked);
}

void MainWindow::onHelpAbout()
{
    // A set about hook replaces the built-in dialog entirely.
    if (d && d->menus.hooks.about) {
        d->menus.hooks.about();
        return;
    }
    AboutDialog dialog(this);
    // Plug-in attributions are added only while a plug-in host exists.
    if (d && d->pluginHost)
        dialog.setPluginAttributions(aboutAttributionsOf(*d->pluginHost));
    // Modal: the window waits until the dialog closes.
    dialog.exec();
}

void MainWindow::showShortcutSuppressions()
{
    if (!d || !d->shortcutRegistry)
        return;
    ShortcutRegistry& registry = *d->shortcutRegistry;
    // Taking the pairs empties the registry's pending list, so each conflict is reported once;
    // with none pending, nothing is shown.
    const auto pairs = registry.takeNewSuppressions();
    if (pairs.isEmpty())
        return;
    // Falls back to the raw command id when the registry has no label for it.
    auto labelOr = [&registry](const std::string& id) {
        const QString label = registry.labelFor(id);
        return label.isEmpty() ? QString::fromStdString(id) : label;
    };
    QStringList lines;
    // One line per pair. Example: if Save All lost Ctrl+Alt+S to a command labelled Sync, the line
    // reads that "Save All" is suspended because its shortcut (Ctrl+Alt+S) is already used by
    // "Sync". The key shown is the winner's effective sequence.
    for (const auto& [suppressed, winner] : pairs)
        lines << tr("\"%1\" is suspended: its shortcut (%2) is already used by \"%3\".")
                     .arg(labelOr(suppressed), registry.effectiveSequence(winner), labelOr(winner));
    const QString text = tr("Some keyboard shortcuts were suspended for this session:\n\n%1\n\nYou can rebind them "
                            "in Preferences \u25b8 Shortcuts.")
                             .arg(lines.join(QLatin1Char('\n')));
    // A message sink, when set, takes the object name, title and text in place of a message box.
    if (messageSink) {
        messageSink("shortcutSuppressionNotice", tr("Shortcut conflict"), text);
        return;
    }
    // Modeless and deleted on close, so the notice does not block the window; each call with
    // pending pairs opens a new box.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Shortcut conflict"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("shortcutSuppressionNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace ZOQ
