/*
 * Tests the find-references path. buildReferenceRows turns server locations (a URI plus an LSP
 * range) into ReferenceRows, each with a path, a path shown relative to a root, a line, a byte
 * column and the line's text, reading text through a URI callback. Header and log-line helpers
 * summarise the rows. LspReferencesPanel shows the rows in a QTreeWidget, grouping consecutive
 * rows by file, and hands an activated reference to a callback set with setOnActivate. displayPath
 * is checked separately, table-driven, for how a root prefix is stripped.
 */
#include <QtTest>

#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/ui/LspReferencesPanel.h"
#include "plugins/Ostrevane/ui/ReferenceRows.h"

using namespace ZOQ;
using lsp::Location;
using lsp::ReferenceRow;

namespace {

// Builds a location for a path with a one-character range starting at the given line and
// character.
Location at(const std::string& path, int line, int character)
{
    return Location{lsp::pathToFileUri(path), {line, character, line, character + 1}};
}

// Uses the path as the display path too, so the panel tests group and label rows by it.
ReferenceRow row(const std::string& path, int line, int column, const std::string& text)
{
    return ReferenceRow{path, path, line, column, text};
}

} // namespace

class TestReferences : public QObject {
    Q_OBJECT

private slots:
    void displayPathAgainstRoot_data();
    void displayPathAgainstRoot();
    void rowsTakeTheOpenBufferAndByteColumns();
    void rowsOfUnreadableFilesAndForeignUris();
    void headerAndLogLine();
    void panelGroupsConsecutiveFiles();
    void activatingRows();
};

void TestReferences::displayPathAgainstRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("shown");
    // Under the root, the root and its separator are removed.
    QTest::newRow("inside") << "/w/src/a.cpp"
                            << "/w"
                            << "src/a.cpp";
    QTest::newRow("outside") << "/other/b.cpp"
                             << "/w"
                             << "/other/b.cpp";
    QTest::newRow("root with slash") << "/w/src/a.cpp"
                                     << "/w/"
                                     << "src/a.cpp";
    // After the root, every following run of separators, slash or backslash, is skipped.
    QTest::newRow("doubled separators") << "/w//\\a.cpp"
                                        << "/w"
                                        << "a.cpp";
    // "/wx" shares the letters of "/w" but is not inside it, since the root must end at a
    // separator.
    QTest::newRow("prefix of a folder name") << "/wx/a.cpp"
                                             << "/w"
                                             << "/wx/a.cpp";
    // When nothing would remain after stripping the root, the full path is shown.
    QTest::newRow("the root itself") << "/w"
                                     << "/w"
                                     << "/w";
    QTest::newRow("root and separators only") << "/w//"
                                              << "/w"
                                              << "/w//";
    // An empty root leaves the path unchanged.
    QTest::newRow("no root") << "/w/a.cpp"
                             << ""
                             << "/w/a.cpp";
    // A root of "/" strips just the leading slash.
    QTest::newRow("filesystem root") << "/a.cpp"
                                     << "/"
                                     << "a.cpp";
}

void TestReferences::displayPathAgainstRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(lsp::displayPath(path.toStdString(), root.toStdString())), shown);
}

void TestReferences::rowsTakeTheOpenBufferAndByteColumns()
{
    // The open buffer differs from the file on disk, has a CR LF line and
    // multi-byte characters before the reference.
    const std::string a = "/w/src/a.cpp";
    const std::string buffer = "int x;\r\n  auto größe = f(); // €\r\nf();";
    int reads = 0;
    const auto textForUri = [&](const std::string& uri) {
        // Three locations in the same file lead to a single read, as checked below.
        ++reads;
        return uri == lsp::pathToFileUri(a) ? buffer : std::string();
    };
    // "  auto größe = " is 15 UTF-16 units and 17 bytes.
    const std::vector<ReferenceRow> rows = lsp::buildReferenceRows({at(a, 1, 15), at(a, 2, 0), at(a, 1, 999)}, "/w",
                                                                   textForUri);
    QCOMPARE(reads, 1);
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows[0].path, a);
    QCOMPARE(rows[0].displayPath, std::string("src/a.cpp"));
    QCOMPARE(rows[0].line, 1);
    QCOMPARE(rows[0].column, 17);
    // The line text ends before the CR of the CR LF line ending.
    QCOMPARE(rows[0].lineText, std::string("  auto größe = f(); // €"));
    QCOMPARE(rows[1].lineText, std::string("f();"));
    QCOMPARE(rows[1].column, 0);
    // Past the line's end: its end, before the CR.
    QCOMPARE(rows[2].column, int(std::string("  auto größe = f(); // €").size()));
}

