/*
 * Qt Test suite for the main window's built-in menus and commands: menu titles and order, logical
 * ids and platform roles, checked states read from settings, shortcut registry coverage, running
 * commands by menu and by key, status bar fields, enabling rules, paste variants, shortcut
 * conflict notices and retranslation. init clears the settings store before each test function and
 * data row, so every window starts from defaults unless a test writes settings first. The helpers
 * find menus and actions by their exact displayed text, & mnemonics included, and skip separators
 * when listing titles.
 */
#include <QtTest>

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>

#include "commands/BuiltinMenus.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "commands/PaletteMatching.h"
#include "commands/ShortcutRegistry.h"
#include "services/MainWindowStatusBar.h"
#include "editor/HtmlToMarkdown.h"
#include "editor/IEditorView.h"

using ZOQ::MainWindow;

namespace {

// Collects the text of each non-separator action in menu order, so expected lists leave the
// separators out.
QStringList titles(const QList<QAction*>& actions)
{
    QStringList result;
    for (QAction* action : actions) {
        if (!action->isSeparator())
            result << action->text();
    }
    return result;
}

// Returns the menu of the menu-bar action whose text equals title exactly, mnemonic included, or
// nullptr when none matches.
QMenu* topMenu(MainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// First action in the menu whose text matches exactly, or nullptr when none does.
QAction* find(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The window starts with an untitled editor, so tests expect a current view; the assertion guards
// that.
ZOQ::IEditorView& currentView(MainWindow& window)
{
    ZOQ::IEditorView* view = window.currentEditor();
    Q_ASSERT(view);
    return *view;
}

} // namespace

class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fullMenuBar();
    void logicalIdsAndRoles();
    void checkedStateFromSettings_data();
    void checkedStateFromSettings();
    void everyCommandIsRebindable();
    void storedOverrideIsOnTheActionAtOnce();
    void commandsRunFromMenuAndShortcut();
    void zoomKeysUpdateTheStatusBarAtOnce_data();
    void zoomKeysUpdateTheStatusBarAtOnce();
    void statusBarFollowsTypingMovingAndSelecting();
    void collapseSelectionsKeepsEscapeForTheEditor();
    void viewMenuEnabling();
    void commandsNotBuiltYetStayDisabled();
    void viewTogglesWriteTheirSettings();
    void zenModeHidesAndRestores();
    void pasteReindentsToTheCaret();
    void pasteFallsBackToTheEditor();
    void pasteAsMarkdownOfLargeHtmlPastesText();
    void insertPastedTextUsesTheDocumentLineBreak();
    void suppressionNoticeNamesBothCommands();
    void menusFollowTheInterfaceLanguage();
};

void TestMenus::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TestMenus::init()
{
    // Clearing here stops any test's choices from reaching the next window.
    QSettings().clear();
}

void TestMenus::fullMenuBar()
{
    MainWindow window;
    QStringList top = titles(window.menuBar()->actions());
    // The plug-in start may sort the built-in menus by their priorities.
    for (const char* title : {"&File", "&Edit", "Co&mpare", "&View", "&Language", "&About"})
        QVERIFY2(top.contains(title), qPrintable(top.join(',')));

    // Each QCOMPARE checks the whole menu, so an added, missing or reordered item fails it.
    QCOMPARE(titles(topMenu(window, "&File")->actions()),
             (QStringList{"&New", "&Open...", "&Save", "Save &As...", "Save A&ll", "&Close", "Clos&e All", "&Print...",
                          "Print Pre&view...", "Page Set&up...", "E&xit"}));
    QCOMPARE(titles(topMenu(window, "&Edit")->actions()),
             (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Paste as &Markdown", "Cut &Line", "Select &All",
                          "Multiple &Selections", "&Preferences..."}));
    QMenu* multi = find(topMenu(window, "&Edit"), "Multiple &Selections")->menu();
    QCOMPARE(titles(multi->actions()),
             (QStringList{"Add &Next Occurrence", "Select &All Occurrences", "Add Caret Abo&ve", "Add Caret &Below",
                          "&Collapse to Single Caret"}));
    QCOMPARE(titles(topMenu(window, "Co&mpare")->actions()),
             (QStringList{"Compare Two &Files...", "Compare with Sa&ved", "Compare with File...", "Compare &With"}));
    QMenu* view = topMenu(window, "&View");
    QCOMPARE(titles(view->actions()), (QStringList{"Command &Palette...",
                                                   "&Go to File...",
                                                   "Go to &Symbol...",
                                                   "Go to Symbol in &Workspace...",
                                                   "Split &Right",
                                                   "Split Doc&ument Right",
                                                   "Move to &Pane",
                                                   "Mer&ge Group",
                                                   "C&lose Group",
                                                   "&Word Wrap",
                                                   "&Minimap",
                                                   "&Zoom",
                                                   "Show &Whitespace",
                                                   "Show &End of Line",
                                                   "Highlight Matching &Tag/Block",
                                                   "&Monitoring (tail -f)",
                                                   "&Indentation Guides",
                                                   "Fol&ding",
                                                   "&Highlight Mode",
                                                   "&Next Highlighted Occurrence",
                                                   "&Previous Highlighted Occurrence",
                                                   "&Zen Mode"}));
    QCOMPARE(titles(find(view, "&Zoom")->menu()->actions()),
             (QStringList{"Zoom &In", "Zoom &Out", "&Reset Zoom (100%)"}));
    QCOMPARE(titles(find(view, "Fol&ding")->menu()->actions()),
             (QStringList{"&Toggle Fold", "&Fold All", "&Unfold All"}));
    QCOMPARE(titles(find(view, "&Highlight Mode")->menu()->actions()),
             (QStringList{"&None", "Current &Line", "Whole &Paragraph"}));
    QCOMPARE(titles(find(view, "&Indentation Guides")->menu()->actions()), (QStringList{"&None", "&Real", "&Both"}));
    QCOMPARE(titles(topMenu(window, "&About")->actions()), QStringList{"&About Tarnwick..."});
}

