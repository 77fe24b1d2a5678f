/*
 * Builds the Workspace preferences page and moves its two values, the ignored directory names and
 * the file limit, between its widgets and the plugin's settings store. createWidget makes the
 * widgets and ends with reset, which loads stored values or defaults into them. apply writes both
 * values back and calls onChanged once if either differs from what was stored before. The widget
 * pointers are QPointers, so reset and apply skip any widget already destroyed along with its
 * page.
 */
#include "plugins/Nettlewyn/WorkspaceSettingsPage.h"

#include <utility>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "plugin/Retranslator.h"
#include "plugins/Nettlewyn/index/WorkspaceIndex.h"

namespace ZOQ::workspace {

namespace {

constexpr const char* kIgnoreDirs = "ignoreDirs";
constexpr const char* kMaxFiles = "maxFiles";

// The default list in the same form apply writes: default names sorted, one per line.
QString defaultText()
{
    return formatIgnoreDirs(defaultSkipDirs());
}

} // namespace

WorkspaceSettingsPage::WorkspaceSettingsPage(plugin::ISettings& store, std::function<void()> changed)
    : settings(store)
    , onChanged(std::move(changed))
{
}

std::string WorkspaceSettingsPage::category() const
{
    return "Workspace";
}

std::string WorkspaceSettingsPage::title() const
{
    return "Workspace";
}

std::string WorkspaceSettingsPage::scope() const
{
    return "plugins/org.zoq.workspace";
}

QWidget* WorkspaceSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* box = new QVBoxLayout(page);
    // The retranslator is tied to the page, so the registered text setters live as long as the
    // page does.
    auto* retranslator = plugin::Retranslator::installOn(page);
    // Each text is set now and again on every language change.
    auto translated = [retranslator](std::function<void()> const& setTexts) {
        setTexts();
        retranslator->add(setTexts);
    };

    auto* intro = new QLabel(page);
    intro->setWordWrap(true);
    box->addWidget(intro);
    translated([intro] {
        intro->setText(tr("Directory names the workspace index never looks inside. One name per line; matched whole "
                          "and case-sensitively, at any depth. Files under these directories do not appear in Go to "
                          "File (Ctrl+P)."));
    });

    auto* edit = new QPlainTextEdit(page);
    edit->setObjectName(QStringLiteral("ignoreDirsEdit"));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->addWidget(edit, 1);
    ignoreEdit = edit;

    auto* form = new QFormLayout;
    box->addLayout(form);
    auto* spin = new QSpinBox(page);
    spin->setObjectName(QStringLiteral("maxFilesSpin"));
    // The same bounds that clampIndexedFileLimit enforces, so the spin box cannot show a value
    // apply would change.
    spin->setRange(kMinimumFileLimit, kMaximumFileLimit);
    spin->setSingleStep(1000);
    spin->setGroupSeparatorShown(true);
    // The label is given as a function so its text can be produced again in the current language.
    retranslator->row(form, spin, [] { return tr("Maximum number of indexed files:"); });
    maxFilesSpin = spin;

    auto* limitHelp = new QLabel(page);
    limitHelp->setWordWrap(true);
    box->addWidget(limitHelp);
    translated([limitHelp] {
        limitHelp->setText(tr("The walk stops once this many files have been found, so a very large folder cannot "
                              "stall the editor. Files past the limit do not appear in Go to File; the status bar "
                              "says when the limit was reached."));
    });

    auto* row = new QWidget(page);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* restore = new QPushButton(row);
    restore->setObjectName(QStringLiteral("restoreDefaultsButton"));
    rowLayout->addWidget(restore);
    rowLayout->addStretch(1);
    box->addWidget(row);
    translated([restore] { restore->setText(tr("Restore defaults")); });
    // Restore defaults only fills the widgets; nothing is stored until apply.
    QObject::connect(restore, &QPushButton::clicked, page, [this] {
        if (ignoreEdit)
            ignoreEdit->setPlainText(defaultText());
        if (maxFilesSpin)
            maxFilesSpin->setValue(kDefaultFileLimit);
    });

    // Loads the stored values now that both widgets exist.
    reset();
    return page;
}

// A stored key wins even when its text is empty, so an empty list that skips nothing is kept; only
// an absent key falls back to the defaults.
std::string WorkspaceSettingsPage::storedText() const
{
    if (settings.contains(kIgnoreDirs))
        return settings.getString(kIgnoreDirs, "");
    return defaultText().toStdString();
}

int WorkspaceSettingsPage::storedMaxFiles() const
{
    // Stored values are clamped, so an out-of-range value reads as the nearest bound.
    if (settings.contains(kMaxFiles))
        return clampIndexedFileLimit(settings.getInt(kMaxFiles, kDefaultFileLimit));
    return kDefaultFileLimit;
}

void WorkspaceSettingsPage::reset()
{
    if (ignoreEdit)
        ignoreEdit->setPlainText(QString::fromStdString(storedText()));
    if (maxFilesSpin)
        maxFilesSpin->setValue(storedMaxFiles());
}

// Compares parsed sets, so order, blank lines and surrounding spaces are no change: stored
// "build\nout" against typed "out\n build " is equal.
void WorkspaceSettingsPage::apply()
{
    bool changed = false;
    if (ignoreEdit) {
        const SkipSet before = parseIgnoreDirs(QString::fromStdString(storedText()));
        const SkipSet after = parseIgnoreDirs(ignoreEdit->toPlainText());
        // The list is always written back in canonical sorted form, changed or not.
        settings.setString(kIgnoreDirs, formatIgnoreDirs(after).toStdString());
        changed = changed || before != after;
    }
    if (maxFilesSpin) {
        const int before = storedMaxFiles();
        const int after = clampIndexedFileLimit(maxFilesSpin->value());
        // Both values are written even when unchanged; onChanged runs only on a real change, so
        // applying the same values twice calls it at most once.
        settings.setInt(kMaxFiles, after);
        changed = changed || before != after;
    }
    if (changed && onChanged)
        onChanged();
}

} // namespace ZOQ::workspace
