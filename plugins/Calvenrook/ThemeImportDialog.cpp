/*
 * Lists theme files from a chosen folder, or from the editors' install folders in installed mode,
 * converting each with its registry converter into a Row in rows. Each tree item stores its row
 * index under NameColumn's UserRole, so sorting never breaks the link. The current item fills the
 * detail fields and drives a live preview through the theme service, and edits made there are
 * written back into that row's theme. Import plans the final ids against the installed themes,
 * asks before replacing one, then installs. Every closing path passes through done, which ends an
 * active preview.
 */
#include "plugins/Calvenrook/ThemeImportDialog.h"

#include <set>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "plugins/Calvenrook/engine/Categories.h"
#include "plugins/Calvenrook/engine/Colors.h"
#include "plugins/Calvenrook/engine/ImportPlan.h"

namespace ZOQ::themeimport {
namespace {

// Matches the context named in the QT_TRANSLATE_NOOP tables below, so translated() finds those
// marked strings.
constexpr const char* kContext = "Calvenrook";
// Settings key of the remembered folder: read at construction and by commitFolder, and written by
// rescan in folder mode only.
constexpr const char* kLastFolder = "lastFolder";

enum Column { NameColumn = 0, FormatColumn = 1, VariantColumn = 2, InstalledColumn = 3, FileColumn = 4 };

QString translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// A count in a sentence. A translation, when one is loaded, picks its own
// plural form; without one the English forms are chosen here.
QString counted(const char* source, const char* one, const char* many, int n)
{
    // When n is given, translate substitutes %n even if no translation exists, so a result equal
    // to the substituted source means nothing was translated. Example: source "%n theme file(s)
    // found." with n = 3 comes back as "3 theme file(s) found.", which is equal, so the many form
    // gives "3 theme files found."
    const QString text = QCoreApplication::translate(kContext, source, nullptr, n);
    const QString number = QString::number(n);
    if (text != QString::fromLatin1(source).replace(QLatin1String("%n"), number))
        return text;
    return QString::fromLatin1(n == 1 ? one : many).replace(QLatin1String("%n"), number);
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString caption()
{
    return translated("Import Colour Themes");
}

QString variantText(const std::string& variant)
{
    // Every variant other than dark is shown as Light.
    return variant == "dark" ? translated("Dark") : translated("Light");
}

struct HelpEntry {
    const char* editor;
    const char* description;
    const char* link;
};

QString helpText()
{
    // Each entry pairs an editor name with a description marked for translation and an optional
    // link; a null link yields a line without an anchor.
    static const HelpEntry entries[] = {
        {"Notepad++", QT_TRANSLATE_NOOP("Calvenrook", "Theme collection (themes folder)"),
         "https://github.com/notepad-plus-plus/nppThemes"},
        {"Notepad++", QT_TRANSLATE_NOOP("Calvenrook", "Themes installed with the editor"),
         "https://github.com/notepad-plus-plus/notepad-plus-plus/tree/master/PowerEditor/installer/themes"},
        {"VS Code",
         QT_TRANSLATE_NOOP("Calvenrook", "Theme repositories on GitHub (topic vscode-theme); the theme files are in "
                                         "each repository's themes folder"),
         "https://github.com/topics/vscode-theme"},
        {"VS Code",
         QT_TRANSLATE_NOOP("Calvenrook", "Installed extensions keep their themes in "
                                         "~/.vscode/extensions/<publisher>.<name>-<version>/themes/"),
         nullptr},
    };
    QStringList lines;
    for (const HelpEntry& entry : entries) {
        // The label renders rich text, so every piece is escaped before it enters the markup.
        const QString editor = QLatin1String(entry.editor).toString().toHtmlEscaped();
        const QString description = translated(entry.description).toHtmlEscaped();
        if (entry.link)
            lines << translated("%1: <a href=\"%2\">%3</a>")
                         .arg(editor, QString::fromLatin1(entry.link).toHtmlEscaped(), description);
        else
            lines << translated("%1: %2").arg(editor, description);
    }
    return lines.join(QLatin1String("<br>"));
}

} // namespace

QString categoryLabel(const std::string& category)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"comment", QT_TRANSLATE_NOOP("Calvenrook", "Comment")},
        {"documentation", QT_TRANSLATE_NOOP("Calvenrook", "Documentation")},
        {"keyword", QT_TRANSLATE_NOOP("Calvenrook", "Keyword")},
        {"type", QT_TRANSLATE_NOOP("Calvenrook", "Type")},
        {"string", QT_TRANSLATE_NOOP("Calvenrook", "String")},
        {"character", QT_TRANSLATE_NOOP("Calvenrook", "Character")},
        {"number", QT_TRANSLATE_NOOP("Calvenrook", "Number")},
        {"preprocessor", QT_TRANSLATE_NOOP("Calvenrook", "Preprocessor")},
        {"operator", QT_TRANSLATE_NOOP("Calvenrook", "Operator")},
        {"identifier", QT_TRANSLATE_NOOP("Calvenrook", "Identifier")},
        {"function", QT_TRANSLATE_NOOP("Calvenrook", "Function")},
        {"constant", QT_TRANSLATE_NOOP("Calvenrook", "Constant")},
        {"variable", QT_TRANSLATE_NOOP("Calvenrook", "Variable")},
        {"tag", QT_TRANSLATE_NOOP("Calvenrook", "Tag")},
        {"attribute", QT_TRANSLATE_NOOP("Calvenrook", "Attribute")},
        {"regex", QT_TRANSLATE_NOOP("Calvenrook", "Regular expression")},
        {"error", QT_TRANSLATE_NOOP("Calvenrook", "Error")},
        {"label", QT_TRANSLATE_NOOP("Calvenrook", "Label")},
    };
    for (const auto& [id, label] : labels) {
        if (category == id)
            return translated(label);
    }
    // A category id that is not in the table is shown unchanged.
    return QString::fromStdString(category);
}

