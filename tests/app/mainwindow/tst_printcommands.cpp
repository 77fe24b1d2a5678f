// Print, Print Preview and Page Setup of the window, and the Printing page of
// the Preferences, printing real PDF files that pdftotext reads back. The
// dialogs are answered by a print provider and a prompt provider of the test.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "app/printing/PdfText.h"
#include "app/MainWindowFixture.h"
#include "commands/BuiltinMenus.h"
#include "editor/IEditorView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/IEventBus.h"
#include "preferences/PrintSettingsPage.h"
#include "printing/PrintProvider.h"
#include "prompts/PromptProvider.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using printtest::numberedLines;
using printtest::pdfPages;

namespace {

// Accepts every dialog and points the printer at a PDF file.
class PdfProvider final : public print::IProvider {
public:
    // Logs the request, then on accept sends output to path as PDF. It asks for pages fromPage to
    // toPage when fromPage is positive, otherwise the selection when selection is set. Returning
    // false stands for a cancelled dialog.
    bool configure(QWidget*, QPrinter& printer, const print::Request& request) override
    {
        requests.push_back(request);
        if (!accept)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        } else if (selection) {
            printer.setPrintRange(QPrinter::Selection);
        }
        return true;
    }
    // Logs the request and parent. On accept it sets landscape with margins 10/12.5/8/20 mm, the
    // values the settings checks read back.
    bool pageSetup(QWidget* parent, QPrinter& printer, const print::Request& request) override
    {
        requests.push_back(request);
        parents.push_back(parent);
        if (!accept)
            return false;
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(10, 12.5, 8, 20), QPageLayout::Millimeter);
        return true;
    }
    // Paints twice into the same PDF file. When turnInPreview is set it turns the page to
    // landscape between the passes, as a change made inside a preview.
    void preview(QWidget*, QPrinter& printer, const print::Request& request, PaintCallback paint) override
    {
        requests.push_back(request);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        paint(printer);
        if (turnInPreview)
            printer.setPageOrientation(QPageLayout::Landscape);
        paint(printer);
    }

    QString path;
    bool accept = true;
    bool selection = false;
    bool turnInPreview = false;
    int fromPage = 0;
    int toPage = 0;
    std::vector<print::Request> requests;
    std::vector<QWidget*> parents;
};

// Returns the fixed answer to every question and records each one. All file, text, item and review
// prompts return empty results.
class Answers final : public prompt::IProvider {
public:
    prompt::Button ask(QWidget*, prompt::Request const& request) override
    {
        asked.push_back(request);
        return answer;
    }
    QString askSaveAsPath(QWidget*, prompt::SaveAsRequest const&) override { return {}; }
    QStringList askOpenPaths(QWidget*, prompt::OpenRequest const&) override { return {}; }
    QString askDirectory(QWidget*, prompt::DirectoryRequest const&) override { return {}; }
    prompt::TextResult askText(QWidget*, prompt::TextRequest const&) override { return {}; }
    prompt::ItemResult askItem(QWidget*, prompt::ItemRequest const&) override { return {}; }
    prompt::ReviewResult reviewChanges(QWidget*, prompt::ReviewRequest const&) override { return {}; }

    prompt::Button answer = prompt::Button::Yes;
    std::vector<prompt::Request> asked;
};

// One window with a single file open and the test's print and prompt providers installed. Messages
// are collected as id|title|text strings, and DocumentPrinted page counts are recorded when a
// plug-in host exists.
struct Rig {
    explicit Rig(const QString& file)
        : window(openingFiles({file}))
    {
        provider = std::make_shared<PdfProvider>();
        answers = std::make_shared<Answers>();
        window.setPrintProvider(provider);
        window.setPromptProvider(answers);
        window.setMessageSink([this](const char* id, const QString& title, const QString& text) {
            messages << QStringLiteral("%1|%2|%3").arg(QLatin1String(id), title, text);
        });
        // Without a plug-in host there is no event bus, so events stays empty.
        if (window.pluginHost())
            printed = window.pluginHost()->eventBus().subscribe<plugin::events::DocumentPrinted>(
                [this](const plugin::events::DocumentPrinted& event) { events.push_back(event.pages); });
    }
    QSettings& settings() { return *window.privateState()->settings; }

