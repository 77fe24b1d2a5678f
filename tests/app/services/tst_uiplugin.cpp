// A native test plug-in, loaded by the real plug-in host of a real window,
// uses line markers, diagnostics, hover, signature help and the status bar
// through its plug-in context; forms are built over its settings scope.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "app/UiServiceTestSupport.h"
#include "forms/DeclarativeSettingsPage.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "editor/ScintillaViewConstants.h"

#include "ScintillaEditBase.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// The trailing slash lets keys be appended directly to form the plug-in's full setting path.
constexpr const char* kScope = "plugins/org.test.uiplugin/";

ScintillaEditBase* editOf(IEditorView& view)
{
    // Reaches the Scintilla widget behind the view, so the tests can send raw editor messages.
    return qobject_cast<ScintillaEditBase*>(view.nativeHost());
}

bool underlined(IEditorView& view, int indicator, std::int64_t position)
{
    // A nonzero indicator value at the position means the text there carries that indicator.
    return editOf(view)->send(SCI_INDICATORVALUEAT, indicator, position) != 0;
}

} // namespace

class TestUiPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<uitest::ScriptedProvider> prompts;

    QVariant setting(const char* key) const
    {
        // The plug-in writes what it saw into its scope, and the test reads it back here through
        // the window's QSettings.
        return window->privateState()->settings->value(QString::fromLatin1(kScope) + QLatin1String(key));
    }
    void setSetting(const char* key, const QString& value)
    {
        window->privateState()->settings->setValue(QString::fromLatin1(kScope) + QLatin1String(key), value);
    }
    void invoke(const char* name)
    {
        // Command ids are "org.test.uiplugin." plus the name, matching how UiPlugin registers
        // them.
        window->privateState()->pluginHost->invokeCommand(std::string("org.test.uiplugin.") + name);
    }
    IEditorView& view() { return *window->currentEditor(); }