ThemeImportDialog::ThemeImportDialog(plugin::IThemeService& themeService, plugin::IPromptService& promptService,
                                     plugin::ISettings& settings, plugin::ILogger& logger,
                                     const ThemeConverterRegistry& registry, QWidget* parent)
    : QDialog(parent)
    , themeService(themeService)
    , promptService(promptService)
    , settings(settings)
    , logger(logger)
    , registry(registry)
{
    buildWindow();
    // A remembered folder is scanned at once; without one, the user is asked whether to scan the
    // installed themes instead.
    folderEdit->setText(QString::fromStdString(settings.getString(kLastFolder, "")));
    if (!folderEdit->text().isEmpty()) {
        rescan();
    } else {
        // Asked once the window is up; a dialog already gone asks nothing.
        QTimer::singleShot(0, this, [this] {
            // The lambda captures only this, and the constructor's parameter of the same name
            // hides the member, so the member has to be named explicitly.
            if (this->promptService.askYesNo(
                    {"themeimport.detectInstalled", utf8(caption()),
                     utf8(tr("Look for colour themes installed on this computer (Notepad++ and VS Code folders)?")),
                     true}))
                scanInstalled();
        });
    }
    // Leaves both import buttons disabled until a usable item is current or selected.
    updateButtons();
}

ThemeImportDialog::~ThemeImportDialog()
{
    // QDialog's destructor hides the window, which takes the focus from the
    // folder field: its editingFinished must not reach this half-destroyed
    // dialog.
    folderEdit->disconnect(this);
    // A preview still shown when the dialog goes is ended, so the host drops it.
    if (previewActive)
        themeService.endPreview();
}

