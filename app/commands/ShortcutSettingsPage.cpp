/*
 * Implements the preferences page that lists the registry's commands in a sortable, filterable
 * table and edits their key sequences. Edits do not reach the registry at once. Assign, reassign,
 * unbind and reset write into pendingEdits or set resetAllPending, and each then calls
 * rebuildTable. rebuildTable redraws every row from the registry and pendingCandidate, then resets
 * the capture area through onSelectionChanged. apply hands the pending state to the registry and
 * reset discards it. Loading a preset, importing and removing stale entries act on the registry
 * directly after a confirmation, and an import also drops any pending state.
 */
#include "commands/ShortcutSettingsPage.h"

#include <algorithm>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "prompts/PromptProvider.h"
#include "prompts/PromptHelpers.h"
#include "commands/ShortcutRegistry.h"
#include "shared/ResourceDir.h"

namespace ZOQ {
namespace {

// Item data role that holds the command id on the Command column, so rows can be found by id
// whatever label they show.
constexpr int kIdRole = Qt::UserRole + 1;

// Column indices of the table; applyFilter searches exactly these four columns.
enum Column { CommandColumn = 0, CategoryColumn = 1, ShortcutColumn = 2, DefaultColumn = 3 };

// Turns a stored sequence string into display text by parsing it and printing it again in the
// platform's native format.
QString nativeText(const QString& sequence)
{
    return QKeySequence(sequence, QKeySequence::NativeText).toString(QKeySequence::NativeText);
}

// Runs a function once now and again whenever the watched widget's language changes.
class LanguageChangeWatcher final : public QObject {
public:
    // Parented to the watched widget, so the watcher is destroyed with it and needs no other
    // owner.
    LanguageChangeWatcher(QWidget* watched, std::function<void()> onChange)
        : QObject(watched)
        , action(std::move(onChange))
    {
        watched->installEventFilter(this);
        // The action runs once at construction, so createWidget gets its texts and its first table
        // fill from this call.
        action();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts only to language changes sent to its own parent, although any object could route
        // events through this filter.
        if (event->type() == QEvent::LanguageChange && watched == parent())
            action();
        // Returns the base result, so the event is never consumed and the widget still handles the
        // language change itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action;
};

} // namespace

// Only stores references; createWidget builds the widgets, and apply, reset and hasPendingEdits
// work without them.
ShortcutSettingsPage::ShortcutSettingsPage(ShortcutRegistry& shortcutRegistry, QMenuBar* bar, PromptFactory factory)
    : registry(shortcutRegistry)
    , menuBar(bar)
    , promptSource(std::make_unique<prompt::ProviderSource>(std::move(factory)))
{
}

ShortcutSettingsPage::~ShortcutSettingsPage() = default;

std::string ShortcutSettingsPage::category() const
{
    return "Shortcuts";
}

std::string ShortcutSettingsPage::title() const
{
    return "Shortcuts";
}

std::string ShortcutSettingsPage::scope() const
{
    return "shortcuts";
}

QWidget* ShortcutSettingsPage::createWidget(QWidget* parent)
{
    auto* root = new QWidget(parent);
    auto* layout = new QVBoxLayout(root);

    filterEdit = new QLineEdit(root);
    filterEdit->setObjectName(QStringLiteral("shortcutFilter"));
    filterEdit->setClearButtonEnabled(true);
    layout->addWidget(filterEdit);

    table = new QTreeWidget(root);
    table->setObjectName(QStringLiteral("shortcutTable"));
    table->setColumnCount(4);
    table->setRootIsDecorated(false);
    table->setAllColumnsShowFocus(true);
    // Sorting stays on for header clicks; rebuildTable turns it off while it inserts rows and then
    // sorts by category.
    table->setSortingEnabled(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->header()->setSectionResizeMode(CommandColumn, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    auto* captureRow = new QHBoxLayout;
    captureLabel = new QLabel(root);
    captureRow->addWidget(captureLabel);
    captureEdit = new QKeySequenceEdit(root);
    captureEdit->setObjectName(QStringLiteral("shortcutCapture"));
    captureRow->addWidget(captureEdit, 1);
    // Every button is a child of root and gets an object name, but its text is set later by
    // retranslate.
    auto makeButton = [root](const char* name) {
        auto* button = new QPushButton(root);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    assignButton = makeButton("shortcutAssign");
    stealButton = makeButton("shortcutSteal");
    // Reassign is shown only after onAssign finds a same-scope conflict, and it is hidden again on
    // any selection change.
    stealButton->hide();
    unbindButton = makeButton("shortcutUnbind");
    resetOneButton = makeButton("shortcutResetOne");
    resetAllButton = makeButton("shortcutResetAll");
    for (QPushButton* button : {assignButton.data(), stealButton.data(), unbindButton.data(), resetOneButton.data()})
        captureRow->addWidget(button);
    captureRow->addStretch();
    captureRow->addWidget(resetAllButton);
    layout->addLayout(captureRow);

    auto* fileRow = new QHBoxLayout;
    presetsButton = makeButton("shortcutPresets");
    // The menu is parented to the button, and populatePresetMenu fills it from the keymap files.
    presetsButton->setMenu(new QMenu(presetsButton));
    importButton = makeButton("shortcutImport");
    exportButton = makeButton("shortcutExport");
    removeStaleButton = makeButton("shortcutRemoveStale");
    fileRow->addWidget(presetsButton);
    fileRow->addWidget(importButton);
    fileRow->addWidget(exportButton);
    fileRow->addStretch(1);
    fileRow->addWidget(removeStaleButton);
    layout->addLayout(fileRow);

    statusLabel = new QLabel(root);
    statusLabel->setObjectName(QStringLiteral("shortcutStatus"));
    statusLabel->setWordWrap(true);
    // The status line stays hidden until showStatus is called; onSelectionChanged hides it again.
    statusLabel->hide();
    layout->addWidget(statusLabel);
    hintLabel = new QLabel(root);
    hintLabel->setWordWrap(true);
    // A disabled label is drawn greyed, so the fixed-key hint reads as secondary text.
    hintLabel->setEnabled(false);
    layout->addWidget(hintLabel);

    // Qt 6.4's capture field has no length limit: keep the first combination only.
    QKeySequenceEdit* capture = captureEdit;
    // Only the first combination is kept. A second key press would otherwise produce a multi-key
    // chord that onAssign would silently cut back to its first key.
    QObject::connect(capture, &QKeySequenceEdit::keySequenceChanged, capture, [capture](const QKeySequence& keys) {
        if (keys.count() > 1)
            capture->setKeySequence(QKeySequence(keys[0]));
    });
    // The connections use root as context, so they are dropped when the page widget is destroyed
    // and never call this page with dangling widgets.
    QObject::connect(filterEdit, &QLineEdit::textChanged, root, [this] { applyFilter(); });
    QObject::connect(table, &QTreeWidget::currentItemChanged, root, [this] { onSelectionChanged(); });
    QObject::connect(assignButton, &QPushButton::clicked, root, [this] { onAssign(); });
    QObject::connect(stealButton, &QPushButton::clicked, root, [this] { onSteal(); });
    QObject::connect(unbindButton, &QPushButton::clicked, root, [this] { onUnbind(); });
    QObject::connect(resetOneButton, &QPushButton::clicked, root, [this] { onResetOne(); });
    QObject::connect(resetAllButton, &QPushButton::clicked, root, [this] { onResetAll(); });
    QObject::connect(importButton, &QPushButton::clicked, root, [this] { onImport(); });
    QObject::connect(exportButton, &QPushButton::clicked, root, [this] { onExport(); });
    QObject::connect(removeStaleButton, &QPushButton::clicked, root, [this] { onRemoveStale(); });

    // Retranslates and refills at once, then again on each language change, because translated
    // texts such as the suspended-conflict note are written into the items.
    new LanguageChangeWatcher(root, [this] {
        retranslate();
        rebuildTable();
    });
    populatePresetMenu();
    return root;
}

// Every widget is checked first, so this can run before createWidget or after the page widget is
// gone.
void ShortcutSettingsPage::retranslate()
{
    if (filterEdit)
        filterEdit->setPlaceholderText(tr("Filter shortcuts..."));
    if (table)
        table->setHeaderLabels({tr("Command"), tr("Category"), tr("Shortcut"), tr("Default")});
    if (captureLabel)
        captureLabel->setText(tr("New shortcut:"));
    const std::pair<QPushButton*, QString> buttons[] = {
        {assignButton, tr("Assign")},
        {stealButton, tr("Reassign")},
        {unbindButton, tr("Unbind")},
        {resetOneButton, tr("Reset to Default")},
        {resetAllButton, tr("Reset All...")},
        {presetsButton, tr("Load Preset")},
        {importButton, tr("Import...")},
        {exportButton, tr("Export...")},
        {removeStaleButton, tr("Remove Stale Entries...")},
    };
    for (const auto& [button, text] : buttons) {
        if (button)
            button->setText(text);
    }
    if (hintLabel)
        hintLabel->setText(tr("Tab and Esc inside the editor (snippets, multi-caret, indentation) are fixed keys and "
                              "cannot be remapped or assigned."));
}

// Resolves what a command will have after apply. A pending entry wins: nullopt means the default
// and a string, even an empty one, is used as it is. Otherwise a pending reset-all gives the
// default, and without one the current assignment stands. Example: no entry, resetAllPending set,
// assigned "Ctrl+K", default "Ctrl+J" gives "Ctrl+J".
QString ShortcutSettingsPage::pendingCandidate(const std::string& id, const QString& assigned,
                                               const QString& defaultSequence) const
{
    if (auto it = pendingEdits.find(id); it != pendingEdits.end())
        return it->second ? *it->second : defaultSequence;
    return resetAllPending ? defaultSequence : assigned;
}

// Recreates every row from the registry so the table shows pending state, bold for changed
// bindings, and suspension notes.
void ShortcutSettingsPage::rebuildTable()
{
    if (!table)
        return;
    // Read before clear(), which destroys the current item, so the same command can be selected
    // again afterwards.
    const std::string remembered = selectedId();
    // Sorting is switched off during insertion so rows are not sorted on each insert; sorting
    // resumes after the loop.
    table->setSortingEnabled(false);
    table->clear();
    for (const ShortcutRegistry::Row& row : registry.rows()) {
        const QString candidate = pendingCandidate(row.id, row.assigned, row.defaultSequence);
        // A row counts as unapplied when it has its own pending edit, or when a pending reset-all
        // would remove its override.
        const bool unapplied = pendingEdits.count(row.id) != 0 || (resetAllPending && row.hasOverride);
        const QString id = QString::fromStdString(row.id);
        auto* item = new QTreeWidgetItem;
        item->setText(CommandColumn, row.label.isEmpty() ? id : row.label);
        item->setData(CommandColumn, kIdRole, id);
        item->setToolTip(CommandColumn, id);
        item->setText(CategoryColumn, row.category);
        // The suspension note is shown only while nothing pending replaces the binding; a pending
        // value is shown instead.
        if (row.suppressed && !unapplied) {
            QString winner = registry.labelFor(row.suppressedBy);
            if (winner.isEmpty())
                winner = QString::fromStdString(row.suppressedBy);
            item->setText(ShortcutColumn, tr("(suspended: conflicts with %1)").arg(winner));
        } else {
            item->setText(ShortcutColumn, candidate.isEmpty() ? QString() : nativeText(candidate));
        }
        // Bold marks both pending changes and bindings that already differ from the default in the
        // registry.
        if (unapplied || row.hasOverride) {
            QFont font = item->font(ShortcutColumn);
            font.setWeight(QFont::Bold);
            item->setFont(ShortcutColumn, font);
        }
        item->setText(DefaultColumn, row.defaultSequence.isEmpty() ? QString() : nativeText(row.defaultSequence));
        table->addTopLevelItem(item);
    }
    table->setSortingEnabled(true);
    table->sortByColumn(CategoryColumn, Qt::AscendingOrder);
    // Restores the earlier selection by id, because sorting and recreating the items change both
    // their order and their identity.
    if (!remembered.empty()) {
        const QString wanted = QString::fromStdString(remembered);
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            if (table->topLevelItem(i)->data(CommandColumn, kIdRole).toString() == wanted) {
                table->setCurrentItem(table->topLevelItem(i));
                break;
            }
        }
    }
    // The filter is applied again because the new items start visible. onSelectionChanged then
    // resets the capture field, the buttons and the status line even when no row is selected.
    applyFilter();
    onSelectionChanged();
}

// Shows only rows whose texts in the four columns, or whose id, contain the trimmed filter text,
// ignoring case; an empty filter shows every row.
void ShortcutSettingsPage::applyFilter()
{
    if (!table)
        return;
    const QString needle = filterEdit ? filterEdit->text().trimmed() : QString();
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = table->topLevelItem(i);
        // An empty needle marks the row found at once, so the column loop is skipped.
        bool found = needle.isEmpty();
        for (int column = 0; !found && column < 4; ++column)
            found = item->text(column).contains(needle, Qt::CaseInsensitive);
        if (!found)
            found = item->data(CommandColumn, kIdRole).toString().contains(needle, Qt::CaseInsensitive);
        item->setHidden(!found);
    }
}

// Returns the id stored on the current item, or an empty string when there is no table or no
// current item.
std::string ShortcutSettingsPage::selectedId() const
{
    if (!table || !table->currentItem())
        return {};
    return table->currentItem()->data(CommandColumn, kIdRole).toString().toStdString();
}

// Resets the capture area for the newly current row: it shows that row's pending candidate, and
// the action buttons are enabled only while a row is selected.
void ShortcutSettingsPage::onSelectionChanged()
{
    const std::string id = selectedId();
    const bool selected = !id.empty();
    if (captureEdit) {
        captureEdit->setEnabled(selected);
        captureEdit->clear();
        if (selected) {
            for (const ShortcutRegistry::Row& row : registry.rows()) {
                if (row.id == id) {
                    // The capture field is filled with the value that apply would give, not with
                    // the value stored in the registry.
                    captureEdit->setKeySequence(QKeySequence(
                        pendingCandidate(row.id, row.assigned, row.defaultSequence), QKeySequence::NativeText));
                    break;
                }
            }
        }
    }
    for (QPushButton* button : {assignButton.data(), unbindButton.data(), resetOneButton.data()}) {
        if (button)
            button->setEnabled(selected);
    }
    // Any offer to reassign belongs to the previous selection, so the offer and its conflict list
    // are dropped here.
    if (stealButton)
        stealButton->hide();
    if (statusLabel)
        statusLabel->hide();
    stealIds.clear();
}

// Checks the captured key and, when it is free in the command's scope, records it as a pending
// edit; a same-scope clash only shows an offer to reassign.
void ShortcutSettingsPage::onAssign()
{
    const std::string id = selectedId();
    if (id.empty() || !captureEdit)
        return;
    const QKeySequence keys = captureEdit->keySequence();
    // Only the first combination is used, in portable text, so it compares with the stored
    // sequences.
    const QString text = keys.isEmpty() ? QString() : QKeySequence(keys[0]).toString(QKeySequence::PortableText);
    // An empty capture field is treated as a request to unbind the command.
    if (text.isEmpty()) {
        onUnbind();
        return;
    }
    // Reserved keys are refused before any conflict search, and nothing is recorded.
    if (ShortcutRegistry::isReservedSequence(text)) {
        showStatus(tr("This key is reserved for typing and navigation and cannot be assigned. Use Ctrl, Alt or Meta, "
                      "or a function key."),
                   true);
        return;
    }
    stealIds.clear();
    // Parses the text and prints it again, so the stored string has the same form as the values in
    // the conflict check below.
    const QString sequence = QKeySequence(text, QKeySequence::NativeText).toString(QKeySequence::PortableText);
    const QList<ShortcutRegistry::Row> rows = registry.rows();
    // Window is used when the selected id is not among the rows.
    ShortcutScope myScope = ShortcutScope::Window;
    for (const ShortcutRegistry::Row& row : rows) {
        if (row.id == id)
            myScope = row.scope;
    }
    QString conflictName;
    QString otherContextName;
    // Conflicts are checked against pending candidates, so a key freed or taken by an unapplied
    // edit counts as it will after apply. Example: row B in the same scope with candidate "Ctrl+S"
    // while the user captures Ctrl+S gives stealIds = [B], and nothing is recorded yet.
    for (const ShortcutRegistry::Row& row : rows) {
        if (row.id == id)
            continue;
        const QString candidate = pendingCandidate(row.id, row.assigned, row.defaultSequence);
        if (candidate.isEmpty() || candidate != sequence)
            continue;
        const QString name = row.label.isEmpty() ? QString::fromStdString(row.id) : row.label;
        // Only a clash in the same scope blocks the key; a clash in another scope just produces a
        // note. With several same-scope clashes, all of them are collected and the message names
        // the last one.
        if (row.scope == myScope) {
            stealIds.push_back(row.id);
            conflictName = name;
        } else {
            otherContextName = name;
        }
    }
    if (stealIds.empty()) {
        pendingEdits[id] = sequence;
        // The table is rebuilt before the note is shown, because the rebuild hides the status line
        // through onSelectionChanged.
        rebuildTable();
        if (!otherContextName.isEmpty())
            showStatus(tr("Note: %1 is also used by \"%2\" in a different context; the more specific binding wins "
                          "while its view has focus.")
                           .arg(nativeText(sequence), otherContextName),
                       false);
        return;
    }
    // Kept for onSteal, which runs only if the user confirms through the Reassign button.
    stealSequence = sequence;
    showStatus(tr("%1 is already used by \"%2\". Pick another key, or click Reassign to move it here (\"%2\" becomes "
                  "unbound).")
                   .arg(nativeText(sequence), conflictName),
               true);
    if (stealButton)
        stealButton->show();
}

// Completes an offer made by onAssign. It unbinds each conflicting command and gives the sequence
// to the selected one, all as pending edits.
void ShortcutSettingsPage::onSteal()
{
    const std::string id = selectedId();
    if (id.empty() || stealSequence.isEmpty())
        return;
    // An empty string means unbound, which differs from nullopt: nullopt would bring back the
    // default, which may be the very key being taken.
    for (const std::string& other : stealIds)
        pendingEdits[other] = QString();
    pendingEdits[id] = stealSequence;
    stealIds.clear();
    stealSequence.clear();
    if (stealButton)
        stealButton->hide();
    rebuildTable();
}

// Records a pending unbind: apply stores an empty sequence for the command.
void ShortcutSettingsPage::onUnbind()
{
    const std::string id = selectedId();
    if (id.empty())
        return;
    pendingEdits[id] = QString();
    rebuildTable();
}

// Records a pending return to default; apply passes this to the registry as resetOne.
void ShortcutSettingsPage::onResetOne()
{
    const std::string id = selectedId();
    if (id.empty())
        return;
    pendingEdits[id] = std::nullopt;
    rebuildTable();
}

// After confirmation, drops every per-command edit and marks a full reset; later edits made before
// apply are layered on top of it.
void ShortcutSettingsPage::onResetAll()
{
    if (!confirm("shortcutsResetAll", tr("Reset All Shortcuts"), tr("Restore every shortcut to its default?")))
        return;
    pendingEdits.clear();
    resetAllPending = true;
    rebuildTable();
}

// Hands the pending state to the registry, then clears it.
void ShortcutSettingsPage::apply()
{
    // The full reset goes first, so per-command edits made after Reset All still apply on top of
    // the defaults.
    if (resetAllPending)
        registry.resetAll();
    // std::map visits the ids in sorted order; a string value is stored as an override and nullopt
    // resets that command.
    for (const auto& [id, text] : pendingEdits) {
        if (text)
            registry.applyOverride(id, *text);
        else
            registry.resetOne(id);
    }
    pendingEdits.clear();
    resetAllPending = false;
    if (table)
        rebuildTable();
}

void ShortcutSettingsPage::reset()
{
    pendingEdits.clear();
    resetAllPending = false;
    if (table)
        rebuildTable();
}

// Rebuilds the preset menu from the keymaps folder under the resource directory. It takes the JSON
// files sorted by name, and each file becomes one entry titled with its base name.
void ShortcutSettingsPage::populatePresetMenu()
{
    if (!presetsButton || !presetsButton->menu())
        return;
    QMenu* menu = presetsButton->menu();
    menu->clear();
    // When the folder is missing or empty, the list comes back empty and the button is disabled
    // below.
    const QDir folder(resourceDir() + QStringLiteral("/keymaps"));
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        const QString path = file.absoluteFilePath();
        QAction* action = menu->addAction(name);
        // The path and name are captured by value for each action, so each entry imports its own
        // file.
        QObject::connect(action, &QAction::triggered, menu, [this, path, name] { importKeymapFile(path, name); });
    }
    presetsButton->setEnabled(!files.isEmpty());
}

// Asks for one keymap file and imports it under its base name; a cancelled dialog or an empty path
// stops here.
void ShortcutSettingsPage::onImport()
{
    prompt::OpenRequest request;
    request.id = "shortcutsImportKeymapFile";
    request.caption = tr("Import Keymap");
    request.filter = tr("Keymap files (*.json)");
    request.allowMultiple = false;
    const QStringList paths = prompts()->askOpenPaths(dialogParent(), request);
    if (paths.isEmpty() || paths.front().isEmpty())
        return;
    importKeymapFile(paths.front(), QFileInfo(paths.front()).completeBaseName());
}

// Applies a keymap file to the registry at once, after confirmation, and reports the counts from
// the registry.
void ShortcutSettingsPage::importKeymapFile(const QString& path, const QString& displayName)
{
    if (!confirm("shortcutsImportKeymap", tr("Import Keymap"),
                 tr("Replace all your shortcut customisations with \"%1\"? This takes effect immediately.")
                     .arg(displayName)))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showStatus(tr("Could not read \"%1\".").arg(path), true);
        return;
    }
    // The whole file is read and decoded as UTF-8, and the registry parses it; a failed parse
    // leaves the registry and the pending state as they were.
    const ShortcutRegistry::KeymapImportResult result = registry.importKeymap(QString::fromUtf8(file.readAll()));
    if (!result.ok) {
        showStatus(tr("The file is not a valid keymap."), true);
        return;
    }
    // Pending edits are dropped, because they were made against the old bindings and apply would
    // otherwise write them over the imported keymap.
    pendingEdits.clear();
    resetAllPending = false;
    rebuildTable();
    QString message = tr("Applied %1 shortcuts; %2 unknown commands ignored; %3 invalid entries skipped.")
                          .arg(result.applied)
                          .arg(result.unknownCommands)
                          .arg(result.invalid);
    // The ids the registry kept for commands not loaded now are listed on a second line of the
    // same message.
    if (!result.pendingIds.isEmpty())
        message +=
            QLatin1Char('\n')
            + tr("Kept for commands that are not loaded now: %1").arg(result.pendingIds.join(QStringLiteral(", ")));
    showStatus(message, false);
}

// Asks for a target path, offering a default name with a json suffix, and writes the registry's
// keymap there.
void ShortcutSettingsPage::onExport()
{
    prompt::SaveAsRequest request;
    request.caption = tr("Export Keymap");
    request.initialPath = QStringLiteral("tarnwick-keymap.json");
    request.filter = tr("Keymap files (*.json)");
    request.defaultSuffix = QStringLiteral("json");
    request.id = "shortcutsExportKeymap";
    const QString path = prompts()->askSaveAsPath(dialogParent(), request);
    if (path.isEmpty())
        return;
    // Written atomically: a failed export leaves an earlier file as it was.
    QString error;
    if (!registry.exportKeymapToFile(path, &error)) {
        showStatus(tr("Could not write \"%1\".").arg(path), true);
        return;
    }
    showStatus(tr("Keymap exported to \"%1\".").arg(path), false);
}

// Removes saved overrides whose commands are not installed. The confirmation lists each id, and
// when there are none the method only reports that.
void ShortcutSettingsPage::onRemoveStale()
{
    const QStringList ids = registry.staleOverrideIds();
    if (ids.isEmpty()) {
        showStatus(tr("No stale entries: every saved shortcut belongs to an installed command."), false);
        return;
    }
    if (!confirm("shortcutsRemoveStale", tr("Remove Stale Entries"),
                 tr("Remove %1 saved shortcut(s) belonging to commands that are no longer installed?\n\n%2")
                     .arg(ids.size())
                     .arg(ids.join(QLatin1Char('\n')))))
        return;
    const int removed = registry.removeStaleOverrides();
    showStatus(tr("Removed %1 stale entries.").arg(removed), false);
}

// Errors are shown in a fixed red through a style sheet; other messages clear the style sheet so
// an earlier error colour does not remain.
void ShortcutSettingsPage::showStatus(const QString& text, bool isError)
{
    if (!statusLabel)
        return;
    statusLabel->setText(text);
    statusLabel->setStyleSheet(isError ? QStringLiteral("color: #C0392B;") : QString());
    statusLabel->show();
}

// promptId is passed on with the question, so the prompt provider can tell the questions apart.
bool ShortcutSettingsPage::confirm(const char* promptId, const QString& title, const QString& text)
{
    return prompt::confirm(*prompts(), dialogParent(), promptId, title, text);
}

prompt::IProvider* ShortcutSettingsPage::prompts()
{
    return promptSource->get();
}

// Dialogs open over the window that holds the table; before createWidget, or once the table is
// gone, there is no parent.
QWidget* ShortcutSettingsPage::dialogParent() const
{
    return table ? table->window() : nullptr;
}

} // namespace ZOQ
