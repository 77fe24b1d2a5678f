/*
 * A popup that lists menu commands, files, or symbols and runs the chosen one. open collects the
 * entries for the mode and places the popup. Each query change refilters locally, or asks for
 * workspace symbols after a debounce. Keys typed in the query field move the current row or
 * activate it. Activation hides the popup first, then defers the action, file or symbol jump to
 * the event loop through the installed source callbacks.
 */
#include "commands/CommandPalette.h"

#include <algorithm>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "commands/PaletteMatching.h"

namespace ZOQ {
namespace {

const QString kRecentCommandsKey = QStringLiteral("palette/recentCommands");
const QString kRecentFilesKey = QStringLiteral("palette/recentFiles");

// Either slash ends a folder: "C:\\dir/sub\\f.txt" gives "sub\\f.txt" and then "f.txt", and a name
// with no slash comes back whole.
QString lastPathComponent(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

CommandPalette::CommandPalette(QWidget* host, QMenuBar* bar, QSettings* store)
    : QFrame(host, Qt::Popup)
    , hostWindow(host)
    , menuBar(bar)
    , settings(store)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    queryEdit = new QLineEdit(this);
    queryEdit->setObjectName(QStringLiteral("paletteQuery"));
    // Navigation and activation keys are read from the field, so typing never leaves it.
    queryEdit->installEventFilter(this);
    layout->addWidget(queryEdit);

    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("paletteList"));
    listWidget->setMaximumHeight(320);
    // The list never takes focus, so the query field keeps receiving text while rows change.
    listWidget->setFocusPolicy(Qt::NoFocus);
    listWidget->setTextElideMode(Qt::ElideNone);
    listWidget->setWordWrap(false);
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(listWidget);