    MainWindow window;
    std::shared_ptr<PdfProvider> provider;
    std::shared_ptr<Answers> answers;
    QStringList messages;
    std::vector<int> events;
    plugin::SubscriptionToken printed;
};

} // namespace

class TestPrintCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every check reads the printed PDFs back as text through pdftotext.
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "needs poppler-utils");
        QVERIFY(dir.isValid());
        useProgramSettingsIdentity();
        // The shipped themes, "light" among them, for the print colours.
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        // Lines on one page with the default settings, from a first print.
        const QString probe = dir.filePath("probe.txt");
        // 400 numbered lines span at least two pages. The highest "line N" number on the first
        // page becomes linesPerPage, which sizes every later document.
        writeTextFile(probe, numberedLines(400).toUtf8());
        Rig rig(probe);
        rig.provider->path = dir.filePath("probe.pdf");
        rig.window.onFilePrint();
        const QStringList pages = pdfPages(rig.provider->path);
        QVERIFY(pages.size() >= 2);
        const QRegularExpression line(QStringLiteral("line (\\d+)"));
        auto it = line.globalMatch(pages.first());
        while (it.hasNext())
            linesPerPage = std::max(linesPerPage, it.next().captured(1).toInt());
        QVERIFY(linesPerPage > 10);
    }

    void threePagesShowNameAndPageOfPages()
    {
        const QString file = dir.filePath("three.txt");
        // Two and a half pages of lines: with linesPerPage 60 that is 150 lines, printed on three
        // pages.
        writeTextFile(file, numberedLines(linesPerPage * 2 + linesPerPage / 2).toUtf8());
        Rig rig(file);
        rig.provider->path = dir.filePath("three.pdf");
        rig.window.onFilePrint();
        const QStringList pages = pdfPages(rig.provider->path);
        QCOMPARE(pages.size(), 3);
        // Every page names the file and carries an "n / 3" page mark.
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(pages[i].contains("three.txt"), qPrintable(pages[i].left(300)));
            QVERIFY2(pages[i].contains(QStringLiteral("%1 / 3").arg(i + 1)), qPrintable(pages[i].right(300)));
        }
        QCOMPARE(rig.provider->requests.front().id, std::string("printDocument"));
        QVERIFY(!rig.provider->requests.front().allowSelection);
        QCOMPARE(rig.provider->requests.front().title, QStringLiteral("three.txt"));
        QCOMPARE(rig.window.lastDocumentStatus(), QStringLiteral("Printed 'three.txt' (3 page(s))"));
        QCOMPARE(rig.events, std::vector<int>{3});
        QVERIFY(rig.messages.isEmpty());

        // A range 2-3 prints two pages.
        rig.provider->path = dir.filePath("range.pdf");
        rig.provider->fromPage = 2;
        rig.provider->toPage = 3;
        rig.window.onFilePrint();
        const QStringList range = pdfPages(rig.provider->path);
        QCOMPARE(range.size(), 2);
        QVERIFY(range[0].contains("2 / 3"));
        QVERIFY(range[1].contains("3 / 3"));
        // The range print is a second DocumentPrinted event, counting 2 pages.
        QCOMPARE(rig.events, (std::vector<int>{3, 2}));

        // A range beyond the end is refused with its message.
        rig.provider->path = dir.filePath("outside.pdf");
        // Pages 7 to 9 of a three-page document are refused with a message, and no file or event
        // follows.
        rig.provider->fromPage = 7;
        rig.provider->toPage = 9;
        rig.window.onFilePrint();
        QCOMPARE(rig.messages, QStringList{"printFailed|Print|The selected page range is outside 'three.txt'."});
        QVERIFY(!QFile::exists(rig.provider->path));
        QCOMPARE(rig.events.size(), std::size_t(2));
    }

    void selectionPrintsOnlyTheSelection()
    {
        const QString file = dir.filePath("sel.txt");
        const QString text = numberedLines(linesPerPage * 3);
        writeTextFile(file, text.toUtf8());
        Rig rig(file);
        IEditorView* view = rig.window.currentEditor();
        QVERIFY(view);
        const auto start = text.indexOf("line 20\n");
        const auto end = text.indexOf("line 30\n");
        view->setSelection({start, end});
        rig.provider->path = dir.filePath("sel.pdf");
        rig.provider->selection = true;
        rig.window.onFilePrint();
        QCOMPARE(rig.provider->requests.front().id, std::string("printSelection"));
        QVERIFY(rig.provider->requests.front().allowSelection);
        const QStringList pages = pdfPages(rig.provider->path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains("line 29"));
        QVERIFY(!pages[0].contains("line 30"));
        QVERIFY(!pages[0].contains("line 19\n"));
        // The selection is printed as a document of its own, one page long.
        QVERIFY(pages[0].contains("1 / 1"));
    }

    void largeDocumentAsksFirst()
    {
        const QString file = dir.filePath("big.txt");
        // Half a page short of 600 pages, for example 35,970 lines at 60 per page, which rounds up
        // to the 600 named in the question.
        writeTextFile(file, numberedLines(linesPerPage * 600 - linesPerPage / 2).toUtf8());
        Rig rig(file);
        // Cancel at the question leaves no PDF, no event, no message and no Printed status.
        rig.answers->answer = prompt::Button::Cancel;
        rig.provider->path = dir.filePath("big.pdf");
        rig.window.onFilePrint();
        QCOMPARE(rig.answers->asked.size(), std::size_t(1));
        const prompt::Request& question = rig.answers->asked.front();
        QCOMPARE(question.id, std::string("printLarge"));
        QCOMPARE(question.text, QStringLiteral("'big.txt' is 600 pages long."));
        QCOMPARE(question.informativeText, QStringLiteral("Print all of it?"));
        QCOMPARE(question.defaultButton, prompt::Button::Cancel);
        QVERIFY(!QFile::exists(rig.provider->path));
        QVERIFY(rig.events.empty());
        QVERIFY(rig.messages.isEmpty());
        QVERIFY(!rig.window.lastDocumentStatus().startsWith("Printed"));
    }

    // A document longer than the page cap is not printed as if whole.
    void truncatedPrintIsAskedAndReported()
    {
        const QString file = dir.filePath("long.txt");
        writeTextFile(file, numberedLines(linesPerPage * 5).toUtf8());
        Rig rig(file);
        // A cap of 2 pages on a five-page document: one question, two printed pages, one
        // truncation message and one event of 2.
        rig.window.setPrintPageCap(2);
        rig.provider->path = dir.filePath("long.pdf");
        rig.window.onFilePrint();
        QCOMPARE(rig.answers->asked.size(), std::size_t(1));
        QCOMPARE(rig.answers->asked.front().text, QStringLiteral("'long.txt' is longer than 2 pages."));
        QVERIFY(rig.answers->asked.front().informativeText.contains("stops after 2 pages"));
        QCOMPARE(pdfPages(rig.provider->path).size(), 2);
        QCOMPARE(rig.messages.size(), 1);
        QVERIFY2(rig.messages.front().startsWith("printTruncated|Print|Only the first 2 pages of 'long.txt'"),
                 qPrintable(rig.messages.front()));
        QCOMPARE(rig.events, std::vector<int>{2});
    }

    void untitledUsesItsTabTitle()
    {
        MainWindow window;
        auto provider = std::make_shared<PdfProvider>();
        window.setPrintProvider(provider);
        QSettings& settings = *window.privateState()->settings;
        // $(NAME) gives the tab title, and $(FILE) is empty for a document with no file.
        settings.setValue("app/print/header", "[$(NAME)|$(FILE)]");
        QVERIFY(window.currentEditor());
        window.currentEditor()->setText("hello\n");
        provider->path = dir.filePath("untitled.pdf");
        window.onFilePrint();
        QStringList pages = pdfPages(provider->path);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains("[Untitled|]"), qPrintable(pages[0]));

        // The title given here becomes $(NAME) in the second print.
        window.createUntitledDocument("scratch\n", "Scratch notes");
        QCOMPARE(window.currentEditorTab()->title, QStringLiteral("Scratch notes"));
        provider->path = dir.filePath("titled.pdf");
        window.onFilePrint();
        pages = pdfPages(provider->path);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains("[Scratch notes|]"), qPrintable(pages[0]));
        QVERIFY(pages[0].contains("scratch"));
    }

    // A dark theme on screen still prints dark text on white: the print view takes the "light" theme.
    void printColoursComeFromTheLightTheme()
    {
        // pdftoppm turns the PDF into a grey image for the pixel checks.
        QVERIFY2(!QStandardPaths::findExecutable("pdftoppm").isEmpty(), "needs poppler-utils");
        const QString file = dir.filePath("colours.txt");
        writeTextFile(file, numberedLines(linesPerPage).toUtf8());
        {
            QSettings settings;
            // The dark theme is set before the rig reads settings and removed right after
            // printing, so later cases start without it.
            settings.setValue("syntax/themeId", "dark");
        }
        Rig rig(file);
        rig.provider->path = dir.filePath("colours.pdf");
        rig.window.onFilePrint();
        {
            QSettings settings;
            settings.remove("syntax/themeId");
        }
        QProcess render;
        // Renders the first page at 40 dpi in grey to a single file, colours.pgm.
        render.start("pdftoppm", {"-gray", "-r", "40", "-singlefile", rig.provider->path, dir.filePath("colours")});
        QVERIFY(render.waitForFinished(60000));
        QImage page(dir.filePath("colours.pgm"));
        QVERIFY(!page.isNull());
        // The body, clear of the black header and footer bands.
        int darkest = 255;
        // Scans the middle 80% of rows for the darkest pixel. Below 110 means dark text, and a
        // pixel near the right edge must be pure white.
        for (int y = page.height() / 10; y < page.height() * 9 / 10; ++y)
            for (int x = 0; x < page.width(); ++x)
                darkest = std::min(darkest, qGray(page.pixel(x, y)));
        QVERIFY2(darkest < 110, qPrintable(QString::number(darkest)));
        QCOMPARE(qGray(page.pixel(page.width() - 2, page.height() / 2)), 255); // white paper
    }

    void cancelledDialogWarnsOnlyWithoutPrinters()
    {
        const QString file = dir.filePath("cancel.txt");
        writeTextFile(file, "x\n");
        Rig rig(file);
        rig.provider->accept = false;
        rig.window.onFilePrint();
        rig.window.onFilePageSetup();
        // The outcome depends on the machine: with printers installed a cancel is silent, and
        // without them both Print and Page Setup report that none is installed.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            QCOMPARE(rig.messages, (QStringList{"printFailed|Print|No printer is installed on this computer.",
                                                "printFailed|Page Setup|No printer is installed on this computer."}));
        else
            QVERIFY(rig.messages.isEmpty());
        QVERIFY(rig.events.empty());
    }

    void pageSetupAndPreviewStoreTheLayout()
    {
        const QString file = dir.filePath("layout.txt");
        writeTextFile(file, numberedLines(50).toUtf8());
        Rig rig(file);
        rig.settings().remove("app/print");
        rig.provider->path = dir.filePath("preview.pdf");
        rig.window.onFilePrintPreview();
        QCOMPARE(rig.provider->requests.back().id, std::string("printPreview"));
        QVERIFY(!rig.settings().contains("app/print/orientation")); // nothing changed, nothing written

        rig.provider->turnInPreview = true;
        // Turning the page during a preview stores landscape in the settings.
        rig.window.onFilePrintPreview();
        QCOMPARE(rig.settings().value("app/print/orientation").toString(), QStringLiteral("landscape"));
        QVERIFY(rig.events.empty()); // a preview is no print

        rig.settings().remove("app/print");
        // A null parent falls back to the window, which the provider records as the dialog's
        // parent.
        QVERIFY(rig.window.runPageSetup(nullptr));
        QCOMPARE(rig.provider->parents.back(), &rig.window);
        QCOMPARE(rig.settings().value("app/print/orientation").toString(), QStringLiteral("landscape"));
        QCOMPARE(rig.settings().value("app/print/marginsMm").toString(), QStringLiteral("10,12.5,8,20"));
    }

    void printingPageSurvivesARestartAndChangesTheNextPrint()
    {
        const QString file = dir.filePath("page.txt");
        writeTextFile(file, numberedLines(20).toUtf8());
        {
            Rig rig(file);
            rig.settings().remove("app/print");
            // Stored before the page widget is built. invertLight shows as Black and white and is
            // written back as blackOnWhite by apply, while page size A5 is kept.
            rig.settings().setValue("app/print/colourMode", "invertLight");
            rig.settings().setValue("app/print/pageSizeId", static_cast<int>(QPageSize::A5));
            PrintSettingsPage* page = rig.window.printSettingsPage();
            QVERIFY(page);
            QCOMPARE(page->category(), std::string("Printing"));
            std::unique_ptr<QWidget> widget(page->createWidget(nullptr));
            auto* colour = widget->findChild<QComboBox*>("printColourMode");
            QVERIFY(colour);
            QCOMPARE(colour->currentText(), QStringLiteral("Black and white"));
            widget->findChild<QLineEdit*>("printHeader")->setText("Head $(PAGE) of $(NAME)");
            widget->findChild<QLineEdit*>("printFooter")->clear();
            widget->findChild<QCheckBox*>("printLineNumbers")->setChecked(true);
            // apply writes the header, footer, line-number and magnification edits, and the second
            // rig reads them back.
            widget->findChild<QSpinBox*>("printMagnification")->setValue(-2);
            page->apply();
            QCOMPARE(rig.settings().value("app/print/colourMode").toString(), QStringLiteral("blackOnWhite"));
            QCOMPARE(rig.settings().value("app/print/pageSizeId").toInt(), static_cast<int>(QPageSize::A5));

            // Page Setup from the page refreshes its summary.
            auto* summary = widget->findChild<QLabel*>("printLayoutSummary");
            QVERIFY(summary);
            QVERIFY2(summary->text().startsWith("A5, portrait"), qPrintable(summary->text()));
            // The page's button runs Page Setup with the page widget as parent, and the summary
            // then shows landscape and the provider's margins.
            widget->findChild<QPushButton*>("printPageSetupButton")->click();
            QCOMPARE(rig.provider->parents.back(), widget.get());
            QCOMPARE(summary->text(), QStringLiteral("A5, landscape, margins 10/12.5/8/20 mm"));
            // Writes the settings file before this rig's window goes away and the next window
            // reads it.
            rig.settings().sync();
        }
        Rig again(file);
        PrintSettingsPage* page = again.window.printSettingsPage();
        std::unique_ptr<QWidget> widget(page->createWidget(nullptr));
        QCOMPARE(widget->findChild<QLineEdit*>("printHeader")->text(), QStringLiteral("Head $(PAGE) of $(NAME)"));
        QVERIFY(widget->findChild<QLineEdit*>("printFooter")->text().isEmpty());
        QVERIFY(widget->findChild<QCheckBox*>("printLineNumbers")->isChecked());
        QCOMPARE(widget->findChild<QSpinBox*>("printMagnification")->value(), -2);
        again.provider->path = dir.filePath("page.pdf");
        again.window.onFilePrint();
        const QStringList pages = pdfPages(again.provider->path);
        QCOMPARE(pages.size(), 1);
        // The new header prints with $(PAGE) and $(NAME) filled in, and the emptied footer drops
        // the "1 / 1" mark.
        QVERIFY2(pages[0].contains("Head 1 of page.txt"), qPrintable(pages[0]));
        QVERIFY(!pages[0].contains("1 / 1"));
    }

    void printCommandsRunFromTheMenu()
    {
        const QString file = dir.filePath("menu.txt");
        writeTextFile(file, "menu\n");
        Rig rig(file);
        const BuiltinMenus& m = rig.window.privateState()->menus;
        // Brings the print actions in line with the open document before their enabled state is
        // checked.
        rig.window.updateEditActionsForActiveDoc();
        QVERIFY(m.filePrint->isEnabled());
        QVERIFY(m.filePrintPreview->isEnabled());
        QVERIFY(m.filePageSetup->isEnabled());
        rig.provider->path = dir.filePath("menu.pdf");
        m.filePrint->trigger();
        QCOMPARE(pdfPages(rig.provider->path).size(), 1);
        m.filePrintPreview->trigger();
        QCOMPARE(rig.provider->requests.back().id, std::string("printPreview"));
        m.filePageSetup->trigger();
        QCOMPARE(rig.provider->requests.back().id, std::string("pageSetup"));
    }

private:
    QTemporaryDir dir;
    int linesPerPage = 0;
};

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