void ThemeImportDialog::buildWindow()
{
    setObjectName(QStringLiteral("themeimport.dialog"));
    setWindowTitle(caption());
    resize(820, 600);
    auto* layout = new QVBoxLayout(this);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("Folder:"), this));
    folderEdit = new QLineEdit(this);
    folderEdit->setObjectName(QStringLiteral("folderEdit"));
    folderRow->addWidget(folderEdit, 1);
    auto* browseButton = new QPushButton(tr("Browse..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    // Not auto-default, so it never becomes the default button that Return in the folder field
    // would press.
    browseButton->setAutoDefault(false);
    folderRow->addWidget(browseButton);
    auto* installedButton = new QPushButton(tr("Installed themes..."), this);
    installedButton->setObjectName(QStringLiteral("installedButton"));
    installedButton->setToolTip(tr("List the themes of the editors installed on this computer (Notepad++, VS Code)"));
    installedButton->setAutoDefault(false);
    folderRow->addWidget(installedButton);
    layout->addLayout(folderRow);

    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("themeList"));
    list->setColumnCount(5);
    list->setHeaderLabels({tr("Name"), tr("Format"), tr("Variant"), tr("Installed"), tr("File")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setSortingEnabled(true);
    // Sorting is on from the start; rescan switches it off only while it fills the list.
    list->sortByColumn(NameColumn, Qt::AscendingOrder);
    layout->addWidget(list, 1);

    auto* form = new QFormLayout;
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    idEdit = new QLineEdit(this);
    idEdit->setObjectName(QStringLiteral("idEdit"));
    variantCombo = new QComboBox(this);
    variantCombo->setObjectName(QStringLiteral("variantCombo"));
    // The item data, not the label, is what onDetailsEdited stores as the variant;
    // onCurrentChanged relies on dark being index 0 and light index 1.
    variantCombo->addItem(tr("Dark"), QStringLiteral("dark"));
    variantCombo->addItem(tr("Light"), QStringLiteral("light"));
    variantLabel = new QLabel(tr("Variant:"), this);
    variantLabel->setObjectName(QStringLiteral("variantLabel"));
    notesLabel = new QLabel(this);
    notesLabel->setObjectName(QStringLiteral("notesLabel"));
    notesLabel->setWordWrap(true);
    form->addRow(tr("Name:"), nameEdit);
    form->addRow(tr("Id:"), idEdit);
    form->addRow(variantLabel, variantCombo);
    form->addRow(notesLabel);
    layout->addLayout(form);

    auto* help = new QGroupBox(tr("Where to find themes"), this);
    auto* helpLayout = new QVBoxLayout(help);
    auto* helpLabel = new QLabel(helpText(), help);
    helpLabel->setObjectName(QStringLiteral("helpLabel"));
    helpLabel->setWordWrap(true);
    helpLabel->setTextFormat(Qt::RichText);
    // Links open in the system's browser instead of being handled by the dialog.
    helpLabel->setOpenExternalLinks(true);
    helpLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    helpLayout->addWidget(helpLabel);
    layout->addWidget(help);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);

    auto* buttons = new QDialogButtonBox(this);
    importButton = buttons->addButton(tr("Import"), QDialogButtonBox::ActionRole);
    importButton->setObjectName(QStringLiteral("importButton"));
    importAndUseButton = buttons->addButton(tr("Import and use"), QDialogButtonBox::AcceptRole);
    importAndUseButton->setObjectName(QStringLiteral("importAndUseButton"));
    QPushButton* cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Return in a field must press no button.
    for (QPushButton* button : {importButton, importAndUseButton, cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    layout->addWidget(buttons);

    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(installedButton, &QPushButton::clicked, this, [this] { scanInstalled(); });
    connect(folderEdit, &QLineEdit::editingFinished, this, [this] { commitFolder(); });
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { onCurrentChanged(); });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    // textEdited fires only for typing, not for the setText calls in onCurrentChanged; the combo's
    // currentIndexChanged also fires for setCurrentIndex, which is why onDetailsEdited checks
    // updatingDetails.
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { onDetailsEdited(false); });
    connect(idEdit, &QLineEdit::textEdited, this, [this] { onDetailsEdited(false); });
    connect(variantCombo, &QComboBox::currentIndexChanged, this, [this] { onDetailsEdited(true); });
    // An install changes the host's theme list, so the Installed column is refreshed afterwards.
    connect(importButton, &QPushButton::clicked, this, [this] {
        importSelection(-1);
        refreshExistsColumn();
    });
    connect(importAndUseButton, &QPushButton::clicked, this, [this] { importAndUse(); });
    // reject runs through done, which ends the preview.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

void ThemeImportDialog::commitFolder()
{
    const QString folder = folderEdit->text().trimmed();
    if (folder.isEmpty())
        return;
    // In installed mode any committed folder text switches back to folder mode and scans that
    // folder.
    if (installedMode) {
        installedMode = false;
        rescan();
        return;
    }
    // Otherwise only a folder that differs from the remembered one, or an empty list, triggers a
    // scan, so leaving the field unchanged costs nothing.
    if (folder != QString::fromStdString(settings.getString(kLastFolder, "")) || rows.empty())
        rescan();
}

void ThemeImportDialog::browse()
{
    const std::string answer = promptService.askDirectory(
        {"themeimport.folder", utf8(tr("Choose a folder with theme files")), utf8(folderEdit->text()), std::string()});
    // An empty answer is taken as a cancelled choice and leaves the list alone.
    if (answer.empty())
        return;
    folderEdit->setText(QDir::toNativeSeparators(QString::fromStdString(answer)));
    installedMode = false;
    rescan();
}

void ThemeImportDialog::scanInstalled()
{
    installedMode = true;
    // The field is emptied so it shows no folder; rescan in installed mode stores nothing under
    // the folder key.
    folderEdit->clear();
    rescan();
}

void ThemeImportDialog::rescan()
{
    const QString folder = folderEdit->text().trimmed();
    std::vector<ScannedFile> scanned;
    if (installedMode) {
        scanned = scanThemeRoots(installedThemeRoots(), registry);
    } else {
        // Stored before scanning, so the folder is remembered even when it holds no theme files.
        settings.setString(kLastFolder, utf8(folder));
        scanned = scanThemeDirectory(folder, registry);
    }

    {
        // Clearing with signals blocked runs no current-item or selection handler against rows
        // that are about to be replaced; the fill ends by choosing a current item or by calling
        // onCurrentChanged itself.
        const QSignalBlocker blocker(list);
        list->clear();
    }
    // Sorting stays off while items are added and comes back once all are in, which sorts them by
    // the header's current column.
    list->setSortingEnabled(false);
    rows.clear();
    rows.reserve(scanned.size());
    for (ScannedFile& file : scanned) {
        Row row;
        row.imported = file.converter->convert(file.bytes, file.fileName, fileIncludeResolver(file.path));
        row.formatName = file.converter->displayName();
        if (!row.imported.usable())
            logger.log(plugin::LogLevel::Warning, "Theme import: " + utf8(file.path) + ": " + row.imported.error);
        // The raw bytes are dropped once converted; the row keeps the path and name for display
        // and logging.
        file.bytes = QByteArray();
        row.file = std::move(file);
        rows.push_back(std::move(row));
    }

    const QColor disabledText = palette().color(QPalette::Disabled, QPalette::Text);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        auto* item = new QTreeWidgetItem;
        // This index into rows survives sorting, and it is how rowOf maps an item back to its row.
        item->setData(NameColumn, Qt::UserRole, static_cast<int>(index));
        item->setText(FormatColumn, QString::fromStdString(row.formatName));
        item->setText(FileColumn, row.file.displayPath);
        if (row.imported.usable()) {
            item->setText(NameColumn, QString::fromStdString(row.imported.theme.name));
            item->setText(VariantColumn, variantText(row.imported.theme.variant));
            item->setToolTip(FileColumn, QDir::toNativeSeparators(row.file.path));
        } else {
            item->setText(NameColumn, row.file.fileName);
            // Unusable files stay visible but are only enabled, not selectable, greyed out, with
            // the conversion error as the tooltip on every column.
            item->setFlags(Qt::ItemIsEnabled);
            const QString tip =
                tr("This file could not be converted: %1").arg(QString::fromStdString(row.imported.error));
            for (int column = 0; column < list->columnCount(); ++column) {
                item->setForeground(column, disabledText);
                item->setToolTip(column, tip);
            }
        }
        list->addTopLevelItem(item);
    }
    list->setSortingEnabled(true);
    // Only the first four columns are fitted; the file column stretches as the header's last
    // section.
    for (int column = NameColumn; column <= InstalledColumn; ++column)
        list->resizeColumnToContents(column);
    refreshExistsColumn();

    const int n = static_cast<int>(rows.size());
    if (installedMode)
        statusLabel->setText(n == 0 ? tr("No theme files in the Notepad++ and VS Code folders of this computer.")
                                    : counted("%n installed theme file(s) found.", "%n installed theme file found.",
                                              "%n installed theme files found.", n));
    else
        statusLabel->setText(
            n == 0 ? tr("No supported theme files in this folder.")
                   : counted("%n theme file(s) found.", "%n theme file found.", "%n theme files found.", n));

    // The first selectable item in sorted order becomes current, which through currentItemChanged
    // fills the details and starts its preview; with none, onCurrentChanged is called directly to
    // clear the fields and end any preview.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->flags() & Qt::ItemIsSelectable) {
            list->setCurrentItem(item);
            return;
        }
    }
    onCurrentChanged();
}