    symbolTimer = new QTimer(this);
    symbolTimer->setSingleShot(true);
    symbolTimer->setInterval(kSymbolDebounceMs);
    // Only workspace queries go through this timer; each keystroke restarts it, so one request
    // goes out per pause in typing.
    connect(symbolTimer, &QTimer::timeout, this, [this] { fetchSymbols(); });
    connect(queryEdit, &QLineEdit::textChanged, this, [this] { onQueryChanged(); });
    connect(listWidget, &QListWidget::itemClicked, this, [this] { activateCurrent(); });
}

CommandPalette::~CommandPalette() = default;

void CommandPalette::setGoToSources(FileSource files, ActivateDocumentSource activateDocument, OpenFileSource openFile)
{
    fileSource = std::move(files);
    activateDocumentSource = std::move(activateDocument);
    openFileSource = std::move(openFile);
}

void CommandPalette::setSymbolSources(DocumentSymbolSource documentSymbols, WorkspaceSymbolSource workspaceSymbols,
                                      OpenAtSource openAt)
{
    documentSymbolSource = std::move(documentSymbols);
    workspaceSymbolSource = std::move(workspaceSymbols);
    openAtSource = std::move(openAt);
}

bool CommandPalette::isSymbolMode() const
{
    return mode == Mode::GoToSymbol || mode == Mode::GoToWorkspaceSymbol;
}

void CommandPalette::open(Mode newMode)
{
    mode = newMode;
    if (isSymbolMode()) {
        symbolTimer->stop();
        symbolEntries.clear();
        visibleEntries.clear();
        listWidget->clear();
        // Clearing the field must not fire onQueryChanged, which would start the debounce for a
        // query nobody typed.
        const QSignalBlocker quiet(queryEdit);
        queryEdit->setPlaceholderText(mode == Mode::GoToSymbol ? tr("Go to symbol in file\u2026")
                                                               : tr("Go to symbol in workspace\u2026"));
        queryEdit->clear();
        updateGeometryForWindow();
        show();
        queryEdit->setFocus(Qt::OtherFocusReason);
        // The first request goes out at once, with an empty query for workspace symbols.
        fetchSymbols();
        return;
    }

    queryEdit->setPlaceholderText(QString());
    // The command list is rebuilt from the menu bar on every open, so it reflects current enabled
    // states.
    commandEntries = palette::collectMenuActions(menuBar);
    if (settings) {
        const QStringList recent = settings->value(kRecentCommandsKey).toStringList();
        // The stored list is walked back to front, moving each match to the front, so the first
        // stored label ends up first. With [A, B] stored and entries [X, A, Y, B], B goes first to
        // give [B, X, A, Y], then A gives [A, B, X, Y]. Only the first entry with a label moves.
        for (auto it = recent.crbegin(); it != recent.crend(); ++it) {
            auto found = std::find_if(commandEntries.begin(), commandEntries.end(),
                                      [&](const PaletteEntry& e) { return e.label == *it; });
            if (found != commandEntries.end())
                std::rotate(commandEntries.begin(), found, found + 1);
        }
    }
    fileEntries = fileSource ? fileSource() : EntryList{};
    if (settings) {
        const QStringList recentFiles = settings->value(kRecentFilesKey).toStringList();
        for (const QString& path : recentFiles) {
            // A recent file that is open is listed once, as its document.
            const bool listed = std::any_of(fileEntries.begin(), fileEntries.end(), [&](const PaletteEntry& e) {
                // A recent path matches a file entry by path, or an open document by its detail
                // text.
                return e.filePath == path || (e.documentId >= 0 && e.detail == path);
            });
            if (listed)
                continue;
            PaletteEntry entry;
            entry.label = lastPathComponent(path);
            entry.detail = path;
            entry.filePath = path;
            fileEntries.push_back(std::move(entry));
        }
    }
    {
        // The rebuild below filters once; the cleared field must not filter again.
        const QSignalBlocker quiet(queryEdit);
        queryEdit->clear();
    }
    updateGeometryForWindow();
    refilter();
    show();
    queryEdit->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::updateGeometryForWindow()
{
    if (!hostWindow)
        return;
    const int hostWidth = hostWindow->width();
    // Half the host width, kept to 420..640: a 1000 px host gives 500 px, placed 250 px in and 80
    // px down.
    const int width = std::clamp(hostWidth / 2, 420, 640);
    setFixedWidth(width);
    move(hostWindow->mapToGlobal(QPoint((hostWidth - width) / 2, 80)));
}

void CommandPalette::onQueryChanged()
{
    // Workspace symbols depend on the query, so they are fetched again; other modes filter what
    // they already hold.
    if (mode == Mode::GoToWorkspaceSymbol)
        symbolTimer->start();
    else
        refilter();
}

void CommandPalette::refilter()
{
    const QString text = queryEdit->text();
    switch (mode) {
    case Mode::Commands:
        visibleEntries = commandEntries;
        palette::filterAndSort(visibleEntries, text);
        break;
    case Mode::GoToAnything:
        if (palette::isCommandQuery(text)) {
            visibleEntries = commandEntries;
            palette::filterAndSort(visibleEntries, palette::stripCommandPrefix(text));
        } else {
            visibleEntries = fileEntries;
            palette::filterAndSort(visibleEntries, text);
        }
        break;
    case Mode::GoToSymbol:
        visibleEntries = symbolEntries;
        palette::filterAndSort(visibleEntries, text);
        break;
    case Mode::GoToWorkspaceSymbol:
        // Workspace results are shown as the source returns them, with no local filter or sort.
        visibleEntries = symbolEntries;
        break;
    }
    populateList();
}

void CommandPalette::populateList()
{
    listWidget->clear();
    const int shown = static_cast<int>(std::min<std::size_t>(visibleEntries.size(), kMaxRows));
    for (int i = 0; i < shown; ++i) {
        const PaletteEntry& entry = visibleEntries[static_cast<std::size_t>(i)];
        // The row text is the label, then two spaces and the detail in parentheses when there is
        // one.
        const QString text = entry.detail.isEmpty()
                                 ? entry.label
                                 : entry.label + QStringLiteral("  (") + entry.detail + QLatin1Char(')');
        auto* item = new QListWidgetItem(text, listWidget);
        if (!entry.enabled)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    // The trailing count row can be neither chosen nor selected, so activation and arrow keys skip
    // it.
    if (visibleEntries.size() > static_cast<std::size_t>(kMaxRows)) {
        const auto more = static_cast<qulonglong>(visibleEntries.size() - kMaxRows);
        auto* item = new QListWidgetItem(tr("\u2026 %1 more \u2014 keep typing to narrow the list").arg(more),
                                         listWidget);
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    // The first enabled row becomes current; if every row is disabled, none is.
    for (int row = 0; row < listWidget->count(); ++row) {
        if (listWidget->item(row)->flags() & Qt::ItemIsEnabled) {
            listWidget->setCurrentRow(row);
            return;
        }
    }
    listWidget->setCurrentRow(-1);
}

void CommandPalette::fetchSymbols()
{
    // Only the reply to the newest request is applied. The QPointer drops replies that arrive
    // after the palette is gone, and with no source for the mode nothing is requested.
    const std::uint64_t generation = ++symbolGeneration;
    QPointer<CommandPalette> self(this);
    ResultCallback callback = [self, generation](EntryList entries) {
        if (!self || generation != self->symbolGeneration)
            return;
        self->symbolEntries = std::move(entries);
        self->refilter();
    };
    if (mode == Mode::GoToSymbol && documentSymbolSource)
        documentSymbolSource(std::move(callback));
    else if (mode == Mode::GoToWorkspaceSymbol && workspaceSymbolSource)
        workspaceSymbolSource(queryEdit->text(), std::move(callback));
}

template <typename Fn>
void CommandPalette::queue(Fn call)
{
    // The call runs from the event loop after the popup has hidden, with the palette as context so
    // it is dropped if the palette is destroyed first.
    QTimer::singleShot(0, this, std::move(call));
}

void CommandPalette::activateCurrent()
{
    const int row = listWidget->currentRow();
    // Rows past kMaxRows exist only as the count row, and they have no entry.
    if (row < 0 || static_cast<std::size_t>(row) >= visibleEntries.size() || row >= kMaxRows)
        return;
    // A copy, so later refilters cannot change the entry being acted on.
    const PaletteEntry entry = visibleEntries[static_cast<std::size_t>(row)];
    if (!entry.enabled)
        return;
    // The popup goes away before any command runs, so the command acts on the window and not on
    // the popup.
    hide();
    if (entry.line >= 0) {
        if (openAtSource)
            queue([source = openAtSource, path = entry.symbolPath, line = entry.line, column = entry.column] {
                source(path, line, column);
            });
        return;
    }
    if (entry.action) {
        if (settings) {
            // Only command activations are recorded as recent, by label, limited to
            // kRecentCommandLimit.
            const QStringList stored = settings->value(kRecentCommandsKey).toStringList();
            settings->setValue(kRecentCommandsKey,
                               QStringList(palette::touchRecent(stored, entry.label, kRecentCommandLimit)));
        }
        QPointer<QAction> action(entry.action);
        // The trigger runs later from the event loop, and only if the action still exists by then.
        QTimer::singleShot(0, entry.action, [action] {
            if (action)
                action->trigger();
        });
        return;
    }
    // A negative document id means a file that is not open; it is opened by path, and an empty
    // path does nothing.
    if (entry.documentId < 0) {
        if (!entry.filePath.isEmpty() && openFileSource)
            queue([source = openFileSource, path = entry.filePath] { source(path); });
        return;
    }
    if (activateDocumentSource)
        queue([source = activateDocumentSource, id = entry.documentId] { source(id); });
}

void CommandPalette::moveCurrentRow(int step)
{
    const int count = listWidget->count();
    if (count == 0)
        return;
    const int current = listWidget->currentRow();
    // The target is clamped into the list, then the search walks on in the step's direction to the
    // first enabled row. With 5 rows and row 4 being the count row, PageDown from row 3 finds
    // nothing, and row 3 stays current.
    int target = std::clamp(current + step, 0, count - 1);
    const int direction = step < 0 ? -1 : 1;
    for (; target >= 0 && target < count; target += direction) {
        if (listWidget->item(target)->flags() & Qt::ItemIsEnabled) {
            listWidget->setCurrentRow(target);
            return;
        }
    }
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the query field are taken here. The handled keys are consumed, and every
    // other event goes on to QFrame.
    if (watched != queryEdit || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateCurrent();
        return true;
    case Qt::Key_Up:
        moveCurrentRow(-1);
        return true;
    case Qt::Key_Down:
        moveCurrentRow(1);
        return true;
    case Qt::Key_PageUp:
        moveCurrentRow(-10);
        return true;
    case Qt::Key_PageDown:
        moveCurrentRow(10);
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

} // namespace ZOQ
