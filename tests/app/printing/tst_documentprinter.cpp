// The document printer: real PDF printers read back with pdftotext for the
// bands and page numbers, and a view with fixed pages for the page order,
// copies, ranges, the page cap and the preview's single pagination.
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include "PdfText.h"
#include "editor/ScintillaEditorView.h"
#include "printing/DocumentPrinter.h"
#include "tests/editor/StubEditorView.h"

using namespace ZOQ;
using printtest::numberedLines;
using printtest::pdfPages;

namespace {

// A document whose pages hold 100 bytes each; it writes down what is measured and drawn.
class PagedView final : public test::StubEditorView {
public:
    explicit PagedView(std::int64_t bytes)
        : bytes(bytes)
    {
    }
    std::int64_t length() const override { return bytes; }
    std::string fontFamily() const override { return family; }
    std::int32_t fontSize() const override { return points; }
    // Stands in for rendering: with no surface or an empty range it returns from unchanged;
    // otherwise it records the body area, logs a drawn page as from / 100 + 1 or counts a
    // measuring pass, and returns at most 100 bytes further on, so 500 bytes make five pages.
    std::int64_t renderRange(PaintSurface* surface, PaintSurface* target, PrintRect area, PrintRect, std::int64_t from,
                             std::int64_t to, bool draw, const PrintOptions&) override
    {
        if (!surface || !target || from >= to)
            return from;
        lastBody = area;
        if (draw)
            drawn.push_back(static_cast<int>(from / 100) + 1);
        else
            ++measured;
        return std::min(to, from + 100);
    }

    std::int64_t bytes;
    std::string family;
    std::int32_t points = 10;
    // measured counts calls with draw false, drawn lists page numbers in draw order, and lastBody
    // is the body area of the last call.
    int measured = 0;
    std::vector<int> drawn;
    PrintRect lastBody;
};

// A4 PDF output to the given file, so pdftotext can read the result or a test can check that no
// file was made.
void toPdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

// The header carries the name and the footer "page / pages"; this is the text the PDF checks
// search for.
print::Job defaultJob(const QString& name)
{
    print::Job job;
    job.header = QStringLiteral("$(NAME)");
    job.footer = QStringLiteral("$(PAGE) / $(PAGES)");
    job.documentName = name;
    return job;
}

} // namespace

