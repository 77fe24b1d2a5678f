/*
 * Builds the difference report of a finished comparison as plain text or as an HTML page, and
 * decides which of the two a save path gets. Both builders share the same translated title, root
 * and summary lines. They take their counts from summarize and their rows from
 * collectReportEntries, and differ only in markup and escaping. Every string is looked up in the
 * panel's translation context, so it is translated along with the panel's own texts.
 */
#include "plugins/Gannetholm/ui/ReportExport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "plugins/Gannetholm/ui/FolderCompareModel.h"

namespace ZOQ::foldercompare {

namespace {

QString title()
{
    return QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "Folder comparison report");
}

// The chained arg calls fill the placeholders in order, so the four counts appear as different,
// left-only, right-only, identical.
QString summaryLine(ReportSummary const& summary)
{
    return QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel",
                                       "Summary: %1 different, %2 left-only, %3 right-only, %4 identical")
        .arg(summary.different)
        .arg(summary.leftOnly)
        .arg(summary.rightOnly)
        .arg(summary.identical);
}

QString leftLine(QString const& root)
{
    return QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "Left:  %1").arg(root);
}

QString rightLine(QString const& root)
{
    return QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "Right: %1").arg(root);
}

} // namespace

QString htmlReportFilter()
{
    return QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "HTML report (*.html)");
}

QString textReportFilter()
{
    return QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "Text report (*.txt)");
}

ReportFormat reportFormatFor(QString const& selectedFilter, QString const& path)
{
    // A name the user gave a suffix keeps what it says; a text report is never
    // written as HTML because the dialog's first filter was still selected.
    const QString suffix = QFileInfo(path).suffix();
    // The suffix is checked before the filter, so "notes.TXT" gives Text even while the HTML
    // filter is selected.
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return ReportFormat::Text;
    if (suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0)
        return ReportFormat::Html;
    // Only a name with some other suffix, or none, reaches this line. For example "report.csv"
    // with the text filter gives Text, while with the HTML filter or an empty filter it gives
    // Html.
    return selectedFilter == textReportFilter() ? ReportFormat::Text : ReportFormat::Html;
}

QString textReport(QString const& leftRoot, QString const& rightRoot, PairNode const& root)
{
    QString out;
    out += title() + QLatin1Char('\n');
    out += leftLine(leftRoot) + QLatin1Char('\n');
    out += rightLine(rightRoot) + QLatin1String("\n\n");
    // A blank line after the roots and another after the summary set the header apart from the
    // list. Each entry then takes one line: the status, a tab, then the relative path.
    out += summaryLine(summarize(root)) + QLatin1String("\n\n");
    for (ReportEntry const& entry : collectReportEntries(root, false))
        out += statusLabel(entry.status) + QLatin1Char('\t') + QString::fromStdString(entry.relativePath)
               + QLatin1Char('\n');
    return out;
}

QString htmlReport(QString const& leftRoot, QString const& rightRoot, PairNode const& root)
{
    QString out;
    out += QLatin1String("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n");
    out += QLatin1String("<title>") + title() + QLatin1String("</title></head><body>\n");
    out += QLatin1String("<h1>") + title() + QLatin1String("</h1>\n");
    // The roots and every table cell go through toHtmlEscaped, so a path holding < or & shows as
    // text rather than as markup.
    out += QLatin1String("<p>") + leftLine(leftRoot.toHtmlEscaped()) + QLatin1String("<br>")
           + rightLine(rightRoot.toHtmlEscaped()) + QLatin1String("</p>\n");
    out += QLatin1String("<p>") + summaryLine(summarize(root)) + QLatin1String("</p>\n");
    out += QLatin1String("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n");
    out += QLatin1String("<tr><th>") + QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "Status")
           + QLatin1String("</th><th>") + QCoreApplication::translate("ZOQ::foldercompare::FolderComparePanel", "File")
           + QLatin1String("</th></tr>\n");
    for (ReportEntry const& entry : collectReportEntries(root, false))
        out += QLatin1String("<tr><td>") + statusLabel(entry.status).toHtmlEscaped() + QLatin1String("</td><td>")
               + QString::fromStdString(entry.relativePath).toHtmlEscaped() + QLatin1String("</td></tr>\n");
    out += QLatin1String("</table>\n</body></html>\n");
    return out;
}

} // namespace ZOQ::foldercompare
