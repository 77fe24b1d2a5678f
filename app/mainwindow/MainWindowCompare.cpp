/*
 * Opens side-by-side comparisons of files and open documents as "diff-compare" plugin tabs, and
 * keeps their panes in line with the window's font, theme and view aids. Menu commands and the
 * compare service gather two texts, either read from disk and decoded to UTF-8 or taken from
 * editor views. They hand these to openCompareWindow, which packs them into string parameters for
 * the plugin host's document type registry. The tab type is registered in
 * registerBuiltinCompareType, whose callback sets up each new pair of panes. Later theme and
 * view-aid changes reach open comparisons through compareViews.
 */
#include "mainwindow/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "compare/DiffCompareTab.h"
#include "compare/DiffCompareView.h"
#include "documents/EditorTabWidget.h"
#include "editor/IEditorView.h"
#include "fileio/EncodedRead.h"
#include "mainwindow/MainWindowCompareService.h"
#include "mainwindow/MainWindowImpl.h"
#include "prompts/PromptProvider.h"
#include "syntax/SyntaxController.h"

namespace ZOQ {

namespace {

// The last path component, for example "notes.txt" for "/a/b/notes.txt".
QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The name a document goes by in a comparison: its file's, its tab's, or "Untitled".
QString compareNameOf(const MainWindow::EditorTab& tab)
{
    if (!tab.path.isEmpty())
        return nameOf(tab.path);
    if (!tab.title.isEmpty())
        return tab.title;
    return MainWindow::tr("Untitled");
}

// Text up to the first CR or LF: for "ab\r\ncd" end is 2, giving "ab"; text with neither gives the
// whole string. It feeds first-line language detection.
QString firstLineOfText(const std::string& text)
{
    const std::size_t end = text.find_first_of("\r\n");
    return QString::fromUtf8(text.data(), qsizetype(end == std::string::npos ? text.size() : end));
}

// The View menu's whitespace, line-end and guide settings, which compare panes follow.
struct ViewAids {
    bool whitespace = false;
    bool eol = false;
    IEditorView::IndentGuideMode guides = IEditorView::IndentGuideMode::None;
};

// A missing action reads as unchecked; Both wins over Real when both are checked, and None stays
// when neither is.
ViewAids viewAidsOf(const BuiltinMenus& m)
{
    ViewAids aids;
    aids.whitespace = m.viewWhitespace && m.viewWhitespace->isChecked();
    aids.eol = m.viewEol && m.viewEol->isChecked();
    if (m.indentGuidesBoth && m.indentGuidesBoth->isChecked())
        aids.guides = IEditorView::IndentGuideMode::Both;
    else if (m.indentGuidesReal && m.indentGuidesReal->isChecked())
        aids.guides = IEditorView::IndentGuideMode::Real;
    return aids;
}

} // namespace

// Holds a reference, so the window must outlive the service.
MainWindowCompareService::MainWindowCompareService(MainWindow& window)
    : window_(window)
{
}

bool MainWindowCompareService::openCompare(plugin::CompareSource const& left, plugin::CompareSource const& right,
                                           plugin::CompareOptions const& options)
{
    // Forwards to the window; the result is false when either source yields no text.
    return window_.launchCompare(left, right, options);
}

void MainWindow::installCompareHooks()
{
    // Each hook captures this and runs against this window's state whenever the built-in menus
    // call it.
    BuiltinMenus::Hooks& hooks = d->menus.hooks;
    hooks.compareTwoFiles = [this] { onFileCompareTwoFiles(); };
    hooks.compareWithSaved = [this] { onFileCompareWithSaved(); };
    hooks.compareWithFile = [this] { onFileCompareWithFile(); };
    hooks.populateCompareWith = [this](QMenu* menu) { populateCompareWithMenu(menu); };
    hooks.currentIsCompare = [this] { return currentCompareView() != nullptr; };
    // Copy and select all act on the compare pane that last had focus, and do nothing when there
    // is none.
    hooks.compareCopy = [this] {
        if (DiffCompareView* view = currentCompareView(); view && view->lastFocusedView())
            view->lastFocusedView()->copy();
    };
    hooks.compareSelectAll = [this] {
        if (DiffCompareView* view = currentCompareView(); view && view->lastFocusedView())
            view->lastFocusedView()->selectAll();
    };
    hooks.pushViewAidsToCompareTabs = [this] { pushViewAidsToCompareTabs(); };
}

// Returns false after showing a warning when the file cannot be opened or read; on success out
// holds the decoded text.
bool MainWindow::readFileUtf8(const QString& path, std::string& out)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            // out is written only on this path, so a caller's string is left as it was on failure.
            encread::decodeToUtf8(bytes, out);
            return true;
        }
    }
    showWarning("compareOpenFailed", tr("Compare"), tr("Could not open '%1':\n%2").arg(path, file.errorString()));
    return false;
}

