/*
 * Tests the language server hover, signature help, symbol and completion providers, used alone or
 * through the plugin host registries, against a fake manager. The fake records each request as a
 * short string and keeps its callback, so the test decides when the server answers and with what.
 * Most tests cover the completion provider's single outstanding request. A manual request sends
 * one call, and later requests for the same word wait for it. The answer is kept, served to later
 * gathers on the same document and word, and makes the editor re-trigger completion. Server state
 * changes, a give-up time read from an injected clock, and explicit forgetting all release the
 * wait.
 */
#include <QtTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pluginhost/CompletionRegistry.h"
#include "pluginhost/HoverRegistry.h"
#include "pluginhost/SignatureHelpRegistry.h"
#include "pluginhost/SymbolRegistry.h"
#include "plugins/Ostrevane/providers/LspProviders.h"
#include "tests/plugins/Ostrevane/providers/FakeProviderManager.h"
#include "tests/plugins/Ostrevane/status/LspFakes.h"

using namespace ZOQ;
using lsp::LspCompletionProvider;
using lsptest::entry;

namespace {

// Collects log messages instead of printing them. The member in TestProviders is never cleared, so
// the empty check at the end of the manual completion test also covers what earlier tests logged
// through it.
class QuietLogger final : public plugin::ILogger {
public:
    void log(plugin::LogLevel, std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

// Fixes languageId to "cpp", so only document, position, prefix and manual vary. The tests show
// that only manual requests make the provider ask the server; typing alone is answered from a kept
// answer or not at all.
plugin::CompletionRequest completionAt(std::uint64_t doc, std::int64_t position, std::string prefix, bool manual)
{
    plugin::CompletionRequest request;
    request.doc = doc;
    request.position = position;
    request.prefix = std::move(prefix);
    request.manual = manual;
    request.languageId = "cpp";
    return request;
}

// Puts just the item texts in a QStringList, so a whole completion result can be compared in one
// QCOMPARE.
QStringList textsOf(const std::vector<plugin::CompletionItem>& items)
{
    QStringList texts;
    for (const plugin::CompletionItem& item : items)
        texts << QString::fromStdString(item.text);
    return texts;
}

} // namespace

class TestProviders : public QObject {
    Q_OBJECT

    QuietLogger logger;

private slots:
    // The registry forwards to the provider, which asks the manager; the fake records "hover 3 17"
    // from the document and position. Nothing is shown until the test calls the stored callback in
    // hovers, which stands for the server's later reply.
    void hoverGoesToTheManagerAndBack()
    {
        lsptest::FakeProviderManager manager;
        lsp::LspHoverProvider provider;
        provider.setManager(&manager);
        plugin_host::detail::HoverRegistry registry(logger);
        const plugin::HoverProviderToken token = registry.registerProvider(provider, 100);
        std::vector<std::string> shown;
        registry.requestHover({3, 17, "cpp"}, [&shown](std::string text) { shown.push_back(std::move(text)); });
        QCOMPARE(manager.calls, std::vector<std::string>{"hover 3 17"});
        QVERIFY(shown.empty()); // the server answers later
        manager.hovers.front()("int x");
        QCOMPARE(shown, std::vector<std::string>{"int x"});
    }

    // The answer's label and span must reach the registry's caller unchanged. In "int add(int a,
    // int b)", offsets 15 to 20 cover "int b" when the end is exclusive.
    void signatureHelpKeepsTheParameterSpan()
    {
        lsptest::FakeProviderManager manager;
        lsp::LspSignatureProvider provider;
        provider.setManager(&manager);
        plugin_host::detail::SignatureHelpRegistry registry(logger);
        const plugin::SignatureHelpProviderToken token = registry.registerProvider(provider);
        std::optional<plugin::SignatureHelp> shown;
        registry.requestSignatureHelp({4, 30, "cpp"}, [&shown](plugin::SignatureHelp help) { shown = help; });
        QCOMPARE(manager.calls, std::vector<std::string>{"signature 4 30"});
        manager.signatures.front()(lsp::SignatureHelpResult{"int add(int a, int b)", 15, 20});
        QVERIFY(shown);
        QCOMPARE(QString::fromStdString(shown->label), QStringLiteral("int add(int a, int b)"));
        QCOMPARE(shown->highlightStart, 15);
        QCOMPARE(shown->highlightEnd, 20);
    }

