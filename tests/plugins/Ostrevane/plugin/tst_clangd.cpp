// The language server plug-in in the real window with Debian's clangd on a
// CMake project that has its compile_commands.json: the start-up log lines,
// a diagnostic for a broken line and the status segment; F12, Shift+F12 and
// Alt+Shift+F pressed in the real editor view go to a definition in another
// file, fill the References dock and format the document (a second run
// changes nothing). Closing the window leaves no clangd behind.
#include "plugins/Ostrevane/plugin/LspPluginWindow.h"

#include <functional>

#include <QDockWidget>
#include <QProcess>
#include <QTreeWidget>

#include "editor/IEditorView.h"

using namespace ZOQ;

namespace {

constexpr int kClangdWaitMs = 60000;

} // namespace

class TestOstrevaneClangd : public QObject {
    Q_OBJECT

    lsptest::Session session;
    QString project;

    std::uint64_t documentFor(const QString& name)
    {
        for (const std::uint64_t id : session.editor().openDocuments()) {
            if (session.editor().filePath(id).value_or("") == (project + "/" + name).toStdString())
                return id;
        }
        return 0;
    }
    QString activePath() const
    {
        return QString::fromStdString(session.editor().filePath(session.editor().activeDocument()).value_or(""));
    }
    std::vector<plugin::Diagnostic> shown(std::uint64_t doc)
    {
        return session.window->privateState()->diagnosticsService->merged(doc);
    }
    // The key as the user presses it in the active document's view.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        session.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(session.window.get()));
        session.window->currentEditor()->grabFocus();
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key, modifiers);
    }
    // A loaded machine can keep clangd's first answer past the request's
    // time-out, which answers empty: press again, as a user would.
    bool pressUntil(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            press(key, modifiers);
            if (QTest::qWaitFor(done, 20000))
                return true;
        }
        return false;
    }
    // The caret right after the first occurrence of the text, in the active document.
    void caretAfter(std::uint64_t doc, const std::string& needle)
    {
        const std::size_t at = session.editor().text(doc).find(needle);
        QVERIFY2(at != std::string::npos, needle.c_str());
        const std::int64_t offset = std::int64_t(at + needle.size());
        session.editor().setActiveDocument(doc);
        session.editor().setSelection(doc, {offset, offset});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("clangd").isEmpty(),
                 "clangd is not installed (Debian package clangd)");
        QVERIFY2(!QStandardPaths::findExecutable("cmake").isEmpty(), "cmake is not installed");
        session.prepare();
        project = session.sandbox.filePath("demo");
        plugintest::write(project + "/CMakeLists.txt", "cmake_minimum_required(VERSION 3.13)\nproject(demo CXX)\n"
                                                       "add_executable(demo main.cpp other.cpp)\n");
        plugintest::write(project + "/main.cpp", "int twice(int v);\nint main() { return twice(2); }\nint x = ;\n");
        plugintest::write(project + "/other.cpp", "int twice(int v) { return v * 2; }\n");
        plugintest::write(project + "/messy.cpp", "int  thrice( int v ){return v*3;}\n");
        QProcess cmake;
        cmake.start("cmake", {"-S", project, "-B", project + "/build", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"});
        QVERIFY(cmake.waitForFinished(120000));
        QCOMPARE(cmake.exitCode(), 0);
        QVERIFY(QFileInfo::exists(project + "/build/compile_commands.json"));
        session.open(openingFiles({project + "/other.cpp", project + "/main.cpp"}));
    }
    void cleanupTestCase()
    {
        session.close();
        QTRY_VERIFY2_WITH_TIMEOUT(lsptest::liveDescendants().isEmpty(),
                                  qPrintable(lsptest::liveDescendants().join(", ")), 10000);
    }

    void startsClangdAndShowsTheDiagnosticAndTheSegment();
    void f12GoesToTheDefinitionInAnotherFile();
    void shiftF12FillsTheReferencesDock();
    void altShiftFFormatsAndASecondRunChangesNothing();
};

