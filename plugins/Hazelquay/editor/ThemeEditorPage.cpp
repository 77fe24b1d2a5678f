/*
 * Builds and drives the theme editor settings page. createWidget makes the list, the command
 * buttons and the editing pane, registers each visible text as a re-translation action and
 * connects the signals through `guard`, then calls reset. Edits go into working copies that
 * working() loads lazily from the store, with dirtyIds and deletedIds recording what is pending.
 * rebuildList merges the store's entries with unsaved copies and reloads the selection through
 * onSelectionChanged, loadIntoEditor and applyPaneState. apply saves the dirty copies and removes
 * deleted ids, and reset restores whatever failed as pending.
 */
#include "plugins/Hazelquay/editor/ThemeEditorPage.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "plugin/Retranslator.h"
#include "plugins/Hazelquay/editor/ThemeEditorTables.h"

namespace ZOQ::themeeditor {

namespace tf = plugin::theme_format;
using detail::tr;

// Delegates with a default-constructed ThemeStore.
ThemeEditorPage::ThemeEditorPage(std::string scope, plugin::IThemePalette* palette)
    : ThemeEditorPage(std::move(scope), palette, ThemeStore())
{
}

ThemeEditorPage::ThemeEditorPage(std::string scope, plugin::IThemePalette* palette, ThemeStore store)
    : scopeName(std::move(scope))
    , palette(palette)
    , store(std::move(store))
    , dialogs(std::make_unique<QtThemeEditorDialogs>())
    , guard(std::make_unique<QObject>())
{
}

ThemeEditorPage::~ThemeEditorPage() = default;

std::string ThemeEditorPage::category() const
{
    return "Syntax Colouring/Themes";
}

std::string ThemeEditorPage::title() const
{
    return "Themes";
}

std::string ThemeEditorPage::scope() const
{
    return scopeName;
}

void ThemeEditorPage::setDialogs(std::unique_ptr<ThemeEditorDialogs> replacement)
{
    // A null replacement restores Qt's dialogs, so `dialogs` is never null and apply can call warn
    // without checking.
    dialogs = replacement ? std::move(replacement) : std::make_unique<QtThemeEditorDialogs>();
}

QWidget* ThemeEditorPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    // Kept as the parent for the dialogs. The QPointer turns null once the widget is deleted.
    root = page;
    auto* rootLayout = new QVBoxLayout(page);
    auto* retranslator = plugin::Retranslator::installOn(page);
    // The retranslator lives on the page widget and can outlive this object. Each wrapped action
    // checks a QPointer to `guard`, which turns null when this object and its guard are destroyed,
    // so stale actions do nothing.
    const auto guarded = [this](std::function<void()> action) {
        return [guard = QPointer<QObject>(guard.get()), action = std::move(action)] {
            if (guard)
                action();
        };
    };
    // Runs the text-setting action once for the current language, then registers a guarded copy to
    // run again on each language change.
    const auto act = [retranslator, guarded](std::function<void()> action) {
        action();
        retranslator->add(guarded(std::move(action)));
    };

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    rootLayout->addWidget(splitter, 1);

