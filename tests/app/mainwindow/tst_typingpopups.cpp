// Typing with the completion list or a call tip open: real key events into
// the real view of a shown window, with a plug-in that offers a snippet row,
// expands it and answers signature help at once.
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "ScintillaEditBase.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "plugin/ICompletionRegistry.h"
#include "plugin/IEditorService.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugin/ISignatureHelpRegistry.h"
#include "plugin/ISnippetSessionService.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// The window under test, whose caret the snippet provider reads.
MainWindow* g_window = nullptr;

// One plug-in object serves as the completion, signature-help and snippet-expansion provider at
// once. initialize registers it with all three registries and keeps the returned tokens in
// members. shutdown replaces each token with a default one.
class TypingAidsPlugin final : public plugin::IPlugin,
                               public plugin::ICompletionProvider,
                               public plugin::ISignatureHelpProvider,
                               public plugin::ISnippetExpansionProvider {
public:
    plugin::PluginInfo info() const override
    {
        return {"org.test.typingaids", "Typing aids", "1.0", "Test", "Snippets and signatures."};
    }
    bool initialize(plugin::IPluginContext& context) override
    {
        // Kept for expansionAt, which reads the characters before the caret through it.
        editor = &context.editorService();
        completionToken = context.completionRegistry().registerProvider(*this);
        signatureToken = context.signatureHelpRegistry().registerProvider(*this);
        snippetToken = context.snippetSessionService().registerExpansionProvider(*this);
        return true;
    }
    void shutdown() override
    {
        completionToken = {};
        signatureToken = {};
        snippetToken = {};
    }

    std::vector<plugin::CompletionItem> complete(plugin::CompletionRequest const& request) override
    {
        // rfind(prefix, 0) == 0 holds when "loop" starts with the prefix. The size test stops
        // offering the full word: "lo" gives the one row, while "loop", "x" and "loops" give none.
        // An empty prefix also matches, so it offers "loop".
        if (std::string("loop").rfind(request.prefix, 0) == 0 && request.prefix.size() < 4)
            return {{"loop", "a loop", 4}};
        return {};
    }
    // Answered before the request returns, from inside the typing.
    void requestSignatureHelp(plugin::SignatureHelpRequest const&,
                              std::function<void(plugin::SignatureHelp)> reply) override
    {
        // Every request gets the same tip text, whatever the caret position.
        reply({"call(first, second)", 5, 10});
    }
    // "loop" before the caret becomes "for (i; n)" with the tab stops i and n.
    std::optional<plugin::SnippetInsert> expansionAt(std::uint64_t doc) override
    {
        // The hook gets only a document id, so the caret comes from the current view of the global
        // window. Before a test sets g_window, or after cleanup clears it, the hook offers no
        // expansion.
        IEditorView* view = g_window ? g_window->currentEditor() : nullptr;
        if (!view)
            return std::nullopt;
        const std::int64_t caret = view->caretPosition().offset;
        // The caret < 4 guard keeps caret - 4 from going below zero. Then the four characters
        // ending at the caret must read "loop". Example: after "loop" is typed at the end of the
        // 29-byte words file, the caret is 33 and the range 29..33 is compared.
        if (caret < 4 || editor->textRange(doc, caret - 4, caret) != "loop")
            return std::nullopt;
        // Replaces the four characters of "loop" from caret - 4. In "for (i; n)", "i" sits at
        // offset 5 and "n" at offset 8, each one long; 10 is the inserted text's length.
        return plugin::SnippetInsert{caret - 4, 4, "for (i; n)", {{5, 1}, {8, 1}}, 10};
    }

private:
    plugin::IEditorService* editor = nullptr;
    plugin::CompletionProviderToken completionToken;
    plugin::SignatureHelpProviderToken signatureToken;
    plugin::SnippetProviderToken snippetToken;
};

// Each create call makes a new plug-in object.
class TypingAidsFactory final : public plugin::IPluginFactory {
public:
    std::unique_ptr<plugin::IPlugin> create() override { return std::make_unique<TypingAidsPlugin>(); }
};

// Wraps the recording host maker with a throwaway list. It then adds the in-process factory before
// the window gets the host, so the window's plug-ins include TypingAidsPlugin.
PluginHostMaker typingAidsHost()
{
    return [](MainWindow& window, plugin_host::PluginHostServices services) {
        auto host = recordingHostMaker(std::make_shared<QStringList>())(window, std::move(services));
        host->registerInProcessFactory(std::make_unique<TypingAidsFactory>());
        return host;
    };
}

// The Scintilla widget behind the view, so key clicks and SCI_ messages reach it directly.
ScintillaEditBase* widgetOf(IEditorView& view)
{
    return qobject_cast<ScintillaEditBase*>(view.nativeHost());
}