void MainWindow::openCompareWindow(const QString& leftTitle, const QString& rightTitle, std::string leftText,
                                   std::string rightText, const QString& syntaxPath, const QString& leftPath,
                                   const QString& rightPath, bool ignoreWhitespace, bool ignoreCase)
{
    // Without a plugin host there is no registry to open the tab, so a warning is shown instead.
    if (!d || !d->pluginHost) {
        showWarning("compareNoBackend", tr("Compare"), tr("No editor backend is available."));
        return;
    }
    plugin::DocumentTabOpenParams params;
    // Every value is passed as a string, and the two texts are moved into the parameters.
    params.values["leftTitle"] = leftTitle.toStdString();
    params.values["rightTitle"] = rightTitle.toStdString();
    params.values["leftText"] = std::move(leftText);
    params.values["rightText"] = std::move(rightText);
    params.values["syntaxPath"] = syntaxPath.toStdString();
    // Empty paths are left out, so leftPath and rightPath are present only for sides backed by a
    // file; activeDiffPaths reads them back.
    if (!leftPath.isEmpty())
        params.values["leftPath"] = leftPath.toStdString();
    if (!rightPath.isEmpty())
        params.values["rightPath"] = rightPath.toStdString();
    // Flags are present as "1" when set and absent otherwise.
    if (ignoreWhitespace)
        params.values["ignoreWhitespace"] = "1";
    if (ignoreCase)
        params.values["ignoreCase"] = "1";
    d->pluginHost->documentTypeRegistry().openTab("diff-compare", std::move(params));
}

bool MainWindow::launchCompare(const plugin::CompareSource& left, const plugin::CompareSource& right,
                               const plugin::CompareOptions& options)
{
    // Inline content wins over a path. A source with neither yields false without a warning, while
    // a failed read has already shown one.
    auto textOf = [this](const plugin::CompareSource& source, std::string& text) {
        if (source.content) {
            text = *source.content;
            return true;
        }
        if (source.path)
            return readFileUtf8(QString::fromStdString(source.path->string()), text);
        return false;
    };
    std::string leftText;
    std::string rightText;
    if (!textOf(left, leftText) || !textOf(right, rightText))
        return false;
    const QString leftPath = left.path ? QString::fromStdString(left.path->string()) : QString();
    const QString rightPath = right.path ? QString::fromStdString(right.path->string()) : QString();
    // The syntax path is the left path, or the right one when the left side has none: inline text
    // on the left against a file on the right has both panes detected from the right file's name.
    openCompareWindow(QString::fromStdString(left.title), QString::fromStdString(right.title), std::move(leftText),
                      std::move(rightText), leftPath.isEmpty() ? rightPath : leftPath, leftPath, rightPath,
                      options.ignoreWhitespace, options.ignoreCase);
    return true;
}

void MainWindow::onFileCompareTwoFiles()
{
    prompt::OpenRequest first;
    first.id = "compareTwoFiles";
    first.caption = tr("Compare Two Files - select the two files");
    first.allowMultiple = true;
    // The dialog allows several files; a single pick leads to a second dialog opened in the same
    // folder.
    QStringList paths = prompts()->askOpenPaths(this, first);
    if (paths.isEmpty())
        return;
    if (paths.size() == 1) {
        prompt::OpenRequest second;
        second.id = "compareSecondFile";
        second.caption = tr("Compare '%1' With").arg(nameOf(paths.front()));
        second.directory = QFileInfo(paths.front()).absolutePath();
        const QStringList more = prompts()->askOpenPaths(this, second);
        if (more.isEmpty())
            return;
        // Only the first file of the second pick is used.
        paths << more.front();
    }
    // With three or more files picked, only the first two are compared.
    const QString leftPath = paths.at(0);
    const QString rightPath = paths.at(1);
    std::string leftText;
    std::string rightText;
    if (!readFileUtf8(leftPath, leftText) || !readFileUtf8(rightPath, rightText))
        return;
    // Full paths serve as the titles, and the left path picks the syntax.
    openCompareWindow(leftPath, rightPath, std::move(leftText), std::move(rightText), leftPath, leftPath, rightPath,
                      false, false);
}