void TestMenus::logicalIdsAndRoles()
{
    MainWindow window;
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    const std::pair<QMenu*, const char*> expected[] = {{m.fileMenu, "File"},
                                                       {m.editMenu, "Edit"},
                                                       {m.compareMenu, "Compare"},
                                                       {m.multiSelectionMenu, "Multiple Selections"},
                                                       {m.viewMenu, "View"},
                                                       {m.foldingMenu, "Folding"},
                                                       {m.highlightModeMenu, "Highlight Mode"},
                                                       {m.indentGuidesMenu, "Indentation Guides"},
                                                       {m.languageMenu, "Language"},
                                                       {m.aboutMenu, "About"}};
    // Each built-in menu's action carries a stable logical id in the zoqMenuLogicalId property
    // that does not depend on its displayed title.
    for (const auto& [menu, id] : expected)
        QCOMPARE(menu->menuAction()->property("zoqMenuLogicalId").toString(), QString::fromLatin1(id));
    // The Zoom submenu has no logical id at all.
    QVERIFY(!m.zoomMenu->menuAction()->property("zoqMenuLogicalId").isValid());
    // Qt uses these roles to place Preferences and About where the platform expects them.
    QCOMPARE(m.editPreferences->menuRole(), QAction::PreferencesRole);
    QCOMPARE(m.helpAbout->menuRole(), QAction::AboutRole);
    QVERIFY(window.actions().contains(m.viewZenMode));
}

void TestMenus::checkedStateFromSettings_data()
{
    QTest::addColumn<QString>("highlightMode");
    QTest::addColumn<QString>("guides");
    QTest::addColumn<QString>("checkedHighlight");
    QTest::addColumn<QString>("checkedGuides");
    // An empty store gives paragraph highlighting and no indentation guides.
    QTest::newRow("empty store") << ""
                                 << ""
                                 << "highlightParagraph"
                                 << "indentGuidesNone";
    // Matching is case-sensitive: "Line" is not recognised and falls back to the paragraph
    // default, while "both" is taken.
    QTest::newRow("capital Line") << "Line"
                                  << "both"
                                  << "highlightParagraph"
                                  << "indentGuidesBoth";
    QTest::newRow("line and real") << "line"
                                   << "real"
                                   << "highlightLine"
                                   << "indentGuidesReal";
    // An unknown guides value such as "all" falls back to no guides.
    QTest::newRow("none and junk") << "none"
                                   << "all"
                                   << "highlightNone"
                                   << "indentGuidesNone";
}

