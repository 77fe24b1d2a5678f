/*
 * Shows Qt's print, page setup and print preview dialogs on the caller's printer and reports
 * whether the user accepted. The preview paints its pages through the caller's callback, keeping
 * the page orientation in step with the preview's own buttons.
 */
#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "printing/PrintProvider.h"

namespace ZOQ::print {

bool QtPrintProvider::configure(QWidget* parent, QPrinter& printer, const Request& request)
{
    QPrintDialog dialog(&printer, parent);
    // Printing a selection is offered only when the request allows it; page ranges are always
    // offered.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, request.allowSelection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    return dialog.exec() == QDialog::Accepted;
}

// The request is not used; the dialog edits the printer's page layout directly.
bool QtPrintProvider::pageSetup(QWidget* parent, QPrinter& printer, const Request& /*request*/)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void QtPrintProvider::preview(QWidget* parent, QPrinter& printer, const Request& request, PaintCallback paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    QPrintPreviewWidget* widget = dialog.findChild<QPrintPreviewWidget*>();
    // paint is captured by reference, and exec below keeps this call, and with it paint, alive
    // until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint, widget](QPrinter* target) {
        if (!paint || !target)
            return;
        // The orientation buttons of the preview act on the widget; the pages follow them.
        if (widget && widget->orientation() != target->pageLayout().orientation())
            target->setPageOrientation(widget->orientation());
        paint(*target);
    });
    dialog.exec();
}

} // namespace ZOQ::print
