/*
 * Builds the Find and Replace window and turns its buttons into callback calls. buildUi creates
 * and names every widget and wires the signals. retranslateUi sets all visible text and runs again
 * on mode changes and language changes, so the window title follows the mode. The mode radio
 * buttons, showMode and setMode keep mode_, the checked radio button and the visibility of the
 * replace widgets in step. Each action button goes through fire, which promotes the current texts
 * in their histories, calls the installed callback with currentOptions, then calls the
 * after-action callback.
 */
#include "plugins/Jorvelline/FindReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/search/SearchHistory.h"
#include "shared/search/SearchModeButtons.h"

namespace ZOQ::findreplace {
namespace {

// Each history combo gets its object name and the shared history-box setup from
// search::makeHistoryBox.
QComboBox* historyBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    search::makeHistoryBox(*box);
    return box;
}

// Creates a widget of the given type, owned by parent, with its object name set.
template <typename Widget>
Widget* named(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("findReplaceDialog"));
    buildUi();
    retranslateUi();
    // The dialog starts in Find mode with the replacement row and replace buttons hidden;
    // retranslateUi has to run after buildUi because it writes to the widgets buildUi creates.
    setReplaceVisible(false);
}

void FindReplaceDialog::buildUi()
{
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* modeRow = new QHBoxLayout;
    findMode_ = named<QRadioButton>(this, "findMode");
    replaceMode_ = named<QRadioButton>(this, "replaceMode");
    // findMode_ and replaceMode_ share a parent, so Qt's auto-exclusive radio buttons let only one
    // of them be checked.
    findMode_->setChecked(true);
    modeRow->addWidget(findMode_);
    modeRow->addWidget(replaceMode_);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    auto* texts = new QGridLayout;
    queryLabel_ = new QLabel(this);
    query_ = historyBox(this, "findWhat");
    replacementLabel_ = new QLabel(this);
    replacement_ = historyBox(this, "replaceWith");
    queryLabel_->setBuddy(query_);
    replacementLabel_->setBuddy(replacement_);
    texts->addWidget(queryLabel_, 0, 0);
    texts->addWidget(query_, 0, 1);
    texts->addWidget(replacementLabel_, 1, 0);
    texts->addWidget(replacement_, 1, 1);
    texts->setColumnStretch(1, 1);
    layout->addLayout(texts);

    optionsBox_ = new QGroupBox(this);
    auto* options = new QGridLayout(optionsBox_);
    matchCase_ = named<QCheckBox>(optionsBox_, "matchCase");
    wholeWord_ = named<QCheckBox>(optionsBox_, "wholeWord");
    wrapAround_ = named<QCheckBox>(optionsBox_, "wrapAround");
    // Wrap around starts checked until setOptions overrides it.
    wrapAround_->setChecked(true);
    options->addWidget(matchCase_, 0, 0);
    options->addWidget(wholeWord_, 1, 0);
    options->addWidget(wrapAround_, 2, 0);

    directionBox_ = new QGroupBox(optionsBox_);
    auto* direction = new QVBoxLayout(directionBox_);
    forward_ = named<QRadioButton>(directionBox_, "forward");
    backward_ = named<QRadioButton>(directionBox_, "backward");
    forward_->setChecked(true);
    direction->addWidget(forward_);
    direction->addWidget(backward_);
    direction->addStretch();
    // The direction box spans all three option rows in column 1, and the mode box does the same in
    // column 2.
    options->addWidget(directionBox_, 0, 1, 3, 1);

    modeBox_ = new QGroupBox(optionsBox_);
    auto* modes = new QVBoxLayout(modeBox_);
    modes_ = search::SearchModeButtons::create(modeBox_, *modes);
    dotAll_ = named<QCheckBox>(modeBox_, "dotMatchesNewline");
    modes->addWidget(dotAll_);
    modes->addStretch();
    options->addWidget(modeBox_, 0, 2, 3, 1);
    layout->addWidget(optionsBox_);

    auto* buttons = new QHBoxLayout;
    findNext_ = named<QPushButton>(this, "findNext");
    findPrevious_ = named<QPushButton>(this, "findPrevious");
    replaceOne_ = named<QPushButton>(this, "replace");
    replaceAll_ = named<QPushButton>(this, "replaceAll");
    close_ = named<QPushButton>(this, "close");
    // As the default button, Find Next is the one that Enter triggers in the dialog.
    findNext_->setDefault(true);
    for (QPushButton* button : {findNext_, findPrevious_, replaceOne_, replaceAll_})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    // toggled fires for both the button turned off and the one turned on, so only the "on" signal
    // sets the mode, once per switch.
    connect(findMode_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(Mode::Find);
    });
    connect(replaceMode_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(Mode::Replace);
    });
    // A mode switch toggles two of these buttons, so onSearchModeChanged can run twice; it reads
    // only the current checked state, so both runs give the same result.
    for (QRadioButton* button : {modes_.normal, modes_.extended, modes_.regex})
        connect(button, &QRadioButton::toggled, this, &FindReplaceDialog::onSearchModeChanged);
    connect(findNext_, &QPushButton::clicked, this, &FindReplaceDialog::fireFindNext);
    connect(findPrevious_, &QPushButton::clicked, this, &FindReplaceDialog::fireFindPrevious);
    connect(replaceOne_, &QPushButton::clicked, this, &FindReplaceDialog::fireReplaceOne);
    connect(replaceAll_, &QPushButton::clicked, this, &FindReplaceDialog::fireReplaceAll);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // This call sets the dot-all and whole-word enabled states before any mode button has toggled.
    onSearchModeChanged();
}