private slots:
    void initTestCase()
    {
        // The names and the INI default fix where QSettings stores data. The environment points
        // the plug-in directory at the built test plug-in, resources at the source tree, and user
        // and plug-in data into the sandbox.
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        qputenv("ZOQ_PLUGIN_DIR", QByteArray(ZOQ_UI_PLUGIN_DIR));
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
    }

    void init()
    {
        window = std::make_unique<MainWindow>();
        // Discards window messages, so nothing waits for a user.
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        prompts = std::make_shared<uitest::ScriptedProvider>();
        window->setPromptProvider(prompts);
        QVERIFY(window->privateState()->pluginHost);
        window->resize(1200, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->currentEditor());
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += "line " + std::to_string(i) + "\n";
        view().setText(text);
    }

    void cleanup() { window.reset(); }

    void nineKindsTakeTheNumbersAndMarkersFollowTheText()
    {
        invoke("registerKinds");
        // The test expects nine marker kinds to be accepted and a tenth refused.
        QCOMPARE(setting("kindsAccepted").toInt(), 9);
        QVERIFY(setting("tenthRefused").toBool());
        invoke("addMarker");
        QVERIFY(setting("marker").toULongLong() != 0);
        invoke("reportMarker");
        QCOMPARE(setting("markerLine").toInt(), 2);
        view().replaceTarget(plugin::MatchRange{0, 0}, "new\nnew\n", plugin::SearchOptions{});
        invoke("reportMarker");
        QCOMPARE(setting("markerLine").toInt(), 4);
        QVERIFY(!view().markerLines().empty());
    }

    void diagnosticsOfTwoSourcesShowMerged()
    {
        invoke("publishDiagnostics");
        // Offset 2 falls inside the Error range 2..4, and offset 10 inside the Warning range
        // 10..12.
        QVERIFY(underlined(view(), editor::view::kIndicatorError, 2));
        QVERIFY(underlined(view(), editor::view::kIndicatorWarning, 10));
        const std::vector<plugin::Diagnostic> merged = window->privateState()->diagnosticsService->merged(
            window->privateState()->activeDocumentId());
        QCOMPARE(merged.size(), std::size_t(2));
        // The Error from source "second" comes first, although "first" published before it.
        QCOMPARE(merged[0].code, std::string("E1"));
    }

    void hoverRepliesShowUnlessStale()
    {
        ScintillaEditBase* edit = editOf(view());
        setSetting("hoverText", QStringLiteral("stale hover"));
        emit edit->dwellStart(5, 5);
        // The dwell ends before the plug-in answers, so that late reply must not show a tip.
        emit edit->dwellEnd(5, 5);
        invoke("answerHover");
        auto shows = [&](const QString& text) {
            QTextBrowser* tip = edit->findChild<QTextBrowser*>();
            return tip && tip->isVisible() && tip->toPlainText().contains(text);
        };
        QVERIFY(!shows(QStringLiteral("stale hover")));
        setSetting("hoverText", QStringLiteral("**fresh** hover"));
        emit edit->dwellStart(5, 5);
        invoke("answerHover");
        // The second dwell is still open when the answer arrives. The markdown is rendered, so the
        // plain text reads "fresh hover". The tip shows asynchronously, hence QTRY_VERIFY.
        QTRY_VERIFY(shows(QStringLiteral("fresh hover")));
    }

    void callTipsFollowTypedCharacters()
    {
        ScintillaEditBase* edit = editOf(view());
        edit->setFocus();
        setSetting("signatureText", QStringLiteral("call(a, b)"));
        view().setCaretPosition(EditorPosition{0, 4, 0});
        // Typing "(," makes the editor ask for signature help, which the plug-in holds until
        // answerSignature.
        QTest::keyClicks(edit, "(,");
        invoke("answerSignature");
        QTRY_VERIFY(edit->send(SCI_CALLTIPACTIVE) != 0);
        QTest::keyClicks(edit, ")");
        // Typing ")" closes the call tip at once.
        QVERIFY(edit->send(SCI_CALLTIPACTIVE) == 0);
    }

    void segmentsAndMessagesFollowThePolicy()
    {
        invoke("status");
        MainWindowStatusBar* bar = window->privateState()->statusBar.get();
        QVERIFY(bar);
        QCOMPARE(bar->messageText(), QStringLiteral("error from the plug-in"));
        // The plug-in shows an Error and then an Info, so the Error stays current and the Info
        // waits as pending.
        QVERIFY(bar->messagePolicy().pending());
        QCOMPARE(bar->segmentLabels().size(), std::size_t(1));
        QCOMPARE(bar->segmentLabels()[0]->text(), QStringLiteral("UI plug-in segment"));
        invoke("dropSegment");
        // dropSegment destroys the plug-in's handle, which removes the label.
        QVERIFY(bar->segmentLabels().empty());
    }

    void formBuiltPanelAndPageReadAndWriteValues()
    {
        MainWindow::Impl& d = *window->privateState();
        // Same prefix as the plug-in's own scope, so the plug-in's "server" key sees what the form
        // writes.
        std::unique_ptr<plugin::ISettings> scope = d.settingsBackend->createScoped("plugins/org.test.uiplugin");
        plugin_host::IDeclarativeUiBridge::FormDeps deps;
        deps.settings = scope.get();
        std::vector<std::string> changes;
        deps.onChange = [&changes](std::string_view handler, std::string_view value) {
            changes.push_back(std::string(handler) + ":" + std::string(value));
        };
        // The line edit is bound to settings:server with a default and a change handler. The label
        // has no binding and is set only through the bridge.
        const char* form = R"({"type": "Group", "title": "Server", "children": [
            {"type": "LineEdit", "id": "server", "binds": "settings:server", "default": "localhost", "on_change": "serverChanged"},
            {"type": "Label", "id": "state", "text": "idle"}]})";
        std::unique_ptr<plugin::IDockPanel> panel = d.declarativeUiBridge->createDockPanel("ui.panel", "Server", form,
                                                                                           deps);
        QVERIFY(panel);
        QCOMPARE(d.declarativeUiBridge->getFormValue("ui.panel", "server").value(), std::string("localhost"));
        QVERIFY(d.declarativeUiBridge->setFormValue("ui.panel", "state", "connected"));
        QCOMPARE(d.declarativeUiBridge->getFormValue("ui.panel", "state").value(), std::string("connected"));
        panel->nativeWidget()->findChild<QLineEdit*>()->setText("example.org");
        // Editing the panel reports "handler:value" and writes the setting at once, as
        // readFormSetting then sees.
        QCOMPARE(changes.back(), std::string("serverChanged:example.org"));
        invoke("readFormSetting");
        QCOMPARE(setting("seenServer").toString(), QStringLiteral("example.org"));

        std::unique_ptr<plugin::ISettingsPage> page = d.declarativeUiBridge->createSettingsPage("Plug-ins", "Server",
                                                                                                form, deps);
        QVERIFY(page);
        page->reset();
        auto dialog = std::make_unique<QWidget>();
        page->createWidget(dialog.get())->findChild<QLineEdit*>()->setText("cancelled.org");
        // The dialog is destroyed without apply, so "cancelled.org" must be discarded.
        dialog.reset();
        page->reset();
        dialog = std::make_unique<QWidget>();
        QLineEdit* edit = page->createWidget(dialog.get())->findChild<QLineEdit*>();
        QCOMPARE(edit->text(), QStringLiteral("example.org"));
        edit->setText("applied.org");
        invoke("readFormSetting");
        // Edits on a settings page are not stored until apply().
        QCOMPARE(setting("seenServer").toString(), QStringLiteral("example.org"));
        page->apply();
        invoke("readFormSetting");
        QCOMPARE(setting("seenServer").toString(), QStringLiteral("applied.org"));
        dialog.reset();
        panel.reset();
        // Once the panel is destroyed, its form id no longer answers value queries.
        QVERIFY(!d.declarativeUiBridge->getFormValue("ui.panel", "server"));
    }
};

QTEST_MAIN(TestUiPlugin)
#include "tst_uiplugin.moc"
