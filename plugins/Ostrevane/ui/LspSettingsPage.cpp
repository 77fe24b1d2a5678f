/*
 * Builds the Language Server preferences page. Each language option gets a group with an enable
 * switch, a path field with a browse button, and an arguments field. The page also has a restart
 * button and, when a definitions folder is set, a button that opens it. Each group's editors are
 * kept in rows_, which reset, changedLanguages and writeToSettings use to compare or copy values
 * between the editors and the stored settings for each language. Visible strings are set by
 * closures that run once when the widget is built and again on each retranslation.
 */
#include "plugins/Ostrevane/ui/LspSettingsPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "plugin/Retranslator.h"
#include "plugins/Ostrevane/discovery/ServerSettings.h"

namespace ZOQ::lsp {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Ostrevane", text);
}

// Stored and compared values are trimmed, so surrounding blanks never mark a language as changed,
// and a field of spaces counts as empty.
std::string trimmedText(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

} // namespace

LspSettingsPage::LspSettingsPage(plugin::ISettings& settings, std::vector<LanguageOption> languages,
                                 std::string userDefinitionsFolder, RestartFunction onRescan)
    : settings_(settings)
    , languages_(std::move(languages))
    , userDefinitionsFolder_(std::move(userDefinitionsFolder))
    , onRescan_(std::move(onRescan))
{
}

QWidget* LspSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* retranslator = plugin::Retranslator::installOn(page);
    auto* layout = new QVBoxLayout(page);

    auto* intro = new QLabel(page);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(scroll);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    // rows_ is rebuilt every time a widget is made, so the page tracks only the editors of the
    // latest widget.
    rows_.clear();
    // Each closure sets the texts of some widgets. They run once below and are then handed to the
    // retranslator, which sets them again when the language changes.
    std::vector<std::function<void()>> texts;
    texts.emplace_back([intro] {
        intro->setText(
            tr("Configure the language servers used for code intelligence (diagnostics, completion, navigation). "
               "Leave the path empty to auto-detect the server on your PATH and in common install locations; set "
               "an explicit path to override that search."));
    });
    for (const LanguageOption& option : languages_) {
        const QString language = QString::fromStdString(option.language);
        auto* group = new QGroupBox(language, inner);
        group->setObjectName(QStringLiteral("server_") + language);
        auto* form = new QFormLayout(group);

        auto* enabled = new QCheckBox(group);
        enabled->setObjectName(QStringLiteral("enabled"));
        form->addRow(enabled);

        auto* pathRow = new QWidget(group);
        auto* pathLayout = new QHBoxLayout(pathRow);
        pathLayout->setContentsMargins(0, 0, 0, 0);
        auto* path = new QLineEdit(pathRow);
        path->setObjectName(QStringLiteral("path"));
        auto* browse = new QPushButton(pathRow);
        browse->setObjectName(QStringLiteral("browse"));
        pathLayout->addWidget(path, 1);
        pathLayout->addWidget(browse, 0);
        retranslator->row(form, pathRow, [] { return tr("Executable path:"); });

        auto* args = new QLineEdit(group);
        args->setObjectName(QStringLiteral("args"));
        retranslator->row(form, args, [] { return tr("Extra arguments:"); });

        // The option's commands text fills %1 of the path placeholder.
        const QString hint = QString::fromStdString(option.commands);
        texts.emplace_back([enabled, path, browse, args, hint] {
            enabled->setText(tr("Enable this language server"));
            path->setPlaceholderText(tr("Auto-detect (e.g. %1)").arg(hint));
            browse->setText(tr("Browse..."));
            args->setPlaceholderText(tr("Added after the server's own arguments, e.g. --log=verbose"));
            args->setToolTip(tr("Split like a command line, so quote a value that contains spaces. Leave the path "
                                "field to the executable alone."));
        });
        // The path edit is the connection context, so this handler is dropped if that edit is
        // destroyed first.
        QObject::connect(browse, &QPushButton::clicked, path, [this, path] { browseFor(path); });
        innerLayout->addWidget(group);
        // Row holds guarded pointers, so reset, changedLanguages and writeToSettings skip any
        // editor destroyed along with the dialog.
        rows_.push_back(Row{option.language, enabled, path, args});
    }
    innerLayout->addStretch(1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    auto* rescan = new QPushButton(page);
    rescan->setObjectName(QStringLiteral("rescan"));
    bar->addWidget(rescan);
    texts.emplace_back([rescan] { rescan->setText(tr("Re-scan / restart servers")); });
    // The editors are stored before the rescan callback runs, so the settings it may read match
    // what the page shows.
    QObject::connect(rescan, &QPushButton::clicked, page, [this] {
        writeToSettings();
        if (onRescan_)
            onRescan_();
    });
    if (!userDefinitionsFolder_.empty()) {
        auto* openFolder = new QPushButton(page);
        openFolder->setObjectName(QStringLiteral("openDefinitions"));
        bar->addWidget(openFolder);
        texts.emplace_back([openFolder] {
            openFolder->setText(tr("Open user server definitions folder"));
            openFolder->setToolTip(tr("A *.json file here adds a language server, or replaces a bundled definition "
                                      "with the same language and command. Restart the editor after editing."));
        });
        QObject::connect(openFolder, &QPushButton::clicked, page, [this] { openUserDefinitionsFolder(); });
    }
    bar->addStretch(1);
    layout->addLayout(bar, 0);

    // Each closure runs once now to set the initial texts and is then moved into the retranslator,
    // so texts holds moved-from functions after this loop.
    for (auto& text : texts) {
        text();
        retranslator->add(std::move(text));
    }
    // Fills the editors from the stored settings only after every row exists.
    reset();
    return page;
}

