/*
 * Builds the General preferences page, binding language, theme, editor font, window rendering,
 * start-up switches, file watching and backup settings to keys in the settings store. createWidget
 * builds the widgets without text or values, then calls retranslate for labels and reset to load
 * stored values. apply writes every control back and syncs once. The last applied theme is
 * remembered so the theme is changed only when the choice differs. The rendering mode read at
 * construction decides whether apply flags a restart, which consumeRestartNeeded reports once.
 */
#include "preferences/GeneralSettingsPage.h"

#include <array>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>

#include "plugin/ISettings.h"
#include "plugin/Retranslator.h"
#include "prompts/PromptHelpers.h"
#include "shell/WindowRendering.h"
#include "syntax/SyntaxController.h"

namespace ZOQ {

namespace {

// One language choice: code is stored as combo item data and saved under ui/language, and name is
// the translatable label.
struct Language {
    const char* code;
    const char* name;
};

// Entries are in combo order; retranslate sets item texts by this index.
constexpr std::array<Language, 16> languages{{
    {"", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Follow system")},
    {"en", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "English")},
    {"cs", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Czech")},
    {"da", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Danish")},
    {"nl", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Dutch")},
    {"fi", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Finnish")},
    {"fr", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "French")},
    {"de", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "German")},
    {"it", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Italian")},
    {"nb", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Norwegian (Bokmål)")},
    {"pl", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Polish")},
    {"pt_BR", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Portuguese (Brazil)")},
    {"pt_PT", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Portuguese (Portugal)")},
    {"sk", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Slovak")},
    {"es", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Spanish")},
    {"sv", QT_TRANSLATE_NOOP("ZOQ::GeneralSettingsPage", "Swedish")},
}};

// Canonical form of a stored rendering name: a name modeFromName does not recognise falls back to
// the Gpu mode's name.
std::string renderingName(const std::string& stored)
{
    const auto mode = window_rendering::modeFromName(stored);
    return std::string(window_rendering::nameOf(mode.value_or(window_rendering::Mode::Gpu)));
}

// The first item whose data is the value, else the first item.
void selectData(QComboBox* combo, const QString& value)
{
    const int index = combo->findData(value);
    // A stored value matching no item, such as a theme id no longer listed, shows the first item.
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

QString currentData(const QComboBox* combo)
{
    return combo->currentData().toString();
}

// Backup combos size to ten characters rather than their longest label, so long labels do not
// widen the form.
QComboBox* backupCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(10);
    return combo;
}

// Bold section heading; the object name lets it be found by name.
QLabel* heading(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    return label;
}

// Writability is tested by creating a uniquely named temporary file in the folder; a path that is
// not a directory fails without a probe.
bool folderIsWritable(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tarnwick_probe.XXXXXX")));
    return probe.open(); // removed again when the probe goes
}

} // namespace

// startupRenderingMode is the canonical mode at construction. apply compares against it, so
// switching the mode and back within one session reports no restart.
GeneralSettingsPage::GeneralSettingsPage(plugin::ISettings& store, SyntaxController* syntaxController,
                                         PromptFactory prompts)
    : settings(store)
    , syntax(syntaxController)
    , promptSource(std::make_unique<prompt::ProviderSource>(std::move(prompts)))
    , startupRenderingMode(renderingName(store.getString("rendering/mode", "")))
{
}

GeneralSettingsPage::~GeneralSettingsPage() = default;

std::string GeneralSettingsPage::category() const
{
    return "General";
}

std::string GeneralSettingsPage::title() const
{
    return "General";
}

std::string GeneralSettingsPage::scope() const
{
    return {};
}

// Texts come from retranslate and values from reset, both called at the end, so the returned page
// already shows the stored settings.
QWidget* GeneralSettingsPage::createWidget(QWidget* parent)
{
    page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    plugin::Retranslator* retranslator = plugin::Retranslator::installOn(page);

    language = new QComboBox(page);
    for (const Language& entry : languages)
        language->addItem(QString(), QString::fromLatin1(entry.code));
    retranslator->row(form, language, [] { return tr("Language:"); });

    theme = new QComboBox(page);
    retranslator->row(form, theme, [] { return tr("Theme:"); });

    font = new QFontComboBox(page);
    font->setFontFilters(QFontComboBox::MonospacedFonts);
    retranslator->row(form, font, [] { return tr("Editor font:"); });
    fontSize = new QSpinBox(page);
    // A stored size outside 6 to 72 is clamped by the spin box when reset sets it.
    fontSize->setRange(6, 72);
    retranslator->row(form, fontSize, [] { return tr("Font size:"); });

    rendering = new QComboBox(page);
    rendering->setObjectName(QStringLiteral("windowRenderingMode"));
    // These data strings must equal the names renderingName produces, or selectData falls back to
    // the first item.
    rendering->addItem(QString(), QStringLiteral("gpu"));
    rendering->addItem(QString(), QStringLiteral("cpu"));
    retranslator->row(form, rendering, [] { return tr("Window rendering:"); });
    renderingHint = new QLabel(page);
    renderingHint->setObjectName(QStringLiteral("windowRenderingHint"));
    renderingHint->setWordWrap(true);
    form->addRow(renderingHint);

    singleInstance = new QCheckBox(page);
    safeMode = new QCheckBox(page);
    editorConfig = new QCheckBox(page);
    form->addRow(singleInstance);
    form->addRow(safeMode);
    form->addRow(editorConfig);

    fileWatchHeading = heading(page, "fileWatchHeading");
    form->addRow(fileWatchHeading);
    fileWatch = new QCheckBox(page);
    fileWatch->setObjectName(QStringLiteral("fileWatchEnabled"));
    autoReload = new QCheckBox(page);
    autoReload->setObjectName(QStringLiteral("fileWatchAutoReloadClean"));
    form->addRow(fileWatch);
    form->addRow(autoReload);

    backupHeading = heading(page, "backupHeading");
    backupHeading->setText(tr("Backup"));
    form->addRow(backupHeading);
    backupMode = backupCombo(page);
    backupMode->setObjectName(QStringLiteral("backupMode"));
    backupMode->addItem(tr("Off"), QStringLiteral("off"));
    backupMode->addItem(tr("Single copy (.bak next to the file)"), QStringLiteral("simple"));
    backupMode->addItem(tr("Timestamped copies in a folder"), QStringLiteral("verbose"));
    form->addRow(tr("Mode:"), backupMode);
    backupLocation = backupCombo(page);
    backupLocation->addItem(tr("Next to the original file"), QStringLiteral("file"));
    backupLocation->addItem(tr("In the backup folder"), QStringLiteral("dir"));
    form->addRow(tr("Location:"), backupLocation);
    auto* folderRow = new QWidget(page);
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    backupDir = new QLineEdit(folderRow);
    backupDir->setObjectName(QStringLiteral("backupDir"));
    backupDir->setReadOnly(true);
    backupBrowse = new QPushButton(tr("Browse…"), folderRow);
    backupBrowse->setObjectName(QStringLiteral("backupBrowse"));
    folderLayout->addWidget(backupDir, 1);
    folderLayout->addWidget(backupBrowse);
    form->addRow(tr("Folder:"), folderRow);
    backupRetention = backupCombo(page);
    backupRetention->addItem(tr("Keep the last N copies"), QStringLiteral("last"));
    backupRetention->addItem(tr("Keep all copies (delete manually)"), QStringLiteral("all"));
    form->addRow(tr("Retention:"), backupRetention);
    backupKeep = new QSpinBox(page);
    backupKeep->setRange(1, 999);
    form->addRow(tr("Keep:"), backupKeep);

    // Dependent controls are re-enabled whenever their controlling choice changes; page is the
    // context, so the connections end with the page.
    QObject::connect(fileWatch, &QCheckBox::toggled, page, [this] { updateFileWatchEnabled(); });
    for (QComboBox* combo : {backupMode.data(), backupLocation.data(), backupRetention.data()})
        QObject::connect(combo, &QComboBox::currentIndexChanged, page, [this] { updateBackupEnabled(); });
    QObject::connect(backupBrowse, &QPushButton::clicked, page, [this] { browseBackupFolder(); });

    // retranslate runs now and is also given to the retranslator to run again later.
    retranslate();
    retranslator->add([this] { retranslate(); });
    reset();
    return page;
}

void GeneralSettingsPage::retranslate()
{
    if (language) {
        // Bounded by both counts, so a combo and table of different lengths never index past
        // either.
        for (int i = 0; i < language->count() && i < static_cast<int>(languages.size()); ++i)
            language->setItemText(i, tr(languages[static_cast<std::size_t>(i)].name));
    }
    // Only the first theme item is retranslated; the Dark and Light suffixes keep the language in
    // use at the last populateThemes.
    if (theme && theme->count() > 0)
        theme->setItemText(0, tr("Follow system"));
    // Texts are set only when the combo holds exactly its two items.
    if (rendering && rendering->count() == 2) {
        rendering->setItemText(0, tr("GPU (recommended)"));
        rendering->setItemText(1, tr("CPU"));
    }
    if (renderingHint)
        renderingHint->setText(tr("Takes effect after Tarnwick is restarted. With CPU rendering the window may "
                                  "flash once, the first time the HTML preview is opened."));
    if (singleInstance)
        singleInstance->setText(tr("Only allow one running instance (recommended; applies on next launch)"));
    if (safeMode)
        safeMode->setText(tr("After a crash, offer to disable the plugins that likely caused it (recommended)"));
    if (editorConfig)
        editorConfig->setText(tr("Apply .editorconfig settings from the project (recommended)"));
    if (fileWatchHeading)
        fileWatchHeading->setText(tr("File watching"));
    if (fileWatch)
        fileWatch->setText(tr("Watch open files for external changes"));
    if (autoReload)
        autoReload->setText(tr("Reload unmodified documents silently"));
}

void GeneralSettingsPage::reset()
{
    // Missing keys fall back to defaults, e.g. font size 11, backup mode off, keep count 10.
    if (language)
        selectData(language, QString::fromStdString(settings.getString("ui/language", "")));
    populateThemes();
    if (font) {
        font->setCurrentFont(QFont(QString::fromStdString(settings.getString("editor/fontFamily", "Menlo"))));
    }
    if (fontSize)
        fontSize->setValue(static_cast<int>(settings.getInt("editor/fontSize", 11)));
    if (rendering)
        selectData(rendering, QString::fromStdString(renderingName(settings.getString("rendering/mode", ""))));
    if (singleInstance)
        singleInstance->setChecked(settings.getBool("singleInstance/enabled", true));
    if (safeMode)
        safeMode->setChecked(settings.getBool("safeMode/enabled", true));
    if (editorConfig)
        editorConfig->setChecked(settings.getBool("editor/honorEditorConfig", true));
    if (fileWatch)
        fileWatch->setChecked(settings.getBool("fileWatch/enabled", true));
    if (autoReload)
        autoReload->setChecked(settings.getBool("fileWatch/autoReloadClean", true));
    // Run after its checkboxes are loaded, so auto-reload is enabled only when watching is on.
    updateFileWatchEnabled();
    if (backupMode)
        selectData(backupMode, QString::fromStdString(settings.getString("backup/mode", "off")));
    if (backupDir)
        backupDir->setText(QDir::toNativeSeparators(QString::fromStdString(settings.getString("backup/dir", ""))));
    if (backupLocation)
        selectData(backupLocation,
                   settings.getBool("backup/simpleUsesDir", false) ? QStringLiteral("dir") : QStringLiteral("file"));
    if (backupRetention)
        selectData(backupRetention, QString::fromStdString(settings.getString("backup/retention", "last")));
    if (backupKeep)
        backupKeep->setValue(static_cast<int>(settings.getInt("backup/keepCount", 10)));
    // Recomputed after all backup values are set, since index-change signals during loading saw
    // partly loaded values.
    updateBackupEnabled();
}

void GeneralSettingsPage::populateThemes()
{
    if (!theme)
        return;
    // Signals are blocked while the list is cleared and refilled.
    const QSignalBlocker blocker(theme);
    theme->clear();
    theme->addItem(tr("Follow system"), QString());
    if (syntax) {
        for (const syntax::ThemeEntry& entry : syntax->themes()) {
            const QString variant = entry.variant == "dark" ? tr("Dark") : tr("Light");
            theme->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.name), variant),
                           QString::fromStdString(entry.id));
        }
    }
    // The controller's id auto is shown as the follow-system item, whose data is empty.
    // lastAppliedTheme records the shown choice so apply can skip an unchanged theme.
    QString active = syntax ? syntax->activeThemeId() : QString();
    if (active == QLatin1String("auto"))
        active.clear();
    selectData(theme, active);
    lastAppliedTheme = currentData(theme);
}

void GeneralSettingsPage::apply()
{
    if (language)
        settings.setString("ui/language", currentData(language).toStdString());
    // Runs only when the choice differs from the last applied one. A named theme stores its
    // variant (light when the id is not listed or there is no controller) and becomes active. The
    // follow-system item stores system and sets the controller to auto.
    if (theme && currentData(theme) != lastAppliedTheme) {
        const QString selected = currentData(theme);
        if (!selected.isEmpty()) {
            std::string variant = "light";
            if (syntax) {
                for (const syntax::ThemeEntry& entry : syntax->themes()) {
                    if (QString::fromStdString(entry.id) == selected) {
                        variant = entry.variant;
                        break;
                    }
                }
                syntax->setActiveThemeId(selected);
            }
            settings.setString("ui/theme", variant);
        } else {
            settings.setString("ui/theme", "system");
            if (syntax)
                syntax->setActiveThemeId(QStringLiteral("auto"));
        }
        lastAppliedTheme = selected;
    }
    if (font)
        settings.setString("editor/fontFamily", font->currentFont().family().toStdString());
    if (fontSize)
        settings.setInt("editor/fontSize", fontSize->value());
    if (rendering) {
        const std::string mode = currentData(rendering).toStdString();
        // Overwrites any earlier value, so saving the startup mode again clears the flag.
        restartNeeded = mode != startupRenderingMode;
        settings.setString("rendering/mode", mode);
    }
    if (singleInstance)
        settings.setBool("singleInstance/enabled", singleInstance->isChecked());
    if (safeMode)
        settings.setBool("safeMode/enabled", safeMode->isChecked());
    if (editorConfig)
        settings.setBool("editor/honorEditorConfig", editorConfig->isChecked());
    if (fileWatch)
        settings.setBool("fileWatch/enabled", fileWatch->isChecked());
    if (autoReload)
        settings.setBool("fileWatch/autoReloadClean", autoReload->isChecked());
    if (backupMode)
        settings.setString("backup/mode", currentData(backupMode).toStdString());
    // Converted back from native separators before storing.
    if (backupDir)
        settings.setString("backup/dir", QDir::fromNativeSeparators(backupDir->text()).toStdString());
    if (backupLocation)
        settings.setBool("backup/simpleUsesDir", currentData(backupLocation) == QLatin1String("dir"));
    if (backupRetention)
        settings.setString("backup/retention", currentData(backupRetention).toStdString());
    if (backupKeep)
        settings.setInt("backup/keepCount", backupKeep->value());
    // All keys are written first, then synced once.
    settings.sync();
}

bool GeneralSettingsPage::consumeRestartNeeded()
{
    // Returns the flag and clears it, so one apply reports a needed restart only once.
    return std::exchange(restartNeeded, false);
}

void GeneralSettingsPage::updateFileWatchEnabled()
{
    // Auto-reload can be changed only while file watching is checked.
    if (fileWatch && autoReload)
        autoReload->setEnabled(fileWatch->isChecked());
}

void GeneralSettingsPage::updateBackupEnabled()
{
    // Returns until all six backup widgets exist.
    if (!backupMode || !backupLocation || !backupDir || !backupBrowse || !backupRetention || !backupKeep)
        return;
    const QString mode = currentData(backupMode);
    const bool simple = mode == QLatin1String("simple");
    const bool verbose = mode == QLatin1String("verbose");
    const bool inFolder = currentData(backupLocation) == QLatin1String("dir");
    // The folder is used by verbose mode, or by simple mode stored in a folder. For example,
    // simple mode with the file location enables only the location combo.
    const bool folder = verbose || (simple && inFolder);
    backupLocation->setEnabled(simple);
    backupDir->setEnabled(folder);
    backupBrowse->setEnabled(folder);
    backupRetention->setEnabled(verbose);
    // The keep count applies only to verbose mode with last-N retention.
    backupKeep->setEnabled(verbose && currentData(backupRetention) == QLatin1String("last"));
}

void GeneralSettingsPage::browseBackupFolder()
{
    if (!backupDir)
        return;
    prompt::DirectoryRequest request;
    request.id = "backupFolderBrowse";
    request.caption = tr("Choose backup folder");
    // The chooser starts at the current field text, which is in native separators.
    request.directory = backupDir->text();
    const QString chosen = promptSource->get()->askDirectory(page, request);
    // An empty result means no folder was chosen; backupDir is tested again because the page may
    // be gone once the prompt returns.
    if (chosen.isEmpty() || !backupDir)
        return;
    if (folderIsWritable(chosen)) {
        backupDir->setText(QDir::toNativeSeparators(chosen));
        return;
    }
    // An unwritable folder leaves the field unchanged and only shows a warning.
    prompt::notify(*promptSource->get(), page, "backupFolderNotWritable", prompt::Kind::Warning, tr("Backup folder"),
                   tr("Tarnwick cannot write to this folder. Backups saved here will fail — choose a different "
                      "folder."));
}

} // namespace ZOQ
