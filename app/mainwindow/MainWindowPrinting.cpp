// Print, Print Preview and Page Setup of the current document.
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "preferences/PrintSettingsPage.h"
#include "printing/DocumentPrinter.h"
#include "printing/PrintProvider.h"
#include "printing/PrintSettings.h"
#include "prompts/PromptProvider.h"

namespace ZOQ {

namespace {

// Page count above which printing asks first; exactly 500 pages prints without asking, 501 asks.
constexpr int kLargePrintPages = 500;

// Compares with a tolerance of 1e-12 of the larger magnitude; when either value is zero a relative
// test would demand exact equality, so an absolute 1e-12 is used instead. For example 10 and
// 10.000000000001 differ by 1e-12, within the limit of 1e-11, so they count as the same.
bool sameMillimetres(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

// Layouts match when page size id, orientation and all four margins in millimetres agree; print
// preview uses this to skip saving when nothing was changed.
bool sameLayout(const QPageLayout& a, const QPageLayout& b)
{
    const QMarginsF ma = a.margins(QPageLayout::Millimeter);
    const QMarginsF mb = b.margins(QPageLayout::Millimeter);
    return a.pageSize().id() == b.pageSize().id() && a.orientation() == b.orientation()
           && sameMillimetres(ma.left(), mb.left()) && sameMillimetres(ma.top(), mb.top())
           && sameMillimetres(ma.right(), mb.right()) && sameMillimetres(ma.bottom(), mb.bottom());
}

} // namespace

// Creates the Qt-backed provider on first use unless setPrintProvider has already installed
// another one.
std::shared_ptr<print::IProvider> MainWindow::prints()
{
    if (!printProvider)
        printProvider = std::make_shared<print::QtPrintProvider>();
    return printProvider;
}

void MainWindow::setPrintProvider(std::shared_ptr<print::IProvider> provider)
{
    printProvider = std::move(provider);
}

// Uses the file name of a saved path first ("/home/u/notes.txt" gives "notes.txt"), then the tab
// title, then "Untitled".
QString MainWindow::printDocumentName() const
{
    const EditorTab* tab = currentEditorTab();
    if (tab && !tab->path.isEmpty())
        return QFileInfo(tab->path).fileName();
    if (tab && !tab->title.isEmpty())
        return tab->title;
    return tr("Untitled");
}

// Writes one Debug-level line with the printer description; nothing is logged without the
// implementation object.
void MainWindow::logPrinter(const char* what, const QPrinter& printer)
{
    if (d)
        d->logger.log(plugin::LogLevel::Debug, (QStringLiteral("Print: ") + QLatin1String(what) + QStringLiteral(", ")
                                                + print::describePrinter(printer))
                                                   .toStdString());
}

// Returns true without asking when within the limit and not truncated; when truncated, pageCount
// is the number of pages the print stops at. Cancel is the default, so dismissing the question
// does not print.
bool MainWindow::confirmLargePrint(const QString& name, int pageCount, bool truncated)
{
    if (pageCount <= kLargePrintPages && !truncated)
        return true;
    prompt::Request request;
    request.id = "printLarge";
    request.kind = prompt::Kind::Question;
    request.title = tr("Print");
    if (truncated) {
        request.text = tr("'%1' is longer than %2 pages.").arg(name).arg(pageCount);
        request.informativeText = tr("A print stops after %1 pages; the rest of the document is left out. "
                                     "Print the first %1 pages?")
                                      .arg(pageCount);
    } else {
        request.text = tr("'%1' is %2 pages long.").arg(name).arg(pageCount);
        request.informativeText = tr("Print all of it?");
    }
    request.buttons = {{prompt::Button::Yes, {}}, {prompt::Button::Cancel, {}}};
    request.defaultButton = prompt::Button::Cancel;
    return prompts()->ask(this, request) == prompt::Button::Yes;
}

// Combines the stored settings with the current tab's name and path; the time is taken when the
// job is built, and maxPages comes from printPageCap.
print::Job MainWindow::printJobFor(const print::Settings& settings) const
{
    print::Job job;
    job.options = print::toViewOptions(settings);
    job.header = settings.header;
    job.footer = settings.footer;
    job.documentName = printDocumentName();
    if (const EditorTab* tab = currentEditorTab())
        job.filePath = tab->path;
    job.when = QDateTime::currentDateTime();
    job.maxPages = printPageCap;
    return job;
}

void MainWindow::onFilePrint()
{
    IEditorView* view = currentEditor();
    const EditorTab* tab = currentEditorTab();
    if (!d || !view || !tab || !d->settings)
        return;
    // The id is kept now so the printed event names this document even after the print dialog and
    // printing have run.
    const std::uint64_t documentId = tab->documentId;
    const QString name = printDocumentName();
    print::Settings settings = print::load(*d->settings);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(name);
    print::applyTo(printer, settings);

    const plugin::MatchRange selection = view->selectionRange();
    // A selection counts only when it starts at 0 or later and is not empty, e.g. start 10 and end
    // 10 offers no selection option.
    const bool hasSelection = selection.start >= 0 && selection.end > selection.start;
    print::Request request;
    request.id = hasSelection ? "printSelection" : "printDocument";
    request.allowSelection = hasSelection;
    request.title = name;
    const std::shared_ptr<print::IProvider> provider = prints();
    // A false result is a cancel or a failure; the warning appears only when the system reports no
    // printers at all.
    if (!provider->configure(this, printer, request)) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            showWarning("printFailed", tr("Print"), tr("No printer is installed on this computer."));
        return;
    }
    logPrinter("dialog accepted", printer);
    // The choices made in the dialog are stored before printing, so they are kept even if printing
    // then fails.
    print::captureFrom(printer, settings);
    print::save(*d->settings, settings);

