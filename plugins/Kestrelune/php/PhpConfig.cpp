/*
 * Reads the PHP preview settings and builds the preferences page that edits them. The page's
 * widgets are kept as guarded pointers, so loading, enabling and applying skip any widget that is
 * already gone. Every visible text is set by a small action that runs once when it is built and is
 * handed to the retranslator to run again when the language changes. The mode combo drives which
 * group of fields is enabled and which hint is shown. apply() writes the widgets' values back to
 * the settings and syncs them, and reset() rereads the stored values. createWidget() must run
 * before the other two have anything to act on.
 */
#include "plugins/Kestrelune/php/PhpConfig.h"

#include <functional>
#include <iterator>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugin/ISettings.h"
#include "plugin/Retranslator.h"

namespace ZOQ::htmlpreview {

namespace {

// This string must match the context written in the QT_TRANSLATE_NOOP entries below; otherwise the
// mode names are looked up in a different context and stay untranslated.
constexpr const char* kContext = "ZOQ::htmlpreview::PhpPreviewPage";

// A free function, so the lambdas below and this non-QObject page can translate in the page's
// fixed context.
QString tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

struct ModeItem {
    const char* data;
    const char* text;
};

// The order fixes the combo indices: items are added in this order, and retranslation sets each
// text by the same index. The data strings are what is stored and what phpModeFromString parses.
constexpr ModeItem kModeItems[] = {
    {"disabled", QT_TRANSLATE_NOOP("ZOQ::htmlpreview::PhpPreviewPage", "Disabled (show instructions)")},
    {"cli", QT_TRANSLATE_NOOP("ZOQ::htmlpreview::PhpPreviewPage", "Run with PHP (command-line)")},
    {"builtin", QT_TRANSLATE_NOOP("ZOQ::htmlpreview::PhpPreviewPage", "Run with PHP (built-in server)")},
    {"server", QT_TRANSLATE_NOOP("ZOQ::htmlpreview::PhpPreviewPage", "Use a server you run (URL)")},
};

// Surrounding whitespace is dropped before storing, so " /usr/bin/php " is saved as
// "/usr/bin/php". The result is UTF-8.
std::string trimmed(const QString& text)
{
    return text.trimmed().toStdString();
}

} // namespace

// Each key falls back to its default when it is absent. The mode string is matched without regard
// to case, so "CLI" reads as Cli, while an unknown value reads as Disabled.
PhpConfig loadPhpConfig(const plugin::ISettings& settings)
{
    PhpConfig config;
    config.mode = phpModeFromString(settings.getString(phpkeys::kMode, "disabled"));
    config.phpPath = settings.getString(phpkeys::kPath, "");
    config.liveRefresh = settings.getBool(phpkeys::kLiveRefresh, false);
    config.baseUrl = settings.getString(phpkeys::kBaseUrl, "http://127.0.0.1:8000");
    config.docRoot = settings.getString(phpkeys::kDocRoot, "");
    return config;
}

PhpPreviewPage::PhpPreviewPage(plugin::ISettings& settings, std::string scope)
    : settings(settings)
    , scopeName(std::move(scope))
{
}

std::string PhpPreviewPage::category() const
{
    return "HTML Preview";
}

std::string PhpPreviewPage::title() const
{
    return "HTML Preview";
}

std::string PhpPreviewPage::scope() const
{
    return scopeName;
}

QWidget* PhpPreviewPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* retranslator = plugin::Retranslator::installOn(page);
    // Runs the action at once to set the initial text, then passes it to the retranslator so the
    // same code sets the text again after a language change.
    const auto texts = [retranslator](std::function<void()> action) {
        action();
        retranslator->add(std::move(action));
    };