void LspSettingsPage::browseFor(QLineEdit* edit)
{
    const QString caption = tr("Select language server executable");
    QString chosen;
    // A prompt service, when one is set, replaces the native file dialog.
    if (prompts_) {
        plugin::OpenFileRequest request;
        request.id = "org.zoq.lsp.browseServer";
        request.caption = caption.toStdString();
        chosen = QString::fromStdString(prompts_->askOpenPath(request));
    } else {
        chosen = QFileDialog::getOpenFileName(edit->parentWidget(), caption);
    }
    // An empty result leaves the field as it was.
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void LspSettingsPage::reset()
{
    for (const Row& row : rows_) {
        if (row.enabled)
            row.enabled->setChecked(isServerEnabled(settings_, row.language));
        if (row.path)
            row.path->setText(QString::fromStdString(serverPathOverride(settings_, row.language)));
        if (row.args)
            row.args->setText(QString::fromStdString(serverArgsOverride(settings_, row.language)));
    }
}

std::vector<std::string> LspSettingsPage::changedLanguages() const
{
    std::vector<std::string> changed;
    for (const Row& row : rows_) {
        // A row differs when any live editor disagrees with its stored value. For example, a path
        // field of " /opt/x " against a stored "/opt/x" does not differ, because the field text is
        // trimmed first.
        const bool differs = (row.enabled && row.enabled->isChecked() != isServerEnabled(settings_, row.language))
                             || (row.path && trimmedText(row.path) != serverPathOverride(settings_, row.language))
                             || (row.args && trimmedText(row.args) != serverArgsOverride(settings_, row.language));
        if (differs)
            changed.push_back(row.language);
    }
    return changed;
}

bool LspSettingsPage::differsFromSettings() const
{
    return !changedLanguages().empty();
}

void LspSettingsPage::writeToSettings()
{
    for (const Row& row : rows_) {
        if (row.enabled)
            setServerEnabled(settings_, row.language, row.enabled->isChecked());
        if (row.path)
            setServerPathOverride(settings_, row.language, trimmedText(row.path));
        if (row.args)
            setServerArgsOverride(settings_, row.language, trimmedText(row.args));
    }
}

void LspSettingsPage::apply()
{
    // The changed languages must be collected before writeToSettings, since afterwards every
    // editor matches the settings and the list would be empty.
    const std::vector<std::string> changed = changedLanguages();
    writeToSettings();
    if (changed.empty())
        return;
    // A per-language handler takes precedence, and the full rescan is only the fallback. When
    // nothing changed, neither runs.
    if (onLanguagesChanged_)
        onLanguagesChanged_(changed);
    else if (onRescan_)
        onRescan_();
}

bool LspSettingsPage::openUserDefinitionsFolder()
{
    if (userDefinitionsFolder_.empty())
        return false;
    const QString folder = QString::fromStdString(userDefinitionsFolder_);
    // mkpath creates missing parents and also succeeds when the folder already exists. If it
    // fails, nothing is opened.
    if (!QDir().mkpath(folder))
        return false;
    const QUrl url = QUrl::fromLocalFile(folder);
    // An opener set through setUrlOpener decides the result instead of the desktop services.
    return urlOpener_ ? urlOpener_(url) : QDesktopServices::openUrl(url);
}

void LspSettingsPage::setOnLanguagesChanged(LanguagesRestartFunction onLanguagesChanged)
{
    onLanguagesChanged_ = std::move(onLanguagesChanged);
}

void LspSettingsPage::setPromptService(plugin::IPromptService* prompts)
{
    prompts_ = prompts;
}

void LspSettingsPage::setUrlOpener(UrlOpener opener)
{
    urlOpener_ = std::move(opener);
}

} // namespace ZOQ::lsp
