// The preview panel on its own: the link policy, the browser that never
// navigates, colours from the palette or the theme, the debounce timer, and
// the standalone page that "Open in browser" and "Export HTML…" write, with
// their failures told to the user.
#include <QtTest>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include "PreviewTestSupport.h"
#include "fileio/FilePermissions.h"
#include "plugins/Duskwillow/panel/MarkdownPreviewPanel.h"
#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"

using namespace ZOQ::mdpreview;

// Registers LinkKind with Qt's meta-type system, so that QTest::addColumn, QFETCH and QTEST can
// store and compare the enum in the data table of linksAreSortedByScheme.
Q_DECLARE_METATYPE(ZOQ::mdpreview::LinkKind)

namespace {

// Looks the panel's text browser up by its object name; the tests dereference the result directly,
// so a renamed browser would crash them rather than fail them.
QTextBrowser* browserOf(MarkdownPreviewPanel& panel)
{
    return panel.findChild<QTextBrowser*>(QStringLiteral("markdownpreview.browser"));
}

// Finds one of the panel's actions by object name, such as "markdownpreview.export"; returns null
// when no child has that name.
QAction* action(MarkdownPreviewPanel& panel, const char* name)
{
    return panel.findChild<QAction*>(QLatin1String(name));
}

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares as empty instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One call to the panel's warningHandler, with the const char* id turned into a QString so it can
// be compared later.
struct Warning {
    QString id;
    QString title;
    QString text;
};

} // namespace

// Every test shares the single temporary folder `dir`, so folders made by one test or data row,
// such as "readonly", are still there, with their permissions, in the next.
class TestPreviewPanel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A panel whose seams record instead of reaching the desktop.
    struct Recorded {
        // Declared first, so the panel is built before the lists its handlers append to; the
        // lambdas capture `this`, so they write into this same Recorded object.
        MarkdownPreviewPanel panel;
        QList<QUrl> opened;
        QStringList messages;
        QList<Warning> warnings;
        QString savePath;
        int saveQuestions = 0;

        // Replaces each of the panel's outside calls with a lambda that only records, so no
        // browser, dialog or message box appears during the tests.
        Recorded()
        {
            panel.urlOpener = [this](const QUrl& url) {
                opened << url;
                // Reports success, so the panel takes the page or link as opened.
                return true;
            };
            panel.messageHandler = [this](const QString& text) { messages << text; };
            panel.warningHandler = [this](const char* id, const QString& title, const QString& text) {
                warnings << Warning{QLatin1String(id), title, text};
            };
            // Ignores its three arguments and counts each call; an empty savePath answers like a
            // cancelled dialog.
            panel.savePathProvider = [this](const QString&, const QString&, const QString&) {
                ++saveQuestions;
                return savePath;
            };
        }
    };

