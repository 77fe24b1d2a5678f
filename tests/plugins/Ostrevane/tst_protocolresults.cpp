/*
 * Checks the parsers that turn the JSON text of language server responses into plain records
 * (hover, locations, formatting edits, workspace edits, completion, signature help and symbols),
 * plus diagnostics read from an already parsed array. Most slots feed hand-written JSON and
 * compare fields. The data-driven slots pair a _data table with a slot that fetches each row. The
 * last slot replays a recorded clangd session: recordedResults pulls each response's result out of
 * the framed message bodies, so the parsers are also checked against real server output.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "LspTestSupport.h"
#include "plugins/Ostrevane/wire/ProtocolResults.h"

using namespace ZOQ;
using lsp::LspRange;

namespace {

// The "result" of each recorded response, by id, as the client hands it on.
std::map<int, std::string> recordedResults()
{
    // Keyed by response id, so a later message with the same id overwrites an earlier one.
    std::map<int, std::string> results;
    for (const std::string& body : test::bodiesOf(test::readWhole(test::lspFixture("clangd-14-session.bin")))) {
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
        const QJsonValue result = message.value("result");
        // Messages without an id carry no response result and are skipped.
        if (!message.contains("id"))
            continue;
        // Only object and array results are re-serialised compactly. A null or scalar result
        // becomes an empty string, which is how the shutdown response ends up empty.
        const QByteArray text = result.isObject()  ? QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact)
                                : result.isArray() ? QJsonDocument(result.toArray()).toJson(QJsonDocument::Compact)
                                                   : QByteArray();
        results[message.value("id").toInt()] = text.toStdString();
    }
    return results;
}

} // namespace

class TestProtocolResults : public QObject {
    Q_OBJECT

private slots:
    void hover_data();
    void hover();
    void locations();
    void formattingEdits();
    void workspaceEdits();
    void completion();
    void signatureHelp_data();
    void signatureHelp();
    void symbols();
    void diagnostics();
    void emptyOrMalformedTextGivesTheEmptyRecord();
    void readsRecordedClangdResults();
};

// Each row gives the hover JSON, the expected joined contents and whether a range key was seen.
void TestProtocolResults::hover_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("contents");
    QTest::addColumn<bool>("hasRange");
    QTest::newRow("string") << QByteArray(R"j({"contents":"plain"})j") << "plain" << false;
    QTest::newRow("markup") << QByteArray(R"j({"contents":{"kind":"markdown","value":"**b**"}})j") << "**b**" << false;
    // Array pieces are joined with a blank line, and a piece in object form contributes its value.
    QTest::newRow("array joined by an empty line")
        << QByteArray(R"j({"contents":["first",{"language":"cpp","value":"int x"}]})j") << "first\n\nint x" << false;
    // Empty strings and objects with an empty value are skipped entirely, so "a" and "b" get one
    // separator, not three.
    QTest::newRow("empty pieces add no separator")
        << QByteArray(R"j({"contents":["","a",{"value":""},"b"]})j") << "a\n\nb" << false;
    // A range key that is present but null still sets hasRange, while the range itself stays
    // default.
    QTest::newRow("range null") << QByteArray(R"j({"contents":"x","range":null})j") << "x" << true;
    // A contents value that is neither a string, an object nor an array yields empty contents.
    QTest::newRow("contents of another type") << QByteArray(R"j({"contents":42})j") << "" << false;
}

void TestProtocolResults::hover()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, contents);
    QFETCH(bool, hasRange);
    const lsp::HoverResult hover = lsp::parseHover(json.toStdString());
    QCOMPARE(QString::fromStdString(hover.contents), contents);
    QCOMPARE(hover.hasRange, hasRange);
    // No row carries a real range, so the range must stay default in every case.
    QCOMPARE(hover.range, LspRange{});
}

void TestProtocolResults::locations()
{
    // A single Location object that is not wrapped in an array still yields one entry.
    const auto one = lsp::parseLocations(
        R"j({"uri":"file:///a.cpp","range":{"start":{"line":1,"character":2},"end":{"line":3,"character":4}}})j");
    QCOMPARE(one.size(), std::size_t(1));
    QCOMPARE(one[0].uri, std::string("file:///a.cpp"));
    QCOMPARE(one[0].range, (LspRange{1, 2, 3, 4}));

    // For LocationLink entries, targetSelectionRange is used when present and targetRange
    // otherwise. The entry with an empty uri and the non-object elements 5 and "text" are dropped,
    // leaving two.
    const auto links = lsp::parseLocations(
        R"j([{"targetUri":"file:///b","targetRange":{"start":{"line":9,"character":0},"end":{"line":9,"character":9}},)j"
        R"j("targetSelectionRange":{"start":{"line":9,"character":4},"end":{"line":9,"character":5}}},)j"
        R"j({"targetUri":"file:///c","targetRange":{"start":{"line":7,"character":1},"end":{"line":7,"character":2}}},)j"
        R"j({"uri":"","range":{}}, 5, "text"])j");
    QCOMPARE(links.size(), std::size_t(2));
    QCOMPARE(links[0].range, (LspRange{9, 4, 9, 5}));
    QCOMPARE(links[1].uri, std::string("file:///c"));
    QCOMPARE(links[1].range, (LspRange{7, 1, 7, 2}));
}

void TestProtocolResults::formattingEdits()
{
    // Empty text gives no edits, and so does a lone edit object that is not in an array.
    QVERIFY(lsp::parseFormattingEdits("").empty());
    QVERIFY(lsp::parseFormattingEdits(R"j({"newText":"x"})j").empty());
    // The bare 7 among the edits is skipped while both objects are kept.
    const auto edits = lsp::parseFormattingEdits(
        R"j([{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":3}},"newText":""},7,)j"
        R"j({"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":0}},"newText":"  "}])j");
    QCOMPARE(edits.size(), std::size_t(2));
    QCOMPARE(edits[0].newText, std::string()); // deletions are kept
    QCOMPARE(edits[1].range, (LspRange{1, 0, 1, 0}));
    QCOMPARE(edits[1].newText, std::string("  "));
}

void TestProtocolResults::workspaceEdits()
{
    const auto both = lsp::parseWorkspaceEdit(
        R"j({"documentChanges":[{"textDocument":{"uri":"file:///d","version":3},"edits":[{"newText":"n"}]},)j"
        R"j({"kind":"rename","oldUri":"file:///x","newUri":"file:///y"},)j"
        R"j({"textDocument":{"uri":"file:///e"},"edits":[]}],)j"
        R"j("changes":{"file:///c":[{"newText":"c"}]}})j");
    QCOMPARE(both.files.size(), std::size_t(2));
    QCOMPARE(both.files[0].uri, std::string("file:///d"));
    QCOMPARE(both.files[0].edits.size(), std::size_t(1));
    QCOMPARE(both.files[1].uri, std::string("file:///e"));
    QVERIFY(both.files[1].edits.empty());

    // A documentChanges list made only of resource operations gives no files.
    QVERIFY(lsp::parseWorkspaceEdit(R"j({"documentChanges":[{"kind":"rename","oldUri":"a","newUri":"b"}]})j")
                .files.empty());

    const auto changes = lsp::parseWorkspaceEdit(
        R"j({"changes":{"file:///z":[{"newText":"z"}],"file:///a":[{"newText":"a"},{"newText":"b"}],"":[]}})j");
    QCOMPARE(changes.files.size(), std::size_t(2));
    QCOMPARE(changes.files[0].uri, std::string("file:///a")); // by key
    QCOMPARE(changes.files[0].edits.size(), std::size_t(2));
    QCOMPARE(changes.files[1].uri, std::string("file:///z"));
}

void TestProtocolResults::completion()
{
    // Insert text is chosen as textEdit.newText, then a non-empty insertText, then the label;
    // "foo" has an empty insertText, so its label is used. The item with no label and the bare 4
    // are dropped, leaving three.
    const auto items = lsp::parseCompletion(
        R"j([{"label":"foo","insertText":""},{"detail":"nothing"},)j"
        R"j({"label":"bar","textEdit":{"newText":"bar()","range":{}},"kind":3,"detail":"int bar()"},)j"
        R"j({"label":"snip","insertText":"snip(${1:x})","insertTextFormat":2}, 4])j");
    QCOMPARE(items.size(), std::size_t(3));
    QCOMPARE(items[0].insertText, std::string("foo"));
    QCOMPARE(items[1].insertText, std::string("bar()"));
    QCOMPARE(items[1].kind, 3);
    QCOMPARE(items[1].detail, std::string("int bar()"));
    QCOMPARE(items[2].insertText, std::string("snip(${1:x})")); // verbatim

    // A CompletionList object is read through its items array, and a null result gives no items.
    const auto list = lsp::parseCompletion(R"j({"isIncomplete":true,"items":[{"label":"a"},{"label":"b"}]})j");
    QCOMPARE(list.size(), std::size_t(2));
    QVERIFY(lsp::parseCompletion("null").empty());
}

// Each row gives the help JSON, the expected active signature label, and the byte range of the
// active parameter within that label.
void TestProtocolResults::signatureHelp_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // activeSignature 5 points past the two signatures, so the first is used. activeParameter 1
    // selects "int b", found by searching the label, at bytes 11 to 16 of "add(int a, int b)".
    const QByteArray twoSignatures =
        R"j({"activeSignature":5,"activeParameter":1,"signatures":[)j"
        R"j({"label":"add(int a, int b)","parameters":[{"label":"int a"},{"label":"int b"}]},)j"
        R"j({"label":"add(double a)","parameters":[{"label":"double a"}]}]})j";
    QTest::newRow("active signature out of range uses the first")
        << twoSignatures << QByteArray("add(int a, int b)") << 11 << 16;
    // Array labels are UTF-16 offsets into the label and are converted to byte offsets; in ASCII
    // the two agree, so [2,7] covers "int a". In the next row, the emoji takes units 2 and 3 but
    // bytes 2 to 5, so the second parameter [8,11] ("é q") becomes bytes 10 to 14.
    QTest::newRow("offsets in an ASCII label")
        << QByteArray(R"j({"signatures":[{"label":"f(int a, int b)","parameters":[{"label":[2,7]}]}]})j")
        << QByteArray("f(int a, int b)") << 2 << 7;
    // U+1F600 is two UTF-16 units and four bytes; é one unit and two bytes.
    QTest::newRow("UTF-16 offsets become byte offsets")
        << QByteArray(R"j({"signatures":[{"label":"f(\ud83d\ude00 p, \u00e9 q)","parameters":[{"label":[2,6]},)j"
                      R"j({"label":[8,11]}],"activeParameter":1}]})j")
        << QByteArray("f(\xF0\x9F\x98\x80 p, \xC3\xA9 q)") << 10 << 14;
    // The end is clamped into 0..length and the start into 0..end. So 99 becomes 4 here, [5,-3]
    // becomes 0,0 and [6,3] becomes 3,3.
    QTest::newRow("offsets past the label are clamped")
        << QByteArray(R"j({"signatures":[{"label":"g(x)","parameters":[{"label":[2,99]}]}]})j") << QByteArray("g(x)")
        << 2 << 4;
    QTest::newRow("negative and reversed offsets are clamped")
        << QByteArray(R"j({"signatures":[{"label":"g(x, y)","parameters":[{"label":[5,-3]}]}]})j")
        << QByteArray("g(x, y)") << 0 << 0;
    QTest::newRow("start after end is clamped")
        << QByteArray(R"j({"signatures":[{"label":"g(x, y)","parameters":[{"label":[6,3]}]}]})j")
        << QByteArray("g(x, y)") << 3 << 3;
    // A string label that does not occur in the signature gives the empty range 0,0.
    QTest::newRow("string label not in the signature")
        << QByteArray(R"j({"signatures":[{"label":"h(int a)","parameters":[{"label":"long z"}]}]})j")
        << QByteArray("h(int a)") << 0 << 0;
    // The search result is a byte offset: é takes two bytes, so "int a" starts at 3, not 2.
    QTest::newRow("string label after a multi-byte character")
        << QByteArray(R"j({"signatures":[{"label":"\u00e9(int a)","parameters":[{"label":"int a"}]}]})j")
        << QByteArray("\xC3\xA9(int a)") << 3 << 8;
    // A signature's own activeParameter overrides the top-level one. Index 1 is "b", at bytes 5 to
    // 6 of "k(a, b)".
    QTest::newRow("the signature's own active parameter wins")
        << QByteArray(R"j({"activeParameter":0,"signatures":[{"label":"k(a, b)","activeParameter":1,)j"
                      R"j("parameters":[{"label":"a"},{"label":"b"}]}]})j")
        << QByteArray("k(a, b)") << 5 << 6;
    // activeParameter 3 with one parameter gives 0,0, while the label is still returned.
    QTest::newRow("parameter index out of range")
        << QByteArray(R"j({"activeParameter":3,"signatures":[{"label":"k(a)","parameters":[{"label":"a"}]}]})j")
        << QByteArray("k(a)") << 0 << 0;
    QTest::newRow("no signatures") << QByteArray(R"j({"signatures":[]})j") << QByteArray() << 0 << 0;
}

void TestProtocolResults::signatureHelp()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, label);
    QFETCH(int, start);
    QFETCH(int, end);
    const lsp::SignatureHelpResult help = lsp::parseSignatureHelp(json.toStdString());
    QCOMPARE(QByteArray::fromStdString(help.label), label);
    QCOMPARE(help.activeParameterStart, start);
    QCOMPARE(help.activeParameterEnd, end);
}

void TestProtocolResults::symbols()
{
    // Document symbols are flattened depth first, parent before children, and each containerName
    // is taken from the parent's name, giving A, B, D, C, E. The nameless top-level symbol is not
    // listed, but its child E is, with an empty container.
    const auto tree = lsp::parseSymbols(
        R"j([{"name":"A","kind":5,"range":{"start":{"line":1,"character":0},"end":{"line":9,"character":1}},)j"
        R"j("selectionRange":{"start":{"line":1,"character":6},"end":{"line":1,"character":7}},"children":[)j"
        R"j({"name":"B","kind":6,"range":{"start":{"line":2,"character":2}},"children":[{"name":"D","kind":13}]},)j"
        R"j({"name":"C","kind":6}]},)j"
        R"j({"name":"","kind":2,"children":[{"name":"E","kind":12}]}])j");
    QStringList order;
    QStringList containers;
    for (const lsp::SymbolEntry& symbol : tree) {
        order << QString::fromStdString(symbol.name);
        containers << QString::fromStdString(symbol.containerName);
        // Hierarchical symbols carry no uri.
        QVERIFY(symbol.uri.empty());
    }
    QCOMPARE(order, (QStringList{"A", "B", "D", "C", "E"}));
    QCOMPARE(containers, (QStringList{"", "A", "B", "A", ""}));
    // The range comes from selectionRange when given, else from range. B has only a start, so its
    // missing end reads as 0,0.
    QCOMPARE(tree[0].range, (LspRange{1, 6, 1, 7}));
    QCOMPARE(tree[1].range, (LspRange{2, 2, 0, 0}));

    // An entry with a location is read from that location for uri and range, takes its
    // containerName as given, and its children are not listed, so only f appears.
    const auto flat = lsp::parseSymbols(
        R"j([{"name":"f","kind":12,"containerName":"ns","location":{"uri":"file:///f.cpp",)j"
        R"j("range":{"start":{"line":4,"character":1},"end":{"line":4,"character":2}}},"children":[{"name":"x"}]}])j");
    QCOMPARE(flat.size(), std::size_t(1));
    QCOMPARE(flat[0].containerName, std::string("ns"));
    QCOMPARE(flat[0].uri, std::string("file:///f.cpp"));
    QCOMPARE(flat[0].range, (LspRange{4, 1, 4, 2}));
    // A top-level object rather than an array gives no symbols.
    QVERIFY(lsp::parseSymbols(R"j({"name":"notAnArray"})j").empty());
}

void TestProtocolResults::diagnostics()
{
    // Diagnostics take an already parsed QJsonArray, not text.
    const QJsonArray array = QJsonDocument::fromJson(
                                 R"j([{"range":{"start":{"line":2,"character":3},"end":{"line":2,"character":9}},)j"
                                 R"j("severity":1,"message":"bad","code":"e1"},{"code":42,"message":"n"},)j"
                                 R"j({"code":1.5},{}])j")
                                 .array();
    const auto diagnostics = lsp::parseDiagnostics(array);
    // Every object becomes an entry, even the empty one.
    QCOMPARE(diagnostics.size(), std::size_t(4));
    QCOMPARE(diagnostics[0].range, (LspRange{2, 3, 2, 9}));
    QCOMPARE(diagnostics[0].severity, 1);
    QCOMPARE(diagnostics[0].message, std::string("bad"));
    QCOMPARE(diagnostics[0].code, std::string("e1"));
    // A numeric code is turned into its text, 42 as "42" and 1.5 as "1.5". A missing code gives an
    // empty string and a missing severity gives 0.
    QCOMPARE(diagnostics[1].code, std::string("42"));
    QCOMPARE(diagnostics[1].severity, 0);
    QCOMPARE(diagnostics[2].code, std::string("1.5"));
    QCOMPARE(diagnostics[3].code, std::string());
}

void TestProtocolResults::emptyOrMalformedTextGivesTheEmptyRecord()
{
    // Empty text, truncated objects and arrays, plain words and invalid UTF-8 bytes must each give
    // every parser's empty result.
    for (const char* text : {"", "{", "not json", "[1,2", "\xFF\xFE"}) {
        QVERIFY(lsp::parseHover(text).contents.empty());
        QVERIFY(lsp::parseLocations(text).empty());
        QVERIFY(lsp::parseFormattingEdits(text).empty());
        QVERIFY(lsp::parseWorkspaceEdit(text).files.empty());
        QVERIFY(lsp::parseCompletion(text).empty());
        QVERIFY(lsp::parseSignatureHelp(text).label.empty());
        QVERIFY(lsp::parseSymbols(text).empty());
    }
}

void TestProtocolResults::readsRecordedClangdResults()
{
    const std::map<int, std::string> results = recordedResults();
    // The fixture holds eleven responses with an id; ids 2 to 11 are read below.
    QCOMPARE(results.size(), std::size_t(11));

    const lsp::HoverResult hover = lsp::parseHover(results.at(2));
    QVERIFY(hover.contents.find("int add(int a, int b)") != std::string::npos);
    QVERIFY(hover.hasRange);
    QCOMPARE(hover.range, (LspRange{13, 16, 13, 19}));

    const auto definition = lsp::parseLocations(results.at(3));
    QCOMPARE(definition.size(), std::size_t(1));
    QCOMPARE(definition[0].uri, std::string("file:///tmp/zoq-clangd-fixture/main.cpp"));
    QCOMPARE(definition[0].range, (LspRange{4, 4, 4, 7}));
    QCOMPARE(lsp::parseLocations(results.at(4)).size(), std::size_t(2));

    const auto completion = lsp::parseCompletion(results.at(5));
    QVERIFY(std::any_of(completion.begin(), completion.end(),
                        [](const lsp::CompletionEntry& e) { return e.insertText == "push_back"; }));

    const lsp::SignatureHelpResult signature = lsp::parseSignatureHelp(results.at(6));
    QCOMPARE(signature.label, std::string("add(int a, int b) -> int"));
    // The offsets are byte positions, so cutting the label with them must give exactly the
    // parameter text.
    QCOMPARE(signature.label.substr(std::size_t(signature.activeParameterStart),
                                    std::size_t(signature.activeParameterEnd - signature.activeParameterStart)),
             std::string("int b"));

    QStringList names;
    for (const lsp::SymbolEntry& symbol : lsp::parseSymbols(results.at(7)))
        names << QString::fromStdString(symbol.containerName + "/" + symbol.name);
    // Only the first six names are fixed. An empty container gives a leading slash.
    QCOMPARE(names.mid(0, 6), (QStringList{"/Point", "Point/x", "Point/y", "/add", "/geo", "geo/area"}));

    QVERIFY(lsp::parseFormattingEdits(results.at(8)).size() > 3);

    const lsp::WorkspaceEdit rename = lsp::parseWorkspaceEdit(results.at(9));
    QCOMPARE(rename.files.size(), std::size_t(1));
    QCOMPARE(rename.files[0].edits.size(), std::size_t(2));
    QCOMPARE(rename.files[0].edits[1].newText, std::string("sum"));

    const auto workspaceSymbols = lsp::parseSymbols(results.at(10));
    QVERIFY(std::any_of(workspaceSymbols.begin(), workspaceSymbols.end(),
                        [](const lsp::SymbolEntry& s) { return s.name == "area" && s.containerName == "geo"; }));
    QVERIFY(results.at(11).empty()); // shutdown answers null
}

QTEST_GUILESS_MAIN(TestProtocolResults)
#include "tst_protocolresults.moc"