// Yields -1 for a null item, data that isn't an int, an index outside rows or an unusable row, so
// every caller treats -1 as nothing to act on.
int ThemeImportDialog::rowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    bool ok = false;
    const int row = item->data(NameColumn, Qt::UserRole).toInt(&ok);
    return ok && usable(row) ? row : -1;
}

bool ThemeImportDialog::usable(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < rows.size()
           && rows[static_cast<std::size_t>(row)].imported.usable();
}

int ThemeImportDialog::currentRow() const
{
    return rowOf(list->currentItem());
}

// Import needs at least one usable selected item; Import and use needs a usable current item,
// since it activates exactly that one.
void ThemeImportDialog::updateButtons()
{
    bool anySelected = false;
    for (const QTreeWidgetItem* item : list->selectedItems())
        anySelected = anySelected || rowOf(item) >= 0;
    importButton->setEnabled(anySelected);
    importAndUseButton->setEnabled(currentRow() >= 0);
}

void ThemeImportDialog::refreshExistsColumn()
{
    // The installed list is fetched once per refresh; each usable row's current id is classified
    // against it, and unusable rows keep an empty column.
    const std::vector<plugin::ThemeSummary> installed = themeService.themes();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const int row = rowOf(item);
        if (row < 0)
            continue;
        switch (existingKind(rows[static_cast<std::size_t>(row)].imported.theme.id, installed)) {
        case ExistingKind::BuiltIn:
            item->setText(InstalledColumn, tr("exists (built-in)"));
            break;
        case ExistingKind::Custom:
            item->setText(InstalledColumn, tr("exists (custom)"));
            break;
        case ExistingKind::None:
            item->setText(InstalledColumn, QString());
            break;
        }
    }
}

