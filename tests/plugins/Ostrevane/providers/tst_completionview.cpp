// Completion from a language server in the real window: real keys into a
// real view, the language provider registered by an in-process plug-in over
// the window's editor service, and a manager that answers when the test says.
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "editor/IEditorView.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Ostrevane/providers/LspProviders.h"
#include "tests/plugins/Ostrevane/providers/FakeProviderManager.h"

using namespace ZOQ;
using lsptest::entry;

namespace {

// Set by the test before it builds the window, because the factory's create takes no arguments;
// initialize reads it when the host makes the plug-in.
lsptest::FakeProviderManager* g_manager = nullptr;
// Points at the plug-in's own provider from initialize until shutdown, so the test can tell it of
// server state changes directly.
lsp::LspCompletionProvider* g_provider = nullptr;

class CompletionPlugin final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override
    {
        return {"org.test.lspcompletion", "Server completion", "1.0", "Test", "Completion from a server."};
    }
    bool initialize(plugin::IPluginContext& context) override
    {
        // The manager and editor service are set before registering, so the provider is complete
        // before the registry can call it.
        provider.setManager(g_manager);
        provider.setEditor(&context.editorService());
        token = context.completionRegistry().registerProvider(provider);
        g_provider = &provider;
        return true;
    }
    // Reverses initialize: the token goes first, then the provider's links, then the global, so
    // the test cannot reach a provider that is no longer wired.
    void shutdown() override
    {
        token = {};
        provider.setManager(nullptr);
        provider.setEditor(nullptr);
        g_provider = nullptr;
    }

private:
    lsp::LspCompletionProvider provider;
    plugin::CompletionProviderToken token;
};

class CompletionPluginFactory final : public plugin::IPluginFactory {
public:
    std::unique_ptr<plugin::IPlugin> create() override { return std::make_unique<CompletionPlugin>(); }
};

// The recording host that the fixture uses, plus this in-process factory, so the completion
// plug-in loads with the window.
PluginHostMaker completionHost()
{
    return [](MainWindow& window, plugin_host::PluginHostServices services) {
        auto host = recordingHostMaker(std::make_shared<QStringList>())(window, std::move(services));
        host->registerInProcessFactory(std::make_unique<CompletionPluginFactory>());
        return host;
    };
}

// Returns false at the first step that fails; Ctrl+End then puts the caret at the end, and success
// means the caret offset equals the document length.
bool showAndFocus(MainWindow& window)
{
    window.resize(1000, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    IEditorView* view = window.currentEditor();
    if (!view)
        return false;
    view->grabFocus();
    if (!QTest::qWaitFor([view] { return QApplication::focusWidget() == view->nativeHost(); }))
        return false;
    QTest::keyClick(view->nativeHost(), Qt::Key_End, Qt::ControlModifier);
    return view->caretPosition().offset == view->length();
}

// One key click per character, sent to the native widget so the editor's own key handling runs as
// it does for a user.
void typeText(IEditorView& view, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(view.nativeHost(), *c);
}

// Ctrl+Space asks for completion by hand rather than waiting for typing to trigger it.
void askForCompletion(IEditorView& view)
{
    QTest::keyClick(view.nativeHost(), Qt::Key_Space, Qt::ControlModifier);
}

} // namespace

class TestCompletionView : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { useProgramSettingsIdentity(); }
    // Each test starts from empty settings, so one test's choices cannot carry into another.
    void init() { QSettings().clear(); }

    void theServersAnswerOpensTheListAndARestartDoesNotBlockTheNext()
    {
        const QString path = QDir(dir.path()).filePath("main.txt");
        writeTextFile(path, "int main();\n");
        lsptest::FakeProviderManager manager;
        g_manager = &manager;
        // The plug-in initialises while the window is built, which is why g_manager is set first
        // and g_provider is checked straight after.
        MainWindow window(openingFiles({path}), completionHost());
        QVERIFY(g_provider);
        QVERIFY(showAndFocus(window));
        IEditorView& view = *window.currentEditor();
        const std::uint64_t doc = window.privateState()->activeDocumentId();

        typeText(view, "pri");
        askForCompletion(view);
        QCOMPARE(manager.completions.size(), std::size_t(1));
        QCOMPARE(manager.completions[0].doc, doc);
        // "int main();\n" is 12 characters and the caret sits at its end; typing "pri" moves it to
        // 12 + 3 = 15.
        QCOMPARE(manager.completions[0].offset, std::int64_t(15));
        QVERIFY(!view.isCompletionActive()); // no word of the text starts so

        // The server answers on a later turn of the event loop.
        QTimer::singleShot(0, [&manager] {
            // Return accepts the entry and inserts its insert text, so choosing "print" writes
            // "print(" rather than the label.
            manager.answerCompletion({entry("print", "print("), entry("private", "")});
        });
        QTRY_VERIFY(view.isCompletionActive());
        QTest::keyClick(view.nativeHost(), Qt::Key_Return);
        QVERIFY(!view.isCompletionActive());
        QCOMPARE(QByteArray::fromStdString(view.text()), QByteArray("int main();\nprint("));

        // A new word whose request is lost when the server exits and restarts.
        typeText(view, " ve");
        askForCompletion(view);
        QCOMPARE(manager.completions.size(), std::size_t(1));
        // The lost request is cleared here, so the count of 1 below can only come from a request
        // made after the restart.
        manager.dropCompletions();
        g_provider->serverStateChanged(lsp::ServerState::Restarting);
        g_provider->serverStateChanged(lsp::ServerState::Starting);
        // The provider goes through the full cycle a restart takes, ending ready to ask the new
        // server again.
        g_provider->serverStateChanged(lsp::ServerState::Ready);
        askForCompletion(view);
        QCOMPARE(manager.completions.size(), std::size_t(1));
        QTimer::singleShot(0, [&manager] { manager.answerCompletion({entry("vector", "vector")}); });
        QTRY_VERIFY(view.isCompletionActive());
        QTest::keyClick(view.nativeHost(), Qt::Key_Return);
        // The answer replaces the typed "ve", so the text ends in " vector" rather than "
        // vevector".
        QCOMPARE(QByteArray::fromStdString(view.text()), QByteArray("int main();\nprint( vector"));
        // Three requests in all: one at offset 15, one for "ve" that was dropped, and one after
        // the restart.
        QCOMPARE(manager.calls.size(), std::size_t(3));
        // The manager is a local of this test, so the global is cleared before the manager goes
        // out of scope.
        g_manager = nullptr;
    }
};

QTEST_MAIN(TestCompletionView)
#include "tst_completionview.moc"
