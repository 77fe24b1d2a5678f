#include "app/MainWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>

#include "ScintillaEditBase.h"
#include "Scintilla.h"

#include "app/DebugFlags.h"
#include "app/Diagnostics.h"
#include "app/QtLogger.h"
#include "app/TranslationManager.h"

namespace ZOQ {

struct MainWindow::Private {
    QSettings settings;
    QtLogger logger;
    DebugFlags debugFlags;
    TranslationManager translations;
    QTabWidget* tabs = nullptr;
    bool viewer = false;
    bool restart = false;
};

namespace {

constexpr const char* pathProperty = "zoqPath";

ScintillaEditBase* newView(QWidget* parent, const QByteArray& text, bool readOnly)
{
    auto* view = new ScintillaEditBase(parent);
    view->send(SCI_SETCODEPAGE, SC_CP_UTF8);
    view->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.constData()));
    view->send(SCI_EMPTYUNDOBUFFER);
    view->send(SCI_SETSAVEPOINT);
    view->send(SCI_SETREADONLY, readOnly ? 1 : 0);
    return view;
}

void goToPosition(ScintillaEditBase* view, int line, int column)
{
    if (line < 0)
        return;
    const sptr_t lineIndex = line > 0 ? line - 1 : 0;
    sptr_t position = view->send(SCI_POSITIONFROMLINE, static_cast<uptr_t>(lineIndex));
    if (position < 0)
        position = view->send(SCI_GETLENGTH);
    else if (column > 0)
        position = view->send(SCI_FINDCOLUMN, static_cast<uptr_t>(lineIndex), column - 1);
    view->send(SCI_GOTOPOS, static_cast<uptr_t>(position));
}

} // namespace

MainWindow::MainWindow(StartupOptions options, QWidget* parent)
    : QMainWindow(parent)
    , d(std::make_unique<Private>())
{
    d->viewer = options.viewer;
    initSettingsAndDiagnostics(options);
    d->translations.setLanguage(d->settings.value(QStringLiteral("app/ui/language"), QString()).toString());

    setWindowTitle(QStringLiteral("Tarnwick"));
    d->tabs = new QTabWidget(this);
    d->tabs->setDocumentMode(true);
    setCentralWidget(d->tabs);
    resize(900, 640);
    openStartupContent(options);
}

MainWindow::~MainWindow() = default;

bool MainWindow::restartRequested() const
{
    return d->restart;
}

plugin::ILogger& MainWindow::logger()
{
    return d->logger;
}

void MainWindow::installEarlyLogCapture()
{
    QtLogger::beginEarlyCapture();
}

std::string MainWindow::renderKnownDebugFlags()
{
    QSettings settings;
    return renderDebugFlagList(DebugFlags::fromSettings(settings));
}

QString MainWindow::diagnosticsDirectory()
{
    return ZOQ::diagnosticsDirectory();
}

void MainWindow::initSettingsAndDiagnostics(const StartupOptions& options)
{
    configureLogger(d->logger, d->settings, options.logLevel, diagnosticsDirectory());
    d->debugFlags = DebugFlags::fromSettings(d->settings);
}

void MainWindow::openStartupContent(const StartupOptions& options)
{
    const bool readOnly = options.readOnly || options.viewer;
    if (options.diff) {
        // Until the compare view exists, the two sides open side by side as read-only tabs.
        openFile({options.diff->left, -1, -1}, true);
        openFile({options.diff->right, -1, -1}, true);
    } else {
        for (const StartupOptions::FileTarget& target : options.files)
            openFile(target, readOnly);
    }
    if (d->tabs->count() == 0)
        addUntitled();
}

void MainWindow::activateAndOpen(StartupOptions options)
{
    if (d->viewer)
        return;
    if (isMinimized())
        showNormal();
    if (isHidden())
        show();
    raise();
    activateWindow();
    for (const StartupOptions::FileTarget& target : options.files)
        openFile(target, options.readOnly);
}

bool MainWindow::openFile(const StartupOptions::FileTarget& target, bool readOnly)
{
    const QFileInfo info(target.path);
    const QString canonical = info.canonicalFilePath();
    for (int i = 0; !canonical.isEmpty() && i < d->tabs->count(); ++i) {
        if (d->tabs->widget(i)->property(pathProperty).toString() == canonical) {
            d->tabs->setCurrentIndex(i);
            goToPosition(static_cast<ScintillaEditBase*>(d->tabs->widget(i)), target.line, target.column);
            return true;
        }
    }
    QFile file(target.path);
    if (canonical.isEmpty() || info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString reason = info.isDir() ? tr("It is a folder.") : file.errorString();
        d->logger.log(plugin::LogLevel::Warning,
                      QStringLiteral("MainWindow: cannot open '%1': %2").arg(target.path, reason).toStdString());
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Open failed"),
                                    tr("Could not open '%1': %2").arg(target.path, reason), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A lone pristine untitled tab gives way to the first file opened.
    if (d->tabs->count() == 1 && d->tabs->widget(0)->property(pathProperty).toString().isEmpty()) {
        auto* only = static_cast<ScintillaEditBase*>(d->tabs->widget(0));
        if (only->send(SCI_GETLENGTH) == 0 && only->send(SCI_GETMODIFY) == 0) {
            d->tabs->removeTab(0);
            only->deleteLater();
        }
    }
    ScintillaEditBase* view = newView(d->tabs, bytes, readOnly);
    view->setProperty(pathProperty, canonical);
    const int index = d->tabs->addTab(view, info.fileName());
    d->tabs->setTabToolTip(index, canonical);
    d->tabs->setCurrentIndex(index);
    goToPosition(view, target.line, target.column);
    d->logger.log(plugin::LogLevel::Info, QStringLiteral("MainWindow: opened '%1'%2.")
                                              .arg(canonical, readOnly ? QStringLiteral(" read-only") : QString())
                                              .toStdString());
    return true;
}

void MainWindow::addUntitled()
{
    ScintillaEditBase* view = newView(d->tabs, QByteArray(), d->viewer);
    d->tabs->addTab(view, tr("Untitled"));
}

} // namespace ZOQ