    // Both requests are recorded in order, and their callbacks sit in symbols[0] and symbols[1],
    // so each reply is played back separately. Each list must reach its own keep call whole,
    // giving answer sizes 1 and 2.
    void symbolsOfADocumentAndTheWorkspace()
    {
        lsptest::FakeProviderManager manager;
        lsp::LspSymbolProvider provider;
        provider.setManager(&manager);
        plugin_host::detail::SymbolRegistry registry(logger);
        const plugin::SymbolProviderToken token = registry.registerProvider(provider);
        std::vector<std::vector<plugin::SymbolInfo>> answers;
        auto keep = [&answers](std::vector<plugin::SymbolInfo> symbols) { answers.push_back(std::move(symbols)); };
        registry.requestDocumentSymbols({5, "cpp"}, keep);
        registry.requestWorkspaceSymbols({"Widget"}, keep);
        QCOMPARE(manager.calls, (std::vector<std::string>{"documentSymbols 5", "workspaceSymbols Widget"}));
        plugin::SymbolInfo symbol;
        symbol.name = "main";
        symbol.kind = 12;
        manager.symbols[0]({symbol});
        manager.symbols[1]({symbol, symbol});
        QCOMPARE(answers.size(), std::size_t(2));
        QCOMPARE(answers[0].size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(answers[0][0].name), QStringLiteral("main"));
        QCOMPARE(answers[1].size(), std::size_t(2));
    }

    // No manager is set, so each of the four callback requests must be answered synchronously with
    // empty values. answered reaching 4 before the completion check proves none of them waited.
    // Completion returns nothing and leaves no request pending.
    void withoutAManagerEveryRequestIsAnsweredEmptyAtOnce()
    {
        lsp::LspHoverProvider hover;
        lsp::LspSignatureProvider signature;
        lsp::LspSymbolProvider symbols;
        LspCompletionProvider completion;
        int answered = 0;
        hover.requestHover({1, 2, {}}, [&](std::string text) {
            QVERIFY(text.empty());
            ++answered;
        });
        signature.requestSignatureHelp({1, 2, {}}, [&](plugin::SignatureHelp help) {
            QVERIFY(help.label.empty());
            QCOMPARE(help.highlightStart, 0);
            QCOMPARE(help.highlightEnd, 0);
            ++answered;
        });
        symbols.requestDocumentSymbols({1, {}}, [&](std::vector<plugin::SymbolInfo> list) {
            QVERIFY(list.empty());
            ++answered;
        });
        symbols.requestWorkspaceSymbols({"x"}, [&](std::vector<plugin::SymbolInfo> list) {
            QVERIFY(list.empty());
            ++answered;
        });
        QCOMPARE(answered, 4);
        QVERIFY(completion.complete(completionAt(1, 10, "ab", true)).empty());
        QVERIFY(!completion.pending());
    }