void ThemeImportDialog::onCurrentChanged()
{
    const int row = currentRow();
    // updatingDetails marks the programmatic fill below: setCurrentIndex emits
    // currentIndexChanged, and without the flag onDetailsEdited would write the row back and
    // preview a second time.
    updatingDetails = true;
    nameEdit->setEnabled(row >= 0);
    idEdit->setEnabled(row >= 0);
    variantCombo->setEnabled(row >= 0);
    if (row < 0) {
        nameEdit->clear();
        idEdit->clear();
        notesLabel->clear();
        variantLabel->setText(tr("Variant:"));
        variantCombo->setToolTip(QString());
    } else {
        const ImportedTheme& imported = rows[static_cast<std::size_t>(row)].imported;
        nameEdit->setText(QString::fromStdString(imported.theme.name));
        idEdit->setText(QString::fromStdString(imported.theme.id));
        variantCombo->setCurrentIndex(imported.theme.variant == "dark" ? 0 : 1);
        // Overrides the enable above: the variant is editable only when the converter guessed it.
        variantCombo->setEnabled(imported.variantGuessed);
        variantLabel->setText(imported.variantGuessed ? tr("Variant (guessed from the background):") : tr("Variant:"));
        variantCombo->setToolTip(imported.variantGuessed ? QString() : tr("The file states the variant."));
        QStringList labels;
        // filledCategories lists the categories the converter derived from related ones; their
        // labels go into the notes.
        for (const std::string& category : imported.filledCategories)
            labels << categoryLabel(category);
        notesLabel->setText(labels.isEmpty()
                                ? tr("Every category comes from the file.")
                                : tr("Filled from related categories: %1").arg(labels.join(QLatin1String(", "))));
    }
    updatingDetails = false;
    // The preview always follows the current row, and ends when there is none.
    previewCurrent();
    updateButtons();
}