void MainWindow::onFileCompareWithSaved()
{
    EditorGroup* group = activeGroup();
    // The current tab of the active group; the index is -1 when there is no group or tab widget.
    const EditorTab* tab = editorTabAt(group, group && group->tabWidget ? group->tabWidget->currentIndex() : -1);
    if (!tab || !tab->view || tab->path.isEmpty())
        return;
    const QString path = tab->path;
    std::string onDisk;
    if (!readFileUtf8(path, onDisk))
        return;
    // Looked up again after the read; if the current tab no longer shows the same path, nothing
    // opens.
    tab = editorTabAt(group, group && group->tabWidget ? group->tabWidget->currentIndex() : -1);
    if (!tab || !tab->view || tab->path != path)
        return;
    const QString name = nameOf(path);
    // The disk copy goes left and the editor text right, both detected from the file's path; no
    // paths are stored, so activeDiffPaths gives empty strings for this tab.
    openCompareWindow(tr("%1 (on disk)").arg(name), tr("%1 (in editor)").arg(name), std::move(onDisk),
                      tab->view->text(), path, QString(), QString(), false, false);
}

void MainWindow::onFileCompareWithFile()
{
    EditorGroup* group = activeGroup();
    compareTabWithFile(group && group->tabWidget ? group->tabWidget->currentIndex() : -1);
}

void MainWindow::compareTabWithFile(int tabIndex)
{
    EditorGroup* group = activeGroup();
    const EditorTab* tab = editorTabAt(group, tabIndex);
    if (!tab || !tab->view)
        return;
    // The document id is kept so the tab can be found again after the dialogs.
    const std::uint64_t documentId = tab->documentId;
    prompt::OpenRequest request;
    request.id = "compareWithFile";
    request.caption = tr("Compare With File");
    if (!tab->path.isEmpty())
        request.directory = QFileInfo(tab->path).absolutePath();
    const QStringList chosen = prompts()->askOpenPaths(this, request);
    if (chosen.isEmpty())
        return;
    const QString other = chosen.front();
    std::string otherText;
    if (!readFileUtf8(other, otherText))
        return;
    // The dialogs ran event loops: the tab may be gone.
    tab = tabForDocument(documentId);
    if (!tab || !tab->view)
        return;
    // An untitled tab is detected by the chosen file's name instead of its own.
    openCompareWindow(compareNameOf(*tab), nameOf(other), tab->view->text(), std::move(otherText),
                      tab->path.isEmpty() ? other : tab->path, QString(), QString(), false, false);
}

void MainWindow::populateCompareWithMenu(QMenu* menu)
{
    if (!menu)
        return;
    // The menu is rebuilt from scratch on every call.
    menu->clear();
    EditorGroup* active = activeGroup();
    const EditorTab* current = editorTabAt(active,
                                           active && active->tabWidget ? active->tabWidget->currentIndex() : -1);
    const std::uint64_t currentDocument = current ? current->documentId : 0;
    bool any = false;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        if (!group->tabWidget)
            continue;
        for (int i = 0; i < group->tabWidget->count(); ++i) {
            const EditorTab* tab = editorTabAt(group.get(), i);
            // Tabs of the current document are left out, so another view of the same document is
            // not offered.
            if (!tab || !tab->view || tab->documentId == currentDocument)
                continue;
            QString title = compareNameOf(*tab);
            // An unsaved document is marked with a trailing " *".
            if (tab->view->isModified())
                title += QStringLiteral(" *");
            const std::uint64_t id = tab->documentId;
            QAction* action = menu->addAction(title);
            // The action holds the document id rather than a tab pointer; compareTabWithDocument
            // looks the tab up when triggered.
            connect(action, &QAction::triggered, this, [this, id] { compareTabWithDocument(id); });
            any = true;
        }
    }
    if (any)
        menu->addSeparator();
    QAction* choose = menu->addAction(tr("Choose &File..."));
    connect(choose, &QAction::triggered, this, [this] { onFileCompareWithFile(); });
}

void MainWindow::compareTabWithDocument(std::uint64_t documentId)
{
    EditorGroup* active = activeGroup();
    const EditorTab* current = editorTabAt(active,
                                           active && active->tabWidget ? active->tabWidget->currentIndex() : -1);
    if (!current || !current->view)
        return;
    const EditorTab* other = nullptr;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        // Once a match is found the remaining groups are skipped, so the first matching tab in
        // group order wins.
        if (!group->tabWidget || other)
            continue;
        for (int i = 0; i < group->tabWidget->count() && !other; ++i) {
            const EditorTab* tab = editorTabAt(group.get(), i);
            if (tab && tab->view && tab->documentId == documentId)
                other = tab;
        }
    }
    if (!other)
        return;
    // The current document goes left; its path picks the syntax, or the other's path when it has
    // none.
    openCompareWindow(compareNameOf(*current), compareNameOf(*other), current->view->text(), other->view->text(),
                      current->path.isEmpty() ? other->path : current->path, QString(), QString(), false, false);
}

