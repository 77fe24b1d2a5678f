// A second language through a server from npm: bash-language-server, which
// scripts/bootstrap.sh installs into .cache/lsp-servers, serves a shell
// script opened in the real window with the plug-in: found on the search
// path, started with the shipped definition, shown in the segment, answering
// document symbols through the host and going to a function's definition.
#include "plugins/Ostrevane/plugin/LspPluginWindow.h"

#include "editor/IEditorView.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

constexpr int kServerWaitMs = 60000;
const QString kServerFolder = zoqtest::sourcePath("/.cache/lsp-servers/node_modules/.bin");

} // namespace

class TestOstrevaneNpmServer : public QObject {
    Q_OBJECT

    lsptest::Session session;
    QString script;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(kServerFolder + "/bash-language-server").isExecutable(),
                 "bash-language-server is not installed: run scripts/bootstrap.sh");
        QVERIFY2(!QStandardPaths::findExecutable("node").isEmpty(), "node is not installed (Debian package nodejs)");
        session.prepare();
        qputenv("PATH", kServerFolder.toUtf8() + ":" + qgetenv("PATH"));
        const QString project = session.sandbox.filePath("scripts");
        QDir().mkpath(project + "/.git");
        script = project + "/tool.sh";
        plugintest::write(script, "#!/bin/sh\ngreet() {\n  echo \"hello $1\"\n}\n\ngreet world\n");
        session.open(openingFiles({script}));
    }
    void cleanupTestCase()
    {
        session.close();
        QTRY_VERIFY2_WITH_TIMEOUT(lsptest::liveDescendants().isEmpty(),
                                  qPrintable(lsptest::liveDescendants().join(", ")), 10000);
    }

    void servesAShellScript();
};

void TestOstrevaneNpmServer::servesAShellScript()
{
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: shell ✓"), kServerWaitMs);
    QVERIFY2(session.logger.has("Started shell language server (bash-language-server): " + kServerFolder
                                + "/bash-language-server start"),
             qPrintable(session.logger.all()));
    const std::uint64_t doc = session.editor().activeDocument();
    QCOMPARE(session.editor().filePath(doc).value_or(""), script.toStdString());

    // The document's symbols, asked as the palette asks: through the host.
    std::vector<std::string> names;
    bool answered = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!names.empty())
                return true;
            if (!answered) {
                answered = true;
                session.host().requestDocumentSymbols({doc, "shellscript"},
                                                      [&](std::vector<plugin::SymbolInfo> symbols) {
                                                          for (const plugin::SymbolInfo& symbol : symbols)
                                                              names.push_back(symbol.name);
                                                          answered = false; // ask again while empty
                                                      });
            }
            return false;
        },
        kServerWaitMs));
    QCOMPARE(names, std::vector<std::string>{"greet"});

    // Go to Definition from the call jumps to the function.
    const std::string text = session.editor().text(doc);
    const std::int64_t call = std::int64_t(text.rfind("greet")) + 2;
    session.editor().setSelection(doc, {call, call});
    session.codeNavigation("Go to Definition")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(session.editor().caret(doc).line, std::int64_t(1), kServerWaitMs);
    QCOMPARE(session.editor().caret(doc).column, std::int64_t(0));
}

QTEST_MAIN(TestOstrevaneNpmServer)
#include "tst_npmserver.moc"
