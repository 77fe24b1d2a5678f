/*
 * Prints a character range of an editor view onto a QPrinter, page by page, with optional header
 * and footer bands. A run first splits the printable area into header, body and footer rectangles.
 * It then paginates by having the view lay the range out one body at a time without painting,
 * recording where each page starts. After the optional confirmation and the page range check, it
 * builds the sheet order for copies and collation and paints each sheet: the two bands, then the
 * view rendering from that page's start. A preview keeps its pagination between paints and
 * paginates again only when its key changes.
 */
#include "printing/DocumentPrinter.h"

#include <algorithm>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "editor/IEditorView.h"
#include "printing/PrintSettings.h"

namespace ZOQ::print {

namespace {

PaintSurface* surfaceOf(QPrinter& printer)
{
    return reinterpret_cast<PaintSurface*>(static_cast<QPaintDevice*>(&printer));
}

// Right and bottom become one past the last pixel: QRect(0, 60, 500, 880) gives {0, 60, 500, 940}.
PrintRect toPrintRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QFont bandFontFor(const IEditorView& view)
{
    QFont font;
    const std::string family = view.fontFamily();
    if (!family.empty())
        font.setFamily(QString::fromStdString(family));
    // The band text is eight tenths of the view's point size but at least 6 points, so 10 gives 8
    // and 5 gives 6. When neither the view nor the default font has a point size (QFont reports -1
    // for a pixel-sized font), it is 8.
    const int size = view.fontSize() >= 1 ? view.fontSize() : font.pointSize();
    font.setPointSize(size < 1 ? 8 : std::max(6, 8 * size / 10));
    return font;
}

void drawBand(QPainter& painter, const QRect& band, const QString& text, const QFont& font, Qt::Alignment horizontal,
              bool header)
{
    if (band.height() <= 0 || text.isEmpty())
        return;
    // Saved and restored so the band's font and pen do not carry over to what is painted after it.
    painter.save();
    painter.setFont(font);
    QPen pen(Qt::black);
    // A zero-width pen is cosmetic, so the rule is one device pixel thick at any resolution.
    pen.setWidth(0);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    const QFontMetrics metrics(font, painter.device());
    // q is a quarter of a line. The text keeps two quarters clear on the body side of the band,
    // and the rule is drawn one quarter in from that edge, so it falls between the text and the
    // body.
    const int q = std::max(1, metrics.lineSpacing() / 4);
    QRect textRect = band;
    if (header)
        textRect.setBottom(band.bottom() - 2 * q);
    else
        textRect.setTop(band.top() + 2 * q);
    // Long expanded text loses its middle, so both ends of a path and the page number stay
    // visible.
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, textRect.width() + 1);
    painter.drawText(textRect, static_cast<int>(horizontal | Qt::AlignVCenter), shown);
    const int y = header ? band.top() + band.height() - q : band.top() + q;
    painter.drawLine(band.left(), y, band.left() + band.width(), y);
    painter.restore();
}

struct Geometry {
    QRect paintRect;
    QRect header;
    QRect body;
    QRect footer;
    QRect page;
    QFont bandFont;
};

// The printable area and the bands on it; nothing when there is no room to print.
std::optional<Geometry> geometryFor(IEditorView& view, QPrinter& printer, const Job& job)
{
    Geometry g;
    // The rectangle is in device pixels at the printer's resolution; the bands below are placed
    // from (0, 0) relative to it.
    g.paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
    // An inverted or empty paint area leaves nothing to print on.
    if (g.paintRect.left() > g.paintRect.right() + 1 || g.paintRect.top() > g.paintRect.bottom() + 1
        || !g.paintRect.isValid())
        return std::nullopt;
    const int w = g.paintRect.width();
    const int h = std::max(0, g.paintRect.height());
    g.bandFont = bandFontFor(view);
    const QFontMetrics metrics(g.bandFont, &printer);
    const int line = metrics.lineSpacing();
    const int band = line + line / 2;
    // Each non-blank template gets one and a half lines; a template of only spaces gets no band.
    int headerH = job.header.trimmed().isEmpty() ? 0 : band;
    int footerH = job.footer.trimmed().isEmpty() ? 0 : band;
    // When the bands together exceed the page, the header keeps its height first and the footer
    // gets what remains. With h 100 and band 60 the header is 60 and the footer 40, and the check
    // below then finds no room for a body.
    if (headerH + footerH > h) {
        headerH = std::min(headerH, h);
        footerH = std::min(footerH, h - headerH);
    }
    g.header = QRect(0, 0, w, headerH);
    // With h 1000 and both bands 60 high: header rows 0–59, body rows 60–939, footer rows 940–999.
    g.body = QRect(QPoint(0, headerH), QPoint(w - 1, h - footerH - 1));
    g.footer = QRect(0, h - footerH, w, footerH);
    g.page = QRect(0, 0, w, h);
    if (h - footerH <= headerH)
        return std::nullopt;
    return g;
}

// Collects each page's start position by laying the range out body by body, up to the job's page
// cap.
Pagination paginate(IEditorView& view, QPrinter& printer, const Geometry& g, std::int64_t start, std::int64_t end,
                    const Job& job)
{
    Pagination p;
    PaintSurface* surface = surfaceOf(printer);
    // A cap below 1 still allows one page.
    const int cap = std::max(1, job.maxPages);
    std::int64_t position = start;
    while (position < end) {
        // Reaching the cap with text left marks the pagination truncated. With a cap of 2 and a
        // range needing three pages, starts holds two positions.
        if (static_cast<int>(p.starts.size()) >= cap) {
            p.truncated = true;
            break;
        }
        p.starts.push_back(position);
        // The same call the print loop makes, but with the flag false; the position it returns is
        // where the next page begins.
        const std::int64_t next = view.renderRange(surface, surface, toPrintRect(g.body), toPrintRect(g.page), position,
                                                   end, false, job.options);
        // A position that did not advance would loop forever, and one at or past end means this
        // page holds the rest.
        if (next <= position || next >= end)
            break;
        position = next;
    }
    // An empty range still yields one page, so the run prints a sheet with its bands.
    if (p.starts.empty())
        p.starts.push_back(start);
    return p;
}

// Gives up a run that has begun: nothing is printed. A PDF file is already
// open by then; the stub it would keep (one empty page) goes as well.
void abandon(QPrinter& printer, QPainter& painter)
{
    printer.abort();
    painter.end();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
}

} // namespace