private slots:
    // QTemporaryDir removes `dir` when the test object is destroyed, after this slot; owner write
    // and execute rights are given back first so that removal can reach and delete the contents.
    void cleanupTestCase()
    {
        // The folders the failure tests closed, opened again so that they can be removed.
        for (const char* folder : {"readonly", "closedtmp"})
            QFile::setPermissions(dir.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void linksAreSortedByScheme_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<QByteArray>("scheme");
        QTest::newRow("https") << QByteArray("https://example.org/") << LinkKind::External << QByteArray("https");
        QTest::newRow("capital HTTP") << QByteArray("HTTP://example.org") << LinkKind::External << QByteArray("http");
        QTest::newRow("mailto") << QByteArray("mailto:a@b.c") << LinkKind::External << QByteArray("mailto");
        QTest::newRow("leading spaces") << QByteArray("  \t https://x") << LinkKind::External << QByteArray();
        QTest::newRow("fragment") << QByteArray("#intro") << LinkKind::Anchor << QByteArray();
        QTest::newRow("lone hash") << QByteArray("#") << LinkKind::Blocked << QByteArray();
        QTest::newRow("ftp") << QByteArray("ftp://host/file") << LinkKind::Blocked << QByteArray("ftp");
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << LinkKind::Blocked << QByteArray("file");
        QTest::newRow("javascript") << QByteArray("javascript:alert(1)") << LinkKind::Blocked
                                    << QByteArray("javascript");
        QTest::newRow("relative path") << QByteArray("docs/a.md") << LinkKind::Blocked << QByteArray();
        QTest::newRow("scheme starting with a digit") << QByteArray("1http://x") << LinkKind::Blocked << QByteArray();
        QTest::newRow("scheme with + - .")
            << QByteArray("svn+ssh.x-y:path") << LinkKind::Blocked << QByteArray("svn+ssh.x-y");
        QTest::newRow("bad byte before the colon") << QByteArray("ht_tp://x") << LinkKind::Blocked << QByteArray();
        QTest::newRow("empty") << QByteArray() << LinkKind::Blocked << QByteArray();
        QTest::newRow("only control bytes") << QByteArray("\x01 \n") << LinkKind::Blocked << QByteArray();
    }
    // The string_view points into `text` without copying, and `text` outlives both calls; QTEST
    // compares each result with the row's column of the same name.
    void linksAreSortedByScheme()
    {
        QFETCH(QByteArray, text);
        const std::string_view view(text.constData(), std::size_t(text.size()));
        QTEST(classifyLink(view), "kind");
        QTEST(QByteArray::fromStdString(linkScheme(view)), "scheme");
    }

    // A new panel shows the placeholder text, leaves both file actions disabled and Follow Caret
    // off, and keeps QTextBrowser's own link opening off, so every click goes through the panel.
    void constructionShowsThePlaceholderWithFileActionsOff()
    {
        Recorded r;
        QCOMPARE(browserOf(r.panel)->toPlainText(), QStringLiteral("No Markdown document."));
        QVERIFY(!r.panel.showsContent());
        QVERIFY(!action(r.panel, "markdownpreview.open")->isEnabled());
        QVERIFY(!action(r.panel, "markdownpreview.export")->isEnabled());
        QVERIFY(!r.panel.followCaret());
        QCOMPARE(action(r.panel, "markdownpreview.export")->text(), QStringLiteral("Export HTML\u2026"));
        QCOMPARE(action(r.panel, "markdownpreview.followCaret")->toolTip(),
                 QStringLiteral("Scroll the preview to follow the editor caret"));
        QVERIFY(!browserOf(r.panel)->openLinks());
        QVERIFY(!browserOf(r.panel)->openExternalLinks());

        // Both file actions do nothing without content.
        r.panel.openInBrowser();
        // With no content, neither file action asks for a path, opens a page or warns.
        r.panel.exportHtml();
        QCOMPARE(r.saveQuestions, 0);
        QVERIFY(r.opened.isEmpty());
        QVERIFY(r.warnings.isEmpty());
    }

    // Shows that an allowed link goes to urlOpener, that refused links only add a message, and
    // that an anchor link scrolls without a message or navigation.
    void clickedLinksOpenScrollOrAreRefused()
    {
        Recorded r;
        QString html = QStringLiteral("<p><a href=\"https://example.org/page\">web</a> "
                                      "<a href=\"javascript:alert(1)\">script</a> "
                                      "<a href=\"docs/a.md\">relative</a> <a href=\"#far\">far</a></p>");
        // Two hundred filler paragraphs make the page much taller than the 300-pixel panel, so
        // jumping to "#far" must move the scroll bar.
        for (int i = 0; i < 200; ++i)
            html += QStringLiteral("<p>filler %1</p>").arg(i);
        html += QStringLiteral("<p><a name=\"far\"></a>far away</p>");
        r.panel.setContent(html, dir.path());
        r.panel.resize(400, 300);
        r.panel.show();
        // Layout and the scroll bar exist only once the window is shown, and clicks need real
        // positions.
        QVERIFY(QTest::qWaitForWindowExposed(&r.panel));
        QTextBrowser* browser = browserOf(r.panel);

        previewtest::clickLink(browser, "https://example.org/page");
        QCOMPARE(r.opened, (QList<QUrl>{QUrl("https://example.org/page")}));

        previewtest::clickLink(browser, "javascript:alert(1)");
        previewtest::clickLink(browser, "docs/a.md");
        // The two refused links never reach urlOpener, and each one adds its own message.
        QCOMPARE(r.opened.size(), 1);
        QCOMPARE(r.messages.size(), 2);
        QCOMPARE(r.messages.first(), QStringLiteral("Link not opened: javascript:alert(1) \u2014 the preview opens "
                                                    "only http, https and mailto links."));

        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        previewtest::clickLink(browser, "#far");
        QVERIFY(browser->verticalScrollBar()->value() > 0);
        QCOMPARE(r.messages.size(), 2);
        // Had the browser followed a link, its text would no longer begin with the first link's
        // word.
        QCOMPARE(browser->toPlainText().left(3), QStringLiteral("web")); // the browser did not navigate
    }

    void sourceAnchorsScrollToTheirBlocks()
    {
        QByteArray markdown = "# Top\n\n";
        for (int i = 0; i < 30; ++i)
            markdown += "Paragraph " + QByteArray::number(i) + "\n\n";
        markdown += "---\n\n    code in the middle\n\n[back](#zoq-src-0)\n\n";
        for (int i = 30; i < 60; ++i)
            markdown += "Paragraph " + QByteArray::number(i) + "\n\n";
        const RenderResult rendered = renderMarkdownDocument(
            std::string_view(markdown.constData(), std::size_t(markdown.size())), {true, true});
        Recorded r;
        // An empty folder is passed because this page loads no files.
        r.panel.setContent(QString::fromStdString(rendered.html), QString());
        r.panel.resize(400, 300);
        r.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.panel));
        QTextBrowser* browser = browserOf(r.panel);
        QCOMPARE(previewtest::topLine(browser), QStringLiteral("Top"));

        r.panel.scrollToAnchor(QStringLiteral("zoq-src-42")); // paragraph 20
        QCOMPARE(previewtest::topLine(browser), QStringLiteral("Paragraph 20"));
        // A thematic break has no text: its anchor goes with the next block's.
        r.panel.scrollToAnchor(QStringLiteral("zoq-src-62"));
        QCOMPARE(previewtest::topLine(browser), QStringLiteral("code in the middle"));
        // A link to a source anchor scrolls there too.
        r.panel.scrollToAnchor(QStringLiteral("zoq-src-66"));
        // Clicking a link to a source anchor scrolls back to the top and gives no refusal message.
        previewtest::clickLink(browser, "#zoq-src-0");
        QCOMPARE(previewtest::topLine(browser), QStringLiteral("Top"));
        QVERIFY(r.messages.isEmpty());
        r.panel.scrollToAnchor(QStringLiteral("zoq-src-9999")); // none: nothing moves
        QCOMPARE(previewtest::topLine(browser), QStringLiteral("Top"));

        // The page keeps the anchors as written; copying leaves the invisible markers behind.
        QCOMPARE(r.panel.shownHtml(), QString::fromStdString(rendered.html));
        // Select all and copy use the real clipboard, which shows what a user would get when
        // pasting.
        browser->selectAll();
        browser->copy();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(QStringLiteral("Top\nParagraph 0\n")));
        QVERIFY(!copied.contains(QChar(0x2060)));
    }

    // writtenForm turns a clicked URL back into the text of its link. A fragment resolved against
    // the page's own folder becomes a bare fragment again, while a fragment on some other file
    // keeps its full address, and spaces come back percent-encoded.
    void aFragmentResolvedAgainstTheBaseIsStillAFragment()
    {
        Recorded r;
        r.panel.setContent(QStringLiteral("<p>x</p>"), dir.path());
        const QUrl base = QUrl::fromLocalFile(QDir(dir.path()).absolutePath() + QLatin1Char('/'));
        QCOMPARE(r.panel.writtenForm(base.resolved(QUrl("#intro"))), QStringLiteral("#intro"));
        QCOMPARE(r.panel.writtenForm(QUrl("#intro")), QStringLiteral("#intro"));
        QCOMPARE(r.panel.writtenForm(QUrl("https://example.org/a b#x")), QStringLiteral("https://example.org/a%20b#x"));
        QCOMPARE(r.panel.writtenForm(QUrl::fromLocalFile("/elsewhere/page.html").resolved(QUrl("#x"))),
                 QStringLiteral("file:///elsewhere/page.html#x"));
    }

    // Long refused addresses keep their first 20 and last 27 characters around an ellipsis: the
    // 60-character address becomes 20 + 1 + 27 = 48 characters, while a 48-character address is
    // shown whole.
    void longRefusedAddressesAreShortened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        const QString sixty = QStringLiteral("ftp://") + QString(54, QLatin1Char('a'));
        QTest::newRow("60 characters") << sixty << sixty.left(20) + QChar(0x2026) + sixty.right(27);
        const QString fortyEight = QStringLiteral("ftp://") + QString(42, QLatin1Char('b'));
        QTest::newRow("48 characters") << fortyEight << fortyEight;
    }
    void longRefusedAddressesAreShortened()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        Recorded r;
        r.panel.setContent(QStringLiteral("<p>x</p>"), QString());
        // Emitting the signal directly goes through the panel's click handling without showing the
        // window or laying out a link.
        emit browserOf(r.panel)->anchorClicked(QUrl(url));
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages.first(), QStringLiteral("Link not opened: %1 \u2014 the preview opens only http, https "
                                                    "and mailto links.")
                                         .arg(shown));
        // Checks that every expected row fits in 48 characters.
        QCOMPARE(shown.size() <= 48, true);
    }

    // The tool tip is the hovered address, with a line added when that address would be refused;
    // an empty URL, as sent when the mouse leaves a link, clears the tip.
    void hoveringShowsTheAddressAndWhetherItOpens()
    {
        Recorded r;
        QTextBrowser* browser = browserOf(r.panel);
        emit browser->highlighted(QUrl("https://example.org/"));
        QCOMPARE(browser->toolTip(), QStringLiteral("https://example.org/"));
        emit browser->highlighted(QUrl("file:///etc/hosts"));
        QCOMPARE(browser->toolTip(), QStringLiteral("file:///etc/hosts\nNot opened from the preview (only http, "
                                                    "https and mailto links are)."));
        emit browser->highlighted(QUrl());
        QVERIFY(browser->toolTip().isEmpty());
    }

    // Relative image paths are resolved against the folder given with the content, both through
    // the document's base URL and through the browser's search paths.
    void imagesBesideTheDocumentAreFound()
    {
        const QString folder = dir.filePath("withimage");
        QVERIFY(QDir().mkpath(folder + "/img"));
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder + "/img/logo.png"));
        Recorded r;
        const RenderResult rendered = renderMarkdownDocument("![logo](img/logo.png)\n", RenderOptions{true, true});
        r.panel.setContent(QString::fromStdString(rendered.html), folder);
        QTextBrowser* browser = browserOf(r.panel);
        // The trailing slash makes the base a folder, so "img/logo.png" resolves inside it rather
        // than beside it.
        QCOMPARE(browser->document()->baseUrl(), QUrl::fromLocalFile(folder + "/"));
        QCOMPARE(browser->searchPaths(), QStringList{folder});
        const QVariant loaded = browser->loadResource(QTextDocument::ImageResource, QUrl("img/logo.png"));
        QCOMPARE(loaded.toByteArray(), readAll(folder + "/img/logo.png"));

        // An empty folder keeps the earlier one.
        r.panel.setContent(QStringLiteral("<p>y</p>"), QString());
        QCOMPARE(browser->searchPaths(), QStringList{folder});
    }

    // The single-shot timer restarts on each scheduleRefresh and calls refreshHandler when it runs
    // out. The interval is 300 ms by default, and 0 is raised to 1.
    void theDebounceTimerWaitsItsIntervalAfterTheLastCall()
    {
        Recorded r;
        int refreshes = 0;
        r.panel.refreshHandler = [&refreshes] { ++refreshes; };
        auto* timer = r.panel.findChild<QTimer*>(QStringLiteral("markdownpreview.debounce"));
        QVERIFY(timer && timer->isSingleShot());
        QCOMPARE(r.panel.debounceIntervalMs(), 300);
        r.panel.setDebounceInterval(0);
        QCOMPARE(r.panel.debounceIntervalMs(), 1);
        // A 1500 ms interval cannot run out between scheduling and the checks that follow, so
        // isActive and interval can be read safely.
        r.panel.setDebounceInterval(1500);
        r.panel.scheduleRefresh();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1500);
        r.panel.cancelPendingRefresh();
        QVERIFY(!timer->isActive());
        // With 5 ms, QTRY_COMPARE spins the event loop until the timer fires once.
        r.panel.setDebounceInterval(5);
        r.panel.scheduleRefresh();
        QTRY_COMPARE(refreshes, 1);
        // The Refresh action calls the handler at once, without the timer.
        action(r.panel, "markdownpreview.refresh")->trigger();
        QCOMPARE(refreshes, 2);
    }

    // setFollowCaret changes the state quietly. Only the action, as a user click, toggles the
    // state and reports the new value, here from true to false.
    void followCaretRunsTheHandlerOnlyForTheUser()
    {
        Recorded r;
        QList<bool> toggles;
        r.panel.followCaretHandler = [&toggles](bool on) { toggles << on; };
        r.panel.setFollowCaret(true);
        QVERIFY(r.panel.followCaret());
        QVERIFY(toggles.isEmpty());
        action(r.panel, "markdownpreview.followCaret")->trigger();
        QCOMPARE(toggles, QList<bool>{false});
        QVERIFY(!r.panel.followCaret());
    }

    // Without theme colours, the colours come from the palette. On a dark base the code background
    // is the base made lighter by 160 and the quote colours are fixed greys; on a white base it is
    // the base made darker by 108, with a lighter border. Each change rebuilds the browser's
    // default style sheet.
    void coloursFollowThePaletteUntilTheThemeGivesThem()
    {
        Recorded r;
        QTextBrowser* browser = browserOf(r.panel);
        r.panel.setContent(QStringLiteral("<p>text</p>"), QString());
        QPalette dark = r.panel.palette();
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Link, QColor(0x11, 0x88, 0xff));
        r.panel.setPalette(dark);
        PreviewColors colors = r.panel.currentColors();
        QCOMPARE(colors.text, QColor(0xee, 0xee, 0xee));
        QCOMPARE(colors.codeBackground, QColor(0x20, 0x20, 0x20).lighter(160));
        QCOMPARE(colors.quoteText, QColor(0xb0, 0xb0, 0xb0));
        QCOMPARE(colors.quoteBorder, QColor(0x55, 0x55, 0x55));
        QVERIFY(browser->document()->defaultStyleSheet().contains("body { font-family: sans-serif; color: #eeeeee; }"));
        QVERIFY(browser->document()->defaultStyleSheet().contains("a { color: #1188ff; }"));

        QPalette light = dark;
        light.setColor(QPalette::Base, QColor(0xff, 0xff, 0xff));
        r.panel.setPalette(light);
        QCOMPARE(r.panel.currentColors().codeBackground, QColor(0xff, 0xff, 0xff).darker(108));
        QCOMPARE(r.panel.currentColors().quoteBorder, QColor(0xcc, 0xcc, 0xcc));

        // The sheet checks below place these in order: body text, code background, code text,
        // quote text, quote and code-box border; the sixth colour is not checked here.
        const PreviewColors theme{QColor("#010203"), QColor("#040506"), QColor("#070809"),
                                  QColor("#0a0b0c"), QColor("#0d0e0f"), QColor("#101112")};
        r.panel.setColors(theme);
        // Once the theme has given colours, a palette change no longer replaces them.
        r.panel.setPalette(dark);
        QCOMPARE(r.panel.currentColors().text, QColor("#010203"));
        const QString sheet = browser->document()->defaultStyleSheet();
        QVERIFY(sheet.contains("pre { color: #070809; background-color: #040506; padding: 6px; }"));
        QVERIFY(sheet.contains("blockquote { color: #0a0b0c; margin-left: 8px; padding-left: 8px; border-left: 3px "
                               "solid #0d0e0f; }"));
        QVERIFY(sheet.contains("table.zoq-codebox { border-color: #0d0e0f; background-color: #040506; }"));
        QVERIFY(sheet.contains("code, pre { font-family: 'Cascadia Mono', Consolas, Menlo, 'DejaVu Sans Mono', "
                               "'Courier New'; }"));
        QCOMPARE(browser->toPlainText(), QStringLiteral("text")); // the fragment was given again
    }

    // The page goes into the system temp folder as zoq-preview- plus six letters or digits,
    // ".html". Its body comes from exportBodyProvider, wrapped in a full document with its own
    // style sheet.
    void openInBrowserWritesAKeptPageAndOpensIt()
    {
        Recorded r;
        r.panel.setContent(QStringLiteral("<p>shown</p>"), QString());
        r.panel.exportBodyProvider = [] { return QStringLiteral("<p>clean body</p>\n"); };
        r.panel.openInBrowser();
        QCOMPARE(r.opened.size(), 1);
        const QString page = r.opened.first().toLocalFile();
        QVERIFY2(QRegularExpression("/zoq-preview-[A-Za-z0-9]{6}\\.html$").match(page).hasMatch(), qPrintable(page));
        QCOMPARE(QFileInfo(page).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        const QByteArray bytes = readAll(page);
        QVERIFY(bytes.startsWith("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<style>"));
        QVERIFY(bytes.endsWith("</style>\n</head>\n<body>\n<p>clean body</p>\n</body>\n</html>\n"));
        QVERIFY(bytes.contains("li.task-list-item { list-style-type: none; }"));

        // An empty answer falls back to the shown fragment.
        r.panel.exportBodyProvider = [] { return QString(); };
        r.panel.openInBrowser();
        QCOMPARE(r.opened.size(), 2);
        QVERIFY(readAll(r.opened.last().toLocalFile()).contains("<body>\n<p>shown</p></body>"));
        // Each call writes a new file rather than reusing the earlier one.
        QVERIFY(r.opened.first() != r.opened.last());
        QVERIFY(r.warnings.isEmpty());
    }

    // The export takes its body from exportBodyProvider rather than from the shown fragment, so
    // the source anchors in the live page never reach the file.
    void exportWritesTheStandalonePage()
    {
        Recorded r;
        r.panel.setContent(QStringLiteral("<a name=\"zoq-src-0\"></a><p>live</p>"), dir.path());
        r.panel.exportBodyProvider = [] { return QStringLiteral("<p>exported</p>\n"); };
        r.savePath = dir.filePath("page.html");
        r.panel.exportHtml();
        QCOMPARE(r.saveQuestions, 1);
        const QByteArray bytes = readAll(r.savePath);
        QVERIFY(bytes.startsWith("<!DOCTYPE html>"));
        QVERIFY(bytes.contains("<p>exported</p>"));
        QVERIFY(!bytes.contains("zoq-src-"));
        QVERIFY(r.warnings.isEmpty());

        // Cancelling the dialog writes nothing.
        r.savePath.clear();
        r.panel.exportHtml();
        QCOMPARE(r.saveQuestions, 2);
        QVERIFY(r.warnings.isEmpty());
    }

    // Run as the last tests: they drop the capabilities that let root write anywhere.
    void aFailedExportIsToldAndKeepsTheOldFile_data()
    {
        // The three rows fail in different ways: the folder cannot be written to, the folders do
        // not exist, or a folder already has the target's name.
        QTest::addColumn<QString>("target");
        QTest::newRow("read-only folder") << "readonly/page.html";
        QTest::newRow("missing folder") << "missing/sub/page.html";
        QTest::newRow("a folder in the way") << "occupied";
    }
    void aFailedExportIsToldAndKeepsTheOldFile()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        QFETCH(QString, target);
        const QString readOnly = dir.filePath("readonly");
        // Not checked, because in later rows the folders already exist from the first row.
        QDir().mkpath(readOnly);
        QDir().mkpath(dir.filePath("occupied"));
        {
            QFile old(readOnly + "/page.html");
            // The read-only state left by an earlier row would stop the old page from being
            // written again, so owner write rights are given back first.
            QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old page");
        }
        // Closes the folder again after the old page is written, so the first row's export must
        // fail there.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));

        Recorded r;
        r.panel.setContent(QStringLiteral("<p>content</p>"), QString());
        r.savePath = dir.filePath(target);
        r.panel.exportHtml();
        QCOMPARE(r.warnings.size(), 1);
        QCOMPARE(r.warnings.first().id, QStringLiteral("exportFailed"));
        QCOMPARE(r.warnings.first().title, QStringLiteral("Export HTML"));
        QVERIFY2(r.warnings.first().text.startsWith(
                     QStringLiteral("Could not export the preview to '%1':\n").arg(r.savePath)),
                 qPrintable(r.warnings.first().text));
        // In every row the old page is left exactly as written, and a failed write does not touch
        // it.
        QCOMPARE(readAll(readOnly + "/page.html"), QByteArray("old page"));
    }

    void aPageThatCannotBeWrittenIsToldAndNotOpened()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        // QDir::tempPath follows TMPDIR on Unix, so pointing TMPDIR at a folder the owner can read
        // but not write makes the temp page fail.
        const QString closed = dir.filePath("closedtmp");
        QVERIFY(QDir().mkpath(closed));
        QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", closed.toUtf8());
        Recorded r;
        r.panel.setContent(QStringLiteral("<p>content</p>"), QString());
        r.panel.openInBrowser();
        // TMPDIR is restored right after the one call, before any check that could stop the test
        // early.
        qputenv("TMPDIR", savedTmp);
        QVERIFY(r.opened.isEmpty());
        QCOMPARE(r.warnings.size(), 1);
        QCOMPARE(r.warnings.first().id, QStringLiteral("openFailed"));
        QCOMPARE(r.warnings.first().title, QStringLiteral("Open in Browser"));
        QVERIFY2(r.warnings.first().text.startsWith(
                     QStringLiteral("Could not write the preview page '%1/zoq-preview-XXXXXX.html':\n").arg(closed)),
                 qPrintable(r.warnings.first().text));
        // The failed attempt leaves no partial page behind in the folder.
        QVERIFY(QDir(closed).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestPreviewPanel)
#include "tst_previewpanel.moc"