    // Left: the list and the commands.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    list = new QListWidget(left);
    list->setObjectName(QStringLiteral("themeList"));
    leftLayout->addWidget(list, 1);
    auto* buttons = new QGridLayout;
    const auto makeButton = [left](const char* name) {
        auto* button = new QPushButton(left);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    newButton = makeButton("newThemeButton");
    duplicateButton = makeButton("duplicateThemeButton");
    renameButton = makeButton("renameThemeButton");
    deleteButton = makeButton("deleteThemeButton");
    importButton = makeButton("importThemeButton");
    exportButton = makeButton("exportThemeButton");
    buttons->addWidget(newButton, 0, 0);
    buttons->addWidget(duplicateButton, 0, 1);
    buttons->addWidget(renameButton, 1, 0);
    buttons->addWidget(deleteButton, 1, 1);
    buttons->addWidget(importButton, 2, 0);
    buttons->addWidget(exportButton, 2, 1);
    leftLayout->addLayout(buttons);
    act([this] {
        // QPointer copies let the loop skip buttons that were already deleted. Each English text
        // is the key handed to tr.
        const std::array<std::pair<QPointer<QPushButton>, const char*>, 6> texts{{{newButton, "New"},
                                                                                  {duplicateButton, "Duplicate"},
                                                                                  {renameButton, "Rename"},
                                                                                  {deleteButton, "Delete"},
                                                                                  {importButton, "Import\u2026"},
                                                                                  {exportButton, "Export\u2026"}}};
        for (const auto& [button, text] : texts) {
            if (button)
                button->setText(tr(text));
        }
    });

    // Right: the editing pane.
    auto* right = new QWidget(splitter);
    rightPane = right;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* notice = new QLabel(right);
    notice->setObjectName(QStringLiteral("builtInNotice"));
    notice->setWordWrap(true);
    notice->hide();
    builtInNotice = notice;
    rightLayout->addWidget(notice);
    act([notice = QPointer<QLabel>(notice)] {
        if (notice)
            notice->setText(tr("Built-in theme \u2014 duplicate it to edit"));
    });

    auto* form = new QFormLayout;
    auto* combo = new QComboBox(right);
    combo->setObjectName(QStringLiteral("variantCombo"));
    // Item texts start empty and are filled by the act below. The user data "light" and "dark" is
    // what loadIntoEditor matches a theme's variant against.
    combo->addItem(QString(), QStringLiteral("light"));
    combo->addItem(QString(), QStringLiteral("dark"));
    variantCombo = combo;
    act([combo = QPointer<QComboBox>(combo)] {
        if (!combo)
            return;
        combo->setItemText(0, tr("Light"));
        combo->setItemText(1, tr("Dark"));
    });
    retranslator->row(form, combo, [] { return tr("Variant:"); });
    // Row i matches index i of swatches, clearButtons and detail::editorColourRows(). The numbered
    // object names let each row's buttons be found by name, and i is captured by value for the
    // click handlers.
    for (int i = 0; i < kEditorColourRows; ++i) {
        auto* row = new QWidget(right);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* swatch = new QPushButton(row);
        swatch->setObjectName(QStringLiteral("colourSwatch%1").arg(i));
        swatch->setMinimumWidth(90);
        auto* clear = new QPushButton(row);
        clear->setObjectName(QStringLiteral("clearColour%1").arg(i));
        rowLayout->addWidget(swatch, 1);
        rowLayout->addWidget(clear, 0);
        swatches[static_cast<std::size_t>(i)] = swatch;
        clearButtons[static_cast<std::size_t>(i)] = clear;
        act([clear = QPointer<QPushButton>(clear)] {
            if (clear)
                clear->setText(tr("Clear"));
        });
        const char* label = detail::editorColourRows()[static_cast<std::size_t>(i)].label;
        retranslator->row(form, row, [label] { return tr(label); });
        // With guard as the context object, the connection is dropped when the guard is destroyed.
        QObject::connect(swatch, &QPushButton::clicked, guard.get(), [this, i] { pickEditorColor(i); });
        QObject::connect(clear, &QPushButton::clicked, guard.get(), [this, i] { clearEditorColor(i); });
    }
    rightLayout->addLayout(form);

    // Six columns: category, foreground, background, bold, italic, and one with an empty header.
    // Only the category column stretches.
    auto* categories = new QTableWidget(kCategoryRows, 6, right);
    categories->setObjectName(QStringLiteral("categoryTable"));
    categories->verticalHeader()->hide();
    categories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categories->setSelectionMode(QAbstractItemView::NoSelection);
    categories->horizontalHeader()->setStretchLastSection(false);
    categories->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    categoryTable = categories;
    rightLayout->addWidget(categories, 1);
    act([this] {
        if (categoryTable) {
            categoryTable->setHorizontalHeaderLabels(
                {tr("Category"), tr("Foreground"), tr("Background"), tr("Bold"), tr("Italic"), QString()});
        }
        // Rebuilding inside the act lets the category rows follow the language too, and this also
        // fills the table once right away.
        rebuildCategoryTable();
    });

    // The plug-in colour table exists only when a palette was given. Otherwise pluginTable stays
    // null, and the code that uses it checks for that.
    if (palette) {
        auto* label = new QLabel(right);
        rightLayout->addWidget(label);
        act([label = QPointer<QLabel>(label)] {
            if (label)
                label->setText(tr("Plugin colours:"));
        });
        auto* plugins = new QTableWidget(0, 3, right);
        plugins->setObjectName(QStringLiteral("pluginColourTable"));
        plugins->verticalHeader()->hide();
        plugins->setEditTriggers(QAbstractItemView::NoEditTriggers);
        plugins->setSelectionMode(QAbstractItemView::NoSelection);
        plugins->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        pluginTable = plugins;
        rightLayout->addWidget(plugins, 1);
        act([this] {
            if (pluginTable)
                pluginTable->setHorizontalHeaderLabels({tr("Category"), tr("Colour"), QString()});
            rebuildPluginTable();
        });
    }

    auto* previewLabel = new QLabel(right);
    rightLayout->addWidget(previewLabel);
    act([previewLabel = QPointer<QLabel>(previewLabel)] {
        if (previewLabel)
            previewLabel->setText(tr("Preview:"));
    });
    auto* sample = new QTextEdit(right);
    sample->setObjectName(QStringLiteral("themePreview"));
    sample->setReadOnly(true);
    sample->setMinimumHeight(120);
    preview = sample;
    rightLayout->addWidget(sample, 0);

    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    // Connected after every widget exists and before reset. rebuildList blocks the list's own
    // signals while it refills it.
    QObject::connect(list, &QListWidget::currentRowChanged, guard.get(), [this] { onSelectionChanged(); });
    QObject::connect(newButton, &QPushButton::clicked, guard.get(), [this] { onNew(); });
    QObject::connect(duplicateButton, &QPushButton::clicked, guard.get(), [this] { onDuplicate(); });
    QObject::connect(renameButton, &QPushButton::clicked, guard.get(), [this] { onRename(); });
    QObject::connect(deleteButton, &QPushButton::clicked, guard.get(), [this] { onDelete(); });
    QObject::connect(importButton, &QPushButton::clicked, guard.get(), [this] { onImport(); });
    QObject::connect(exportButton, &QPushButton::clicked, guard.get(), [this] { onExport(); });
    QObject::connect(combo, &QComboBox::currentIndexChanged, guard.get(), [this] { onVariantChanged(); });

    // The list's kind and variant words follow the language too.
    retranslator->add(guarded([this] {
        // Rebuilds only while a theme is loaded, and reselects that theme so the selection
        // survives the language change.
        if (!loadedId.empty())
            rebuildList(QString::fromStdString(loadedId));
    }));

    reset();
    return page;
}

// Returns the cached copy if there is one, otherwise loads the theme from the store and caches it,
// or returns nullptr when the store cannot load it. The pointer stays valid across later inserts
// into the std::map, but not after the entry is erased or the map is reassigned, as reset does.
tf::ThemeData* ThemeEditorPage::working(const std::string& id)
{
    if (auto it = workingCopies.find(id); it != workingCopies.end())
        return &it->second;
    auto theme = store.load(id);
    if (!theme)
        return nullptr;
    return &workingCopies.insert_or_assign(id, std::move(*theme)).first->second;
}

void ThemeEditorPage::markDirty(const std::string& id)
{
    dirtyIds.insert(id);
}

QString ThemeEditorPage::currentId() const
{
    if (!list)
        return {};
    const QListWidgetItem* item = list->currentItem();
    // rebuildList stores each theme's id under Qt::UserRole. The result is empty when there is no
    // list or no current item.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void ThemeEditorPage::rebuildList(const QString& select)
{
    if (!list)
        return;
    // Blocking keeps clear() and setCurrentItem() from firing currentRowChanged partway through.
    // onSelectionChanged is called once at the end instead, and the earlier blocked state is
    // restored rather than unblocking unconditionally.
    const bool wasBlocked = list->blockSignals(true);
    list->clear();

    std::vector<ThemeStore::Entry> entries = store.list();
    const std::size_t stored = entries.size();
    for (const auto& [id, copy] : workingCopies) {
        // Searches only the store's own entries. The appended ones come from unique map keys and
        // cannot repeat. A new unsaved theme absent from the store is appended as custom, with the
        // name and variant from its copy.
        const bool listed = std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(stored),
                                        [&id](const ThemeStore::Entry& entry) { return entry.id == id; });
        // Deleted ids are never appended, and any stored ones are skipped in the loop below.
        if (!listed && !deletedIds.contains(id))
            entries.push_back(ThemeStore::Entry{id, copy.name, copy.variant, true});
    }

    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const auto& entry : entries) {
        if (deletedIds.contains(entry.id))
            continue;
        const auto copy = workingCopies.find(entry.id);
        // The working copy's name wins, so an unsaved rename shows at once. The custom flag and
        // the variant still come from the entry.
        const std::string& name = copy != workingCopies.end() ? copy->second.name : entry.name;
        // For example, "Solar  —  Custom, Dark". Any variant other than "dark" shows as Light.
        const QString text = tr("%1  \u2014  %2, %3")
                                 .arg(QString::fromStdString(name), entry.custom ? tr("Custom") : tr("Built-in"),
                                      entry.variant == "dark" ? tr("Dark") : tr("Light"));
        auto* item = new QListWidgetItem(text, list);
        const QString id = QString::fromStdString(entry.id);
        item->setData(Qt::UserRole, id);
        if (id == select)
            list->setCurrentItem(item);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // The widest text plus both frames, the scroll bar and 12 px of slack. With a widest text of
    // 200, a frame of 1 and a scroll bar of 16, that is 200 + 2 + 16 + 12 = 230. The result is
    // never below 140.
    const int width = widest + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
    list->setMaximumWidth(std::max(width, 140));
    // When `select` matched no item, the first row is chosen. An empty list stays at row -1, and
    // onSelectionChanged then clears the pane.
    if (list->currentRow() < 0 && list->count() > 0)
        list->setCurrentRow(0);
    onSelectionChanged();
    list->blockSignals(wasBlocked);
}

void ThemeEditorPage::onSelectionChanged()
{
    const QString id = currentId();
    // With no selection, the default PaneState (all false) disables editing, greys the tables,
    // keeps Delete off and hides the notice.
    if (id.isEmpty()) {
        loadedId.clear();
        paneState = PaneState{};
        applyPaneState();
        if (preview)
            preview->clear();
        return;
    }
    loadIntoEditor(id.toStdString());
}

void ThemeEditorPage::loadIntoEditor(const std::string& id)
{
    loadedId = id;
    const tf::ThemeData* data = working(id);
    const bool builtIn = store.isBuiltIn(id);
    const bool dirty = dirtyIds.contains(id);
    // loadedId is already set even when the theme cannot be loaded, but the pane is then reset to
    // its defaults.
    if (!data) {
        paneState = PaneState{};
        applyPaneState();
        return;
    }
    // The fields are hasTheme, editable, deletable and showBuiltInNotice. A custom theme gives
    // {true, true, true, false}. A built-in one with no pending change gives {true, false, false,
    // true}. A dirty built-in one gives {true, true, false, false}.
    paneState = PaneState{true, !(builtIn && !dirty), !builtIn, builtIn && !dirty};
    if (variantCombo) {
        // Blocking stops onVariantChanged from firing while the combo is only showing the loaded
        // value.
        const bool wasBlocked = variantCombo->blockSignals(true);
        const int index = variantCombo->findData(QString::fromStdString(data->variant), Qt::UserRole,
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
        // An unknown variant gives index -1, which falls back to item 0, Light.
        variantCombo->setCurrentIndex(std::max(index, 0));
        variantCombo->blockSignals(wasBlocked);
    }
    paintEditorSwatches(*data);
    rebuildCategoryTable();
    rebuildPluginTable();
    refreshPreview();
    // Comes last so the cell widgets the rebuilt tables just created also get the pane's enabled
    // state.
    applyPaneState();
}

void ThemeEditorPage::applyPaneState()
{
    const bool editable = paneState.editable;
    if (variantCombo)
        variantCombo->setEnabled(editable);
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        if (swatches[i])
            swatches[i]->setEnabled(editable);
        if (clearButtons[i])
            clearButtons[i]->setEnabled(editable);
    }
    for (QTableWidget* table : {categoryTable.data(), pluginTable.data()}) {
        if (!table)
            continue;
        // A shown theme keeps the table enabled, so it can still scroll, while its cell widgets
        // follow `editable`.
        table->setEnabled(paneState.hasTheme);
        detail::setCellWidgetsEnabled(table, editable);
    }
    // A plug-in colour without an override has nothing to clear.
    if (pluginTable && editable) {
        for (int row = 0; row < pluginTable->rowCount(); ++row) {
            // Each clear button in column 2 is enabled only when its "hasOverride" property reads
            // true.
            if (auto* clear = pluginTable->cellWidget(row, 2))
                clear->setEnabled(clear->property("hasOverride").toBool());
        }
    }
    if (deleteButton)
        deleteButton->setEnabled(paneState.deletable);
    if (builtInNotice)
        builtInNotice->setVisible(paneState.showBuiltInNotice);
}

void ThemeEditorPage::reset()
{
    // Changes the last apply could not write stay pending.
    workingCopies = failedSaves;
    dirtyIds.clear();
    for (const auto& [id, copy] : failedSaves)
        dirtyIds.insert(id);
    deletedIds = failedRemovals;
    loadedId.clear();
    // An empty selection falls through to the first row.
    rebuildList(QString());
}

void ThemeEditorPage::apply()
{
    QStringList failed;
    // Each apply records only its own failures.
    failedSaves.clear();
    failedRemovals.clear();
    for (const std::string& id : dirtyIds) {
        const auto copy = workingCopies.find(id);
        // A dirty id with no working copy has nothing to save.
        if (copy == workingCopies.end())
            continue;
        if (!store.save(copy->second)) {
            // Keeps a copy of the theme so reset can bring it back as a pending edit.
            failedSaves.insert_or_assign(id, copy->second);
            failed << QString::fromStdString(id);
        }
    }
    for (const std::string& id : deletedIds) {
        if (!store.remove(id)) {
            // Nothing to remove is no failure: the theme is gone as asked.
            const auto path = store.userPath(id);
            std::error_code error;
            // symlink_status checks the link itself, so a dangling link still counts as something
            // to remove. With the error_code overload, a failed check yields a status for which
            // exists() is false, and the id is treated as gone.
            if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, error)))
                continue;
            failedRemovals.insert(id);
            failed << QString::fromStdString(id);
        }
    }
    // After this, the pending sets hold exactly what failed in this apply.
    dirtyIds.clear();
    deletedIds.clear();
    for (const auto& [id, copy] : failedSaves)
        dirtyIds.insert(id);
    deletedIds = failedRemovals;
    // Reselects the loaded theme. Its pane state is recomputed now that it is no longer dirty, so
    // a saved built-in theme becomes read-only again.
    rebuildList(QString::fromStdString(loadedId));
    if (!failed.isEmpty()) {
        // Taken as UTF-8 bytes so that non-ASCII folder names show correctly in the warning.
        const std::u8string folder = store.userFolder().u8string();
        dialogs->warn(root, tr("Themes"),
                      tr("These themes could not be written to or removed from %1; their changes are still "
                         "pending:\n%2")
                          .arg(QString::fromUtf8(reinterpret_cast<const char*>(folder.data()),
                                                 static_cast<qsizetype>(folder.size())),
                               failed.join(QStringLiteral(", "))));
    }
}

} // namespace ZOQ::themeeditor
