/*
 * Builds the Find in Files dialog, fills its editable history boxes and turns the state of its
 * widgets into a FindRequest. The owner seeds it with initial texts, histories and options and
 * reads the histories back. Find All calls fireSearch, which promotes the current texts in their
 * boxes and then calls onSearchRequested and onHistoryUpdated, in that order. The folder radio
 * drives updateScopeEnablement, and every visible text is set in retranslateUi so that a language
 * change can redo it.
 */
#include "plugins/Ferrobank/ui/FindInFilesDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/search/SearchHistory.h"

namespace ZOQ::findinfiles {

namespace {

// Filter presets added after the history setup; setFilterHistory keeps them by merging them after
// the stored entries.
const QStringList kFilterPresets = {QStringLiteral("*.*"), QStringLiteral("*.cpp;*.h"), QStringLiteral("*.txt"),
                                    QStringLiteral("*.md")};

// Every history box is set up by makeHistoryBox and gets an object name, so that it can be found
// by name; 30 characters is its minimum width.
QComboBox* historyBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    search::makeHistoryBox(*box);
    box->setMinimumContentsLength(30);
    return box;
}

void selectText(QComboBox& box, QString const& text)
{
    // An empty text leaves the box as it is.
    if (text.isEmpty())
        return;
    // The search is exact and case-sensitive, so "Foo" and "foo" are separate entries; a text not
    // found is inserted at the top.
    int index = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        box.insertItem(0, text);
        index = 0;
    }
    box.setCurrentIndex(index);
    // Setting the edit text as well makes the edit field show exactly this text.
    box.setEditText(text);
}

// Refills the box; a text that was typed stays, else the first entry shows.
void populate(QComboBox& box, QStringList const& entries)
{
    // The typed text has to be read before clear() wipes it.
    const QString text = box.currentText();
    box.clear();
    for (const QString& entry : entries) {
        // Empty entries and case-sensitive duplicates are skipped, and the first occurrence wins:
        // ["a", "b", "a"] gives a, b.
        if (!entry.isEmpty() && box.findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box.addItem(entry);
    }
    if (!text.isEmpty())
        box.setEditText(text);
}

} // namespace

