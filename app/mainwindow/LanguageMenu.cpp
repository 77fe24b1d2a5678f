/*
 * Manages document languages for the main window: it fills the Language menu from the syntax
 * controller's entries and applies menu choices, detection and catalog changes to every view of a
 * document. Each tab records whether its language was chosen and which id, and that choice is
 * pushed to the tab's main, minimap and minimap-preview views alike. A chosen language survives a
 * path change; detection runs only for tabs without a choice. Every change of language is followed
 * by resolveEffectiveIndent.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "syntax/SyntaxController.h"

namespace ZOQ {

namespace {

// The language of a menu choice goes to the document of the active group's
// current tab; a plug-in tab or no tab takes none.
std::uint64_t menuTargetDocument(const MainWindow& window)
{
    MainWindow::EditorGroup* group = window.activeGroup();
    if (!group)
        return 0;
    const MainWindow::EditorTab* tab = window.editorTabAt(group,
                                                          group->tabWidget ? group->tabWidget->currentIndex() : -1);
    // Zero means no document, and the menu handlers check for it before applying anything.
    return tab ? tab->documentId : 0;
}

} // namespace

void MainWindow::populateLanguageMenu(QMenu* menu)
{
    // The menu is remembered even when no controller exists yet, so onLanguageCatalogChanged can
    // refill it later.
    if (menu)
        languageMenu = menu;
    if (!menu || !d || !d->syntaxController)
        return;
    // The menu is rebuilt on each call, so its checks reflect the active view's current colorizer.
    menu->clear();
    const IEditorView* current = currentEditor();
    const std::string currentId = current ? current->colorizerId() : std::string();
    // The exclusive group keeps one entry checked; None is checked when the view has no colorizer
    // id.
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);

    QAction* none = menu->addAction(tr("None"));
    none->setCheckable(true);
    none->setChecked(currentId.empty());
    none->setActionGroup(group);
    // The target document is looked up when the action fires, not when the menu is built. None
    // applies an empty id, which is recorded as an explicit choice of no language.
    connect(none, &QAction::triggered, this, [this] {
        if (const std::uint64_t document = menuTargetDocument(*this))
            applyLanguageToDocument(document, QString());
    });
    menu->addSeparator();
    for (const syntax::ColorizerEntry& entry : d->syntaxController->entries()) {
        QAction* action = menu->addAction(QString::fromStdString(entry.name));
        action->setCheckable(true);
        action->setChecked(entry.id == currentId);
        action->setActionGroup(group);
        action->setData(QString::fromStdString(entry.id));
        const QString id = QString::fromStdString(entry.id);
        connect(action, &QAction::triggered, this, [this, id] {
            if (const std::uint64_t document = menuTargetDocument(*this))
                applyLanguageToDocument(document, id);
        });
    }
}

std::vector<IEditorView*> MainWindow::viewsOfTab(const EditorTab& tab)
{
    std::vector<IEditorView*> views;
    // Collects whichever of the main view and the two minimap views exist, so that all of them
    // show the same language.
    for (IEditorView* view : {tab.view.get(), tab.minimapView.get(), tab.minimapPreviewView.get()}) {
        if (view)
            views.push_back(view);
    }
    return views;
}

void MainWindow::applyTabLanguageToView(const EditorTab& tab, IEditorView& view)
{
    if (!d || !d->syntaxController)
        return;
    SyntaxController& controller = *d->syntaxController;
    // An explicit choice of no language clears the colorizer instead of detecting one.
    if (tab.hasChosenLanguage && tab.chosenLanguageId.empty()) {
        controller.applyById(view, QString());
        return;
    }
    // A chosen id that is missing from the catalog falls through to detection, while the tab keeps
    // its recorded choice.
    if (tab.hasChosenLanguage && controller.catalog().findById(tab.chosenLanguageId)) {
        controller.applyById(view, QString::fromStdString(tab.chosenLanguageId));
        return;
    }
    // Detection reads the view's own first line, so that a script known only
    // by its "#!" line keeps its language.
    controller.redetect(view, tab.path);
}

void MainWindow::applyLanguageToDocument(std::uint64_t documentId, const QString& id)
{
    // Does nothing for a document that has no tab.
    if (!d || !d->syntaxController || !tabForDocument(documentId))
        return;
    const std::string chosen = id.toStdString();
    forEachViewOfDocument(documentId, [this, &id, &chosen](EditorTab& tab) {
        tab.hasChosenLanguage = true;
        tab.chosenLanguageId = chosen;
        for (IEditorView* view : viewsOfTab(tab))
            d->syntaxController->applyById(*view, id);
    });
    // A language can bring its own indentation defaults.
    resolveEffectiveIndent(documentId);
    // Only the active document's edit actions are refreshed.
    if (d->activeDocumentId() == documentId)
        updateEditActionsForActiveDoc();
}

void MainWindow::autoDetectLanguageForDocument(std::uint64_t documentId)
{
    if (!d || !d->syntaxController || !tabForDocument(documentId))
        return;
    // Clearing the recorded choice lets later path changes detect the language again.
    forEachViewOfDocument(documentId, [this](EditorTab& tab) {
        tab.hasChosenLanguage = false;
        tab.chosenLanguageId.clear();
        for (IEditorView* view : viewsOfTab(tab))
            d->syntaxController->redetect(*view, tab.path);
    });
    resolveEffectiveIndent(documentId);
}

void MainWindow::detectLanguageForNewPath(std::uint64_t documentId)
{
    if (!d || !d->syntaxController || !tabForDocument(documentId))
        return;
    bool detected = false;
    forEachViewOfDocument(documentId, [this, &detected](EditorTab& tab) {
        // Tabs with a chosen language keep it across a new path; indentation is resolved only if
        // at least one tab was detected again.
        if (tab.hasChosenLanguage)
            return;
        for (IEditorView* view : viewsOfTab(tab))
            d->syntaxController->redetect(*view, tab.path);
        detected = true;
    });
    if (detected)
        resolveEffectiveIndent(documentId);
}

void MainWindow::onLanguageCatalogChanged(const QString& id)
{
    // The pair rules cached for a language may be the ones just replaced.
    if (d && d->pairHighlight) {
        d->pairHighlight->invalidateRules();
        refreshPairHighlight();
    }
    if (!d || !d->syntaxController || id.isEmpty())
        return;
    const std::string wanted = id.toStdString();
    const bool present = d->syntaxController->catalog().findById(wanted) != nullptr;
    // Documents whose language has been removed are collected once each, since several tabs can
    // show one document, and are auto-detected after the loop.
    std::vector<std::uint64_t> orphaned;
    // Tabs match on the main view's colorizer id; a language still present is applied again to all
    // of the tab's views so they pick up the changed entry.
    for (EditorTab* tab : allTabs()) {
        if (!tab->view || tab->view->colorizerId() != wanted)
            continue;
        if (present) {
            for (IEditorView* view : viewsOfTab(*tab))
                d->syntaxController->applyById(*view, id);
            resolveEffectiveIndent(tab->documentId);
        } else if (std::find(orphaned.begin(), orphaned.end(), tab->documentId) == orphaned.end())
            orphaned.push_back(tab->documentId);
    }
    for (const std::uint64_t document : orphaned)
        autoDetectLanguageForDocument(document);
    // The menu is refilled last, so its names and checks match the updated catalog.
    populateLanguageMenu(languageMenu);
}

} // namespace ZOQ
