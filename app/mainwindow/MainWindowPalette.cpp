/*
 * Feeds the command palette with its rows and carries out what the user picks. The palette is
 * built on first use, and lambdas into this window are handed over as its sources. File rows come
 * from open tabs and from the workspace file list kept in d. Symbol rows come from the plug-in
 * host's answers, which buildSymbolEntries turns into entries. A chosen row comes back as a
 * document id to activate, a path to open, or a path with a line and column for the caret.
 */
#include "mainwindow/MainWindow.h"

#include <iterator>
#include <set>

#include <QDir>
#include <QFileInfo>
#include <QMenuBar>

#include "commands/CommandPalette.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "commands/PaletteEntry.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"
#include "plugin/ISymbolRegistry.h"
#include "pluginhost/IPluginHost.h"

namespace ZOQ {
namespace {

// Passes the byte length explicitly, so the text is not cut at an embedded zero byte.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns the providers' answer into palette rows on the window's side.
plugin::SymbolReply symbolReplyFor(const MainWindow* window, CommandPalette::ResultCallback callback)
{
    // The callback is moved into the lambda. The window pointer is taken as it is, so the reply
    // must arrive while the window exists.
    return [window, callback = std::move(callback)](std::vector<plugin::SymbolInfo> symbols) {
        callback(window->buildSymbolEntries(symbols));
    };
}

} // namespace

CommandPalette* MainWindow::ensurePalette()
{
    // Created once. Every later call returns the same palette, so its sources are wired only once.
    if (d->palette)
        return d->palette;
    auto* palette = new CommandPalette(this, menuBar(), d->settings.get());
    palette->setObjectName(QStringLiteral("commandPalette"));
    d->palette = palette;
    palette->setGoToSources([this] { return paletteFileEntries(); },
                            [this](std::int64_t id) { paletteActivateDocument(id); },
                            [this](const QString& path) { openFileAsDocument(path); });
    palette->setSymbolSources(
        [this](CommandPalette::ResultCallback callback) {
            plugin_host::IPluginHost* host = pluginHost();
            IEditorView* view = currentEditor();
            if (!host || !view) {
                callback({});
                return;
            }
            plugin::DocumentSymbolRequest request;
            // This is 0 when no editor tab is current.
            request.doc = activeEditorDocumentId();
            request.languageId = view->colorizerId();
            host->requestDocumentSymbols(request, symbolReplyFor(this, std::move(callback)));
        },
        [this](const QString& query, CommandPalette::ResultCallback callback) {
            plugin_host::IPluginHost* host = pluginHost();
            if (!host) {
                callback({});
                return;
            }
            plugin::WorkspaceSymbolRequest request;
            request.query = query.toStdString();
            host->requestWorkspaceSymbols(request, symbolReplyFor(this, std::move(callback)));
        },
        [this](const QString& path, int line, int column) { paletteOpenAt(path, line, column); });
    return palette;
}

void MainWindow::onViewCommandPalette()
{
    ensurePalette()->open(CommandPalette::Mode::Commands);
}

void MainWindow::onViewGoToAnything()
{
    ensurePalette()->open(CommandPalette::Mode::GoToAnything);
}

void MainWindow::onViewGoToSymbol()
{
    ensurePalette()->open(CommandPalette::Mode::GoToSymbol);
}

void MainWindow::onViewGoToWorkspaceSymbol()
{
    ensurePalette()->open(CommandPalette::Mode::GoToWorkspaceSymbol);
}

// Open documents come first, one row per document id. Workspace files follow, but only those whose
// cleaned path is not already open, so a file is never listed twice.
std::vector<PaletteEntry> MainWindow::paletteFileEntries() const
{
    std::vector<PaletteEntry> entries;
    std::set<QString> openPaths;
    std::set<std::uint64_t> listed;
    for (const EditorTab* tab : allTabs()) {
        // A document shown in two groups is one row.
        if (!listed.insert(tab->documentId).second)
            continue;
        PaletteEntry entry;
        entry.label = displayNameFor(*tab);
        entry.detail = tab->path;
        entry.documentId = static_cast<std::int64_t>(tab->documentId);
        // Untitled tabs have no path and take no part in the workspace de-duplication.
        if (!tab->path.isEmpty())
            openPaths.insert(QDir::cleanPath(tab->path));
        entries.push_back(std::move(entry));
    }
    if (!d)
        return entries;
    for (const plugin::events::WorkspaceFileEntry& file : d->workspaceFiles) {
        const QString path = fromUtf8(file.path);
        // Both sides go through cleanPath, so "a/./b.txt" and "a/b.txt" match.
        if (openPaths.count(QDir::cleanPath(path)) != 0)
            continue;
        PaletteEntry entry;
        entry.label = QFileInfo(path).fileName();
        entry.detail = fromUtf8(file.displayPath);
        entry.filePath = path;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void MainWindow::paletteActivateDocument(std::int64_t documentId)
{
    EditorGroup* group = nullptr;
    int index = -1;
    // Negative ids mark rows without a document, such as workspace files, and are ignored.
    if (documentId < 0 || !locateDocument(static_cast<std::uint64_t>(documentId), &group, &index))
        return;
    activateGroupOf(group->tabWidget);
    group->tabWidget->setCurrentIndex(index);
    if (IEditorView* view = currentEditor())
        view->grabFocus();
}

void MainWindow::paletteOpenAt(const QString& path, int line, int column)
{
    IEditorView* view = nullptr;
    // An empty path comes from a symbol in the current document, so no file is opened.
    if (path.isEmpty()) {
        view = currentEditor();
    } else {
        // A file that cannot be opened must not move the caret of whatever
        // unrelated document happens to be current.
        const std::uint64_t document = openFileAsDocument(path);
        // openFileAsDocument gives 0 when the file could not be opened.
        if (document == 0)
            return;
        IEditorView* current = currentEditor();
        const EditorTab* tab = currentEditorTab();
        // The current view is taken when it shows the document. Otherwise the view of some tab
        // holding it is used, and if none is found the caret is left alone.
        if (tab && tab->documentId == document)
            view = current;
        else if (const EditorTab* shown = tabForDocument(document))
            view = shown->view.get();
    }
    if (!view)
        return;
    EditorPosition position;
    position.line = line;
    position.column = column;
    view->setCaretPosition(position);
    view->grabFocus();
}

QString MainWindow::symbolKindLabel(int kind) const
{
    // The Language Server Protocol's symbol kinds, 1 to 26.
    static const char* const names[] = {
        QT_TR_NOOP("File"),        QT_TR_NOOP("Module"),         QT_TR_NOOP("Namespace"), QT_TR_NOOP("Package"),
        QT_TR_NOOP("Class"),       QT_TR_NOOP("Method"),         QT_TR_NOOP("Property"),  QT_TR_NOOP("Field"),
        QT_TR_NOOP("Constructor"), QT_TR_NOOP("Enum"),           QT_TR_NOOP("Interface"), QT_TR_NOOP("Function"),
        QT_TR_NOOP("Variable"),    QT_TR_NOOP("Constant"),       QT_TR_NOOP("String"),    QT_TR_NOOP("Number"),
        QT_TR_NOOP("Boolean"),     QT_TR_NOOP("Array"),          QT_TR_NOOP("Object"),    QT_TR_NOOP("Key"),
        QT_TR_NOOP("Null"),        QT_TR_NOOP("Enum Member"),    QT_TR_NOOP("Struct"),    QT_TR_NOOP("Event"),
        QT_TR_NOOP("Operator"),    QT_TR_NOOP("Type Parameter"),
    };
    // Kinds outside 1 to 26 give an empty label. For example, kind 5 maps to names[4], "Class",
    // and kind 0 or 27 gives "".
    if (kind < 1 || kind > static_cast<int>(std::size(names)))
        return QString();
    return tr(names[kind - 1]);
}

std::vector<PaletteEntry> MainWindow::buildSymbolEntries(const std::vector<plugin::SymbolInfo>& symbols) const
{
    std::vector<PaletteEntry> entries;
    entries.reserve(symbols.size());
    for (const plugin::SymbolInfo& symbol : symbols) {
        PaletteEntry entry;
        entry.label = fromUtf8(symbol.name);
        const QString kind = symbolKindLabel(symbol.kind);
        const QString container = fromUtf8(symbol.container);
        // Detail by case: no container gives the kind alone, which may be empty. Only a container
        // gives the container. Both give, for example, "Method · Parser".
        if (container.isEmpty())
            entry.detail = kind;
        else
            entry.detail = kind.isEmpty() ? container : kind + QStringLiteral(" \u00B7 ") + container;
        entry.symbolPath = fromUtf8(symbol.path);
        entry.line = symbol.line;
        entry.column = symbol.column;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::uint64_t MainWindow::activeEditorDocumentId() const
{
    const EditorTab* tab = currentEditorTab();
    return tab ? tab->documentId : 0;
}

void MainWindow::setWorkspaceFiles(std::vector<plugin::events::WorkspaceFileEntry> files)
{
    // Without d the list is dropped.
    if (d)
        d->workspaceFiles = std::move(files);
}

} // namespace ZOQ