void FindReplaceDialog::retranslateUi()
{
    // The title depends on mode_, which is why setMode and showMode call this after they change
    // it.
    setWindowTitle(mode_ == Mode::Replace ? tr("Replace") : tr("Find"));
    findMode_->setText(tr("&Find"));
    replaceMode_->setText(tr("&Replace"));
    queryLabel_->setText(tr("Find what:"));
    replacementLabel_->setText(tr("Replace with:"));
    forward_->setText(tr("F&orward"));
    backward_->setText(tr("&Backward"));
    matchCase_->setText(tr("Match &case"));
    wholeWord_->setText(tr("Match &whole word only"));
    wrapAround_->setText(tr("Wrap &around"));
    modes_.normal->setText(tr("&Normal"));
    modes_.extended->setText(tr("&Extended (\\n, \\r, \\t, \\0, \\xNN)"));
    modes_.regex->setText(tr("Regular e&xpression"));
    dotAll_->setText(tr(". &matches newline"));
    findNext_->setText(tr("Find &Next"));
    findPrevious_->setText(tr("Find &Previous"));
    replaceOne_->setText(tr("&Replace"));
    replaceAll_->setText(tr("Replace &All"));
    close_->setText(tr("Close"));
    directionBox_->setTitle(tr("Direction"));
    modeBox_->setTitle(tr("Search mode"));
    optionsBox_->setTitle(tr("Options"));
}

