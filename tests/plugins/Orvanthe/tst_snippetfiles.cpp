// The snippet and template files: reading, writing, folders of them, the
// user's own file written back, and the files the program ships.
#include <QtTest>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/FilePermissions.h"
#include "plugins/Orvanthe/engine/SnippetEngine.h"
#include "plugins/Orvanthe/engine/SnippetFiles.h"
#include "plugins/Orvanthe/engine/SnippetStore.h"
#include "plugins/PluginTestFiles.h"
#include "plugins/Orvanthe/engine/UserSnippetFile.h"

using namespace ZOQ::snippets;
using plugintest::write;

// Registers the snippet list with Qt's meta-type system so that QTest::addColumn and QFETCH can
// carry it as a column of data-driven rows; QCOMPARE on it then uses Snippet's equality.
Q_DECLARE_METATYPE(std::vector<Snippet>)

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing backup fails
// any comparison with non-empty expected content.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reduces loaded snippets to their prefixes in load order, so cases can check order and membership
// without spelling out whole Snippet values.
std::vector<std::string> prefixes(const std::vector<Snippet>& snippets)
{
    std::vector<std::string> list;
    for (const Snippet& snippet : snippets)
        list.push_back(snippet.prefix);
    return list;
}

} // namespace

// Cases for the free functions that parse, serialise and load snippet and template files, and for
// saveUserFile; they run without a widget application and use only temporary folders and the
// shipped resources.
class TestSnippetFiles : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs raw JSON with the snippets expected from it; the Snippet initialisers read
    // prefix, scopes, body, description, in that order, as the serialisation case confirms.
    void snippetEntriesAreRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::vector<Snippet>>("expected");

        // The file-level language array becomes the scopes of an entry that has none of its own,
        // an explicit empty scopes array stays empty, and a missing description reads as an empty
        // string.
        QTest::newRow("file scopes and own scopes")
            << QByteArray(R"({"language": ["c", "cpp"], "snippets": [
                   {"prefix": "a", "body": ["x"], "description": "d"},
                   {"prefix": "b", "body": ["y"], "scopes": []}]})")
            << std::vector<Snippet>{{"a", {"c", "cpp"}, "x", "d"}, {"b", {}, "y", ""}};
        QTest::newRow("language as a plain string gives no scopes")
            << QByteArray(R"({"language": "c", "snippets": [{"prefix": "a", "body": ["x"]}]})")
            << std::vector<Snippet>{{"a", {}, "x", ""}};
        QTest::newRow("scopes that are no array mean every language")
            << QByteArray(R"({"language": ["c"], "snippets": [{"prefix": "a", "body": ["x"], "scopes": "py"}]})")
            << std::vector<Snippet>{{"a", {}, "x", ""}};
        // Only string elements count and the survivors are joined with a line feed between them:
        // x, 5, null, y gives x\ny.
        QTest::newRow("body elements that are no strings are skipped")
            << QByteArray(R"({"snippets": [{"prefix": "a", "body": ["x", 5, null, "y"]}]})")
            << std::vector<Snippet>{{"a", {}, "x\ny", ""}};
        // Joining two empty strings puts one separator between them, so the body is a single line
        // feed and not empty, and the entry survives, unlike a body of one empty string in the
        // next row.
        QTest::newRow("a body of two empty lines is one line feed")
            << QByteArray(R"({"snippets": [{"prefix": "a", "body": ["", ""]}]})")
            << std::vector<Snippet>{{"a", {}, "\n", ""}};
        // Trace: a bare string, an empty prefix, a body that is a string rather than an array, and
        // a body whose joined text is empty are each dropped, while the unknown extra key is
        // ignored, leaving only c.
        QTest::newRow("entries without prefix or body are dropped, the rest read")
            << QByteArray(R"({"snippets": ["bare", {"prefix": "", "body": ["x"]}, {"prefix": "a", "body": "x"},
                   {"prefix": "b", "body": [""]}, {"prefix": "c", "body": ["z"], "extra": 1}]})")
            << std::vector<Snippet>{{"c", {}, "z", ""}};
        // A missing snippets key is not an error: the result is empty and the error string must
        // still come back empty.
        QTest::newRow("no snippets key") << QByteArray(R"({"language": ["c"]})") << std::vector<Snippet>{};
    }

    void snippetEntriesAreRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::vector<Snippet>, expected);
        // Seeded with a non-empty value, so the check below proves the parser clears the error on
        // success rather than merely leaving it untouched.
        std::string error = "unset";
        QCOMPARE(parseSnippetFile(json.toStdString(), &error), expected);
        QVERIFY2(error.empty(), error.c_str());
    }

    // Rows hold bytes that both parsers must reject and a phrase the error must contain; checking
    // containment rather than equality leaves room for extra detail in the message.
    void malformedFilesYieldNothingAndSayWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << QByteArray(R"({"snippets": [{"prefix": "a")") << "not valid JSON";
        QTest::newRow("empty") << QByteArray() << "not valid JSON";
        // Well-formed JSON whose top level is an array gets its own message, distinct from a parse
        // failure.
        QTest::newRow("an array") << QByteArray(R"([{"prefix": "a", "body": ["x"]}])") << "not a JSON object";
        // The explicit length of four is needed because the first byte is zero and would otherwise
        // end the literal at once.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4) << "not valid JSON";
    }

    void malformedFilesYieldNothingAndSayWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The same bytes are fed to the snippet parser and the template parser, and each must
        // return nothing and name the same reason.
        std::string error;
        QVERIFY(parseSnippetFile(bytes.toStdString(), &error).empty());
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        QVERIFY(parseTemplateFile(bytes.toStdString(), &error).empty());
        QVERIFY(QString::fromStdString(error).contains(reason));
    }

    // The serialised text is inspected through the JSON object model, so key order and spacing
    // only matter where a check names them.
    void writtenFileHasTheUserShape()
    {
        const std::string json = serializeSnippetFile(
            {{"a", {}, "a\n", ""}, {"b", {"c", "cpp"}, "x\n\ny", "two words"}});
        const QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        // Only the snippets key is written, with no file-level language list, so scopes must be
        // stored on each entry.
        QCOMPARE(top.keys(), QStringList{"snippets"});
        const QJsonArray list = top.value("snippets").toArray();
        QCOMPARE(list.size(), 2);
        const QJsonObject first = list[0].toObject();
        // QJsonObject::keys comes back sorted, so this compares the exact key set: an empty
        // description is left out, while empty scopes are still written as an array.
        QCOMPARE(first.keys(), (QStringList{"body", "prefix", "scopes"})); // no empty description
        // A body is split at each line feed, so a trailing line feed yields a final empty element:
        // a\n becomes a and "".
        QCOMPARE(first.value("body").toArray(), (QJsonArray{"a", ""}));
        QCOMPARE(first.value("scopes").toArray(), QJsonArray{});
        // x\n\ny splits into three lines with an empty middle one, the reverse of how the reader
        // joins lines.
        QCOMPARE(list[1].toObject().value("body").toArray(), (QJsonArray{"x", "", "y"}));
        QCOMPARE(list[1].toObject().value("description").toString(), QStringLiteral("two words"));
        // A line feed followed by four spaces shows the output is indented rather than compact.
        QVERIFY(json.find("\n    ") != std::string::npos); // indented

        // What is written reads back the same; unusable snippets do not.
        const std::vector<Snippet> snippets{{"a", {}, "a\n", ""}, {"é", {"*"}, "\tü $1", "ß"}, {"", {}, "x", ""}};
        // The third snippet has an empty prefix and does not come back, so the round trip keeps
        // only the first two; non-ASCII text, a tab, a placeholder and the * scope survive
        // unchanged.
        QCOMPARE(parseSnippetFile(serializeSnippetFile(snippets)), (std::vector<Snippet>{snippets[0], snippets[1]}));
    }

    void templatesAreRead()
    {
        // The json delimiter on the raw string is required because the text contains main()
        // followed by a quote, which would end an undelimited raw literal early; the trailing
        // entries lack a name, lack a body or are not objects.
        const std::vector<FileTemplate> templates = parseTemplateFile(R"json({"templates": [
            {"name": "C", "suggestedName": "main.c", "body": ["int main()", "{", "}"]},
            {"name": "No suggestion", "body": ["x"]},
            {"name": "", "body": ["dropped"]}, {"name": "No body"}, 7]})json");
        // A FileTemplate reads as name, suggested name and joined body; a missing suggestedName
        // becomes empty.
        QCOMPARE(templates,
                 (std::vector<FileTemplate>{{"C", "main.c", "int main()\n{\n}"}, {"No suggestion", "", "x"}}));
    }

    void folderLoadsItsJsonFilesInNameOrder()
    {
        QTemporaryDir dir;
        // Writes a one-snippet file whose prefix names the file, so the order of loaded prefixes
        // shows which files were read and in what order.
        const auto file = [&dir](const char* name, const char* prefix) {
            write(dir.filePath(name),
                  QByteArray("{\"snippets\": [{\"prefix\": \"") + prefix + "\", \"body\": [\"x\"]}]}");
        };
        file("b.json", "b");
        file("A.json", "A");
        file("C.JSON", "C");
        file("notes.txt", "txt");
        file(".hidden.json", "hidden");
        write(dir.filePath("broken.json"), "{\"snippets\": [");
        write(dir.filePath("crlf.json"), "{\"snippets\":\r\n [{\"prefix\": \"crlf\", \"body\": [\"x\"]}]}\r\n");
        // A directory whose name ends in .json must be neither read nor reported.
        QDir(dir.path()).mkdir("folder.json");

        std::vector<LoadProblem> problems;
        const std::vector<Snippet> loaded = loadDir(dir.path().toStdString(), &problems);
        // A, C, b, crlf matches a byte-wise comparison of names; the upper-case .JSON extension is
        // accepted, notes.txt and the dot-file are ignored, and CRLF line ends parse.
        QCOMPARE(prefixes(loaded), (std::vector<std::string>{"A", "C", "b", "crlf"}));
        // Only the truncated file is reported; the ignored names, the hidden file and the
        // directory produce no problem entry.
        QCOMPARE(problems.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(problems[0].path), dir.filePath("broken.json"));

        // A folder that does not exist yields nothing, and the problems pointer can be left out.
        QVERIFY(loadDir(dir.filePath("missing").toStdString()).empty());
    }

    void fileAboveTheLimitIsSkippedAndNamed()
    {
        QTemporaryDir dir;
        const QByteArray small = "{\"snippets\": [{\"prefix\": \"small\", \"body\": [\"x\"]}]}";
        write(dir.filePath("a.json"), small);
        // Valid JSON up to the limit, one byte over it.
        QByteArray huge = small;
        // Spaces after the closing brace keep the JSON valid while bringing the file to 16 MiB
        // plus one byte, so only a size check can reject it.
        huge.append(QByteArray(16 * 1024 * 1024 + 1 - huge.size(), ' '));
        write(dir.filePath("b.json"), huge);
        QByteArray atLimit = small;
        // A different prefix tells the file at the limit apart from a.json in the result.
        atLimit.replace("small", "limit");
        // Exactly 16 × 1024 × 1024 = 16777216 bytes, which must still load, so the limit is
        // inclusive.
        atLimit.append(QByteArray(16 * 1024 * 1024 - atLimit.size(), ' '));
        write(dir.filePath("c.json"), atLimit);

        std::vector<LoadProblem> problems;
        // The oversized b.json sits between the two accepted files in name order and is absent, so
        // it was skipped without stopping the scan.
        QCOMPARE(prefixes(loadDir(dir.path().toStdString(), &problems)), (std::vector<std::string>{"small", "limit"}));
        QCOMPARE(problems.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(problems[0].path), dir.filePath("b.json"));
        // The problem message states the limit in words rather than a raw byte count.
        QCOMPARE(problems[0].message, std::string("larger than 16 MiB"));
    }

    void userFileIsWrittenWholeAndAtomically()
    {
        QTemporaryDir dir;
        // The data/snippets path does not exist yet, so the first save must create it.
        const QString folder = dir.filePath("data/snippets");
        const std::vector<Snippet> first{{"fori", {"cpp"}, "for ($1) {\n\t$0\n}", "loop"}};
        QCOMPARE(saveUserFile(folder.toStdString(), first).outcome, UserFileSave::Outcome::Saved);
        // loadDir returns exactly what was saved, so the written file is in the shape the reader
        // accepts.
        QCOMPARE(loadDir(folder.toStdString()), first);

        const std::vector<Snippet> second{{"x", {}, "y", ""}};
        QCOMPARE(saveUserFile(folder.toStdString(), second).outcome, UserFileSave::Outcome::Saved);
        // The second save replaces the first content instead of merging with it.
        QCOMPARE(loadDir(folder.toStdString()), second);
        // Nothing but the file itself is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"user.json"});
    }

    void unreadableUserFileIsKeptBeforeTheRewrite()
    {
        QTemporaryDir dir;
        // The text stops before its closing brackets, so it is not valid JSON and counts as
        // unreadable.
        const QString broken = "{\"snippets\": [ {\"prefix\": \"mine\", \"body\": [\"typed by hand\"] ";
        write(dir.filePath("user.json"), broken.toUtf8());
        // A .bak already exists, so the kept copy must take the next name, .bak2, and leave the
        // older copy as it was.
        write(dir.filePath("user.json.bak"), "an older copy");
        const UserFileSave saved = saveUserFile(dir.path().toStdString(), {{"a", {}, "b", ""}});
        QCOMPARE(saved.outcome, UserFileSave::Outcome::Saved);
        // keptCopy reports the full path of the copy that was made.
        QCOMPARE(QString::fromStdString(saved.keptCopy), dir.filePath("user.json.bak2"));
        QCOMPARE(read(dir.filePath("user.json.bak2")), broken.toUtf8());
        QCOMPARE(read(dir.filePath("user.json.bak")), QByteArray("an older copy"));

        // A readable file is simply replaced.
        QVERIFY(saveUserFile(dir.path().toStdString(), {}).keptCopy.empty());
    }

    void unwritableFolderIsReportedAndTheOldFileStays()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        QTemporaryDir dir;
        write(dir.filePath("user.json"), R"({"snippets": [{"prefix": "old", "body": ["x"]}]})");
        // 0500 leaves the folder readable and searchable by its owner but not writable, so no file
        // can be created or renamed in it, while the existing user.json can still be read.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0500) == 0);
        const UserFileSave saved = saveUserFile(dir.path().toStdString(), {{"new", {}, "y", ""}});
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        // The failed save reports OpenFailed with a reason, and the old file still loads with its
        // old prefix.
        QCOMPARE(saved.outcome, UserFileSave::Outcome::OpenFailed);
        QVERIFY(!saved.reason.empty());
        QCOMPARE(prefixes(loadDir(dir.path().toStdString())), std::vector<std::string>{"old"});

        // A folder that cannot even be made fails the same way.
        QTemporaryDir parent;
        // With the parent read-only the snippets subfolder cannot be created, which must give the
        // same outcome as the unwritable folder.
        QVERIFY(::chmod(QFile::encodeName(parent.path()).constData(), 0500) == 0);
        const UserFileSave nested = saveUserFile(parent.filePath("snippets").toStdString(), {});
        ::chmod(QFile::encodeName(parent.path()).constData(), 0700);
        QCOMPARE(nested.outcome, UserFileSave::Outcome::OpenFailed);
    }

    // The shipped files must all load, cover the main languages, and expand.
    void shippedSnippetsAndTemplatesLoad()
    {
        // The folder of shipped resources comes from a compile-time definition.
        const std::string resources = ZOQ_SHIPPED_RESOURCES;
        std::vector<LoadProblem> problems;
        SnippetStore store;
        store.loadBundledDir(resources + "/snippets", &problems);
        const std::vector<FileTemplate> templates = loadTemplatesDir(resources + "/templates", &problems);
        // Problems are printed before the check, so a failure names each file and its message.
        for (const LoadProblem& problem : problems)
            qWarning("%s: %s", problem.path.c_str(), problem.message.c_str());
        QVERIFY(problems.empty());
        // Each listed language must get at least eight snippets from the shipped set.
        for (const char* language : {"c", "cpp", "python", "javascript", "html", "markdown", "shell"})
            QVERIFY2(store.snippetsForLanguage(language).size() >= 8, language);

        bool mainC = false;
        // A single template that suggests main.c is enough.
        for (const FileTemplate& fileTemplate : templates)
            mainC = mainC || fileTemplate.suggestedName == "main.c";
        QVERIFY(mainC);
        QVERIFY(templates.size() >= 7);

        // Every field a shipped body makes lies inside its text, and no
        // malformed form is left as literal text.
        for (const StoredSnippet& stored : store.all()) {
            // Each body is expanded with one fixed context, so the result does not depend on the
            // clock or the environment.
            const ExpandedSnippet expanded = SnippetEngine::expand(stored.snippet.body, {"f.c", "2024-01-02", "", ""});
            // A leftover ${ in the output would be a placeholder form the engine did not consume.
            QVERIFY2(expanded.text.find("${") == std::string::npos, stored.snippet.prefix.c_str());
            // Each field's offset plus its length must stay within the expanded text, which
            // catches a field that would run past the end.
            for (const auto& field : expanded.fields)
                QVERIFY(field.offset + field.length <= static_cast<std::int64_t>(expanded.text.size()));
        }
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, so no widgets are created here.
QTEST_GUILESS_MAIN(TestSnippetFiles)
#include "tst_snippetfiles.moc"
