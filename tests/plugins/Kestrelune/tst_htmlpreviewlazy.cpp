// The HTML preview plug-in starts without its web engine: loaded by the real
// plug-in host into the real window, it maps Qt WebEngine only when its panel
// is first shown, and then renders. This test links no web engine itself, so
// that what its own memory map shows comes from the plug-in; it reads the view
// through Qt's meta-object system only.
#include <QtTest>

#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "plugins/PluginTestFiles.h"
#include "plugins/PluginWindow.h"

using namespace ZOQ;

namespace {

// Whether a library whose file name holds `name` is mapped into this process.
bool mapped(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains(name);
}

constexpr const char* kWebEngineCore = "libQt6WebEngineCore";

} // namespace

class TestHtmlPreviewLazy : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    std::unique_ptr<MainWindow> window;

    QString file(const QString& name) const { return sandbox.filePath("site/" + name); }
    QDockWidget* dock() const { return window->findChild<QDockWidget*>("htmlpreview.panel"); }
    QWidget* view() const { return dock() ? dock()->findChild<QWidget*>("htmlpreview.view") : nullptr; }

private slots:
    void initTestCase()
    {
        QVERIFY2(!mapped(kWebEngineCore), "the test itself must not link the web engine");
        plugintest::prepareEnvironment(sandbox, ZOQ_KESTRELUNE_PLUGIN);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::copy(ZOQ_KESTRELUNE_WEBVIEW, sandbox.filePath("plugins/libKestreluneWebView.so")));
        plugintest::write(file("notes.txt"), "plain\n");
        plugintest::write(file("page.html"), "<html><head><title>lazy preview</title></head>"
                                             "<body><p>shown</p></body></html>\n");
    }

    void cleanup() { window.reset(); }

    void theWebEngineIsMappedOnlyWhenThePanelIsShown()
    {
        window = std::make_unique<MainWindow>(openingFiles({file("notes.txt")}));
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.htmlpreview"));
        QVERIFY(mapped("libKestrelune.so"));
        QTest::qWait(200);
        QVERIFY(dock() && dock()->isHidden());
        QVERIFY2(!mapped(kWebEngineCore), "the plug-in mapped the web engine before its panel was shown");
        QVERIFY(!mapped("libKestreluneWebView"));

        // The preview opens for an HTML file: the module comes, and the page is rendered in it.
        window->openFileAsDocument(file("page.html"));
        QTRY_VERIFY(dock()->isVisible());
        QTRY_VERIFY(view());
        QCOMPARE(view()->metaObject()->className(), "QWebEngineView");
        QVERIFY(mapped(kWebEngineCore));
        QVERIFY(mapped("libKestreluneWebView.so"));
        QTRY_COMPARE_WITH_TIMEOUT(view()->property("title").toString(), QStringLiteral("lazy preview"), 15000);
    }
};

QTEST_MAIN(TestHtmlPreviewLazy)
#include "tst_htmlpreviewlazy.moc"
