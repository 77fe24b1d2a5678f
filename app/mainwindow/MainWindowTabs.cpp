/*
 * Creates, finds and labels editor tabs across the window's groups. Each EditorTab record is owned
 * by its group's editorTabs vector and is tied to its tab-widget page by the page pointer, so
 * index lookups go from the tab widget's page back to the record and never assume the vector's
 * order matches the tab order. Several records may share one document id; insertEditorTab makes
 * such a view when given an existing id, and the lookup helpers gather or pick among them. Tab
 * creation is bracketed by beginTabRegistration and finishTabRegistration, and onCurrentTabChanged
 * runs at the outermost finish if a change was flagged meanwhile.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>

#include <QFileInfo>
#include <QSplitter>
#include <QTabBar>
#include <QVariant>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"

namespace ZOQ {

MainWindow::EditorTab::~EditorTab()
{
    // releaseMinimap runs before view is reset, so the minimap and preview views made from it go
    // first.
    chosenLanguageId.clear();
    title.clear();
    path.clear();
    releaseMinimap();
    view.reset();
}

MainWindow::PluginTab::~PluginTab()
{
    // Moving the callback out leaves onDestroy empty, so it runs at most once.
    if (auto destroy = std::move(onDestroy))
        destroy();
}

int MainWindow::addEditorTab(const QString& path, bool announce)
{
    // Id 0 makes insertEditorTab allocate a new document.
    return insertEditorTab(createEditorView(), path, 0, announce);
}

int MainWindow::insertEditorTab(std::unique_ptr<IEditorView> view, const QString& path, std::uint64_t documentId,
                                bool announce)
{
    // For a second view of an existing document, its first tab supplies the title, encoding, line
    // ending, missing flag and language below.
    const EditorTab* source = documentId != 0 ? tabForDocument(documentId) : nullptr;
    auto record = std::make_unique<EditorTab>();
    // A nonzero id joins that document; 0 takes the next value from the window's counter.
    record->documentId = documentId != 0 ? documentId : d->nextDocumentId++;
    record->viewId = d->nextViewId++;
    record->view = std::move(view);
    record->path = path;
    record->sharedDocumentId = documentId;
    if (source) {
        record->title = source->title;
        record->encoding = source->encoding;
        record->lineEnding = source->lineEnding;
        record->missingOnDisk = source->missingOnDisk;
        record->hasChosenLanguage = source->hasChosenLanguage;
        record->chosenLanguageId = source->chosenLanguageId;
    }
    if (record->view) {
        record->view->setParagraphHighlightMode(IEditorView::HighlightMode::Paragraph);
        record->view->setAutoCloseEnabled(true);
        record->view->setAutoIndentEnabled(true);
        // Only a new document defaults to Unix line endings; a shared view keeps the document's
        // existing mode.
        if (documentId == 0)
            record->view->setLineEndingMode(plugin::LineEnding::Unix);
    }

    EditorGroup* group = activeGroup();
    // Each page is a splitter so that enableMinimapForTab can later add the minimap as its second
    // pane.
    auto* page = new QSplitter(Qt::Horizontal, group->tabWidget);
    page->setChildrenCollapsible(false);
    page->setHandleWidth(2);
    page->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: palette(mid); }"));
    if (record->view) {
        page->addWidget(record->view->nativeHost());
    } else {
        // If no view could be made, a placeholder keeps the tab's page non-empty.
        auto* placeholder = new QWidget(page);
        placeholder->setObjectName(QStringLiteral("EditorViewUnavailable"));
        page->addWidget(placeholder);
    }
    page->setStretchFactor(0, 1);
    record->page = page;

    // addTab and setCurrentIndex are bracketed so any current-tab change flagged during them is
    // handled once, in finishTabRegistration.
    beginTabRegistration();
    const int index = group->tabWidget->addTab(page, displayNameFor(*record));
    // The view id stored as tab data lets tab-bar entries be matched to their records.
    group->tabWidget->tabBar()->setTabData(index, QVariant::fromValue<qulonglong>(record->viewId));

    // Taken before the move; moving the unique_ptr does not move the record, so the reference
    // stays valid.
    EditorTab& tab = *record;
    group->editorTabs.push_back(std::move(record));
    // Callbacks are installed only once the record is stored, since they keep a pointer to it.
    if (tab.view)
        installViewCallbacks(tab);
    group->tabWidget->setCurrentIndex(index);
    finishTabRegistration(index);

    // Only new documents are announced, and only when asked; another view of an existing document
    // is not.
    if (documentId == 0 && announce)
        publish(plugin::events::DocumentOpened{tab.documentId, tab.path.toStdString()});
    return index;
}

void MainWindow::installViewCallbacks(EditorTab& tab)
{
    const std::uint64_t document = tab.documentId;
    IEditorView* view = tab.view.get();
    // Callbacks capture the document id, so each one acts for the document and not for whichever
    // tab is current.
    view->setOnModifiedChanged([this, document](bool modified) {
        refreshTabLabelsFor(document);
        updateWindowTitleForCurrent();
        updateEditActionsForActiveDoc();
        publish(plugin::events::DocumentModifiedChanged{document, modified});
    });
    view->setOnCaretChanged([this, document, view, minimapOwner = &tab] {
        syncMinimapViewport(*minimapOwner);
        noteCaretMovedForAids(document, *view);
        // The minimap and editing aids follow every caret move; the status bar and plug-in events
        // follow only moves in the active document.
        if (!d || d->activeDocumentId() != document)
            return;
        refreshStatusBarForCurrent();
        publishEditorChange(document);
    });
    // Ctrl++ / Ctrl+- and the wheel zoom without moving the caret.
    view->setOnZoomChanged([this, document] {
        if (d && d->activeDocumentId() == document)
            refreshStatusBarForCurrent();
    });
    view->setOnUriDropped(
        [this](const std::string& uri) { openDroppedUrls({QUrl::fromUserInput(QString::fromStdString(uri))}); });
    attachSyntax(tab);
    attachEditorAids(tab);
    attachUiServices(tab);
    attachMinimap(tab);
}

std::uint64_t MainWindow::createUntitledDocument(std::string_view text, std::string_view title)
{
    EditorGroup* group = activeGroup();
    int index = group->tabWidget->currentIndex();
    EditorTab* current = editorTabAt(group, index);
    // Pristine means no path, no title, empty text and unmodified; such a current tab is reused
    // instead of opening another.
    const bool pristine = current && current->path.isEmpty() && current->title.isEmpty() && current->view
                          && current->view->length() == 0 && !current->view->isModified();
    if (!pristine)
        index = insertEditorTab(createEditorView(), QString(), 0, true);
    // Re-fetched by index because insertEditorTab may have added a record.
    EditorTab* tab = editorTabAt(activeGroup(), index);
    if (!tab)
        return 0;
    if (!title.empty())
        tab->title = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    if (tab->view && !text.empty()) {
        tab->view->setText(text);
        // Marked modified so the supplied text counts as unsaved.
        tab->view->setModified(true);
    }
    refreshTabLabel(activeGroup(), index);
    updateWindowTitleForCurrent();
    return tab->documentId;
}

MainWindow::EditorTab* MainWindow::editorTabAt(EditorGroup* group, int index) const
{
    // Out-of-range indices, a missing group or a missing tab widget give null.
    if (!group || !group->tabWidget || index < 0 || index >= group->tabWidget->count())
        return nullptr;
    QWidget* page = group->tabWidget->widget(index);
    if (!page)
        return nullptr;
    // Linear search by page; a page without a record gives null.
    for (const std::unique_ptr<EditorTab>& tab : group->editorTabs) {
        if (tab->page == page)
            return tab.get();
    }
    return nullptr;
}

int MainWindow::editorTabIndexAt(EditorGroup* group, int index) const
{
    // Returns the record's position in editorTabs, which may differ from the tab index, or -1.
    const EditorTab* tab = editorTabAt(group, index);
    if (!tab)
        return -1;
    for (std::size_t i = 0; i < group->editorTabs.size(); ++i) {
        if (group->editorTabs[i].get() == tab)
            return static_cast<int>(i);
    }
    return -1;
}

void MainWindow::refreshTabLabel(EditorGroup* group, int index)
{
    if (const EditorTab* tab = editorTabAt(group, index))
        group->tabWidget->setTabText(index, displayNameFor(*tab));
}

QString MainWindow::displayNameFor(const EditorTab& tab) const
{
    // Order of preference: the path's file name, then the title, then "Untitled". The modified
    // marker is prepended last, so it ends up before the missing marker.
    QString name = !tab.path.isEmpty()    ? QFileInfo(tab.path).fileName()
                   : !tab.title.isEmpty() ? tab.title
                                          : tr("Untitled");
    if (tab.missingOnDisk)
        name.prepend(QStringLiteral("\u26A0 "));
    if (tab.view && tab.view->isModified())
        name.prepend(QStringLiteral("\u25CF "));
    return name;
}

void MainWindow::refreshTabLabelsFor(std::uint64_t documentId)
{
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        // Every group is scanned, since views of one document can sit in different groups.
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i) {
            if (const EditorTab* tab = editorTabAt(group.get(), i); tab && tab->documentId == documentId)
                group->tabWidget->setTabText(i, displayNameFor(*tab));
        }
    }
}

std::uint64_t MainWindow::solePristineUntitledId(EditorGroup* group) const
{
    // Only a group holding exactly one tab qualifies.
    if (!group || group->editorTabs.size() != 1)
        return 0;
    const EditorTab& tab = *group->editorTabs.front();
    const bool pristine = tab.path.isEmpty() && tab.title.isEmpty() && tab.view && tab.view->length() == 0
                          && !tab.view->isModified();
    return pristine ? tab.documentId : 0;
}

void MainWindow::setMissingOnDiskFor(std::uint64_t documentId, bool missing)
{
    // Every view of the document gets the flag before labels are refreshed.
    forEachViewOfDocument(documentId, [missing](EditorTab& tab) { tab.missingOnDisk = missing; });
    refreshTabLabelsFor(documentId);
}

void MainWindow::applyCaretRequest(const StartupOptions::FileTarget& target)
{
    IEditorView* view = currentEditor();
    // Lines below 1 mean no caret request.
    if (target.line < 1 || !view)
        return;
    const std::int64_t lines = std::max<std::int64_t>(view->lineCount(), 1);
    EditorPosition position;
    position.line = std::min<std::int64_t>(target.line - 1, lines - 1);
    position.column = std::max(target.column, 1) - 1;
    view->setCaretPosition(position);
    view->grabFocus();
}

MainWindow::EditorTab* MainWindow::tabForDocument(std::uint64_t documentId) const
{
    // Id 0 never names a document.
    if (documentId == 0 || groups.empty())
        return nullptr;
    auto firstIn = [this, documentId](EditorGroup* group) -> EditorTab* {
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i) {
            if (EditorTab* tab = editorTabAt(group, i); tab && tab->documentId == documentId)
                return tab;
        }
        return nullptr;
    };
    // The active group is searched first, so when a document has views in several groups, its view
    // there wins.
    if (EditorTab* tab = firstIn(activeGroup()))
        return tab;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        if (EditorTab* tab = firstIn(group.get()))
            return tab;
    }
    return nullptr;
}

std::uint64_t MainWindow::viewIdForDocument(std::uint64_t documentId) const
{
    const EditorTab* tab = tabForDocument(documentId);
    return tab ? tab->viewId : 0;
}

std::vector<MainWindow::EditorTab*> MainWindow::viewsOfDocument(std::uint64_t documentId) const
{
    std::vector<EditorTab*> views;
    if (documentId == 0)
        return views;
    // Every tab of every group is checked, in allTabs order.
    for (EditorTab* tab : allTabs()) {
        if (tab->documentId == documentId)
            views.push_back(tab);
    }
    return views;
}

int MainWindow::viewCountOfDocument(std::uint64_t documentId) const
{
    return static_cast<int>(viewsOfDocument(documentId).size());
}

void MainWindow::forEachViewOfDocument(std::uint64_t documentId, const std::function<void(EditorTab&)>& fn) const
{
    if (!fn)
        return;
    for (EditorTab* tab : viewsOfDocument(documentId))
        fn(*tab);
}

MainWindow::EditorTab* MainWindow::currentEditorTab() const
{
    if (groups.empty())
        return nullptr;
    EditorGroup* group = activeGroup();
    // A missing tab widget passes -1, which gives null.
    return editorTabAt(group, group->tabWidget ? group->tabWidget->currentIndex() : -1);
}

IEditorView* MainWindow::currentEditor() const
{
    const EditorTab* tab = currentEditorTab();
    return tab ? tab->view.get() : nullptr;
}

void MainWindow::beginTabRegistration()
{
    // Only the outermost begin clears the pending flag.
    if (tabRegistrationDepth++ == 0)
        currentChangePending = false;
}

void MainWindow::finishTabRegistration(int)
{
    const int before = tabRegistrationDepth;
    // Depth never drops below zero, even on an unmatched finish.
    tabRegistrationDepth = std::max(0, tabRegistrationDepth - 1);
    // The int argument is ignored; the active tab widget's current index is read again.
    if (before <= 1 && currentChangePending) {
        currentChangePending = false;
        onCurrentTabChanged(activeTabs() ? activeTabs()->currentIndex() : -1);
    }
}

} // namespace ZOQ