    auto* intro = new QLabel(page);
    intro->setWordWrap(true);
    // The guard makes a stored action do nothing once the label has been destroyed, since the
    // retranslator may hold it longer.
    texts([intro = QPointer<QLabel>(intro)] {
        if (intro)
            intro->setText(tr("PHP runs on the server and cannot be rendered directly like HTML. Choose how the "
                              "preview should handle .php files."));
    });
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("php.mode"));
    // Items are added with empty text and carry the stored mode string as data; the action below
    // fills in the translated names by index.
    for (const ModeItem& item : kModeItems)
        combo->addItem(QString(), QString::fromLatin1(item.data));
    texts([combo = QPointer<QComboBox>(combo)] {
        if (!combo)
            return;
        for (int i = 0; i < int(std::size(kModeItems)); ++i)
            combo->setItemText(i, tr(kModeItems[i].text));
    });
    retranslator->row(form, combo, [] { return tr("PHP files:"); });
    // Kept as a guarded pointer, so loadIntoWidgets, syncEnabled and apply see null after the page
    // is destroyed instead of a dangling widget.
    modeCombo = combo;

    auto* run = new QGroupBox(page);
    run->setObjectName(QStringLiteral("php.runGroup"));
    texts([run = QPointer<QGroupBox>(run)] {
        if (run)
            run->setTitle(tr("Run with PHP"));
    });
    auto* runLayout = new QVBoxLayout(run);
    auto* runForm = new QFormLayout;
    runLayout->addLayout(runForm);
    auto* pathRow = new QWidget(run);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    auto* path = new QLineEdit(pathRow);
    path->setObjectName(QStringLiteral("php.path"));
    auto* browsePath = new QPushButton(pathRow);
    pathLayout->addWidget(path, 1);
    pathLayout->addWidget(browsePath);
    texts([path = QPointer<QLineEdit>(path), browsePath = QPointer<QPushButton>(browsePath)] {
        if (path)
            path->setPlaceholderText(tr("Leave empty to search PATH and common locations"));
        if (browsePath)
            browsePath->setText(tr("Browse..."));
    });
    retranslator->row(runForm, pathRow, [] { return tr("PHP executable:"); });
    pathEdit = path;
    auto* live = new QCheckBox(run);
    live->setObjectName(QStringLiteral("php.liveRefresh"));
    texts([live = QPointer<QCheckBox>(live)] {
        if (live)
            live->setText(tr("Update automatically while typing"));
    });
    runLayout->addWidget(live);
    liveRefreshCheck = live;
    auto* hint = new QLabel(run);
    hint->setObjectName(QStringLiteral("php.modeHint"));
    hint->setWordWrap(true);
    runLayout->addWidget(hint);
    modeHint = hint;
    layout->addWidget(run);
    runGroup = run;

    auto* server = new QGroupBox(page);
    server->setObjectName(QStringLiteral("php.serverGroup"));
    texts([server = QPointer<QGroupBox>(server)] {
        if (server)
            server->setTitle(tr("Use a server you run"));
    });
    auto* serverLayout = new QVBoxLayout(server);
    auto* serverForm = new QFormLayout;
    serverLayout->addLayout(serverForm);
    auto* base = new QLineEdit(server);
    base->setObjectName(QStringLiteral("php.baseUrl"));
    base->setPlaceholderText(QStringLiteral("http://127.0.0.1:8000"));
    retranslator->row(serverForm, base, [] { return tr("Base URL:"); });
    baseUrlEdit = base;
    auto* rootRow = new QWidget(server);
    auto* rootLayout = new QHBoxLayout(rootRow);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* root = new QLineEdit(rootRow);
    root->setObjectName(QStringLiteral("php.docRoot"));
    auto* browseRoot = new QPushButton(rootRow);
    rootLayout->addWidget(root, 1);
    rootLayout->addWidget(browseRoot);
    texts([root = QPointer<QLineEdit>(root), browseRoot = QPointer<QPushButton>(browseRoot)] {
        if (root)
            root->setPlaceholderText(tr("Folder served at the base URL (empty: serve by file name)"));
        if (browseRoot)
            browseRoot->setText(tr("Browse..."));
    });
    retranslator->row(serverForm, rootRow, [] { return tr("Document root:"); });
    docRootEdit = root;
    auto* serverNote = new QLabel(server);
    serverNote->setWordWrap(true);
    texts([serverNote = QPointer<QLabel>(serverNote)] {
        if (serverNote)
            serverNote->setText(tr("Start your own server (PHP's built-in php -S, Apache, nginx, Docker, ...) and "
                                   "enter its URL. The open file is mapped to a URL under the document root. Accurate "
                                   "for full applications."));
    });
    serverLayout->addWidget(serverNote);
    layout->addWidget(server);
    serverGroup = server;
    layout->addStretch(1);

    // A cancelled dialog returns an empty string, which leaves the field unchanged.
    QObject::connect(browsePath, &QPushButton::clicked, page, [page, path = QPointer<QLineEdit>(path)] {
        const QString chosen = QFileDialog::getOpenFileName(page, tr("Select the PHP executable"));
        if (!chosen.isEmpty() && path)
            path->setText(chosen);
    });
    QObject::connect(browseRoot, &QPushButton::clicked, page, [page, root = QPointer<QLineEdit>(root)] {
        const QString chosen = QFileDialog::getExistingDirectory(page, tr("Select the document root"));
        if (!chosen.isEmpty() && root)
            root->setText(chosen);
    });
    // The page may outlive this object only inside the dialog, which destroys both together.
    QObject::connect(combo, &QComboBox::currentIndexChanged, page, [this] { syncEnabled(); });
    // The hint text is chosen by mode and set already translated, so it has to be picked again
    // after a language change.
    retranslator->add([this] { syncEnabled(); });

    // After items are added the combo already stands at index 0. If the stored mode is "disabled",
    // setCurrentIndex(0) emits no change signal, so the explicit syncEnabled call is what sets the
    // initial enabled state.
    loadIntoWidgets();
    syncEnabled();
    return page;
}