void TestReferences::rowsOfUnreadableFilesAndForeignUris()
{
    // Every text read fails here, as for a file that cannot be read.
    const auto nothing = [](const std::string&) { return std::string(); };
    const std::vector<ReferenceRow> rows = lsp::buildReferenceRows(
        {Location{"untitled:1", {0, 0, 0, 1}}, at("/gone/b.cpp", 4, 7)}, "/w", nothing);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].path, std::string("/gone/b.cpp"));
    QCOMPARE(rows[0].line, 4);
    QCOMPARE(rows[0].column, 0);
    QCOMPARE(rows[0].lineText, std::string());

    // A server's negative line is the first line.
    const auto text = [](const std::string&) { return std::string("first\nsecond"); };
    const std::vector<ReferenceRow> clamped = lsp::buildReferenceRows({at("/w/a.cpp", -3, 2)}, "/w", text);
    QCOMPARE(clamped.size(), std::size_t(1));
    QCOMPARE(clamped[0].line, 0);
    QCOMPARE(clamped[0].lineText, std::string("first"));
}

void TestReferences::headerAndLogLine()
{
    // Both summaries have a wording of their own for no rows.
    QCOMPARE(lsp::referencesHeader({}), QStringLiteral("No references found"));
    QCOMPARE(lsp::referencesLogLine({}), std::string("LSP: no references found."));
    const std::vector<ReferenceRow> rows = {row("/a", 0, 0, ""), row("/b", 1, 0, ""), row("/a", 2, 0, "")};
    QCOMPARE(lsp::referencesHeader(rows), QStringLiteral("Found 3 reference(s)"));
    // Three rows in /a, /b and /a count as two files.
    QCOMPARE(lsp::referencesLogLine(rows), std::string("LSP: 3 references across 2 file(s)."));
    QCOMPARE(lsp::distinctFileCount(rows), 2);
}

void TestReferences::panelGroupsConsecutiveFiles()
{
    lsp::LspReferencesPanel panel;
    panel.setHeader(QStringLiteral("Found 4 reference(s)"));
    panel.setResults({row("a.cpp", 0, 4, "  int f();  "), row("a.cpp", 9, 0, "f();"), row("b.cpp", 2, 1, " f();"),
                      row("a.cpp", 11, 2, "g(f());")});
    QCOMPARE(panel.headerLabel()->text(), QStringLiteral("Found 4 reference(s)"));
    QTreeWidget* tree = panel.tree();
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->topLevelItemCount(), 3);
    const QStringList files = {"a.cpp", "b.cpp", "a.cpp"};
    const QList<int> children = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* file = tree->topLevelItem(i);
        QCOMPARE(file->text(0), files[i]);
        QCOMPARE(file->childCount(), children[i]);
        QVERIFY(file->isExpanded());
        // File items carry no location data, which is what lets activation ignore them.
        QVERIFY(!file->data(0, Qt::UserRole).isValid());
    }
    QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
    // The label shows the 1-based line number and the line text with its surrounding blanks
    // trimmed.
    QCOMPARE(first->text(0), QStringLiteral("1: int f();"));
    // The path, the 0-based line and the byte column are stored in UserRole, UserRole + 1 and
    // UserRole + 2.
    QCOMPARE(first->data(0, Qt::UserRole).toString(), QStringLiteral("a.cpp"));
    QCOMPARE(first->data(0, Qt::UserRole + 1).toInt(), 0);
    QCOMPARE(first->data(0, Qt::UserRole + 2).toInt(), 4);
    QCOMPARE(tree->topLevelItem(2)->child(0)->text(0), QStringLiteral("12: g(f());"));

    // Empty results clear the tree.
    panel.setResults({});
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void TestReferences::activatingRows()
{
    lsp::LspReferencesPanel panel;
    panel.setResults({row("/w/a.cpp", 3, 5, "x"), row("/w/b.cpp", 7, 2, "y")});
    QTreeWidget* tree = panel.tree();
    QTreeWidgetItem* reference = tree->topLevelItem(1)->child(0);

    // Before a receiver is set nothing happens.
    emit tree->itemActivated(reference, 0);

    QList<std::tuple<std::string, int, int>> opened;
    panel.setOnActivate([&](const std::string& path, int line, int column) { opened.append({path, line, column}); });
    // A file item and a null item are ignored, even with a receiver set.
    emit tree->itemActivated(tree->topLevelItem(0), 0);
    emit tree->itemActivated(nullptr, 0);
    QVERIFY(opened.isEmpty());

    // A real activation: the row is current and Return is pressed.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    tree->setFocus();
    tree->setCurrentItem(reference);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    // The callback receives the path, line and column stored on the reference item.
    QCOMPARE(opened[0], std::make_tuple(std::string("/w/b.cpp"), 7, 2));
}

QTEST_MAIN(TestReferences)
#include "tst_references.moc"