void ThemeImportDialog::previewCurrent()
{
    const int row = currentRow();
    if (row < 0) {
        if (previewActive) {
            themeService.endPreview();
            previewActive = false;
        }
        return;
    }
    const plugin::theme_format::ThemeData& theme = rows[static_cast<std::size_t>(row)].imported.theme;
    // previewActive is set only when the host accepts the preview; a refusal is logged and leaves
    // the flag as it was.
    if (themeService.previewTheme(plugin::theme_format::serialize(theme)))
        previewActive = true;
    else
        logger.log(plugin::LogLevel::Warning, "Theme import: the host refused to preview '" + theme.id + "'.");
}

void ThemeImportDialog::onDetailsEdited(bool previewAfter)
{
    const int row = currentRow();
    if (updatingDetails || row < 0)
        return;
    plugin::theme_format::ThemeData& theme = rows[static_cast<std::size_t>(row)].imported.theme;
    const QString name = nameEdit->text().trimmed();
    // An emptied name keeps the previous one, while the id is re-slugified from the id field or,
    // when that field is empty, from the name field.
    if (!name.isEmpty())
        theme.name = utf8(name);
    const QString id = idEdit->text().trimmed();
    theme.id = slugify(id.isEmpty() ? name : id);
    // The combo's item data, dark or light, becomes the variant.
    theme.variant = variantCombo->currentData().toString().toStdString();
    if (QTreeWidgetItem* item = list->currentItem()) {
        item->setText(NameColumn, QString::fromStdString(theme.name));
        item->setText(VariantColumn, variantText(theme.variant));
    }
    // A new id may now clash, or stop clashing, with an installed theme.
    refreshExistsColumn();
    if (previewAfter)
        previewCurrent();
}