// Only diff-compare plugin tabs whose page is alive and is a DiffCompareView are returned.
std::vector<DiffCompareView*> MainWindow::compareViews() const
{
    std::vector<DiffCompareView*> views;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (const std::unique_ptr<PluginTab>& record : group->pluginTabs) {
            if (record && record->typeId == "diff-compare" && record->livePage)
                if (auto* view = qobject_cast<DiffCompareView*>(record->livePage.data()))
                    views.push_back(view);
        }
    }
    return views;
}

DiffCompareView* MainWindow::currentCompareView() const
{
    EditorGroup* group = activeGroup();
    if (!group || !group->tabWidget)
        return nullptr;
    // The active group's current page counts only when it belongs to a diff-compare plugin tab.
    QWidget* page = group->tabWidget->currentWidget();
    const PluginTab* record = pluginTabForPage(page);
    if (!record || record->typeId != "diff-compare")
        return nullptr;
    return qobject_cast<DiffCompareView*>(page);
}

std::pair<QString, QString> MainWindow::activeDiffPaths() const
{
    EditorGroup* group = activeGroup();
    const PluginTab* record = group && group->tabWidget ? pluginTabForPage(group->tabWidget->currentWidget()) : nullptr;
    if (!record || record->typeId != "diff-compare" || !record->tab)
        return {};
    // A key missing from the session parameters gives an empty string, so comparisons of editor
    // text return two empty paths.
    const plugin::DocumentTabOpenParams params = record->tab->sessionParams();
    auto value = [&params](const char* key) {
        const auto it = params.values.find(key);
        return it == params.values.end() ? QString() : QString::fromStdString(it->second);
    };
    return {value("leftPath"), value("rightPath")};
}

void MainWindow::reapplyChromeToCompareTabs()
{
    for (DiffCompareView* view : compareViews()) {
        if (d && d->syntaxController) {
            // With a syntax controller, each pane gets the new chrome and then its current
            // language again if the catalogue still has it; refreshChrome runs for every view
            // either way.
            for (IEditorView* pane : {view->leftView(), view->rightView()}) {
                if (!pane)
                    continue;
                d->syntaxController->applyChrome(*pane);
                // The pane's language again, coloured by the new theme.
                const std::string language = pane->colorizerId();
                if (!language.empty() && d->syntaxController->catalog().findById(language))
                    d->syntaxController->applyById(*pane, QString::fromStdString(language));
            }
        }
        view->refreshChrome();
    }
}

void MainWindow::pushViewAidsToCompareTabs()
{
    if (!d)
        return;
    // The View menu state is read once and pushed to every open comparison.
    const ViewAids aids = viewAidsOf(d->menus);
    for (DiffCompareView* view : compareViews())
        view->applyViewAids(aids.whitespace, aids.eol, aids.guides);
}

void MainWindow::registerBuiltinCompareType()
{
    // Called for each new pair of compare panes. It gives both panes the editor font, the theme
    // chrome, the language detected from the syntax path and first line, and the View menu's aids.
    auto onViewPair = [this](IEditorView* left, IEditorView* right, const std::string& syntaxPath) {
        if (!d || !d->syntaxController)
            return;
        const ViewAids aids = viewAidsOf(d->menus);
        for (IEditorView* view : {left, right}) {
            if (!view)
                continue;
            applyEditorFont(*view);
            d->syntaxController->applyChrome(*view);
            // With an empty syntax path no detection runs for the pane.
            if (!syntaxPath.empty())
                d->syntaxController->detectAndApply(*view, QString::fromStdString(syntaxPath),
                                                    firstLineOfText(view->text()));
            view->setWhitespaceVisible(aids.whitespace);
            view->setEolVisible(aids.eol);
            view->setIndentationGuides(aids.guides);
        }
    };
    // The registry's token is kept in the window's state; the factory gets the callback, the
    // shortcut registry and a function returning the prompt provider.
    d->compareTabTypeToken = d->pluginHost->documentTypeRegistry().registerType(
        {"diff-compare", "Diff Compare", 0},
        std::make_unique<DiffCompareTabFactory>(onViewPair, d->shortcutRegistry.get(), [this] { return prompts(); }));
}

} // namespace ZOQ