    // Trace: "pri" at 120 sends one call. "prin" at 121 continues the same word while that call is
    // outstanding, so no second call goes out. The answer then re-triggers completion on document
    // 1 once. A non-manual gather for "print" at 122 is served from the kept answer without asking
    // again.
    void aManualRequestAsksOnceAndTheAnswerIsShownForItsWord()
    {
        lsptest::FakeProviderManager manager;
        lsptest::FakeEditorService editor;
        LspCompletionProvider provider;
        provider.setManager(&manager);
        provider.setEditor(&editor);
        plugin_host::detail::CompletionRegistry registry(logger);
        const plugin::CompletionProviderToken token = registry.registerProvider(provider);

        QVERIFY(registry.gather(completionAt(1, 120, "pri", true)).empty());
        QCOMPARE(manager.calls, std::vector<std::string>{"completion 1 120"});
        // The same word one key later, while the first is outstanding: nothing more is sent.
        QVERIFY(registry.gather(completionAt(1, 121, "prin", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(1));
        QVERIFY(editor.completionTriggers.empty());

        // The first answer has a detail field and the second has an empty second field. The
        // expected texts show that an empty second field falls back to the first, giving "printf".
        manager.answerCompletion(
            {entry("print", "print(", "builtin"), entry("printf", ""), entry("private", "private", "keyword")});
        QCOMPARE(editor.completionTriggers, std::vector<std::uint64_t>{1});
        const std::vector<plugin::CompletionItem> items = registry.gather(completionAt(1, 122, "print", false));
        // Items keep the order of the server's answer.
        QCOMPARE(textsOf(items), (QStringList{"print(", "printf", "private"}));
        QCOMPARE(QString::fromStdString(items[0].detail), QStringLiteral("builtin"));
        for (const plugin::CompletionItem& item : items)
            QCOMPARE(item.kind, 3);
        QCOMPARE(manager.calls.size(), std::size_t(1)); // answered from the kept answer

        // Another document at the same place, or another word, does not use it.
        QVERIFY(registry.gather(completionAt(2, 122, "print", false)).empty());
        QVERIFY(registry.gather(completionAt(1, 140, "x", false)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(1));
        QVERIFY(logger.lines.empty());
    }

    // A non-manual request with no kept answer is answered empty and starts no request.
    void typingAloneNeverAsksTheServer()
    {
        lsptest::FakeProviderManager manager;
        LspCompletionProvider provider;
        provider.setManager(&manager);
        QVERIFY(provider.complete(completionAt(1, 10, "fo", false)).empty());
        QVERIFY(manager.calls.empty());
        QVERIFY(!provider.pending());
    }

    // An empty answer ends the wait and is stored, but it does not re-trigger completion in the
    // editor. "zzz" at 11 continues "zz" and is served from it with no new call. "q" at 20 is a
    // new word, so a second call is sent.
    void anEmptyAnswerIsKeptButNotShown()
    {
        lsptest::FakeProviderManager manager;
        lsptest::FakeEditorService editor;
        LspCompletionProvider provider;
        provider.setManager(&manager);
        provider.setEditor(&editor);
        QVERIFY(provider.complete(completionAt(1, 10, "zz", true)).empty());
        manager.answerCompletion({});
        QVERIFY(editor.completionTriggers.empty());
        QVERIFY(!provider.pending());
        // Asking again at the same word is answered from the empty answer.
        QVERIFY(provider.complete(completionAt(1, 11, "zzz", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(1));
        // Another word asks again.
        QVERIFY(provider.complete(completionAt(1, 20, "q", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(2));
    }

    void aRequestDroppedWithItsServerDoesNotBlockCompletion()
    {
        lsptest::FakeProviderManager manager;
        lsptest::FakeEditorService editor;
        LspCompletionProvider provider;
        provider.setManager(&manager);
        provider.setEditor(&editor);
        QVERIFY(provider.complete(completionAt(1, 50, "ve", true)).empty());
        QVERIFY(provider.pending());
        // The server exits: its client drops the request without an answer.
        manager.dropCompletions();
        QVERIFY(provider.complete(completionAt(1, 50, "ve", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(1)); // still waiting, as long as nobody says otherwise

        // Restarting releases the outstanding request. Starting and Ready then change nothing, and
        // the next manual request sends a second call.
        provider.serverStateChanged(lsp::ServerState::Restarting);
        QVERIFY(!provider.pending());
        provider.serverStateChanged(lsp::ServerState::Starting);
        provider.serverStateChanged(lsp::ServerState::Ready);
        QVERIFY(provider.complete(completionAt(1, 50, "ve", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(2));
        manager.answerCompletion({entry("vector", "vector")});
        QCOMPARE(editor.completionTriggers, std::vector<std::uint64_t>{1});
        QCOMPARE(textsOf(provider.complete(completionAt(1, 50, "ve", false))), QStringList{"vector"});

        // A server that gives up, or a running one reporting again, behaves the same way.
        QVERIFY(provider.complete(completionAt(1, 90, "ab", true)).empty());
        // A Ready report while a request is outstanding leaves it pending; the Failed report that
        // follows releases it.
        provider.serverStateChanged(lsp::ServerState::Ready);
        QVERIFY(provider.pending());
        provider.serverStateChanged(lsp::ServerState::Failed);
        QVERIFY(!provider.pending());
    }

    // The clock starts at 1000, so the request is given up exactly when the clock reaches 1000 +
    // kGiveUpAfterMs. One millisecond earlier, the same manual request still waits. At that point
    // it sends a second call and becomes pending again.
    void aRequestNobodyAnswersIsGivenUpAfterTheRequestTimeOut()
    {
        lsptest::FakeProviderManager manager;
        LspCompletionProvider provider;
        std::int64_t now = 1000;
        provider.setClock([&now] { return now; });
        provider.setManager(&manager);
        QVERIFY(provider.complete(completionAt(1, 50, "ve", true)).empty());
        manager.dropCompletions();
        now += LspCompletionProvider::kGiveUpAfterMs - 1;
        QVERIFY(provider.complete(completionAt(1, 50, "ve", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(1));
        now += 1;
        QVERIFY(provider.complete(completionAt(1, 50, "ve", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(2));
        QVERIFY(provider.pending());
    }

    void aLateAnswerOfAGivenUpRequestKeepsTheNewerOneWaiting()
    {
        lsptest::FakeProviderManager manager;
        LspCompletionProvider provider;
        provider.setManager(&manager);
        QVERIFY(provider.complete(completionAt(1, 10, "al", true)).empty());
        // After forgetting the first request, the provider accepts a new manual request at once.
        provider.forgetPendingRequest();
        QVERIFY(provider.complete(completionAt(1, 30, "be", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(2));

        // The first answer goes to the given-up request. Its entries are kept and served for "al"
        // at 10, but the newer request stays pending, so the manual "ga" at 60 still sends
        // nothing.
        manager.answerCompletion({entry("alpha", "alpha")}); // the given-up one
        QVERIFY(provider.pending());
        QCOMPARE(textsOf(provider.complete(completionAt(1, 10, "al", false))), QStringList{"alpha"});
        QVERIFY(provider.complete(completionAt(1, 60, "ga", true)).empty());
        QCOMPARE(manager.calls.size(), std::size_t(2)); // the newer one is still outstanding

        // Only the newer request's answer clears pending. "bet" at 31 continues "be", so it is
        // served from that answer.
        manager.answerCompletion({entry("beta", "beta")});
        QVERIFY(!provider.pending());
        QCOMPARE(textsOf(provider.complete(completionAt(1, 31, "bet", false))), QStringList{"beta"});
    }

    // The manager calls back inside the request, so complete returns the entries directly. The
    // editor is not asked to re-trigger, and nothing is left pending.
    void aManagerThatAnswersAtOnceIsShownWithoutAskingTheEditorAgain()
    {
        lsptest::FakeProviderManager manager;
        manager.answerAtOnce = true;
        manager.immediateEntries = {entry("size", "size()")};
        lsptest::FakeEditorService editor;
        LspCompletionProvider provider;
        provider.setManager(&manager);
        provider.setEditor(&editor);
        QCOMPARE(textsOf(provider.complete(completionAt(1, 8, "si", true))), QStringList{"size()"});
        QVERIFY(editor.completionTriggers.empty());
        QVERIFY(!provider.pending());
    }

    // The provider is destroyed while its request is outstanding. The later answer must be
    // discarded without reaching the editor or the destroyed provider.
    void anAnswerAfterTheProviderIsGoneIsDropped()
    {
        lsptest::FakeProviderManager manager;
        lsptest::FakeEditorService editor;
        {
            LspCompletionProvider provider;
            provider.setManager(&manager);
            provider.setEditor(&editor);
            QVERIFY(provider.complete(completionAt(1, 8, "si", true)).empty());
        }
        manager.answerCompletion({entry("size", "size")});
        QVERIFY(editor.completionTriggers.empty());
    }
};

QTEST_MAIN(TestProviders)
#include "tst_providers.moc"
