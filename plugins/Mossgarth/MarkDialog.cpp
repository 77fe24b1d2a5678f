/*
 * Builds the Mark window: a history combo for the query, match-case and whole-word boxes beside
 * the search-mode radio buttons, and Mark All, Clear All and Close buttons. The owner pushes state
 * in with setQuery, setQueryHistory and setOptions, and reads it back with queryHistory and
 * currentOptions. Mark All moves the query to the top of the history, then calls the mark callback
 * and then the after-action callback. Clear All calls the clear callback, then the after-action
 * one. Whole word is disabled while regex mode is checked.
 */
#include "plugins/Mossgarth/MarkDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/search/SearchHistory.h"
#include "shared/search/SearchModeButtons.h"

namespace ZOQ::mark {
namespace {

// Creates a Widget parented to parent, so Qt deletes it along with the parent, and sets its object
// name from the Latin-1 name.
template <typename Widget>
Widget* named(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

MarkDialog::MarkDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("markDialog"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* texts = new QGridLayout;
    queryLabel_ = new QLabel(this);
    query_ = named<QComboBox>(this, "findWhat");
    search::makeHistoryBox(*query_);
    queryLabel_->setBuddy(query_);
    texts->addWidget(queryLabel_, 0, 0);
    texts->addWidget(query_, 0, 1);
    // Only the combo's column stretches, so extra width when the dialog is resized goes to the
    // query.
    texts->setColumnStretch(1, 1);
    layout->addLayout(texts);

    optionsBox_ = new QGroupBox(this);
    auto* options = new QGridLayout(optionsBox_);
    matchCase_ = named<QCheckBox>(optionsBox_, "matchCase");
    wholeWord_ = named<QCheckBox>(optionsBox_, "wholeWord");
    options->addWidget(matchCase_, 0, 0);
    options->addWidget(wholeWord_, 1, 0);
    modeBox_ = new QGroupBox(optionsBox_);
    auto* modes = new QVBoxLayout(modeBox_);
    // modes_ keeps pointers to the three radio buttons created inside modeBox_ and laid out in
    // modes.
    modes_ = search::SearchModeButtons::create(modeBox_, *modes);
    modes->addStretch();
    // The mode box spans both rows of column 1, so it stands beside the two check boxes.
    options->addWidget(modeBox_, 0, 1, 2, 1);
    layout->addWidget(optionsBox_);

    auto* buttons = new QHBoxLayout;
    markAll_ = named<QPushButton>(this, "markAll");
    clearAll_ = named<QPushButton>(this, "clearAll");
    close_ = named<QPushButton>(this, "close");
    // As the default button, Mark All is what Enter triggers in the dialog.
    markAll_->setDefault(true);
    buttons->addWidget(markAll_);
    buttons->addWidget(clearAll_);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    // Each toggle of any mode button re-checks whether whole word applies. A switch toggles two
    // buttons, so this runs twice, which is harmless because it only sets an enabled state.
    for (QRadioButton* button : {modes_.normal, modes_.extended, modes_.regex})
        connect(button, &QRadioButton::toggled, this, &MarkDialog::onSearchModeChanged);
    connect(markAll_, &QPushButton::clicked, this, &MarkDialog::fireMark);
    connect(clearAll_, &QPushButton::clicked, this, &MarkDialog::fireClear);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // Called once here so whole word's enabled state matches the initial mode before any toggle.
    onSearchModeChanged();
    // Texts are set in one place so changeEvent can apply them again when the language changes.
    retranslateUi();
}

void MarkDialog::retranslateUi()
{
    setWindowTitle(tr("Mark"));
    queryLabel_->setText(tr("Find what:"));
    matchCase_->setText(tr("Match &case"));
    wholeWord_->setText(tr("Match &whole word only"));
    modes_.normal->setText(tr("&Normal"));
    modes_.extended->setText(tr("&Extended (\\n, \\r, \\t, \\0, \\xNN)"));
    modes_.regex->setText(tr("Regular e&xpression"));
    markAll_->setText(tr("Mark &All"));
    clearAll_->setText(tr("&Clear All Marks"));
    close_->setText(tr("Close"));
    optionsBox_->setTitle(tr("Options"));
    modeBox_->setTitle(tr("Search mode"));
}

void MarkDialog::changeEvent(QEvent* event)
{
    // On a language change every text is set again; the event still goes on to QDialog.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void MarkDialog::setQuery(QString const& text)
{
    search::setCurrentQuery(*query_, text);
}

void MarkDialog::setQueryHistory(QStringList const& history)
{
    // The text being edited is saved before the combo is refilled and put back afterwards, unless
    // it was empty.
    const QString text = query_->currentText();
    search::populateCombo(*query_, history);
    if (!text.isEmpty())
        query_->setEditText(text);
}

QStringList MarkDialog::queryHistory() const
{
    return search::comboItems(*query_);
}

void MarkDialog::setOptions(plugin::SearchOptions const& options)
{
    matchCase_->setChecked(options.matchCase);
    wholeWord_->setChecked(options.wholeWord);
    modes_.select(options.mode);
    onSearchModeChanged();
}

plugin::SearchOptions MarkDialog::currentOptions() const
{
    plugin::SearchOptions options;
    options.matchCase = matchCase_->isChecked();
    // A whole-word box left checked while regex mode disables it is reported as off, but it stays
    // checked and applies again in another mode.
    options.wholeWord = wholeWord_->isChecked() && wholeWord_->isEnabled();
    options.mode = modes_.mode();
    // Direction, wrapping and dot-all are fixed here: marking always runs forward, wraps, and
    // keeps regexMatchesNewline off.
    options.direction = plugin::SearchDirection::Forward;
    options.wrapAround = true;
    options.regexMatchesNewline = false;
    return options;
}

void MarkDialog::onSearchModeChanged()
{
    wholeWord_->setEnabled(!modes_.regex->isChecked());
}

void MarkDialog::fireMark()
{
    const QString text = query_->currentText();
    // The query is promoted before the callbacks run, so an after-action that reads queryHistory
    // sees it at the top.
    search::promoteToTop(*query_, text);
    // Any callback left unset is skipped.
    if (onMark_)
        onMark_(text, currentOptions());
    if (afterAction_)
        afterAction_();
}

void MarkDialog::fireClear()
{
    if (onClear_)
        onClear_();
    if (afterAction_)
        afterAction_();
}

} // namespace ZOQ::mark