void TestOstrevaneClangd::startsClangdAndShowsTheDiagnosticAndTheSegment()
{
    QVERIFY(session.logger.has("LSP: searching for language servers on: "));
    QVERIFY(session.logger.has("LSP provider plugin initialised."));
    const std::uint64_t main = documentFor("main.cpp");
    QVERIFY(main != 0);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(main).empty(), kClangdWaitMs);
    const plugin::Diagnostic first = shown(main).front();
    QCOMPARE(first.severity, plugin::DiagnosticSeverity::Error);
    // On the third line, "int x = ;".
    const std::string text = session.editor().text(main);
    QVERIFY(first.start >= std::int64_t(text.find("int x")));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: cpp ✓"), kClangdWaitMs);
    QCOMPARE(session.logger.count("Started cpp language server (clangd)"), 1);
    QVERIFY(session.logger.has("--compile-commands-dir=" + project + "/build"));
    QVERIFY(session.codeNavigation("Go to Definition")->isEnabled());
}

void TestOstrevaneClangd::f12GoesToTheDefinitionInAnotherFile()
{
    const std::uint64_t main = documentFor("main.cpp");
    caretAfter(main, "return tw");
    QTRY_VERIFY_WITH_TIMEOUT(session.codeNavigation("Go to Definition")->isEnabled(), kClangdWaitMs);
    QVERIFY(pressUntil(Qt::Key_F12, Qt::NoModifier, [this] { return activePath() == project + "/other.cpp"; }));
    const std::uint64_t other = session.editor().activeDocument();
    QCOMPARE(session.editor().caret(other).line, std::int64_t(0));
    QCOMPARE(session.editor().caret(other).column, std::int64_t(4)); // "int |twice"
}

void TestOstrevaneClangd::shiftF12FillsTheReferencesDock()
{
    const std::uint64_t main = documentFor("main.cpp");
    caretAfter(main, "return tw");
    auto* dock = session.window->findChild<QDockWidget*>("org.zoq.lsp.references");
    QVERIFY(dock);
    QVERIFY(!dock->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(session.codeNavigation("Find References")->isEnabled(), kClangdWaitMs);
    // The panel is made when the first references are shown.
    QVERIFY(!dock->findChild<QTreeWidget*>("referencesTree"));
    QTreeWidget* tree = nullptr;
    const auto rows = [&tree] {
        int count = 0;
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            count += tree->topLevelItem(i)->childCount();
        return count;
    };
    // The declaration and the call in main.cpp, the definition in other.cpp.
    QVERIFY(pressUntil(Qt::Key_F12, Qt::ShiftModifier, [&] {
        tree = dock->findChild<QTreeWidget*>("referencesTree");
        return dock->isVisible() && rows() == 3;
    }));
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItemCount(), 2);
    auto* header = dock->findChild<QLabel*>("referencesHeader");
    QVERIFY(header);
    QVERIFY2(header->text().contains('3'), qPrintable(header->text()));
}

void TestOstrevaneClangd::altShiftFFormatsAndASecondRunChangesNothing()
{
    QVERIFY(session.openFile(project + "/messy.cpp") != 0);
    const std::uint64_t messy = session.editor().activeDocument();
    const std::string before = session.editor().text(messy);
    QTRY_VERIFY_WITH_TIMEOUT(session.editEntry("Format Document")->isEnabled(), kClangdWaitMs);
    press(Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(session.editor().text(messy) != before, kClangdWaitMs);
    const std::string formatted = session.editor().text(messy);
    QCOMPARE(formatted, std::string("int thrice(int v) { return v * 3; }\n"));

    press(Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier);
    QTest::qWait(3000);
    QCOMPARE(session.editor().text(messy), formatted);
}

QTEST_MAIN(TestOstrevaneClangd)
#include "tst_clangd.moc"
