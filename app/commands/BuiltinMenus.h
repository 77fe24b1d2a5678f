#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QMenu;

namespace ZOQ {

// Menu commands (action or menu object names) whose feature is not in the
// program yet: shown, but disabled for good, in the menus, the palette and
// for their keys. Whoever builds one of them deletes its line.
// Empty while every menu command is built.
inline constexpr std::array<std::string_view, 0> kCommandsNotBuiltYet{};

// Disables the actions and menus named in `ids` below `root` and keeps them
// disabled whatever enables them later.
void holdCommandsNotBuiltYet(QWidget* root, std::span<const std::string_view> ids = kCommandsNotBuiltYet);

// The main window's own menus and actions, null until createMenus has run,
// plus the hooks through which actions reach parts of the window that are
// built elsewhere (printing, comparing, preferences). An unset hook does nothing.
struct BuiltinMenus {
    struct Hooks {
        std::function<void()> print;
        std::function<void()> printPreview;
        std::function<void()> pageSetup;
        std::function<void()> compareTwoFiles;
        std::function<void()> compareWithSaved;
        std::function<void()> compareWithFile;
        std::function<void(QMenu*)> populateCompareWith;
        std::function<void()> preferences;
        std::function<void()> about;
        // Whether the current tab is a compare tab; Copy and Select All stay
        // enabled there, and act on it through compareCopy / compareSelectAll.
        std::function<bool()> currentIsCompare;
        std::function<void()> compareCopy;
        std::function<void()> compareSelectAll;
        // Hands whitespace, end-of-line and guide state to compare tabs.
        std::function<void()> pushViewAidsToCompareTabs;
        // Whether the file watcher follows a document in tail mode.
        std::function<bool(std::uint64_t)> isMonitoring;
    };

    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* compareMenu = nullptr;
    QMenu* compareWithMenu = nullptr;
    QMenu* multiSelectionMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* moveToPaneMenu = nullptr;
    QMenu* zoomMenu = nullptr;
    QMenu* indentGuidesMenu = nullptr;
    QMenu* foldingMenu = nullptr;
    QMenu* highlightModeMenu = nullptr;
    QMenu* languageMenu = nullptr;
    QMenu* aboutMenu = nullptr;

    QAction* fileNew = nullptr;
    QAction* fileOpen = nullptr;
    QAction* fileSave = nullptr;
    QAction* fileSaveAs = nullptr;
    QAction* fileSaveAll = nullptr;
    QAction* fileClose = nullptr;
    QAction* fileCloseAll = nullptr;
    QAction* filePrint = nullptr;
    QAction* filePrintPreview = nullptr;
    QAction* filePageSetup = nullptr;
    QAction* fileExit = nullptr;

    QAction* editUndo = nullptr;
    QAction* editRedo = nullptr;
    QAction* editCut = nullptr;
    QAction* editCopy = nullptr;
    QAction* editPaste = nullptr;
    QAction* editPasteAsMarkdown = nullptr;
    QAction* editCutLine = nullptr;
    QAction* editSelectAll = nullptr;
    QAction* editAddNextOccurrence = nullptr;
    QAction* editSelectAllOccurrences = nullptr;
    QAction* editAddCaretAbove = nullptr;
    QAction* editAddCaretBelow = nullptr;
    QAction* editCollapseSelections = nullptr;
    QAction* editPreferences = nullptr;

    QAction* compareTwoFiles = nullptr;
    QAction* compareWithSaved = nullptr;
    QAction* compareWithFile = nullptr;

    QAction* viewCommandPalette = nullptr;
    QAction* viewGoToFile = nullptr;
    QAction* viewGoToSymbol = nullptr;
    QAction* viewGoToWorkspaceSymbol = nullptr;
    QAction* viewSplitRight = nullptr;
    QAction* viewSplitDocument = nullptr;
    QAction* viewMergeGroup = nullptr;
    QAction* viewCloseGroup = nullptr;
    QAction* viewWordWrap = nullptr;
    QAction* viewMinimap = nullptr;
    QAction* viewZoomIn = nullptr;
    QAction* viewZoomOut = nullptr;
    QAction* viewZoomReset = nullptr;
    QAction* viewWhitespace = nullptr;
    QAction* viewEol = nullptr;
    QAction* viewPairHighlight = nullptr;
    QAction* viewMonitoring = nullptr;
    QAction* indentGuidesNone = nullptr;
    QAction* indentGuidesReal = nullptr;
    QAction* indentGuidesBoth = nullptr;
    QAction* viewToggleFold = nullptr;
    QAction* viewFoldAll = nullptr;
    QAction* viewUnfoldAll = nullptr;
    QAction* highlightNone = nullptr;
    QAction* highlightLine = nullptr;
    QAction* highlightParagraph = nullptr;
    QAction* viewNextOccurrence = nullptr;
    QAction* viewPreviousOccurrence = nullptr;
    QAction* viewZenMode = nullptr;

    QAction* helpAbout = nullptr;

    QActionGroup* indentGuidesGroup = nullptr;
    QActionGroup* highlightModeGroup = nullptr;

    Hooks hooks;
};

// Distraction-free view: what it hid and how the window was before.
struct ZenModeState {
    bool active = false;
    bool wasMaximized = false;
    QList<QPointer<QWidget>> hiddenWidgets;
};

} // namespace ZOQ