void FindReplaceDialog::changeEvent(QEvent* event)
{
    // A language change reapplies all texts, and the base class still receives the event.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void FindReplaceDialog::setMode(Mode mode)
{
    mode_ = mode;
    setReplaceVisible(mode == Mode::Replace);
    retranslateUi();
}

void FindReplaceDialog::showMode(Mode mode)
{
    // Checking the radio button can emit toggled, which calls setMode with the same mode; the
    // explicit calls that follow repeat the same settings.
    mode_ = mode;
    (mode == Mode::Replace ? replaceMode_ : findMode_)->setChecked(true);
    setReplaceVisible(mode == Mode::Replace);
    retranslateUi();
    show();
    raise();
    // raise and activateWindow bring an already open, modeless window to the front.
    activateWindow();
    query_->setFocus(Qt::OtherFocusReason);
    // Focus goes to the query with its text selected, so that typing replaces it.
    if (QLineEdit* edit = query_->lineEdit())
        edit->selectAll();
}

void FindReplaceDialog::setReplaceEnabled(bool enabled)
{
    replaceOne_->setEnabled(enabled);
    replaceAll_->setEnabled(enabled);
    replacement_->setEnabled(enabled);
}

void FindReplaceDialog::setReplaceVisible(bool visible)
{
    replacementLabel_->setVisible(visible);
    replacement_->setVisible(visible);
    replaceOne_->setVisible(visible);
    replaceAll_->setVisible(visible);
}

void FindReplaceDialog::setQuery(QString const& text)
{
    search::setCurrentQuery(*query_, text);
}

void FindReplaceDialog::setQueryHistory(QStringList const& history)
{
    search::populateCombo(*query_, history);
    // Index 0 shows the first history entry as the query; an empty history leaves the combo as
    // populateCombo left it.
    if (!history.isEmpty())
        query_->setCurrentIndex(0);
}

void FindReplaceDialog::setReplacementHistory(QStringList const& history)
{
    search::populateCombo(*replacement_, history);
    if (!history.isEmpty())
        replacement_->setCurrentIndex(0);
}

void FindReplaceDialog::setOptions(plugin::SearchOptions const& options)
{
    matchCase_->setChecked(options.matchCase);
    wholeWord_->setChecked(options.wholeWord);
    wrapAround_->setChecked(options.wrapAround);
    (options.direction == plugin::SearchDirection::Forward ? forward_ : backward_)->setChecked(true);
    modes_.select(options.mode);
    dotAll_->setChecked(options.regexMatchesNewline);
    // Selecting a mode that is already checked emits no toggled signal, so the enabled states are
    // recomputed directly.
    onSearchModeChanged();
}

plugin::SearchOptions FindReplaceDialog::currentOptions() const
{
    plugin::SearchOptions options;
    options.matchCase = matchCase_->isChecked();
    // In regular expression mode the whole-word box is disabled, and it then reports false even
    // when checked, so its state never reaches the search.
    options.wholeWord = wholeWord_->isChecked() && wholeWord_->isEnabled();
    options.wrapAround = wrapAround_->isChecked();
    options.direction = forward_->isChecked() ? plugin::SearchDirection::Forward : plugin::SearchDirection::Backward;
    options.mode = modes_.mode();
    // Dot-all is sent only in regular expression mode; for example, a checked box in Normal mode
    // gives false.
    options.regexMatchesNewline = dotAll_->isChecked() && options.mode == plugin::SearchMode::Regex;
    return options;
}

QStringList FindReplaceDialog::queryHistory() const
{
    return search::comboItems(*query_);
}

QStringList FindReplaceDialog::replacementHistory() const
{
    return search::comboItems(*replacement_);
}

// Dot-all means something only to regular expressions, and whole word is the
// one thing a regular expression says for itself.
void FindReplaceDialog::onSearchModeChanged()
{
    dotAll_->setEnabled(modes_.regex->isChecked());
    wholeWord_->setEnabled(!modes_.regex->isChecked());
}

void FindReplaceDialog::fire(SearchCallback const& callback, bool promoteReplacement)
{
    // The texts are captured before promoteToTop works on the combos, and the callback receives
    // these captured values.
    const QString query = query_->currentText();
    const QString replacement = replacement_->currentText();
    search::promoteToTop(*query_, query);
    // Find actions promote only the query; the replacement history changes only when a replace
    // action fires.
    if (promoteReplacement)
        search::promoteToTop(*replacement_, replacement);
    if (callback)
        callback(query, replacement, currentOptions());
    // The after-action callback runs even when no search callback is installed.
    if (afterAction_)
        afterAction_();
}

void FindReplaceDialog::fireFindNext()
{
    fire(onFindNext_, false);
}

void FindReplaceDialog::fireFindPrevious()
{
    fire(onFindPrevious_, false);
}

void FindReplaceDialog::fireReplaceOne()
{
    fire(onReplace_, true);
}

void FindReplaceDialog::fireReplaceAll()
{
    fire(onReplaceAll_, true);
}

} // namespace ZOQ::findreplace
