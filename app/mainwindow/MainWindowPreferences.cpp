// The Preferences command, its built-in pages, the settings transfer commands
// and the restart prompt.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "preferences/GeneralSettingsPage.h"
#include "preferences/PluginsSettingsPage.h"
#include "preferences/SettingsBundleIo.h"
#include "preferences/SettingsDialog.h"
#include "preferences/SettingsTransfer.h"
#include "prompts/PromptHelpers.h"

namespace ZOQ {

namespace {

// Filter text shared by the export save dialog and the import open dialog, so both offer the same
// bundle extension.
QString bundleFilter()
{
    return MainWindow::tr("Tarnwick settings files (*.tarnsettings)");
}

// Turns one bundle value into a single line for the consent details: a List value joins its items
// with ", " (items "a" and "b" give "a, b"), and any other type shows its text field.
QString valueText(const settings_bundle::BundleValue& value)
{
    if (value.type == settings_bundle::BundleValue::List) {
        QStringList items;
        for (const std::string& item : value.list)
            items.append(QString::fromStdString(item));
        return items.join(QStringLiteral(", "));
    }
    return QString::fromStdString(value.text);
}

} // namespace

// Creates the page at most once and does nothing without application settings to bind it to; the
// page gets a callback that returns prompts() when called.
void MainWindow::createGeneralSettingsPage()
{
    if (!d || d->generalPage || !d->appSettings)
        return;
    d->generalPage = std::make_unique<GeneralSettingsPage>(*d->appSettings, d->syntaxController.get(),
                                                           [this] { return prompts(); });
}

// Same create-once rule as the general page, keyed on the plugin host being present.
void MainWindow::createPluginsSettingsPage()
{
    if (!d || d->pluginsPage || !d->pluginHost)
        return;
    d->pluginsPage = std::make_unique<PluginsSettingsPage>(*d->pluginHost, [this] { return prompts(); });
}

// Returns null when there is no implementation object or the page was never created.
GeneralSettingsPage* MainWindow::generalSettingsPage() const
{
    return d ? d->generalPage.get() : nullptr;
}

PluginsSettingsPage* MainWindow::pluginsSettingsPage() const
{
    return d ? d->pluginsPage.get() : nullptr;
}

void MainWindow::onEditPreferences()
{
    // Only pages that already exist are passed on, in this fixed order; host stays null when there
    // is no implementation object.
    std::vector<plugin::ISettingsPage*> pages;
    plugin_host::IPluginHost* host = nullptr;
    if (d) {
        // The assistant adds its page here once it exists.
        for (plugin::ISettingsPage* page : std::initializer_list<plugin::ISettingsPage*>{
                 d->generalPage.get(), d->shortcutPage.get(), d->syntaxPage.get(), d->completionPage.get(),
                 d->smartHighlightPage.get(), d->printPage.get(), d->pluginsPage.get()}) {
            if (page)
                pages.push_back(page);
        }
        host = d->pluginHost.get();
    }
    SettingsDialog dialog(host, pages, this);
    // Every apply makes each subsystem reread its persisted options, so open tabs pick up new
    // values while the dialog is still open.
    connect(&dialog, &SettingsDialog::settingsApplied, this, [this] {
        applyPersistedLanguage();
        applyPersistedAppTheme();
        reapplySyntaxToAllTabs();
        applyEditorFontToAllTabs();
        reloadCompletionOptions();
        reloadSmartHighlightOptions();
        loadFileWatchSettings();
        reresolveIndentForAllTabs();
    });
    // In viewer mode the dialog gets the transfer commands disabled.
    dialog.setSettingsTransferEnabled(!viewerMode);
    connect(&dialog, &SettingsDialog::exportSettingsRequested, this, &MainWindow::onSettingsExport);
    // Import rejects the dialog and queues the import with a zero timer, so it starts only after
    // exec() has returned and the dialog is gone.
    connect(&dialog, &SettingsDialog::importSettingsRequested, this, [this, &dialog] {
        dialog.reject();
        QTimer::singleShot(0, this, [this] { onSettingsImport(); });
    });
    // Restore defaults uses the same reject-then-queue order as import.
    connect(&dialog, &SettingsDialog::restoreDefaultsRequested, this, [this, &dialog] {
        dialog.reject();
        QTimer::singleShot(0, this, [this] { onSettingsRestoreDefaults(); });
    });
    dialog.exec();

    // Runs however the dialog ended, including cancel or a reject from import or restore defaults,
    // so settings are synced and the language reapplied every time.
    if (d && d->settings)
        d->settings->sync();
    applyPersistedLanguage();
    // The restart question is queued with a zero timer, so it is asked only after this handler has
    // returned.
    if (d && d->generalPage && d->generalPage->consumeRestartNeeded())
        QTimer::singleShot(0, this, [this] { promptRestartFor(tr("The window rendering mode was changed.")); });
}

// Passes Cancel as the button argument to prompt::confirm, plus the optional details text.
bool MainWindow::askYes(const char* promptId, const QString& title, const QString& text, const QString& details)
{
    return prompt::confirm(*prompts(), this, promptId, title, text, prompt::Button::Cancel, details);
}

// Returns false on a missing settings object, a cancelled dialog (empty path) or a failed write,
// and true only after a successful export; restore defaults depends on this to stop unless the
// export happened.
bool MainWindow::exportSettingsInteractive()
{
    if (!d || !d->settings)
        return false;
    prompt::SaveAsRequest request;
    request.id = "exportSettings";
    request.caption = tr("Export Settings");
    request.initialPath = QDir::home().filePath(QStringLiteral("Tarnwick-settings.tarnsettings"));
    request.filter = bundleFilter();
    request.defaultSuffix = QStringLiteral("tarnsettings");
    const QString chosen = prompts()->askSaveAsPath(this, request);
    if (chosen.isEmpty())
        return false;
    // The written path is the chosen one passed through withBundleSuffix, and both messages show
    // that path.
    const QString path = settings_transfer::withBundleSuffix(chosen);
    // exportTo returns an error text on failure and an empty optional on success.
    if (const std::optional<QString> error = settings_transfer::exportTo(*d->settings, path)) {
        showWarning("exportSettingsFailed", tr("Export Settings"),
                    tr("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), *error));
        return false;
    }
    showInformation("exportSettingsDone", tr("Export Settings"),
                    tr("Settings exported to:\n%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void MainWindow::onSettingsExport()
{
    exportSettingsInteractive();
}

// Runs in order: pick a file, read and validate it, refuse an empty bundle, confirm overwriting,
// ask separately about consent keys, then write, sync and offer a restart.
void MainWindow::onSettingsImport()
{
    if (!d || !d->settings)
        return;
    prompt::OpenRequest request;
    request.id = "importSettings";
    request.caption = tr("Import Settings");
    request.directory = QDir::homePath();
    request.filter = bundleFilter() + QStringLiteral(";;") + tr("All files (*)");
    const QStringList chosen = prompts()->askOpenPaths(this, request);
    // A cancelled dialog gives an empty list; only the first chosen path is used.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    const QString shown = QDir::toNativeSeparators(path);
    const QString title = tr("Import Settings");
    settings_transfer::ImportRead read = settings_transfer::readForImport(path);
    // Each failure shows its own warning and returns; only None goes on.
    switch (read.failure) {
    case settings_transfer::ImportRead::Failure::Unreadable:
        showWarning("importSettingsUnreadable", title, tr("Could not read \"%1\": %2").arg(shown, read.reason));
        return;
    case settings_transfer::ImportRead::Failure::Invalid:
        showWarning("importSettingsInvalid", title,
                    tr("\"%1\" is not a valid Tarnwick settings file.\n%2").arg(shown, read.reason));
        return;
    case settings_transfer::ImportRead::Failure::None:
        break;
    }
    // A reference, not a copy, so erasing declined consent keys below changes what applyTo writes.
    settings_bundle::Values& values = read.bundle.values;
    if (values.empty()) {
        showWarning("importSettingsEmpty", title, tr("The file contains no importable settings."));
        return;
    }
    if (!askYes("importSettingsConfirm", title,
                tr("Apply the settings from \"%1\"?\nMatching current values will be overwritten.").arg(shown)))
        return;
    // Where documents go and whether the user is asked first are taken from
    // someone else's file only when the user agrees to each, by name.
    if (const QStringList consent = settings_transfer::consentKeys(values); !consent.isEmpty()) {
        // Each consent key goes into the details as "key = value", e.g. a list with items x and y
        // shows as "key = x, y".
        QStringList lines;
        for (const QString& key : consent)
            lines.append(QStringLiteral("%1 = %2").arg(key, valueText(values.at(key.toStdString()))));
        if (!askYes("importSettingsConsent", title,
                    tr("The file also changes where documents are sent or whether you are asked before they are. "
                       "Import these settings too?"),
                    lines.join(QLatin1Char('\n')))) {
            // Declining drops only the consent keys; the other values are still imported.
            for (const QString& key : consent)
                values.erase(key.toStdString());
        }
        // If the bundle held only consent keys and they were declined, nothing is written and no
        // restart is offered.
        if (values.empty())
            return;
    }
    // Synced straight after applying, so the values are stored before a restart closes the window.
    settings_bundle_io::applyTo(*d->settings, values);
    d->settings->sync();
    promptRestartFor(tr("The settings were imported."));
}

// Custom3 exports first and resets only if the export succeeded, Custom2 resets at once, and any
// other answer, including Cancel, leaves the settings untouched.
void MainWindow::onSettingsRestoreDefaults()
{
    if (!d || !d->settings)
        return;
    prompt::Request request;
    request.id = "restoreDefaults";
    request.kind = prompt::Kind::Warning;
    request.title = tr("Restore Default Settings");
    request.text = tr("This resets every Tarnwick setting — including plugin settings and keyboard shortcuts — to "
                      "its default value.")
                   + QStringLiteral("\n\n") + tr("Your documents and other files are not affected.");
    request.buttons = {{prompt::Button::Custom3, tr("Export Settings First...")},
                       {prompt::Button::Custom2, tr("Restore Defaults")},
                       {prompt::Button::Cancel, {}}};
    request.defaultButton = prompt::Button::Cancel;
    const prompt::Button answer = prompts()->ask(this, request);
    if (answer == prompt::Button::Custom3) {
        if (!exportSettingsInteractive())
            return;
    } else if (answer != prompt::Button::Custom2) {
        return;
    }
    settings_transfer::removeAll(*d->settings);
    promptRestartFor(tr("The settings were reset to their defaults."));
}

// The restart flag is set before close() so the close path can see it; when closing is refused it
// is cleared, so a later ordinary close does not restart.
void MainWindow::promptRestartFor(const QString& reason)
{
    prompt::Request request;
    request.id = "restartRequired";
    request.kind = prompt::Kind::Question;
    request.title = tr("Restart Required");
    request.text = reason + QLatin1Char('\n')
                   + tr("Restart Tarnwick now so every component picks up the new configuration?");
    request.buttons = {{prompt::Button::Custom1, tr("Restart Now")}, {prompt::Button::Cancel, tr("Later")}};
    request.defaultButton = prompt::Button::Custom1;
    if (prompts()->ask(this, request) != prompt::Button::Custom1)
        return;
    restart = true;
    // The user may still cancel closing at a question about unsaved documents.
    if (!close())
        restart = false;
}

} // namespace ZOQ