void PhpPreviewPage::loadIntoWidgets()
{
    const PhpConfig config = loadPhpConfig(settings);
    if (modeCombo) {
        // The stored string is parsed and written out again, so a stored "BuiltIn" finds the item
        // "builtin". A miss falls back to index 0, which is "disabled".
        const int index = modeCombo->findData(QString::fromStdString(phpModeToString(config.mode)));
        modeCombo->setCurrentIndex(index < 0 ? 0 : index);
    }
    if (pathEdit)
        pathEdit->setText(QString::fromStdString(config.phpPath));
    if (liveRefreshCheck)
        liveRefreshCheck->setChecked(config.liveRefresh);
    if (baseUrlEdit)
        baseUrlEdit->setText(QString::fromStdString(config.baseUrl));
    if (docRootEdit)
        docRootEdit->setText(QString::fromStdString(config.docRoot));
}

void PhpPreviewPage::syncEnabled()
{
    // Without a combo the mode counts as Disabled, which turns off both groups.
    const PhpMode mode = modeCombo ? phpModeFromString(modeCombo->currentData().toString().toStdString())
                                   : PhpMode::Disabled;
    if (runGroup)
        runGroup->setEnabled(mode == PhpMode::Cli || mode == PhpMode::BuiltIn);
    if (serverGroup)
        serverGroup->setEnabled(mode == PhpMode::Server);
    if (!modeHint)
        return;
    // Every mode other than BuiltIn gets the command-line hint, including Disabled and Server,
    // where the run group that holds it is disabled anyway.
    if (mode == PhpMode::BuiltIn)
        modeHint->setText(tr("Serves the file through PHP's built-in web server that the editor starts and stops for "
                             "you, so it renders just like a real server: phpinfo(), $_SERVER, sessions and assets "
                             "all work. Unsaved edits are previewed via a temporary file. Best for full pages."));
    else
        modeHint->setText(tr("Runs the file through PHP on your machine and shows its output (command-line). Note "
                             "that phpinfo() and web features ($_SERVER, sessions) are limited on the command line; "
                             "for those use the built-in server. Best for templating or standalone files."));
}

// The item data is stored, not the shown text, so the value does not depend on the language. Only
// widgets that still exist are written, and the values are then synced in one step.
void PhpPreviewPage::apply()
{
    if (modeCombo)
        settings.setString(phpkeys::kMode, modeCombo->currentData().toString().toStdString());
    if (pathEdit)
        settings.setString(phpkeys::kPath, trimmed(pathEdit->text()));
    if (liveRefreshCheck)
        settings.setBool(phpkeys::kLiveRefresh, liveRefreshCheck->isChecked());
    if (baseUrlEdit)
        settings.setString(phpkeys::kBaseUrl, trimmed(baseUrlEdit->text()));
    if (docRootEdit)
        settings.setString(phpkeys::kDocRoot, trimmed(docRootEdit->text()));
    settings.sync();
}

// Discards unapplied edits by rereading the stored values; if the mode index changes, the combo's
// signal updates the enabled state.
void PhpPreviewPage::reset()
{
    loadIntoWidgets();
}

} // namespace ZOQ::htmlpreview