    print::Job job = printJobFor(settings);
    // A Selection range is used only if a selection existed when the command began; otherwise a
    // page range is taken from the printer.
    if (printer.printRange() == QPrinter::Selection && hasSelection) {
        job.rangeStart = selection.start;
        job.rangeEnd = selection.end;
    } else if (printer.printRange() == QPrinter::PageRange) {
        job.fromPage = printer.fromPage();
        job.toPage = printer.toPage();
    }

    // Prints from a second view of the same document with syntax copied from the editor when one
    // can be made, and from the editor view itself otherwise.
    std::unique_ptr<IEditorView> printView = view->createSharedView();
    if (printView)
        applySyntaxForPrint(*printView, *view);
    const print::PrintResult result = print::DocumentPrinter::print(
        printView ? *printView : *view, printer, job,
        [this, &name](int pageCount, bool truncated) { return confirmLargePrint(name, pageCount, truncated); });
    // The extra view is released straight after printing, before any message is shown.
    printView.reset();

    switch (result.status) {
    case print::PrintStatus::Cancelled:
        return;
    case print::PrintStatus::RangeOutside:
        showWarning("printFailed", tr("Print"), tr("The selected page range is outside '%1'.").arg(name));
        return;
    case print::PrintStatus::Failed:
        showWarning("printFailed", tr("Print"),
                    tr("'%1' could not be printed. The printer reported an error.").arg(name));
        return;
    case print::PrintStatus::Printed:
        break;
    }
    // %n picks the singular or plural form from pagesPrinted.
    showDocumentStatus(tr("Printed '%1' (%n page(s))", nullptr, result.pagesPrinted).arg(name), 4000,
                       plugin::StatusLevel::Info);
    // When truncated, result.pageCount is the page limit the print stopped at.
    if (result.truncated)
        showWarning("printTruncated", tr("Print"),
                    tr("Only the first %1 pages of '%2' were printed: a print stops after %1 pages.")
                        .arg(result.pageCount)
                        .arg(name));
    // The printed event is published only on the Printed path; every other status returns above.
    publish(plugin::events::DocumentPrinted{documentId, result.pagesPrinted});
}

void MainWindow::onFilePrintPreview()
{
    IEditorView* view = currentEditor();
    if (!d || !view || !currentEditorTab() || !d->settings)
        return;
    const QString name = printDocumentName();
    print::Settings settings = print::load(*d->settings);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(name);
    print::applyTo(printer, settings);
    // Layout snapshot taken before the preview, to tell afterwards whether the preview dialog
    // changed it.
    const QPageLayout before = printer.pageLayout();

    const print::Job job = printJobFor(settings);
    print::Request request;
    request.id = "printPreview";
    request.title = name;
    std::unique_ptr<IEditorView> printView = view->createSharedView();
    if (printView)
        applySyntaxForPrint(*printView, *view);
    IEditorView& source = printView ? *printView : *view;
    // Lays the document out once per page geometry, not on every paint the preview asks for.
    print::PreviewPrinter previewPrinter;
    // The render callback captures locals by reference; they stay alive until preview returns and
    // the extra view is reset.
    prints()->preview(this, printer, request, [this, &source, &job, &previewPrinter](QPrinter& target) {
        logPrinter("preview render", target);
        previewPrinter.print(source, target, job);
    });
    printView.reset();

    // Stored settings are rewritten only when the page layout changed during the preview.
    if (!d || !d->settings || sameLayout(before, printer.pageLayout()))
        return;
    // The stored printer name is put back after capturing, so a printer picked only for the
    // preview is not saved.
    const QString keptPrinter = settings.printerName;
    print::captureFrom(printer, settings);
    settings.printerName = keptPrinter;
    print::save(*d->settings, settings);
}

void MainWindow::onFilePageSetup()
{
    if (currentEditor())
        runPageSetup(this);
}

// Returns true only when page setup is accepted and saved; parent lets the print settings page own
// the dialog, falling back to this window when null.
bool MainWindow::runPageSetup(QWidget* parent)
{
    if (!d || !d->settings)
        return false;
    print::Settings settings = print::load(*d->settings);
    QPrinter printer(QPrinter::HighResolution);
    print::applyTo(printer, settings);
    print::Request request;
    request.id = "pageSetup";
    if (!prints()->pageSetup(parent ? parent : this, printer, request)) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            showWarning("printFailed", tr("Page Setup"), tr("No printer is installed on this computer."));
        return false;
    }
    logPrinter("page setup accepted", printer);
    print::captureFrom(printer, settings);
    print::save(*d->settings, settings);
    return true;
}

void MainWindow::createPrintSettingsPage()
{
    if (!d || d->printPage || !d->settings)
        return;
    // The page runs page setup through this callback, which stores the result as runPageSetup
    // does.
    d->printPage = std::make_unique<PrintSettingsPage>(*d->settings,
                                                       [this](QWidget* parent) { return runPageSetup(parent); });
}

PrintSettingsPage* MainWindow::printSettingsPage() const
{
    return d ? d->printPage.get() : nullptr;
}

} // namespace ZOQ