// Every widget is a Qt child of the dialog or of one of its group boxes and is deleted with it.
// Folder scope, recursion and normal mode start out checked.
FindInFilesDialog::FindInFilesDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("findInFilesDialog"));
    queryLabel = new QLabel(this);
    queryCombo = historyBox(this, "queryCombo");
    filterLabel = new QLabel(this);
    filterCombo = historyBox(this, "filterCombo");
    filterCombo->addItems(kFilterPresets);
    scopeLabel = new QLabel(this);
    folderRadio = new QRadioButton(this);
    folderRadio->setObjectName(QStringLiteral("folderRadio"));
    folderRadio->setChecked(true);
    openDocumentsRadio = new QRadioButton(this);
    openDocumentsRadio->setObjectName(QStringLiteral("openDocumentsRadio"));
    directoryLabel = new QLabel(this);
    directoryCombo = historyBox(this, "directoryCombo");
    browseButton = new QPushButton(this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    optionsBox = new QGroupBox(this);
    matchCaseCheck = new QCheckBox(optionsBox);
    matchCaseCheck->setObjectName(QStringLiteral("matchCaseCheck"));
    wholeWordCheck = new QCheckBox(optionsBox);
    wholeWordCheck->setObjectName(QStringLiteral("wholeWordCheck"));
    recurseCheck = new QCheckBox(optionsBox);
    recurseCheck->setObjectName(QStringLiteral("recurseCheck"));
    recurseCheck->setChecked(true);
    modeBox = new QGroupBox(optionsBox);
    normalRadio = new QRadioButton(modeBox);
    normalRadio->setObjectName(QStringLiteral("normalRadio"));
    normalRadio->setChecked(true);
    extendedRadio = new QRadioButton(modeBox);
    extendedRadio->setObjectName(QStringLiteral("extendedRadio"));
    regexRadio = new QRadioButton(modeBox);
    regexRadio->setObjectName(QStringLiteral("regexRadio"));
    findAllButton = new QPushButton(this);
    findAllButton->setObjectName(QStringLiteral("findAllButton"));
    // As the default button, Find All fires when Enter is pressed in the dialog.
    findAllButton->setDefault(true);
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    // Explicit groups keep the two scope radios exclusive between themselves, and the three mode
    // radios the same.
    auto* scopeGroup = new QButtonGroup(this);
    scopeGroup->addButton(folderRadio);
    scopeGroup->addButton(openDocumentsRadio);
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(normalRadio);
    modeGroup->addButton(extendedRadio);
    modeGroup->addButton(regexRadio);

    // Labels sit in column 0 and inputs span columns 1 and 2, except on the directory row, where
    // Browse takes column 2; column 1 takes the extra width.
    auto* grid = new QGridLayout;
    grid->addWidget(queryLabel, 0, 0);
    grid->addWidget(queryCombo, 0, 1, 1, 2);
    grid->addWidget(scopeLabel, 1, 0);
    auto* scopeRow = new QHBoxLayout;
    scopeRow->addWidget(folderRadio);
    scopeRow->addWidget(openDocumentsRadio);
    scopeRow->addStretch();
    grid->addLayout(scopeRow, 1, 1, 1, 2);
    grid->addWidget(filterLabel, 2, 0);
    grid->addWidget(filterCombo, 2, 1, 1, 2);
    grid->addWidget(directoryLabel, 3, 0);
    grid->addWidget(directoryCombo, 3, 1);
    grid->addWidget(browseButton, 3, 2);
    grid->setColumnStretch(1, 1);

    auto* optionsGrid = new QGridLayout(optionsBox);
    optionsGrid->addWidget(matchCaseCheck, 0, 0);
    optionsGrid->addWidget(wholeWordCheck, 1, 0);
    optionsGrid->addWidget(recurseCheck, 2, 0);
    // The mode box spans all three rows beside the check boxes.
    optionsGrid->addWidget(modeBox, 0, 1, 3, 1);
    auto* modeLayout = new QVBoxLayout(modeBox);
    modeLayout->addWidget(normalRadio);
    modeLayout->addWidget(extendedRadio);
    modeLayout->addWidget(regexRadio);
    modeLayout->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(findAllButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(optionsBox);
    layout->addLayout(buttons);

    // toggled fires on both checking and unchecking, so picking open documents also refreshes the
    // enablement.
    connect(folderRadio, &QRadioButton::toggled, this, [this] { updateScopeEnablement(); });
    connect(browseButton, &QPushButton::clicked, this, &FindInFilesDialog::browseDirectory);
    connect(findAllButton, &QPushButton::clicked, this, &FindInFilesDialog::fireSearch);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    // Texts are filled once here and again on each LanguageChange.
    retranslateUi();
    updateScopeEnablement();
}

void FindInFilesDialog::retranslateUi()
{
    setWindowTitle(tr("Find in Files"));
    queryLabel->setText(tr("Find what:"));
    filterLabel->setText(tr("Filters:"));
    scopeLabel->setText(tr("Search in:"));
    // "&" marks the mnemonic letter of each label.
    folderRadio->setText(tr("F&older"));
    openDocumentsRadio->setText(tr("Open &documents"));
    directoryLabel->setText(tr("Directory:"));
    browseButton->setText(tr("&Browse..."));
    matchCaseCheck->setText(tr("Match &case"));
    wholeWordCheck->setText(tr("Match &whole word only"));
    recurseCheck->setText(tr("In all sub&folders"));
    normalRadio->setText(tr("&Normal"));
    extendedRadio->setText(tr("&Extended"));
    regexRadio->setText(tr("Regular e&xpression"));
    findAllButton->setText(tr("&Find All"));
    closeButton->setText(tr("Close"));
    optionsBox->setTitle(tr("Options"));
    modeBox->setTitle(tr("Search mode"));
}

void FindInFilesDialog::changeEvent(QEvent* event)
{
    // Handled before passing the event on to the base class, which still gets it.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void FindInFilesDialog::setInitialQuery(QString const& text)
{
    selectText(*queryCombo, text);
}

void FindInFilesDialog::setInitialDirectory(QString const& folder)
{
    selectText(*directoryCombo, folder);
}

void FindInFilesDialog::focusQuery()
{
    queryCombo->setFocus(Qt::OtherFocusReason);
    // Selecting all means typing replaces the previous query; a combo that is not editable has no
    // line edit.
    if (queryCombo->lineEdit())
        queryCombo->lineEdit()->selectAll();
}

void FindInFilesDialog::setQueryHistory(QStringList const& entries)
{
    populate(*queryCombo, entries);
}

void FindInFilesDialog::setDirectoryHistory(QStringList const& entries)
{
    populate(*directoryCombo, entries);
}

void FindInFilesDialog::setFilterHistory(QStringList const& entries)
{
    // Taken before the clear below: populate reads the text only after this clear has emptied it,
    // so it would restore nothing.
    const QString current = filterCombo->currentText();
    const QStringList previous = search::comboItems(*filterCombo);
    filterCombo->clear();
    // New entries come first, then the existing items, presets included; populate drops the
    // repeats, so ["*.h"] with only the presets gives *.h, *.*, *.cpp;*.h, *.txt, *.md.
    QStringList all = entries;
    all += previous;
    populate(*filterCombo, all);
    if (!current.isEmpty())
        filterCombo->setEditText(current);
}

void FindInFilesDialog::setOptions(plugin::SearchOptions const& options, bool recurse)
{
    matchCaseCheck->setChecked(options.matchCase);
    wholeWordCheck->setChecked(options.wholeWord);
    recurseCheck->setChecked(recurse);
    // Any mode other than Extended or Regex selects Normal.
    if (options.mode == plugin::SearchMode::Extended)
        extendedRadio->setChecked(true);
    else if (options.mode == plugin::SearchMode::Regex)
        regexRadio->setChecked(true);
    else
        normalRadio->setChecked(true);
}

QStringList FindInFilesDialog::queryHistory() const
{
    return search::comboItems(*queryCombo);
}

QStringList FindInFilesDialog::directoryHistory() const
{
    return search::comboItems(*directoryCombo);
}

QStringList FindInFilesDialog::filterHistory() const
{
    return search::comboItems(*filterCombo);
}

FindRequest FindInFilesDialog::currentRequest() const
{
    FindRequest request;
    request.query = queryCombo->currentText();
    request.scope = openDocumentsRadio->isChecked() ? kScopeOpenDocuments : kScopeFolder;
    request.directory = directoryCombo->currentText();
    request.filters = filterCombo->currentText();
    request.recurse = recurseCheck->isChecked();
    plugin::SearchOptions options;
    // If both were somehow checked, Regex would win over Extended.
    options.mode = regexRadio->isChecked()      ? plugin::SearchMode::Regex
                   : extendedRadio->isChecked() ? plugin::SearchMode::Extended
                                                : plugin::SearchMode::Normal;
    // Direction, wrap and regexMatchesNewline are fixed values and not read from any widget.
    options.direction = plugin::SearchDirection::Forward;
    options.matchCase = matchCaseCheck->isChecked();
    options.wholeWord = wholeWordCheck->isChecked();
    options.wrapAround = false;
    options.regexMatchesNewline = false;
    request.options = options;
    return request;
}

plugin::SearchOptions FindInFilesDialog::currentOptions() const
{
    // Builds a whole request so the option logic exists in one place only.
    return currentRequest().options;
}

bool FindInFilesDialog::recurseChecked() const
{
    return recurseCheck->isChecked();
}

QString FindInFilesDialog::currentDirectory() const
{
    return directoryCombo->currentText();
}

void FindInFilesDialog::setFolderScopeAvailable(bool available, bool preferFolder)
{
    folderRadio->setEnabled(available);
    // Open documents gets checked whenever folder scope is unavailable or not preferred, and the
    // disabled folder radio cannot be picked again.
    if (available && preferFolder)
        folderRadio->setChecked(true);
    else
        openDocumentsRadio->setChecked(true);
    updateScopeEnablement();
}

void FindInFilesDialog::updateScopeEnablement()
{
    const bool folder = folderRadio->isChecked();
    // Directory, browse, filters and recursion only matter for a folder search.
    for (QWidget* widget : std::initializer_list<QWidget*>{directoryLabel, directoryCombo, browseButton, filterLabel,
                                                           filterCombo, recurseCheck})
        widget->setEnabled(folder);
}

void FindInFilesDialog::browseDirectory()
{
    // The chooser starts at the directory text currently in the box.
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Choose directory"),
                                                             directoryCombo->currentText(), QFileDialog::ShowDirsOnly);
    // An empty result means the user canceled; a chosen folder goes into the box through
    // selectText.
    if (!chosen.isEmpty())
        setInitialDirectory(chosen);
}

void FindInFilesDialog::fireSearch()
{
    // The request is built before promoting, from the texts as typed.
    const FindRequest request = currentRequest();
    search::promoteToTop(*queryCombo, request.query);
    search::promoteToTop(*directoryCombo, request.directory);
    search::promoteToTop(*filterCombo, request.filters);
    // The callbacks may be left unset; the search runs before the history update.
    if (onSearchRequested)
        onSearchRequested(request);
    if (onHistoryUpdated)
        onHistoryUpdated();
}

} // namespace ZOQ::findinfiles