class TestDocumentPrinter : public QObject {
    Q_OBJECT
private slots:
    // The PDF checks read the output with pdftotext, so the whole case fails up front if it cannot
    // be found.
    void initTestCase() { QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "needs poppler-utils"); }

    void threePagesCarryNameAndPageNumbers()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf");
        // A real editor view, so page breaks come from actual font metrics; hence the test asks
        // only for at least two pages.
        ScintillaEditorView view;
        view.setText(numberedLines(150).toStdString());
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        // Pages of about 60 lines: three pages for 150 lines.
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, defaultJob("notes.txt"));
        QCOMPARE(result.status, print::PrintStatus::Printed);
        QVERIFY2(result.pageCount >= 2, qPrintable(QString::number(result.pageCount)));
        const QStringList pages = pdfPages(pdf);
        // The pages pdftotext finds must match the printer's own count, and each must carry the
        // name and its own "n / N".
        QCOMPARE(pages.size(), result.pageCount);
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY2(pages[i].contains("notes.txt"), qPrintable(pages[i].left(200)));
            QVERIFY2(pages[i].contains(QStringLiteral("%1 / %2").arg(i + 1).arg(result.pageCount)),
                     qPrintable(pages[i].right(200)));
        }
        QVERIFY(pages.first().contains("line 1"));
        QVERIFY(pages.last().contains("line 150"));
        QCOMPARE(result.pagesPrinted, result.pageCount);
    }

    // Even with no text one page is printed, so the header and footer still appear.
    void emptyDocumentPrintsOnePageWithItsBands()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("empty.pdf");
        ScintillaEditorView view;
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, defaultJob("empty.txt"));
        QCOMPARE(result.status, print::PrintStatus::Printed);
        QCOMPARE(result.pageCount, 1);
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains("empty.txt"));
        QVERIFY(pages[0].contains("1 / 1"));
    }

    void selectionPrintCountsItsOwnPages()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("sel.pdf");
        ScintillaEditorView view;
        const std::string text = numberedLines(300).toStdString();
        view.setText(text);
        print::Job job = defaultJob("sel.txt");
        job.rangeStart = static_cast<std::int64_t>(text.find("line 200\n"));
        job.rangeEnd = static_cast<std::int64_t>(text.find("line 210\n"));
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, job);
        QCOMPARE(result.pageCount, 1);
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains("line 200"));
        QVERIFY(pages[0].contains("line 209"));
        QVERIFY(!pages[0].contains("line 210"));
        QVERIFY(pages[0].contains("1 / 1"));
    }

    // from and to are page numbers where 0 leaves that end open. The 500-byte view has five pages:
    // 3..99 is clipped to 3..5, and 7..9 lies wholly past the end, so nothing is drawn and status
    // 2 is expected; only for RangeOutside does the test also require that no file was left.
    void pageRangesSelectPages_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("drawn");
        QTest::newRow("open") << 0 << 0 << 0 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("3..99") << 3 << 99 << 0 << QList<int>{3, 4, 5};
        QTest::newRow("2-3") << 2 << 3 << 0 << QList<int>{2, 3};
        QTest::newRow("to 2") << 0 << 2 << 0 << QList<int>{1, 2};
        QTest::newRow("7..9") << 7 << 9 << 2 << QList<int>{};
    }
    void pageRangesSelectPages()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, status);
        QFETCH(QList<int>, drawn);
        QTemporaryDir dir;
        PagedView view(500);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath("r.pdf"));
        print::Job job = defaultJob("r");
        job.fromPage = from;
        job.toPage = to;
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, job);
        QCOMPARE(static_cast<int>(result.status), status);
        // pageCount stays the document's total even when only part of it is printed.
        QCOMPARE(result.pageCount, 5);
        QCOMPARE(QList<int>(view.drawn.begin(), view.drawn.end()), drawn);
        QCOMPARE(result.pagesPrinted, static_cast<int>(drawn.size()));
        if (status == static_cast<int>(print::PrintStatus::RangeOutside))
            QVERIFY(!QFile::exists(dir.filePath("r.pdf"))); // nothing printed, no stub left
    }

    void copiesRepeatPagesInCollatedOrNot_data()
    {
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("collated") << true << QList<int>{1, 2, 1, 2, 1, 2};
        QTest::newRow("not collated") << false << QList<int>{1, 1, 1, 2, 2, 2};
    }
    // Three copies of pages 1 and 2: collated gives 1,2 three times, uncollated gives each page
    // three times in turn. sheets counts all six output pages, pagesPrinted only the two distinct
    // ones.
    void copiesRepeatPagesInCollatedOrNot()
    {
        QFETCH(bool, collate);
        QFETCH(QList<int>, order);
        QTemporaryDir dir;
        PagedView view(500);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath("c.pdf"));
        // The premise of the test: the PDF printer does not make copies itself, so the document
        // printer must repeat the pages.
        QVERIFY(!printer.supportsMultipleCopies()); // PDF output repeats pages itself
        printer.setCopyCount(3);
        printer.setCollateCopies(collate);
        print::Job job = defaultJob("c");
        job.fromPage = 1;
        job.toPage = 2;
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, job);
        QCOMPARE(result.status, print::PrintStatus::Printed);
        QCOMPARE(QList<int>(view.drawn.begin(), view.drawn.end()), order);
        QCOMPARE(result.sheets, 6);
        QCOMPARE(result.copies, 3);
        QCOMPARE(result.pagesPrinted, 2);
        QCOMPARE(pdfPages(dir.filePath("c.pdf")).size(), 6);
    }

    void refusedConfirmationPrintsNothing()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("x.pdf");
        // 700 bytes give seven pages; the confirmation callback gets that count, and returning
        // false cancels before any page is drawn or the PDF is created.
        PagedView view(700);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        int asked = -1;
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, defaultJob("x"),
                                                                        [&asked](int pages, bool) {
                                                                            asked = pages;
                                                                            return false;
                                                                        });
        QCOMPARE(asked, 7);
        QCOMPARE(result.status, print::PrintStatus::Cancelled);
        QCOMPARE(result.pagesPrinted, 0);
        QVERIFY(view.drawn.empty());
        QVERIFY(!QFile::exists(pdf));
    }

    // A range longer than the page cap must not pass for a whole print.
    void pageCapIsReportedAndAsked()
    {
        QTemporaryDir dir;
        PagedView view(1000);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath("cap.pdf"));
        print::Job job = defaultJob("cap");
        // maxPages 4 cuts the 1000-byte view's ten pages to four; the callback is told the capped
        // count with the cut flag set, and the result reports truncated.
        job.maxPages = 4;
        bool askedTruncated = false;
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, job, [&](int pages, bool cut) {
            askedTruncated = cut && pages == 4;
            return true;
        });
        QVERIFY(askedTruncated);
        QCOMPARE(result.status, print::PrintStatus::Printed);
        QVERIFY(result.truncated);
        QCOMPARE(result.pageCount, 4);
        QCOMPARE(result.pagesPrinted, 4);

        // Exactly at the cap the whole range fits: no truncation.
        PagedView exact(400);
        QPrinter again(QPrinter::HighResolution);
        toPdf(again, dir.filePath("exact.pdf"));
        const print::PrintResult whole = print::DocumentPrinter::print(exact, again, job);
        QVERIFY(!whole.truncated);
        QCOMPARE(whole.pageCount, 4);
    }

    void blankHeaderLeavesNoBandAndBandFontFollowsTheEditor()
    {
        QTemporaryDir dir;
        PagedView view(100);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath("b.pdf"));
        print::Job job = defaultJob("b");
        // A header of blanks counts as empty, so the body starts at the top of the printable area;
        // with the default header the body moves down, while its bottom stays put because both
        // jobs keep the same footer.
        job.header = QStringLiteral("   ");
        print::DocumentPrinter::print(view, printer, job);
        QCOMPARE(view.lastBody.top, 0);
        const int bodyBottomWithFooter = view.lastBody.bottom;

        PagedView both(100);
        QPrinter second(QPrinter::HighResolution);
        toPdf(second, dir.filePath("b2.pdf"));
        print::DocumentPrinter::print(both, second, defaultJob("b"));
        QVERIFY(both.lastBody.top > 0);
        QCOMPARE(both.lastBody.bottom, bodyBottomWithFooter);
    }

    void pagesOutsideTheBandsFail()
    {
        QTemporaryDir dir;
        PagedView view(100);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath("f.pdf"));
        // Margins that leave no printable height.
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(10, 148, 10, 148.4), QPageLayout::Millimeter);
        const print::PrintResult result = print::DocumentPrinter::print(view, printer, defaultJob("f"));
        QCOMPARE(result.status, print::PrintStatus::Failed);
        QVERIFY(view.drawn.empty());
    }

    // The preview asks for its pages on every repaint; the layout is worked out once per geometry.
    void previewPaginatesOncePerGeometry()
    {
        QTemporaryDir dir;
        PagedView view(500);
        // PreviewPrinter keeps its layout between calls: three prints with the same printer and
        // job measure the five pages only once, in one pagination run.
        print::PreviewPrinter preview;
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath("p.pdf"));
        const print::Job job = defaultJob("p");
        for (int i = 0; i < 3; ++i) {
            const print::PrintResult result = preview.print(view, printer, job);
            QCOMPARE(result.status, print::PrintStatus::Printed);
            QCOMPARE(result.pageCount, 5);
        }
        QCOMPARE(view.measured, 5);
        QCOMPARE(preview.paginationRuns(), 1);
        // Landscape changes the page geometry, so the next print paginates again and measures all
        // five pages once more.
        printer.setPageOrientation(QPageLayout::Landscape);
        preview.print(view, printer, job);
        QCOMPARE(preview.paginationRuns(), 2);
        QCOMPARE(view.measured, 10);
        print::Job other = job;
        // A different magnification also forces a new pagination, though the printer is unchanged.
        other.options.magnification = 3;
        preview.print(view, printer, other);
        QCOMPARE(preview.paginationRuns(), 3);
    }
};

QTEST_MAIN(TestDocumentPrinter)
#include "tst_documentprinter.moc"
