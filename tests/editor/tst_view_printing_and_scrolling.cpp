// Printing page ranges into a real PDF, the minimap and preview presentations
// of shared views, the scrolling queries and the scroll-width shrink.
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ViewFixture.h"

using namespace ZOQ;
using ZOQ::test::makeView;
using ZOQ::test::sci;

namespace {

std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// Prints the whole document page by page; returns the number of pages.
int printToPdf(IEditorView& view, const QString& path, const PrintOptions& options)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one device unit is one point, so the 36-unit inset of the print area is
    // half an inch.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const PrintRect page{0, 0, writer.width(), writer.height()};
    const PrintRect area{36, 36, writer.width() - 36, writer.height() - 36};
    // The PDF writer is handed over as its QPaintDevice pointer, cast to PaintSurface, and used as
    // both surfaces.
    auto* surface = reinterpret_cast<PaintSurface*>(static_cast<QPaintDevice*>(&writer));
    const std::int64_t end = view.length();
    std::int64_t from = 0;
    int pages = 0;
    while (from < end) {
        // Every page after the first starts a new PDF page before rendering into it.
        if (pages > 0)
            writer.newPage();
        // renderRange returns the position where the next page must start.
        const auto next = view.renderRange(surface, surface, area, page, from, end, true, options);
        ++pages;
        // Stops if a page made no progress, which would otherwise print the same page forever.
        if (next <= from)
            break;
        from = next;
    }
    painter.end();
    return pages;
}

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Returns an empty string when the tool fails to finish within 30 seconds or exits with an
    // error, so later regex checks fail visibly.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class PrintingAndScrollingTest : public QObject {
    Q_OBJECT