void TestMenus::checkedStateFromSettings()
{
    QFETCH(QString, highlightMode);
    QFETCH(QString, guides);
    QFETCH(QString, checkedHighlight);
    QFETCH(QString, checkedGuides);
    {
        QSettings settings;
        // An empty column leaves the key unset instead of storing an empty string.
        if (!highlightMode.isEmpty())
            settings.setValue("view/highlightMode", highlightMode);
        if (!guides.isEmpty())
            settings.setValue("view/indentGuides", guides);
    }
    MainWindow window;
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    QCOMPARE(m.highlightModeGroup->checkedAction()->objectName(), checkedHighlight);
    QCOMPARE(m.indentGuidesGroup->checkedAction()->objectName(), checkedGuides);
    // Only in the empty-store row: every checked built-in action is one of the two defaults or
    // pair highlighting, which is on by default.
    if (highlightMode.isEmpty()) {
        QStringList checked;
        // The built-in menus' own checkable actions (plug-ins and the Language menu add theirs).
        const QList<QMenu*> builtIn{m.viewMenu, m.indentGuidesMenu, m.highlightModeMenu, m.editMenu, m.fileMenu};
        for (QMenu* menu : builtIn) {
            for (QAction* action : menu->actions()) {
                if (action->isChecked())
                    checked << action->objectName();
            }
        }
        checked.sort();
        QCOMPARE(checked, (QStringList{"highlightParagraph", "indentGuidesNone", "pairHighlight"}));
    }
}