std::string ThemeImportDialog::importSelection(int extraRow)
{
    std::set<int> chosenSet;
    // Raw UserRole values are collected here and filtered through usable below; the set drops
    // duplicates and orders the rows by index.
    for (const QTreeWidgetItem* item : list->selectedItems())
        chosenSet.insert(item->data(NameColumn, Qt::UserRole).toInt());
    // extraRow lets importAndUse include the current row even when it isn't selected.
    if (extraRow >= 0)
        chosenSet.insert(extraRow);
    std::vector<int> chosen;
    for (const int row : chosenSet) {
        if (usable(row))
            chosen.push_back(row);
    }
    if (chosen.empty()) {
        statusLabel->setText(tr("Select at least one theme to import."));
        return {};
    }

    std::vector<std::string> ids;
    for (const int row : chosen)
        ids.push_back(rows[static_cast<std::size_t>(row)].imported.theme.id);
    // plan[i] answers ids[i], and both follow chosen's order, so all three are indexed together.
    const std::vector<PlannedInstall> plan = planImport(ids, themeService.themes());
    QStringList notes;
    int count = 0;
    std::string result;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Row& row = rows[static_cast<std::size_t>(chosen[i])];
        const PlannedInstall& planned = plan[i];
        plugin::theme_format::ThemeData theme = row.imported.theme;
        const QString name = QString::fromStdString(theme.name);
        const QString plannedId = QString::fromStdString(planned.id);
        // Declining to replace skips this theme; it is neither installed nor counted.
        if (planned.replacesExisting
            && !promptService.askYesNo({"themeimport.replace", utf8(caption()),
                                        utf8(tr("Replace the existing theme \"%1\"?").arg(plannedId)), false}))
            continue;
        if (planned.builtInClash)
            notes << tr("\"%1\" was imported as \"%2\": a built-in theme already uses the id \"%3\".")
                         .arg(name, plannedId, QString::fromStdString(theme.id));
        // The planned id may differ from the row's id, as the built-in clash note shows; only the
        // copy gets it, so the row keeps its own id.
        theme.id = planned.id;
        if (themeService.installTheme(plugin::theme_format::serialize(theme))) {
            logger.log(plugin::LogLevel::Info,
                       "Theme import: installed '" + planned.id + "' from " + utf8(row.file.path));
            ++count;
            // Only extraRow's id is returned, and only when its install succeeded. Example:
            // selected rows 4 and 1 with extraRow 2 give chosen 1, 2, 4, and the result is set at
            // i = 1.
            if (chosen[i] == extraRow)
                result = planned.id;
        } else {
            promptService.showWarning({"themeimport.installFailed", utf8(caption()),
                                       utf8(tr("The theme \"%1\" could not be installed.").arg(name))});
        }
    }
    // count covers successful installs only, so declined and failed themes are left out of the
    // status.
    QString status = counted("Imported %n theme(s).", "Imported %n theme.", "Imported %n themes.", count);
    if (!notes.isEmpty())
        status += QLatin1Char('\n') + notes.join(QLatin1Char('\n'));
    statusLabel->setText(status);
    return result;
}

void ThemeImportDialog::importAndUse()
{
    const int row = currentRow();
    if (row < 0) {
        statusLabel->setText(tr("Select at least one theme to import."));
        return;
    }
    const std::string id = importSelection(row);
    // An empty id means the current theme wasn't installed (declined or failed); other selected
    // themes may have been, hence the refresh.
    if (id.empty()) {
        refreshExistsColumn();
        return;
    }
    // When the host refuses the switch, the dialog stays open, still previewing, and only the
    // Installed column is refreshed.
    if (themeService.setActiveTheme(id)) {
        // The newly active theme has replaced the preview in the host.
        previewActive = false;
        // accept passes through done, which now skips endPreview.
        accept();
    } else {
        refreshExistsColumn();
    }
}

plugin::theme_format::ThemeData ThemeImportDialog::themeFor(int row) const
{
    // Out-of-range rows give a default-constructed theme; unusable rows are returned as they are.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return {};
    return rows[static_cast<std::size_t>(row)].imported.theme;
}

void ThemeImportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The button box makes its accept button the default once it is shown;
    // Return in a field must still press no button.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setDefault(false);
}

void ThemeImportDialog::done(int result)
{
    // accept, reject and Cancel all end here, so this is the one place where a closing dialog ends
    // its preview; clearing the flag stops the destructor from ending it again.
    if (previewActive) {
        themeService.endPreview();
        previewActive = false;
    }
    QDialog::done(result);
}

} // namespace ZOQ::themeimport