// Types a script into the focused view: plain characters as typed keys,
// <BS> <Esc> <Enter> <Tab> <Left> as those keys, and checks between them:
// <open>/<closed> for the completion list, <tip>/<notip> for the call tip.
// Gives what went wrong, or nothing.
QString typeScript(IEditorView& view, const QString& script)
{
    // Keys go to the widget itself rather than to the window, so the view's own key handling and
    // pop-ups see them.
    ScintillaEditBase* widget = widgetOf(view);
    for (qsizetype i = 0; i < script.size(); ++i) {
        // A '<' with no '>' after it is typed as a plain character. Any other '<' starts a token
        // that runs to the next '>'. Example: "no<open>t" types n and o, checks the list, then
        // types t. Plain characters go through toLatin1.
        if (script.at(i) != QLatin1Char('<') || script.indexOf(QLatin1Char('>'), i) < 0) {
            QTest::keyClick(widget, script.at(i).toLatin1());
            continue;
        }
        const qsizetype end = script.indexOf(QLatin1Char('>'), i);
        const QString token = script.mid(i + 1, end - i - 1);
        // i lands on the '>', so the loop's ++i resumes right after the token.
        i = end;
        // Built before the key is sent, so the quoted text is the view's text as it was before
        // this token. The offset is that of the closing '>'.
        const QString where = QStringLiteral("at <%1> (offset %2) of %3, text \"%4\"")
                                  .arg(token)
                                  .arg(i)
                                  .arg(script, QString::fromStdString(view.text()));
        // A check that holds, and any token not named here, does nothing and the loop moves on.
        if (token == QLatin1String("BS"))
            QTest::keyClick(widget, Qt::Key_Backspace);
        else if (token == QLatin1String("Esc"))
            QTest::keyClick(widget, Qt::Key_Escape);
        else if (token == QLatin1String("Enter"))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (token == QLatin1String("Tab"))
            QTest::keyClick(widget, Qt::Key_Tab);
        else if (token == QLatin1String("Left"))
            QTest::keyClick(widget, Qt::Key_Left);
        else if (token == QLatin1String("open") && !view.isCompletionActive())
            return QStringLiteral("list closed ") + where;
        else if (token == QLatin1String("closed") && view.isCompletionActive())
            return QStringLiteral("list open ") + where;
        else if (token == QLatin1String("tip") && widget->send(SCI_CALLTIPACTIVE) == 0)
            return QStringLiteral("no call tip ") + where;
        else if (token == QLatin1String("notip") && widget->send(SCI_CALLTIPACTIVE) != 0)
            return QStringLiteral("call tip shown ") + where;
    }
    // An empty string means every check in the script held.
    return {};
}

} // namespace

// Each test builds its own MainWindow on the stack over files written into dir. It points g_window
// at that window for the snippet provider, and cleanup clears the pointer again.
class TestTypingPopUps : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString fileWith(const QString& name, const QByteArray& text)
    {
        // The name, suffix included, is kept, so rows can choose between words.txt and main.cpp.
        const QString path = QDir(dir.path()).filePath(name);
        writeTextFile(path, text);
        return path;
    }

    // Returns false instead of failing, so callers wrap it in QVERIFY. Key events only reach an
    // exposed, focused window. The last step presses Ctrl+End and checks that the caret reached
    // the end of the text, which also proves the view takes keys.
    static bool showAndFocus(MainWindow& window)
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
        // Polls until focus lands on the view's widget, giving up after qWaitFor's default
        // timeout.
        if (!QTest::qWaitFor([view] { return QApplication::focusWidget() == view->nativeHost(); }))
            return false;
        QTest::keyClick(view->nativeHost(), Qt::Key_End, Qt::ControlModifier);
        return view->caretPosition().offset == view->length();
    }

