/*
 * Gives other components a document-id based interface to the main window. Most calls go straight
 * to the matching MainWindow method, while a few answer from the tabs directly. Impl holds a
 * pointer back to its window, plus the group model and the preserved-changes flag it reads or
 * stores itself. A document id that matches no tab gives a neutral answer: 0, -1, null, nullopt or
 * false.
 */
#include "mainwindow/MainWindowImpl.h"

#include <algorithm>

#include <QMenuBar>

#include "documents/EditorTabWidget.h"

#include "editor/IEditorView.h"

namespace ZOQ {

MainWindow::Impl::Impl(MainWindow& owner)
    : window(&owner)
{
}

MainWindow::Impl::~Impl() = default;

std::uint64_t MainWindow::Impl::activeDocumentId() const
{
    const EditorTab* tab = window->currentEditorTab();
    // 0 means there is no current editor tab.
    return tab ? tab->documentId : 0;
}

std::vector<std::uint64_t> MainWindow::Impl::openDocumentIds() const
{
    std::vector<std::uint64_t> ids;
    // A document shown in several views appears once, in the order it is first met.
    for (const EditorTab* tab : window->allTabs()) {
        if (std::find(ids.begin(), ids.end(), tab->documentId) == ids.end())
            ids.push_back(tab->documentId);
    }
    return ids;
}

void MainWindow::Impl::activateDocument(std::uint64_t doc)
{
    EditorGroup* group = nullptr;
    int index = -1;
    if (!window->locateDocument(doc, &group, &index))
        return;
    // The group is made active before its current index changes, so the currentChanged handler
    // sees the right group.
    groupModel.setActiveGroup(window->indexOfGroup(group));
    group->tabWidget->setCurrentIndex(index);
    if (EditorTab* tab = window->editorTabAt(group, index); tab && tab->view)
        tab->view->grabFocus();
}

IEditorView* MainWindow::Impl::viewForDocument(std::uint64_t doc) const
{
    const EditorTab* tab = window->tabForDocument(doc);
    return tab ? tab->view.get() : nullptr;
}

std::optional<std::string> MainWindow::Impl::pathOfDocument(std::uint64_t doc) const
{
    const EditorTab* tab = window->tabForDocument(doc);
    // Untitled documents, which have an empty path, report no path.
    if (!tab || tab->path.isEmpty())
        return std::nullopt;
    return tab->path.toStdString();
}

std::uint64_t MainWindow::Impl::openFileAsDocument(const QString& path)
{
    return window->openFileAsDocument(path);
}

SaveOutcome MainWindow::Impl::saveDocumentChecked(std::uint64_t doc)
{
    return window->saveDocumentChecked(doc);
}

bool MainWindow::Impl::closeDocumentChecked(std::uint64_t doc)
{
    return window->closeDocumentChecked(doc);
}

void MainWindow::Impl::showSaveFailureMessage(std::uint64_t doc, const std::string& message)
{
    window->showSaveFailureMessage(doc, message);
}

plugin::DocumentEncoding MainWindow::Impl::documentEncodingOf(std::uint64_t doc) const
{
    return window->documentEncodingOf(doc);
}

void MainWindow::Impl::setDocumentEncodingFor(std::uint64_t doc, plugin::DocumentEncoding encoding)
{
    window->setDocumentEncodingFor(doc, encoding);
}

plugin::LineEnding MainWindow::Impl::lineEndingOf(std::uint64_t doc) const
{
    return window->lineEndingOf(doc);
}

void MainWindow::Impl::setLineEndingFor(std::uint64_t doc, plugin::LineEnding ending)
{
    window->setLineEndingFor(doc, ending);
}

std::uint64_t MainWindow::Impl::createUntitledDocument(std::string_view text, std::string_view title)
{
    return window->createUntitledDocument(text, title);
}

void MainWindow::Impl::setUnsavedChangesPreserved(bool preserved)
{
    // The flag only lives here; these two methods just store and return it.
    unsavedChangesPreservedFlag = preserved;
}

bool MainWindow::Impl::unsavedChangesPreserved() const
{
    return unsavedChangesPreservedFlag;
}

std::int32_t MainWindow::Impl::groupCount() const
{
    return window->groupCount();
}

std::int32_t MainWindow::Impl::groupOfDocument(std::uint64_t doc) const
{
    EditorGroup* group = nullptr;
    int index = -1;
    // The group reported is the one holding the document's tab as found by locateDocument, or -1
    // when no tab is found.
    return window->locateDocument(doc, &group, &index) ? window->indexOfGroup(group) : -1;
}

std::vector<std::int32_t> MainWindow::Impl::groupsOfDocument(std::uint64_t doc) const
{
    return window->groupsOfDocument(doc);
}

bool MainWindow::Impl::showDocumentInGroup(std::uint64_t doc, std::int32_t group)
{
    return window->showDocumentInGroup(doc, group);
}

std::vector<std::int32_t> MainWindow::Impl::groupWeights() const
{
    return window->groupWeights();
}

void MainWindow::Impl::moveDocumentToGroup(std::uint64_t doc, std::int32_t group)
{
    window->moveDocumentToGroup(doc, group);
}

void MainWindow::Impl::setGroupWeights(const std::vector<std::int32_t>& weights)
{
    window->setGroupWeights(weights);
}

void MainWindow::Impl::setDocumentTabIndex(std::uint64_t doc, std::int32_t index)
{
    window->setDocumentTabIndex(doc, index);
}

QMenuBar* MainWindow::Impl::menuBar() const
{
    return window->menuBar();
}

QMainWindow* MainWindow::Impl::mainWindow() const
{
    return window;
}

bool MainWindow::Impl::isDocumentModified(std::uint64_t doc) const
{
    const IEditorView* view = viewForDocument(doc);
    // A document with no view counts as unmodified.
    return view && view->isModified();
}

void MainWindow::Impl::reloadDocumentFromDisk(std::uint64_t doc)
{
    window->reloadDocumentFromDisk(doc);
}

void MainWindow::Impl::promptReloadDocument(std::uint64_t doc)
{
    window->promptReloadDocument(doc);
}

void MainWindow::Impl::markDocumentMissing(std::uint64_t doc)
{
    window->markDocumentMissing(doc);
}

std::int64_t MainWindow::Impl::appendTailFromDisk(std::uint64_t doc, std::int64_t knownSize)
{
    return window->appendTailFromDisk(doc, knownSize);
}

std::int64_t MainWindow::Impl::reloadTailFromDisk(std::uint64_t doc)
{
    return window->reloadTailFromDisk(doc);
}

void MainWindow::Impl::setDocumentReadOnly(std::uint64_t doc, bool readOnly)
{
    window->setDocumentReadOnly(doc, readOnly);
}

} // namespace ZOQ
