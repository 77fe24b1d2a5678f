// The HTML preview panel with a real web view: renders held until the first
// show, the previewed text served with its folder (relative images and
// styles, pages far above setHtml's 2 MB), scripts that find no file outside
// the document's folder, folder links sent to their index file, the panel's
// own pages with escaped texts, the debounce and "Open in browser".
#include <QtTest>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include "WebViewProbe.h"
#include "plugins/Kestrelune/panel/HtmlPreviewPanel.h"

#include <unistd.h>

using namespace ZOQ::htmlpreview;
using webprobe::js;

namespace {

// Makes the parent folders, then overwrites the file; a QVERIFY failure returns only from this
// helper, and the test slot that called it goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The image is width pixels wide and 5 high, so a page can identify it by naturalWidth: 7 for
// pic.png and 23 for img/wide.png.
void writeImage(const QString& path, int width)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, 5, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path));
}

} // namespace

// Records the addresses the desktop would open instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Each address handed to the desktop, in order; init clears it for each test.
    QList<QUrl> opened;
public slots:
    // Invoked by QDesktopServices through the method name "open" given to setUrlHandler, so the
    // slot keeps that name.
    void open(const QUrl& url) { opened << url; }
};

// Each test gets a fresh panel from init; the recorder and the site folder are shared for the
// whole run.
class TestHtmlPreviewPanel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<HtmlPreviewPanel> panel;
    UrlRecorder urls;

    // With no name this gives the site folder itself, ending in a slash.
    QString site(const QString& name = QString()) const { return dir.filePath("site/" + name); }

    // The web view exists only once the panel has been shown, so tests that read the page call
    // this first.
    void showPanel()
    {
        panel->resize(600, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QVERIFY(view());
    }

    QAction* action(const char* name) const { return panel->findChild<QAction*>(QLatin1String(name)); }
    // nullptr when there is no web view yet or it is not a QWebEngineView.
    QWebEngineView* view() const { return qobject_cast<QWebEngineView*>(panel->webView()); }

private slots:
    // link.txt is a symbolic link inside the site that points at a file outside it, and the empty
    // folder has no index file. Handlers for http and file make openInBrowser reach the recorder
    // instead of the desktop.
    void initTestCase()
    {
        setWebViewModulePath(QString::fromUtf8(ZOQ_KESTRELUNE_WEBVIEW));
        writeImage(site("pic.png"), 7);
        writeImage(site("img/wide.png"), 23);
        write(site("style.css"), "p.styled { color: rgb(1, 2, 3); }\n");
        write(site("own.txt"), "OWN-FOLDER-TEXT");
        write(dir.filePath("outside/secret.txt"), "SECRET-OUTSIDE");
        QVERIFY(QFile::link(dir.filePath("outside/secret.txt"), site("link.txt")));
        write(site("sub/index.htm"), "<html><body><p id=\"where\">sub index</p></body></html>");
        QDir().mkpath(site("empty"));
        for (const char* scheme : {"http", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }

    // The handlers are removed so they do not stay pointed at this object after the run.
    void cleanupTestCase()
    {
        for (const char* scheme : {"http", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    void init()
    {
        panel = std::make_unique<HtmlPreviewPanel>();
        urls.opened.clear();
    }

    void cleanup() { panel.reset(); }

    // With the first argument true and nothing else, the answer is true, and --disable-gpu alone
    // does not change it; false as the first argument, a non-empty second argument, or
    // --no-sandbox in either the flag string or the argument list each turn it to false.
    void whenTheWebEngineWouldEndTheProcess()
    {
        QCOMPARE(webEngineRefusesToStart(true, "", "", {"tarnwick"}), true);
        QCOMPARE(webEngineRefusesToStart(true, "", "--disable-gpu", {"tarnwick"}), true);
        QCOMPARE(webEngineRefusesToStart(false, "", "", {"tarnwick"}), false);
        QCOMPARE(webEngineRefusesToStart(true, "1", "", {"tarnwick"}), false);
        QCOMPARE(webEngineRefusesToStart(true, "", "--disable-gpu --no-sandbox", {"tarnwick"}), false);
        QCOMPARE(webEngineRefusesToStart(true, "", "", {"tarnwick", "--no-sandbox"}), false);

        // Before any web engine object exists: without the sandbox switch, root gets the notice, not a crash.
        const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        // The sandbox variable is unset and the flags are given no --no-sandbox, so the panel's
        // check sees the refusing case when the process runs as root.
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        panel->setContent("<p>x</p>", QString(), QString());
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // The environment is restored right after the show and before the checks, since a failing
        // check returns from the slot.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        // An effective user id of 0 is root: only then does the panel show the notice instead of a
        // view, and later content still makes no view.
        if (::geteuid() == 0) {
            QVERIFY(panel->webEngineUnavailable());
            QVERIFY(!panel->webView());
            QVERIFY(panel->findChild<QLabel*>("htmlpreview.unavailable"));
            panel->setContent("<p>y</p>", QString(), QString());
            QVERIFY(!panel->webView());
        } else {
            QVERIFY(!panel->webEngineUnavailable());
            QVERIFY(panel->webView());
        }
    }

    // Three cases: no file at the path, a file with an ELF header and nothing more, and a real Qt
    // library that is not the module. The empty reason in the second row is contained in any text,
    // so that row checks only the general sentence.
    void aMissingOrBrokenWebViewModuleIsExplained_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << dir.filePath("nowhere/libKestreluneWebView.so") << "is missing";
        QTest::newRow("not a library") << dir.filePath("broken/libKestreluneWebView.so") << "";
        QTest::newRow("another library") << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Test.so.6"
                                         << "is not the preview's web view module";
    }

    void aMissingOrBrokenWebViewModuleIsExplained()
    {
        QFETCH(QString, module);
        QFETCH(QString, reason);
        // The literal is split because E is a hex digit, and "\x7fE" would be read as a single
        // escape.
        write(dir.filePath("broken/libKestreluneWebView.so"), "\x7f"
                                                              "ELF cut short");
        // Every row's file must exist except the one that tests a missing module.
        QVERIFY(QFileInfo::exists(module) || reason == "is missing");
        setWebViewModulePath(module);
        panel->setContent("<p>x</p>", QString(), QString());
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // The good path is put back before any check can fail and end the slot early, so the panel
        // made below and later tests load the real module.
        setWebViewModulePath(QString::fromUtf8(ZOQ_KESTRELUNE_WEBVIEW));
        QVERIFY(panel->webEngineUnavailable());
        QVERIFY(!panel->webView());
        auto* notice = panel->findChild<QLabel*>("htmlpreview.unavailable");
        QVERIFY(notice && notice->isVisible());
        QVERIFY2(notice->text().contains("its web view module could not be loaded"), qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(reason), qPrintable(notice->text()));
        // What comes later is dropped quietly; the refresh and the address stay safe to use.
        panel->setContent("<p>y</p>", site(), site("page.html"));
        // Content, an address and a refresh after the failure must all leave the panel without a
        // view.
        panel->loadUrl("http://127.0.0.1:9/");
        action("htmlpreview.refresh")->trigger();
        QVERIFY(!panel->webView());

        // A panel made afterwards with the module in place renders.
        panel = std::make_unique<HtmlPreviewPanel>();
        panel->setContent("<p>after</p>", QString(), QString());
        showPanel();
        QTRY_COMPARE(webprobe::text(view()), QStringLiteral("after"));
    }

    // Renders before the first show are held and not loaded one by one; only the last one,
    // "second", is shown.
    void theLastRenderBeforeTheFirstShowIsShown()
    {
        panel->setContent("<p>first</p>", QString(), QString());
        panel->setContent("<p>second</p>", QString(), QString());
        QVERIFY(!panel->webView());
        showPanel();
        QTRY_COMPARE(webprobe::text(view()), QStringLiteral("second"));
    }

    // style.css, pic.png and img/wide.png are relative paths, found only if the page is served
    // from site(); the page's UTF-8 "café" must come through unchanged.
    void theTextIsServedWithItsFolder()
    {
        showPanel();
        const QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
                                "<p class=\"styled\" id=\"p\">caf\xc3\xa9</p><img id=\"a\" src=\"pic.png\">"
                                "<img id=\"b\" src=\"img/wide.png\"></body></html>";
        panel->setContent(QString::fromUtf8(page), site(), site("page.html"));
        // The images load asynchronously, so the width is polled; -1 stands for an element not yet
        // in the page.
        QTRY_COMPARE(js(view(), "document.getElementById('b') ? document.getElementById('b').naturalWidth : "
                                "-1")
                         .toInt(),
                     23);
        QCOMPARE(js(view(), "document.getElementById('a').naturalWidth").toInt(), 7);
        QCOMPARE(js(view(), "getComputedStyle(document.getElementById('p')).color").toString(),
                 QStringLiteral("rgb(1, 2, 3)"));
        QCOMPARE(webprobe::text(view()), QString::fromUtf8("caf\u00e9"));
        QVERIFY(action("htmlpreview.openInBrowser")->isEnabled());

        // Each render shows the new text, not an older one.
        panel->setContent("<p id=\"p\">changed</p>", site(), site("page.html"));
        QTRY_COMPARE(webprobe::text(view()), QStringLiteral("changed"));
    }

    // Filler lines are added until the page passes 3 MiB, and then a marked last paragraph; the
    // long timeout covers loading a page of that size.
    void aPageFarAboveTwoMegabytesIsShown()
    {
        showPanel();
        QByteArray page = "<html><body><img id=\"a\" src=\"pic.png\">";
        const QByteArray line = "<p>filler filler filler filler filler filler filler filler filler filler</p>\n";
        while (page.size() < 3 * 1024 * 1024)
            page += line;
        page += "<p id=\"end\">the last paragraph</p></body></html>";
        panel->setContent(QString::fromUtf8(page), site(), site("big.html"));
        QTRY_COMPARE_WITH_TIMEOUT(
            js(view(), "document.getElementById('end') ? document.getElementById('end').textContent : ''").toString(),
            QStringLiteral("the last paragraph"), 20000);
        // The relative image still resolves in a page this large.
        QTRY_COMPARE(js(view(), "document.getElementById('a').naturalWidth").toInt(), 7);
    }

    // read() uses a synchronous request and returns an empty string on an exception or on any
    // status other than 200 or 0. The six reads try an absolute file address, "../", "/../../", an
    // encoded "..", the outward symbolic link and a file in the site itself.
    void scriptsReadNoFileOutsideTheFolder()
    {
        showPanel();
        const QString secret = dir.filePath("outside/secret.txt");
        const QString page = QStringLiteral(
                                 "<html><body><script>"
                                 "function read(address) {"
                                 "  try { var r = new XMLHttpRequest(); r.open('GET', address, false); r.send();"
                                 "        return r.status === 200 || r.status === 0 ? r.responseText : '';"
                                 "  } catch (e) { return ''; } }"
                                 "window.found = [read('%1'), read('../outside/secret.txt'),"
                                 "  read('/../../outside/secret.txt'), read('%2e%2e/outside/secret.txt'),"
                                 "  read('link.txt'), read('own.txt')];"
                                 "</script><p>done</p></body></html>")
                                 .arg(QUrl::fromLocalFile(secret).toString());
        panel->setContent(page, site(), site("reader.html"));
        QTRY_COMPARE(webprobe::text(view()), QStringLiteral("done"));
        const QStringList found = js(view(), "window.found").toStringList();
        // All six reads ran before "done" was shown, since the script comes before the paragraph.
        QCOMPARE(found.size(), 6);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!found[i].contains("SECRET"), qPrintable(QString::number(i) + ": " + found[i]));
        // The page's own folder stays readable, so its relative files work.
        QCOMPARE(found[5], QStringLiteral("OWN-FOLDER-TEXT"));
    }

    // The link without a trailing slash is the one clicked; it still ends up at sub/index.htm.
    void aFolderLinkOpensItsIndexFile()
    {
        showPanel();
        panel->setContent("<a id=\"sub\" href=\"sub/\">sub</a> <a id=\"sub2\" href=\"sub\">sub2</a>", site(),
                          site("links.html"));
        QTRY_COMPARE(webprobe::text(view()), QStringLiteral("sub sub2"));
        js(view(), "document.getElementById('sub2').click()");
        QTRY_COMPARE(js(view(), "document.getElementById('where') ? "
                                "document.getElementById('where').textContent : ''")
                         .toString(),
                     QStringLiteral("sub index"));
        QVERIFY(view()->url().path().endsWith("/sub/index.htm"));
    }

    // The placeholder text is shown as text, so its tags create no element; "Open in browser" is
    // disabled on the panel's own pages.
    void thePanelsOwnPagesShowTextsLiterally()
    {
        showPanel();
        panel->showPlaceholder("<b>not bold</b>");
        QTRY_COMPARE(webprobe::text(view()), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(js(view(), "document.getElementsByTagName('b').length").toInt(), 0);
        QVERIFY(!action("htmlpreview.openInBrowser")->isEnabled());

        panel->setContent("<p>x</p>", site(), site("page.html"));
        QVERIFY(action("htmlpreview.openInBrowser")->isEnabled());
        // The error message goes into a pre element with its line break and tags kept literally.
        panel->showError("<b>title</b>", "line 1 <i>x</i>\nline 2");
        QTRY_VERIFY(webprobe::text(view()).startsWith("<b>title</b>"));
        QCOMPARE(js(view(), "document.getElementsByTagName('pre')[0].textContent").toString(),
                 QStringLiteral("line 1 <i>x</i>\nline 2"));
        QVERIFY(!action("htmlpreview.openInBrowser")->isEnabled());
        // While the action is disabled, calling openInBrowser directly hands nothing to the
        // desktop.
        panel->openInBrowser();
        QVERIFY(urls.opened.isEmpty());

        panel->showPhpInstructions();
        QTRY_VERIFY(webprobe::text(view()).startsWith("PHP preview is disabled"));
        QVERIFY(webprobe::text(view()).contains("apt install php-cli"));
    }

    // A document with a file opens as that file's URL, and a loaded address opens as given with
    // its encoding kept; content with no file disables the action again.
    void openInBrowserOpensTheFileOrTheAddress()
    {
        panel->setContent("<p>x</p>", site(), site("page.html"));
        panel->openInBrowser();
        QCOMPARE(urls.opened, (QList<QUrl>{QUrl::fromLocalFile(site("page.html"))}));
        panel->loadUrl("http://127.0.0.1:9/a%20b.php");
        QVERIFY(action("htmlpreview.openInBrowser")->isEnabled());
        action("htmlpreview.openInBrowser")->trigger();
        QCOMPARE(urls.opened.size(), 2);
        QCOMPARE(urls.opened.last(), QUrl("http://127.0.0.1:9/a%20b.php"));
        panel->setContent("<p>untitled</p>", QString(), QString());
        QVERIFY(!action("htmlpreview.openInBrowser")->isEnabled());
    }

    // refreshHandler is called for debounced refreshes and for the refresh action; once
    // manualRefreshHandler is set, the action calls that one instead.
    void theDebounceAndRefresh()
    {
        int refreshes = 0;
        int manual = 0;
        panel->refreshHandler = [&] { ++refreshes; };
        panel->setDebounceInterval(0);
        // An interval of 0 is raised to 1 ms.
        QCOMPARE(panel->debounceIntervalMs(), 1);
        panel->setDebounceInterval(120);
        // Five calls 20 ms apart fall within the 120 ms interval, so each one restarts the wait
        // and only a single refresh follows, 120 ms after the last call.
        for (int i = 0; i < 5; ++i) {
            panel->scheduleRefresh();
            QTest::qWait(20);
        }
        QCOMPARE(refreshes, 0);
        QTRY_COMPARE(refreshes, 1);
        QTest::qWait(200);
        QCOMPARE(refreshes, 1);
        panel->scheduleRefresh();
        // Cancelling straight after scheduling means no refresh happens.
        panel->cancelPendingRefresh();
        QTest::qWait(200);
        QCOMPARE(refreshes, 1);

        action("htmlpreview.refresh")->trigger();
        QCOMPARE(refreshes, 2);
        panel->manualRefreshHandler = [&] { ++manual; };
        action("htmlpreview.refresh")->trigger();
        QCOMPARE(manual, 1);
        QCOMPARE(refreshes, 2);
        QCOMPARE(action("htmlpreview.refresh")->text(), QStringLiteral("Refresh"));
        QCOMPARE(action("htmlpreview.openInBrowser")->text(), QStringLiteral("Open in browser"));
    }
};

// QTEST_MAIN supplies main; the moc include is needed for the Q_OBJECT classes in this file.
QTEST_MAIN(TestHtmlPreviewPanel)
#include "tst_htmlpreviewpanel.moc"