private slots:
    // Points the program at the resources in the source tree and uses the program's settings
    // identity.
    void initTestCase()
    {
        useProgramSettingsIdentity();
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    }
    // Each test starts from empty settings.
    void init() { QSettings().clear(); }
    // The window is local to each test and gone once it returns, so the pointer is cleared before
    // the next test can build another.
    void cleanup() { g_window = nullptr; }

    void typingKeepsTheProgramAndTheText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("expected");

        // The completion rows are the words of this text, and every expected result is this text
        // plus what the script typed at its end.
        const QByteArray words = "noexcept values first second\n";
        // "no" matches "noexcept", so the list opens; "not" matches no word, so it closes.
        QTest::newRow("next letter empties the list") << "words.txt" << words << "no<open>t<closed>" << words + "not";
        QTest::newRow("last letter completes the only entry")
            << "words.txt" << words << "val<open>ues<closed>" << words + "values";
        // In main.cpp the list stays open at "not" and only closes at "notx", while in words.txt
        // it closes at "not".
        QTest::newRow("keywords re-shown, then emptied")
            << "main.cpp" << QByteArray("int main();\n") << "no<open>t<open>x<closed>"
            << QByteArray("int main();\nnotx");
        QTest::newRow("typing past the end of the word")
            << "words.txt" << words << "val<open>uesless<closed> va<open>" << words + "valuesless va";
        QTest::newRow("a separator with the list open")
            << "words.txt" << words << "no<open>.<closed>va<open> <closed>" << words + "no.va ";
        QTest::newRow("Backspace empties the prefix")
            << "words.txt" << words << "no<open><BS><BS><BS><closed><Enter>no<open>t<closed>" << words + "not";
        QTest::newRow("Escape, then typing on")
            << "words.txt" << words << "no<open><Esc><closed>t<closed>" << words + "not";
        // Enter with the list open inserts "noexcept" instead of a line break, and the next letter
        // follows it.
        QTest::newRow("Enter accepts, then typing on")
            << "words.txt" << words << "no<open><Enter><closed>s" << words + "noexcepts";
        // "(" closes the list and shows the plug-in's tip. Words typed inside the parentheses open
        // and close the list while the tip stays, and ")" hides the tip.
        QTest::newRow("an opening parenthesis shows the call tip over the list")
            << "words.txt" << words << "no<open>(<closed><tip>fi<open>rst<closed>,<tip> se<open>cond<closed>)<notip>"
            << words + "no(first, second)";
        QTest::newRow("a comma with the list open")
            << "words.txt" << words << "call(<tip>se<open>,<closed><tip>" << words + "call(se,)";
        // Tab on "lo" accepts "loop", which expands to "for (i; n)" with "i" selected. "va"
        // replaces it and opens the list, and Tab accepts "values". "ue" is typed, then Tab moves
        // to "n", and "no" replaces it. After Esc, Tab leaves the caret after ")", where "x"
        // lands.
        QTest::newRow("snippet tab stops with the list open")
            << "words.txt" << words << "lo<open><Tab><closed>va<open><Tab><closed>ue<Tab>no<open><Esc><Tab>x"
            << words + "for (valuesue; no)x";
        // Left puts the caret between the braces. Enter there puts the brace on its own line and
        // indents the new line by four spaces, and Enter after Esc keeps that indent.
        QTest::newRow("Enter between braces indents after the list")
            << "main.cpp" << QByteArray("int main() {}") << "<Left><Enter>no<open><Esc><Enter>ret"
            << QByteArray("int main() {\n    no\n    ret\n}");
    }
    void typingKeepsTheProgramAndTheText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, script);
        QFETCH(QByteArray, expected);

        MainWindow window(openingFiles({fileWith(name, text)}), typingAidsHost());
        // Set before any key, so expansionAt can find this window's view.
        g_window = &window;
        QVERIFY(showAndFocus(window));
        IEditorView& view = *window.currentEditor();
        const QString failure = typeScript(view, script);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Compared right after the last key, before the processEvents below.
        QCOMPARE(QByteArray::fromStdString(view.text()), expected);
        // The aids that run after the keys leave nothing behind.
        QCoreApplication::processEvents();
        QCOMPARE(QByteArray::fromStdString(view.text()), expected);
    }

    void typingInEitherViewOfOneDocument()
    {
        const QByteArray words = "noexcept values\n";
        MainWindow window(openingFiles({fileWith("shared.txt", words)}), typingAidsHost());
        g_window = &window;
        QVERIFY(showAndFocus(window));
        IEditorView* first = window.currentEditor();
        const std::uint64_t document = window.privateState()->activeDocumentId();
        // Shows the same document in group 1, which makes a second, distinct view current.
        QVERIFY(window.showDocumentInGroup(document, 1));
        IEditorView* second = window.currentEditor();
        QVERIFY(second && second != first);
        QTRY_COMPARE(QApplication::focusWidget(), second->nativeHost());
        // The new view's caret is not at the end, so Ctrl+End moves it there before typing.
        QTest::keyClick(second->nativeHost(), Qt::Key_End, Qt::ControlModifier);

        QString failure = typeScript(*second, "no<open>t<closed> val<open>ues<closed>");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        first->grabFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first->nativeHost());
        QTest::keyClick(first->nativeHost(), Qt::Key_End, Qt::ControlModifier);
        failure = typeScript(*first, " no<open>t<closed>");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The second view added "not values" after the newline, then the first view appended "
        // not", so completion worked in both views of the shared text.
        QCOMPARE(QByteArray::fromStdString(first->text()), words + "not values not");
        // Both views show one document, so their texts match.
        QCOMPARE(second->text(), first->text());
    }
};

QTEST_MAIN(TestTypingPopUps)
#include "tst_typingpopups.moc"