private slots:
    void fiveHundredLinesPrintToPages()
    {
        // The PDF is read back with the poppler tools, so the test is skipped where they are
        // missing.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()
            || QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("print.pdf");

        auto source = makeView(numberedLines(500));
        auto printView = source->createSharedView();
        // Margin 0 is zeroed so that the check after printing can show that the line-number option
        // did not leave it widened.
        sci(*printView, SCI_SETMARGINWIDTHN, 0, 0);
        PrintOptions options;
        options.colourMode = 1;
        options.lineNumbers = true;
        const int pages = printToPdf(*printView, path, options);
        QVERIFY(pages > 1);
        // The line numbers were shown only while rendering.
        QCOMPARE(sci(*printView, SCI_GETMARGINWIDTHN, 0), 0);

        // The page count that pdfinfo reports must equal the number of pages the loop started.
        const QString info = runTool("pdfinfo", {path});
        const auto pagesLine = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        QVERIFY2(pagesLine.hasMatch(), qPrintable(info));
        QCOMPARE(pagesLine.captured(1).toInt(), pages);

        // Every line is on exactly one page, in order, each page going on
        // where the previous one stopped.
        int expectedNext = 1;
        const QRegularExpression linePattern("line (\\d+)");
        for (int page = 1; page <= pages; ++page) {
            // Each page is extracted alone, so a line number counts toward exactly the page it
            // appears on.
            const QString text = runTool(
                "pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
            auto it = linePattern.globalMatch(text);
            int onPage = 0;
            while (it.hasNext()) {
                QCOMPARE(it.next().captured(1).toInt(), expectedNext);
                ++expectedNext;
                ++onPage;
            }
            QVERIFY2(onPage > 0, qPrintable(QString("page %1 is empty").arg(page)));
        }
        // 500 lines numbered from 1 leave expectedNext at 501 when every one was seen in order.
        QCOMPARE(expectedNext, 501);
    }

    void renderRangeOptions()
    {
        auto view = makeView(numberedLines(5));
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        auto* surface = reinterpret_cast<PaintSurface*>(static_cast<QPaintDevice*>(&image));
        const PrintRect rect{0, 0, 400, 400};
        PrintOptions options;
        // Magnification 5 and colour mode 7 can be seen afterwards in the print settings, but only
        // after a render that actually ran.
        options.magnification = 5;
        options.colourMode = 7;

        // An empty range sends nothing.
        QCOMPARE(view->renderRange(surface, surface, rect, rect, 3, 3, true, options), std::int64_t(3));
        // A null first surface renders nothing and returns the start, 0. The options are not
        // applied either, as the print magnification left at 0 shows.
        QCOMPARE(view->renderRange(nullptr, surface, rect, rect, 0, 10, true, options), std::int64_t(0));
        QCOMPARE(sci(*view, SCI_GETPRINTMAGNIFICATION), 0);

        const auto margin = sci(*view, SCI_GETMARGINWIDTHN, 0);
        QVERIFY(margin > 0);
        // Rendering the whole text returns its length, and margin 0 keeps the width it had before
        // the call.
        QCOMPARE(view->renderRange(surface, surface, rect, rect, 0, view->length(), false, options), view->length());
        QCOMPARE(sci(*view, SCI_GETPRINTMAGNIFICATION), 5);
        // The test expects colour mode 7 to map to colour on white.
        QCOMPARE(sci(*view, SCI_GETPRINTCOLOURMODE), SC_PRINT_COLOURONWHITE);
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 0), margin);
        options.colourMode = 3;
        options.wrap = true;
        // Mode 3 maps to inverted light colours, and the wrap option to word wrap.
        view->renderRange(surface, surface, rect, rect, 0, 4, false, options);
        QCOMPARE(sci(*view, SCI_GETPRINTCOLOURMODE), SC_PRINT_INVERTLIGHT);
        QCOMPARE(sci(*view, SCI_GETPRINTWRAPMODE), SC_WRAP_WORD);
    }

    void minimapAndPreviewFollowTheirSource()
    {
        auto source = makeView("alpha\nbeta\n");
        // The shared view takes its font from the source, as the next line checks.
        source->setFont("DejaVu Sans Mono", 12);
        auto minimap = source->createSharedView();
        QCOMPARE(minimap->fontFamily(), std::string("DejaVu Sans Mono"));
        // Both views use the same Scintilla document, which is why edits made in one show in the
        // other.
        QCOMPARE(sci(*minimap, SCI_GETDOCPOINTER), sci(*source, SCI_GETDOCPOINTER));
        // Minimap mode zeroes margins 0 to 2, sets zoom -8, hides the caret and both scroll bars,
        // and hides indicator 8.
        minimap->setMinimapMode(true);
        for (std::uintptr_t margin = 0; margin < 3; ++margin)
            QCOMPARE(sci(*minimap, SCI_GETMARGINWIDTHN, margin), 0);
        QCOMPARE(sci(*minimap, SCI_GETZOOM), -8);
        QCOMPARE(sci(*minimap, SCI_GETCARETSTYLE), CARETSTYLE_INVISIBLE);
        QCOMPARE(sci(*minimap, SCI_GETVSCROLLBAR), 0);
        QCOMPARE(sci(*minimap, SCI_GETHSCROLLBAR), 0);
        QCOMPARE(sci(*minimap, SCI_INDICGETSTYLE, 8), INDIC_HIDDEN);

        // Edits in the source show in the minimap, and the other way round.
        source->appendText("gamma\n");
        QCOMPARE(minimap->text(), std::string("alpha\nbeta\ngamma\n"));
        sci(*minimap, SCI_INSERTTEXT, 0, reinterpret_cast<std::intptr_t>(">"));
        QCOMPARE(source->text(), std::string(">alpha\nbeta\ngamma\n"));

        auto preview = source->createSharedView();
        // A preview uses the normal zoom of 0 but still shows no line-number margin.
        preview->setPreviewMode(true);
        QCOMPARE(sci(*preview, SCI_GETZOOM), 0);
        QCOMPARE(sci(*preview, SCI_GETMARGINWIDTHN, 0), 0);

        // A clone leaves minimap mode and gets its margins back.
        auto clone = source->createSharedView();
        // A shared view starts in minimap mode, so leaving it must restore the line-number margin,
        // a margin 1 of 16 pixels and a line caret.
        clone->setMinimapMode(false);
        QVERIFY(sci(*clone, SCI_GETMARGINWIDTHN, 0) > 0);
        QCOMPARE(sci(*clone, SCI_GETMARGINWIDTHN, 1), 16);
        QCOMPARE(sci(*clone, SCI_GETCARETSTYLE), CARETSTYLE_LINE);

        // The document outlives the view it came from.
        source.reset();
        QCOMPARE(clone->text(), std::string(">alpha\nbeta\ngamma\n"));
    }

    void scrollingQueries()
    {
        auto empty = makeView();
        QCOMPARE(empty->displayLineForDocLine(-3), std::int64_t(0));
        QCOMPARE(empty->displayLineForDocLine(5), std::int64_t(0));

        auto view = makeView(numberedLines(200));
        QWidget* widget = view->nativeHost();
        widget->resize(400, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QCOMPARE(view->displayLineForDocLine(-3), std::int64_t(0));
        QCOMPARE(view->displayLineForDocLine(5000), std::int64_t(200));

        const auto visible = view->visibleLineCount();
        QVERIFY(visible > 2);
        view->scrollToDocLine(50);
        QCOMPARE(view->firstVisibleDocLine(), std::int64_t(50));
        QCOMPARE(view->firstVisibleDisplayLine(), std::int64_t(50));
        QCOMPARE(view->lastVisibleDocLine(), 50 + visible - 1);
        const auto height = view->lineHeightPixels();
        QVERIFY(height > 0);
        QCOMPARE(view->docLineAtViewportY(height * 2 + height / 2), std::int64_t(52));
        // Negative targets clamp to the first line.
        view->scrollToDisplayLine(-4);
        QCOMPARE(view->firstVisibleDocLine(), std::int64_t(0));
        view->scrollToDocLine(-10);
        QCOMPARE(view->firstVisibleDocLine(), std::int64_t(0));

        // Folded lines make display lines differ from document lines.
        view->setText("a\n\tb\n\tc\nd\n");
        sci(*view, SCI_HIDELINES, 1, 2);
        QCOMPARE(view->displayLineForDocLine(3), std::int64_t(1));
        QCOMPARE(view->lastVisibleDocLine(), std::int64_t(4));
    }

    void scrollWidthShrinksAfterTheLongLineGoes()
    {
        auto view = makeView("short\n" + std::string(3000, 'x') + "\nmid line here\n");
        QWidget* widget = view->nativeHost();
        widget->resize(400, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        widget->repaint();
        // The scroll width is polled because it may only grow after painting, once the
        // 3000-character line has been measured.
        QTRY_VERIFY(sci(*view, SCI_GETSCROLLWIDTH) > 2000);

        // Delete the long line; the width comes back to the widest line left.
        const auto start = view->positionForLine(1);
        sci(*view, SCI_DELETERANGE, static_cast<std::uintptr_t>(start), 3001);
        const auto origin = sci(*view, SCI_POINTXFROMPOSITION, 0, 0);
        const auto widest = sci(*view, SCI_POINTXFROMPOSITION, 0, sci(*view, SCI_GETLINEENDPOSITION, 1)) - origin;
        QTRY_COMPARE(sci(*view, SCI_GETSCROLLWIDTH), widest);

        // A very long line shown is not measured to its end, which would lay
        // all of it out at once: the width it has stays.
        view->setText(std::string(400000, 'z') + "\nshort\n");
        widget->repaint();
        // With a 400,000-byte line among those visible, shrinking leaves the width set here
        // untouched.
        sci(*view, SCI_SETSCROLLWIDTH, 5000);
        view->shrinkScrollWidthToVisibleLines();
        QCOMPARE(sci(*view, SCI_GETSCROLLWIDTH), 5000);

        // With wrapping on nothing is shrunk.
        view->setText(std::string(3000, 'y'));
        sci(*view, SCI_SETSCROLLWIDTH, 5000);
        // With word wrap on, lines have no horizontal extent to shrink to, and the set width is
        // kept.
        view->setWordWrapEnabled(true);
        view->shrinkScrollWidthToVisibleLines();
        QCOMPARE(sci(*view, SCI_GETSCROLLWIDTH), 5000);

        // Minimap views never shrink.
        auto shared = view->createSharedView();
        // createSharedView returns a view that, as the clone test shows, starts in minimap mode.
        // The cast reaches shrinkScrollWidthToVisibleLines on the concrete view type.
        auto& minimap = static_cast<ScintillaEditorView&>(*shared);
        sci(minimap, SCI_SETSCROLLWIDTH, 5000);
        minimap.shrinkScrollWidthToVisibleLines();
        QCOMPARE(sci(minimap, SCI_GETSCROLLWIDTH), 5000);
    }
};

QTEST_MAIN(PrintingAndScrollingTest)
#include "tst_view_printing_and_scrolling.moc"