void TestMenus::everyCommandIsRebindable()
{
    MainWindow window;
    ZOQ::ShortcutRegistry* registry = window.shortcutRegistry();
    QVERIFY(registry);
    QStringList ids;
    for (const auto& row : registry->rows()) {
        // Counts the core command ids, leaving out those under core.edit.trigger, and expects
        // exactly 39.
        if (QString::fromStdString(row.id).startsWith("core.")
            && !QString::fromStdString(row.id).startsWith("core.edit.trigger"))
            ids << QString::fromStdString(row.id);
    }
    QCOMPARE(ids.size(), 39);
    // Nothing in the menus carries a key the registry does not manage.
    const auto stray = registry->unregisteredShortcuts(window.menuBar()->actions());
    QVERIFY2(stray.isEmpty(), stray.isEmpty() ? "" : qPrintable(stray.first().second));
    // The built-in bindings cause no suppressions among themselves.
    QVERIFY(registry->takeNewSuppressions().isEmpty());
    // Standard keys come from the platform's own bindings.
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    // Save takes every platform binding; Cut is compared with the single sequence QKeySequence
    // builds from the standard key; Preferences has a fixed Ctrl+Comma.
    QCOMPARE(m.fileSave->shortcuts(), QKeySequence::keyBindings(QKeySequence::Save));
    QCOMPARE(m.editCut->shortcuts(), QList<QKeySequence>{QKeySequence(QKeySequence::Cut)});
    QCOMPARE(m.editPreferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(registry->labelFor("core.file.open"), QStringLiteral("Open"));
}

void TestMenus::storedOverrideIsOnTheActionAtOnce()
{
    {
        MainWindow window;
        // The override is stored, and a window built later has it on the action from the start.
        QVERIFY(window.shortcutRegistry()->applyOverride("core.file.saveAll", "Ctrl+Alt+Shift+F9"));
    }
    MainWindow window;
    QCOMPARE(window.privateState()->menus.fileSaveAll->shortcut(), QKeySequence("Ctrl+Alt+Shift+F9"));
}

void TestMenus::commandsRunFromMenuAndShortcut()
{
    MainWindow window;
    window.show();
    window.activateWindow();
    // Keyboard shortcuts need an active window with the editor focused.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ZOQ::IEditorView& view = currentView(window);
    view.setText("alpha beta\n");
    QWidget* editor = view.nativeHost();
    editor->setFocus();

    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    // From the menu
    m.editSelectAll->trigger();
    QCOMPARE(view.selectedText(), std::string("alpha beta\n"));
    m.viewZoomIn->trigger();
    QVERIFY(view.zoomPercent() > 100);
    m.viewZoomReset->trigger();
    QCOMPARE(view.zoomPercent(), 100);

    // From the keyboard, through the registry's bindings
    view.setSelection({0, 0});
    QTest::keySequence(editor, m.viewZoomIn->shortcut());
    QVERIFY(view.zoomPercent() > 100);
    // Ctrl+0 resets the zoom under the default bindings; after the override below, Ctrl+Alt+F8
    // does it instead.
    QTest::keySequence(editor, QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(view.zoomPercent(), 100);

    // A rebound command follows its new key at once.
    QVERIFY(window.shortcutRegistry()->applyOverride("core.view.zoomReset", "Ctrl+Alt+F8"));
    QTest::keySequence(editor, m.viewZoomIn->shortcut());
    QTest::keySequence(editor, QKeySequence("Ctrl+Alt+F8"));
    QCOMPARE(view.zoomPercent(), 100);

    // Add Next Occurrence, then Escape collapses the carets in the editor itself.
    view.setSelection({0, 5});
    QTest::keySequence(editor, QKeySequence(Qt::CTRL | Qt::Key_D));
    QCOMPARE(view.selectionRanges().size(), std::size_t(1)); // "alpha" occurs once
    const int tabsBefore = window.activeTabs()->count();
    // Window-level shortcuts still reach their actions while the editor has focus: New adds a tab.
    QTest::keySequence(editor, m.fileNew->shortcut());
    QCOMPARE(window.activeTabs()->count(), tabsBefore + 1);
}

void TestMenus::zoomKeysUpdateTheStatusBarAtOnce_data()
{
    QTest::addColumn<QKeySequence>("in");
    QTest::addColumn<QKeySequence>("out");
    // The window's commands, and the editor's own keypad keys.
    QTest::newRow("commands") << QKeySequence(QKeySequence::ZoomIn) << QKeySequence(QKeySequence::ZoomOut);
    // The keypad plus and minus are handled by the editor itself, not by window commands.
    QTest::newRow("keypad") << QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)
                            << QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus);
}

// The zoom field follows the keys without the caret moving.
void TestMenus::zoomKeysUpdateTheStatusBarAtOnce()
{
    QFETCH(QKeySequence, in);
    QFETCH(QKeySequence, out);
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ZOQ::IEditorView& view = currentView(window);
    view.setText("alpha beta\n");
    QWidget* editor = view.nativeHost();
    editor->setFocus();
    QLabel* zoom = window.documentStatusBar()->zoomLabel();
    QCOMPARE(zoom->text(), QStringLiteral("Zoom: 100%"));
    const ZOQ::EditorPosition caret = view.caretPosition();

    QTest::keySequence(editor, in);
    QVERIFY(view.zoomPercent() > 100);
    // The label may update after the key event, so its text is polled.
    QTRY_COMPARE(zoom->text(), QStringLiteral("Zoom: %1%").arg(view.zoomPercent()));
    QTest::keySequence(editor, out);
    QTest::keySequence(editor, out);
    QVERIFY(view.zoomPercent() < 100);
    QTRY_COMPARE(zoom->text(), QStringLiteral("Zoom: %1%").arg(view.zoomPercent()));
    // Zooming must not move the caret.
    QCOMPARE(view.caretPosition().offset, caret.offset);
}