class DocumentPrinterRun {
public:
    static PrintResult run(IEditorView& view, QPrinter& printer, const Job& job, const Confirm& confirm,
                           PreviewPrinter* cache);
};

PrintResult DocumentPrinterRun::run(IEditorView& view, QPrinter& printer, const Job& job, const Confirm& confirm,
                                    PreviewPrinter* cache)
{
    PrintResult result;
    const std::int64_t length = view.length();
    const std::int64_t start = job.rangeStart < 0 ? 0 : std::min(job.rangeStart, length);
    // Negative bounds mean the document's edges. Both are clamped to the length, and end never
    // falls before start: with length 100, start 20 and end 150, the range is 20..100.
    std::int64_t end = job.rangeEnd < 0 ? length : std::max(start, std::min(job.rangeEnd, length));
    // The renderer prints whole lines, up to the line that holds the end: a
    // range that ends where a line begins (whole lines selected) stops before it.
    if (end > start && end < length && view.positionForLine(view.lineForPosition(end)) == end)
        --end;

    const std::optional<Geometry> geometry = geometryFor(view, printer, job);
    // With no printable area the result keeps its default status, Failed, and zero pages, and the
    // device is never opened.
    if (!geometry)
        return result;
    const Geometry& g = *geometry;

    QPainter painter;
    if (!painter.begin(&printer))
        return result;

    Pagination fresh;
    const Pagination* pagination = &fresh;
    if (cache) {
        // The key holds every input that moves page breaks. A repaint after a change of paper,
        // margins, resolution, band text, range, render options, document length or cap therefore
        // paginates again.
        const PreviewPrinter::Key key{g.paintRect,
                                      printer.resolution(),
                                      job.header,
                                      job.footer,
                                      start,
                                      end,
                                      job.options.colourMode,
                                      job.options.lineNumbers,
                                      job.options.wrap,
                                      job.options.magnification,
                                      length,
                                      job.maxPages};
        if (!cache->key || !(*cache->key == key)) {
            cache->pagination = paginate(view, printer, g, start, end, job);
            cache->key = key;
            // Counts how often the preview laid the job out.
            ++cache->runs;
        }
        pagination = &cache->pagination;
    } else {
        fresh = paginate(view, printer, g, start, end, job);
    }
    const std::vector<std::int64_t>& starts = pagination->starts;
    result.pageCount = static_cast<int>(starts.size());
    result.truncated = pagination->truncated;

    // Only DocumentPrinter::print passes a confirmation; the preview's empty one never asks.
    if (confirm && !confirm(result.pageCount, result.truncated)) {
        abandon(printer, painter);
        result.status = PrintStatus::Cancelled;
        return result;
    }

    // Page numbers are 1-based. Open ends mean the first and last page, and toPage is cut to the
    // count: with 5 pages, toPage 9 prints 1..5 and fromPage 7 is outside.
    const int first = job.fromPage > 0 ? job.fromPage : 1;
    const int last = std::min(job.toPage > 0 ? job.toPage : result.pageCount, result.pageCount);
    if (first > result.pageCount || last < first) {
        abandon(printer, painter);
        result.status = PrintStatus::RangeOutside;
        return result;
    }

    TokenValues tokens;
    tokens.name = job.documentName.toStdString();
    tokens.file = job.filePath.toStdString();
    tokens.pages = result.pageCount;
    // Date and time are in the current locale's short formats, taken from job.when, or from now
    // when it is unset.
    const QDateTime when = job.when.isValid() ? job.when : QDateTime::currentDateTime();
    const QLocale locale;
    tokens.date = locale.toString(when.date(), QLocale::ShortFormat).toStdString();
    tokens.time = locale.toString(when.time(), QLocale::ShortFormat).toStdString();

    // A printer that makes copies itself gets each page once. Otherwise the pages are repeated
    // copyCount times, at least once.
    if (printer.supportsMultipleCopies()) {
        result.copies = 1;
    } else {
        result.copies = std::max(1, printer.copyCount());
    }
    std::vector<int> order;
    const int selected = last - first + 1;
    order.reserve(static_cast<std::size_t>(selected) * static_cast<std::size_t>(result.copies));
    // Collated, pages 2..3 in two copies go 2,3,2,3; uncollated they go 2,2,3,3.
    if (printer.collateCopies()) {
        for (int c = 0; c < result.copies; ++c)
            for (int page = first; page <= last; ++page)
                order.push_back(page);
    } else {
        for (int page = first; page <= last; ++page)
            for (int c = 0; c < result.copies; ++c)
                order.push_back(page);
    }

    const std::string header = job.header.toStdString();
    const std::string footer = job.footer.toStdString();
    PaintSurface* surface = surfaceOf(printer);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Every sheet after the first starts a new page; if the printer cannot start one, painting
        // stops there.
        if (i > 0 && !printer.newPage())
            break;
        const int page = order[i];
        tokens.page = page;
        // Tokens are expanded per sheet so that $(PAGE) shows this sheet's page. The header is
        // left-aligned and the footer centred.
        drawBand(painter, g.header, QString::fromStdString(expandTokens(header, tokens)), g.bandFont, Qt::AlignLeft,
                 true);
        drawBand(painter, g.footer, QString::fromStdString(expandTokens(footer, tokens)), g.bandFont, Qt::AlignHCenter,
                 false);
        painter.save();
        // Each page renders from its recorded start to the range's end inside the body rectangle,
        // this time with the flag true.
        view.renderRange(surface, surface, toPrintRect(g.body), toPrintRect(g.page),
                         starts[static_cast<std::size_t>(page - 1)], end, true, job.options);
        painter.restore();
        ++result.sheets;
    }
    // Counts whole passes: with 2 copies, 3 selected pages and 5 sheets painted before a failed
    // newPage, 5 / 2 gives 2.
    result.pagesPrinted = std::min(result.sheets / result.copies, selected);
    painter.end();
    // The printer's state after painter.end decides between Printed and Failed.
    result.status = printer.printerState() == QPrinter::Error ? PrintStatus::Failed : PrintStatus::Printed;
    return result;
}

PrintResult DocumentPrinter::print(IEditorView& view, QPrinter& printer, const Job& job, const Confirm& confirm)
{
    // A one-off print paginates afresh and may ask for confirmation.
    return DocumentPrinterRun::run(view, printer, job, confirm, nullptr);
}

PrintResult PreviewPrinter::print(IEditorView& view, QPrinter& printer, const Job& job)
{
    // The preview passes itself as the cache and no confirmation.
    return DocumentPrinterRun::run(view, printer, job, {}, this);
}

} // namespace ZOQ::print