// Real keys typed, moving and selecting: the caret and length fields show
// where the caret is, and their whole text fits the room the bar gives them
// (their size is fixed, so a new text does not lay the bar out again).
void TestMenus::statusBarFollowsTypingMovingAndSelecting()
{
    MainWindow window;
    window.resize(1200, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ZOQ::IEditorView& view = currentView(window);
    view.setText("alpha\nbeta\n");
    QWidget* editor = view.nativeHost();
    editor->setFocus();
    QLabel* caret = window.documentStatusBar()->caretLabel();
    QLabel* length = window.documentStatusBar()->lengthLabel();
    // A label fits when it is visible and at least as wide as its text and as tall as one line of
    // its font.
    auto fits = [](QLabel* label) {
        return label->isVisible() && label->width() >= label->fontMetrics().horizontalAdvance(label->text())
               && label->height() >= label->fontMetrics().height();
    };
    struct Step {
        QKeySequence keys;
        QString typed;
        QString caretText;
        QString lengthText;
        std::string selected;
    };
    const std::vector<Step> steps = {
        {QKeySequence(Qt::CTRL | Qt::Key_End), {}, "Ln 3, Col 1, Pos 11", "Length: 11, Lines: 3"},
        {{}, "x", "Ln 3, Col 2, Pos 12", "Length: 12, Lines: 3"},
        {{}, "yz 123456789", "Ln 3, Col 14, Pos 24", "Length: 24, Lines: 3"},
        {QKeySequence(Qt::Key_Up), {}, "Ln 2, Col 5, Pos 10", "Length: 24, Lines: 3"},
        {QKeySequence(Qt::Key_Home), {}, "Ln 2, Col 1, Pos 6", "Length: 24, Lines: 3"},
        {QKeySequence(Qt::SHIFT | Qt::Key_Right), {}, "Ln 2, Col 2, Pos 7", "Length: 24, Lines: 3", "b"},
        {QKeySequence(Qt::SHIFT | Qt::Key_Down), {}, "Ln 3, Col 2, Pos 12", "Length: 24, Lines: 3", "beta\nx"},
        {{}, "Q", "Ln 2, Col 2, Pos 7", "Length: 19, Lines: 2"},
        {QKeySequence(Qt::Key_Backspace), {}, "Ln 2, Col 1, Pos 6", "Length: 18, Lines: 2"},
    };
    // The bar's height is taken once, and each step must leave it unchanged.
    const int barHeight = window.statusBar()->height();
    for (const Step& step : steps) {
        if (!step.keys.isEmpty())
            QTest::keySequence(editor, step.keys);
        for (const QChar c : step.typed)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTRY_COMPARE(caret->text(), step.caretText);
        QCOMPARE(length->text(), step.lengthText);
        QCOMPARE(view.selectedText(), step.selected);
        QCoreApplication::processEvents();
        QVERIFY2(fits(caret), qPrintable(caret->text()));
        QVERIFY2(fits(length), qPrintable(length->text()));
        // The caret label's centre must lie within the status bar.
        QVERIFY(window.statusBar()->geometry().contains(caret->mapTo(&window, caret->rect().center())));
        QCOMPARE(window.statusBar()->height(), barHeight);
    }
}

void TestMenus::collapseSelectionsKeepsEscapeForTheEditor()
{
    MainWindow window;
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    // Escape is a widget shortcut on the action and is kept out of the registry, so it is neither
    // rebindable nor listed.
    QCOMPARE(m.editCollapseSelections->shortcut(), QKeySequence(Qt::Key_Escape));
    QCOMPARE(m.editCollapseSelections->shortcutContext(), Qt::WidgetShortcut);
    QVERIFY(!window.shortcutRegistry()->knowsAction(m.editCollapseSelections));
    for (const auto& row : window.shortcutRegistry()->rows())
        QVERIFY(row.label != QStringLiteral("Collapse to Single Caret"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy triggered(m.editCollapseSelections, &QAction::triggered);
    QTest::keyClick(currentView(window).nativeHost(), Qt::Key_Escape);
    // Escape pressed in the editor stays with the editor and does not fire the action.
    QCOMPARE(triggered.count(), 0);
}

void TestMenus::viewMenuEnabling()
{
    MainWindow window;
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    // The enabling rules run on aboutToShow. With one group and one tab, Split Right, Move to
    // Pane, Merge and Close Group are off, while Split Document Right is on.
    emit m.viewMenu->aboutToShow();
    QVERIFY(!m.viewSplitRight->isEnabled());
    QVERIFY(m.viewSplitDocument->isEnabled());
    QVERIFY(!m.moveToPaneMenu->isEnabled());
    QVERIFY(!m.viewMergeGroup->isEnabled());
    QVERIFY(!m.viewCloseGroup->isEnabled());
    QVERIFY(!m.viewMonitoring->isEnabled()); // untitled
    QVERIFY(!m.viewMonitoring->isChecked());

    emit m.compareMenu->aboutToShow();
    QVERIFY(!m.compareWithSaved->isEnabled());
    QVERIFY(m.compareWithMenu->menuAction()->isEnabled()); // the untitled document is current
    QVERIFY(m.compareWithFile->isEnabled());
    {
        MainWindow comparing;
        const ZOQ::BuiltinMenus& c = comparing.privateState()->menus;
        // Once a comparison is current, the compare-with items turn off and only Compare Two Files
        // stays on.
        comparing.openCompareWindow("l", "r", "a\n", "b\n", {}, {}, {}, false, false);
        emit c.compareMenu->aboutToShow();
        QVERIFY(!c.compareWithMenu->menuAction()->isEnabled()); // a comparison is current
        QVERIFY(!c.compareWithFile->isEnabled());
        QVERIFY(c.compareTwoFiles->isEnabled());
    }

    // A second group enables merging, closing and moving to a pane.
    window.addEditorGroup();
    emit m.viewMenu->aboutToShow();
    QVERIFY(m.viewMergeGroup->isEnabled());
    QVERIFY(m.viewCloseGroup->isEnabled());
    QVERIFY(m.moveToPaneMenu->isEnabled());
}

// A command held as not built yet is shown but cannot run: not from the menu,
// the window's updates, the palette or its keys. Every command is built now, so
// the test holds the print commands itself.
void TestMenus::commandsNotBuiltYetStayDisabled()
{
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ZOQ::BuiltinMenus& m = window.privateState()->menus;
    int ran = 0;
    // The list of commands not built yet is empty, so the test holds the print commands itself.
    QVERIFY(ZOQ::kCommandsNotBuiltYet.empty());
    constexpr std::string_view printCommands[] = {"core.file.print", "core.file.printPreview", "core.file.pageSetup"};
    ZOQ::holdCommandsNotBuiltYet(window.menuBar(), printCommands);
    m.hooks.print = [&ran] { ++ran; };
    const QList<QAction*> held{m.filePrint, m.filePrintPreview, m.filePageSetup};
    window.updateEditActionsForActiveDoc(); // enables Print for an editor, but not now
    emit m.compareMenu->aboutToShow();
    emit m.fileMenu->aboutToShow();
    for (QAction* action : held) {
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        // While a command is held, enabling its action does not stick.
        action->setEnabled(true);
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    }
    // The compare commands are built: live, in the menu and the palette.
    QVERIFY(m.compareMenu->menuAction()->isEnabled());
    for (QAction* action : {m.compareTwoFiles, m.compareWithFile, m.compareWithMenu->menuAction()})
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(m.fileSave->isEnabled());

    QWidget* editor = currentView(window).nativeHost();
    editor->setFocus();
    // A key a user gave one does nothing either.
    m.filePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    QTest::keySequence(editor, m.filePrint->shortcut());
    m.filePrint->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(ran, 0);

    int listed = 0;
    // The palette still lists the held actions, each marked disabled; at least three such entries
    // must be found.
    for (const ZOQ::PaletteEntry& entry : ZOQ::palette::collectMenuActions(window.menuBar())) {
        if (held.contains(entry.action)) {
            ++listed;
            QVERIFY2(!entry.enabled, qPrintable(entry.label));
        }
    }
    QVERIFY(listed >= 3);
}

void TestMenus::viewTogglesWriteTheirSettings()
{
    MainWindow window;
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    ZOQ::IEditorView& view = currentView(window);
    // Each toggle applies to the current view at once and writes its setting.
    m.viewWordWrap->setChecked(true);
    QVERIFY(view.isWordWrapEnabled());
    m.viewWhitespace->setChecked(true);
    QVERIFY(view.isWhitespaceVisible());
    m.viewEol->setChecked(true);
    QVERIFY(view.isEolVisible());
    m.indentGuidesBoth->trigger();
    QCOMPARE(view.indentationGuides(), ZOQ::IEditorView::IndentGuideMode::Both);
    m.highlightLine->trigger();
    QCOMPARE(view.paragraphHighlightMode(), ZOQ::IEditorView::HighlightMode::Line);
    m.viewPairHighlight->setChecked(false);

    QSettings settings;
    QCOMPARE(settings.value("view/wordWrap").toBool(), true);
    QCOMPARE(settings.value("view/showWhitespace").toBool(), true);
    QCOMPARE(settings.value("view/showEol").toBool(), true);
    QCOMPARE(settings.value("view/indentGuides").toString(), QStringLiteral("both"));
    QCOMPARE(settings.value("view/highlightMode").toString(), QStringLiteral("line"));
    QCOMPARE(settings.value("view/pairHighlight").toBool(), false);

    // The next window starts with what was chosen.
    MainWindow next;
    const ZOQ::BuiltinMenus& n = next.privateState()->menus;
    QVERIFY(n.viewWordWrap->isChecked());
    QVERIFY(n.indentGuidesBoth->isChecked());
    QVERIFY(n.highlightLine->isChecked());
    QVERIFY(!n.viewPairHighlight->isChecked());
}

void TestMenus::zenModeHidesAndRestores()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    QVERIFY(window.menuBar()->isVisible());
    m.viewZenMode->setChecked(true);
    // Zen mode hides the menu bar and the tab bar, and turning it off brings both back without
    // maximizing the window.
    QVERIFY(!window.menuBar()->isVisible());
    QVERIFY(!window.activeTabs()->tabBar()->isVisible());
    window.onViewToggleZenMode(true); // a second time changes nothing
    QVERIFY(window.privateState()->zen.active);
    m.viewZenMode->setChecked(false);
    QVERIFY(window.menuBar()->isVisible());
    QVERIFY(window.activeTabs()->tabBar()->isVisible());
    QVERIFY(!window.isMaximized());
}

void TestMenus::pasteReindentsToTheCaret()
{
    MainWindow window;
    ZOQ::IEditorView& view = currentView(window);
    view.setLineEndingMode(ZOQ::plugin::LineEnding::Windows);
    // Caret after the tab of a blank first line: the pasted lines are indented to that tab, the
    // four spaces are dropped, and breaks become "\r\n" for Windows mode.
    view.setText("\t\r\nend");
    view.setSelection({1, 1}); // after the tab of the otherwise empty first line
    QGuiApplication::clipboard()->setText("first()\n    second()");
    window.onEditPaste();
    QCOMPARE(view.text(), std::string("\tfirst()\r\n\tsecond()\r\nend"));
    // The caret ends after the pasted text, and a single undo removes the whole paste.
    QCOMPARE(view.caretPosition().offset, std::int64_t(std::string("\tfirst()\r\n\tsecond()").size()));
    view.undo();
    QCOMPARE(view.text(), std::string("\t\r\nend"));
}

void TestMenus::pasteFallsBackToTheEditor()
{
    MainWindow window;
    ZOQ::IEditorView& view = currentView(window);
    view.setText("x = 1");
    view.setSelection({3, 3}); // after a non-blank character
    // false means the paste falls back to the editor: here the caret follows a non-blank
    // character; next comes single-line text, then smartPaste turned off.
    QVERIFY(!window.pasteReindented(view, "a\n    b", 0));
    view.setSelection({0, 0});
    QVERIFY(!window.pasteReindented(view, "single line", 0));
    QSettings().setValue("plugins/org.zoq.indentation/smartPaste", false);
    QVERIFY(!window.pasteReindented(view, "a\n    b", 0));
    QSettings().setValue("plugins/org.zoq.indentation/smartPaste", true);
    QVERIFY(window.pasteReindented(view, "tail\n", 0)); // its only break still re-indents
    // A read-only view takes no paste as Markdown.
    view.setReadOnly(true);
    const std::string before = view.text();
    QGuiApplication::clipboard()->setText("never");
    window.onEditPasteAsMarkdown();
    QCOMPARE(view.text(), before);
}

// Large HTML would hold the window up while it converts: its plain text is
// pasted instead, and the status bar says why.
void TestMenus::pasteAsMarkdownOfLargeHtmlPastesText()
{
    MainWindow window;
    ZOQ::IEditorView& view = currentView(window);
    auto offer = [](const QString& html, const QString& text) {
        auto* data = new QMimeData;
        data->setHtml(html);
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    offer("<ul><li>one</li><li>two</li></ul>", "one\ntwo");
    window.onEditPasteAsMarkdown();
    const QString converted = QString::fromStdString(view.text());
    QVERIFY2(converted.contains(QRegularExpression("^[-*] one$", QRegularExpression::MultilineOption)),
             qPrintable(converted));
    QVERIFY(!window.lastDocumentStatus().contains("too large"));

    QString html = "<ul>";
    QString text;
    // Items are added until the HTML is longer than kHtmlToMarkdownPasteLimit, so the offered HTML
    // is over the limit.
    for (int i = 0; html.size() <= ZOQ::kHtmlToMarkdownPasteLimit; ++i) {
        html += QStringLiteral("<li>item %1</li>").arg(i);
        text += QStringLiteral("item %1\n").arg(i);
    }
    html += "</ul>";
    view.setText("");
    offer(html, text);
    window.onEditPasteAsMarkdown();
    // Over the limit, the clipboard's plain text is pasted as it is, and the status says the HTML
    // was too large to convert.
    QCOMPARE(QString::fromStdString(view.text()), text);
    QVERIFY2(window.lastDocumentStatus().contains("too large to convert"), qPrintable(window.lastDocumentStatus()));
}

void TestMenus::insertPastedTextUsesTheDocumentLineBreak()
{
    MainWindow window;
    ZOQ::IEditorView& view = currentView(window);
    view.setLineEndingMode(ZOQ::plugin::LineEnding::Macintosh);
    view.setText("");
    // In Macintosh mode "\r\n", "\r" and "\n" each become "\r".
    QVERIFY(window.insertPastedText(view, "a\r\nb\rc\nd"));
    QCOMPARE(view.text(), std::string("a\rb\rc\rd"));
}

void TestMenus::suppressionNoticeNamesBothCommands()
{
    MainWindow window;
    QStringList shown;
    window.setMessageSink([&shown](const char* id, const QString& title, const QString& text) {
        shown << QString::fromLatin1(id) << title << text;
    });
    auto* plugin = new QAction("Plug-in Save", &window);
    // The plug-in command asks for the key that Save All uses; the registry suspends it and queues
    // a notice naming both commands.
    window.shortcutRegistry()->enrolPluginCommand(
        "p.save", plugin, "Tools", window.shortcutRegistry()->effectiveSequence("core.file.saveAll").toStdString());
    QVERIFY(shown.isEmpty()); // queued: one notice per burst
    // The sink receives three values: the message id, the title and the text.
    QTRY_COMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0), QStringLiteral("shortcutSuppressionNotice"));
    QCOMPARE(shown.at(1), QStringLiteral("Shortcut conflict"));
    QVERIFY(shown.at(2).contains(
        "\"Plug-in Save\" is suspended: its shortcut (Ctrl+Alt+S) is already used by \"Save All\"."));
}

void TestMenus::menusFollowTheInterfaceLanguage()
{
    MainWindow window;
    const ZOQ::BuiltinMenus& m = window.privateState()->menus;
    m.fileMenu->setTitle("stale");
    m.editUndo->setText("stale");
    // A LanguageChange event makes the window set the menu titles and action texts again,
    // replacing the "stale" values.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(m.fileMenu->title(), QStringLiteral("&File"));
    QCOMPARE(m.editUndo->text(), QStringLiteral("&Undo"));
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
