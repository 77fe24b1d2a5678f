// The snippet store: which snippet a prefix expands to, what a language
// offers, and how the user's own file, the user folder's other files and the
// shipped set rank.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "plugins/Orvanthe/engine/SnippetController.h"
#include "plugins/Orvanthe/engine/SnippetStore.h"
#include "plugins/PluginTestFiles.h"

using namespace ZOQ::snippets;
using plugintest::write;

namespace {

// Builds a snippet with an empty description, so the cases list only prefix, scopes and body.
Snippet snippet(const char* prefix, std::vector<std::string> scopes, const char* body)
{
    return {prefix, std::move(scopes), body, {}};
}

std::vector<std::string> bodies(const std::vector<const Snippet*>& offered)
{
    std::vector<std::string> list;
    for (const Snippet* s : offered)
        list.push_back(s->body);
    return list;
}

// (none) stands for a null result, so rows can name the no-match case as text.
std::string bodyOf(const Snippet* found)
{
    return found ? found->body : std::string("(none)");
}

} // namespace

// Cases for SnippetStore ranking and SnippetCompletionProvider, built from lists set directly or
// loaded from a temporary folder.
class TestSnippetStore : public QObject {
    Q_OBJECT

private slots:
    void findPrefersUserSnippetsOfTheLanguage_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("body");
        QTest::newRow("user scoped elsewhere leaves shipped") << "for"
                                                              << "cpp"
                                                              << "shipped cpp for";
        QTest::newRow("user scoped here wins") << "for"
                                               << "python"
                                               << "user python for";
        // Both user if snippets match cpp, one unscoped and one scoped to cpp; the earlier one in
        // the user list wins even though the later one names cpp.
        QTest::newRow("earliest user match wins") << "if"
                                                  << "cpp"
                                                  << "first user if";
        // The * among the scopes matches any language, so rust finds the shipped main.
        QTest::newRow("wildcard among scopes") << "main"
                                               << "rust"
                                               << "shipped main";
        QTest::newRow("letter case counts") << "FOR"
                                            << "cpp"
                                            << "(none)";
        QTest::newRow("empty language takes unscoped only") << "if"
                                                            << ""
                                                            << "first user if";
        QTest::newRow("empty language skips scoped") << "for"
                                                     << ""
                                                     << "(none)";
    }

    void findPrefersUserSnippetsOfTheLanguage()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, language);
        QFETCH(QString, body);
        SnippetStore store;
        // The user list is set before the shipped one; each row looks up one prefix and language
        // against both.
        store.setUser({snippet("for", {"python"}, "user python for"), snippet("if", {}, "first user if"),
                       snippet("if", {"cpp"}, "second user if")});
        store.setBundled({snippet("for", {"cpp"}, "shipped cpp for"), snippet("main", {"c", "*"}, "shipped main"),
                          snippet("if", {"cpp"}, "shipped if")});
        QCOMPARE(QString::fromStdString(bodyOf(store.find(prefix.toStdString(), language.toStdString()))), body);
    }

    void languageOffersUserSnippetsAndUnhiddenShippedOnes()
    {
        SnippetStore store;
        store.setUser({snippet("for", {"python"}, "u-for-py"), snippet("dup", {}, "u-dup-1"),
                       snippet("dup", {"cpp"}, "u-dup-2")});
        store.setBundled({snippet("for", {"cpp"}, "s-for-cpp"), snippet("dup", {}, "s-dup"),
                          snippet("cls", {"cpp"}, "s-cls"), snippet("cls", {"cpp"}, "s-cls-2"),
                          snippet("py", {"python"}, "s-py")});
        // For cpp: both user dup snippets; the shipped for, since the user for is python-only; the
        // shipped dup hidden by the unscoped user dup; both shipped cls, since shipped duplicates
        // do not hide each other; py is out of scope.
        QCOMPARE(bodies(store.snippetsForLanguage("cpp")),
                 (std::vector<std::string>{"u-dup-1", "u-dup-2", "s-for-cpp", "s-cls", "s-cls-2"}));
        // For python: the user for, the unscoped user dup, and s-py; s-for-cpp is out of scope and
        // s-dup stays hidden.
        QCOMPARE(bodies(store.snippetsForLanguage("python")),
                 (std::vector<std::string>{"u-for-py", "u-dup-1", "s-py"}));

        // An unscoped user snippet hides the shipped one in every language;
        // an emptied user set shows them all again.
        store.setUser({snippet("cls", {}, "u-cls")});
        // u-cls hides both shipped cls, and the shipped dup returns since the user set no longer
        // holds it.
        QCOMPARE(bodies(store.snippetsForLanguage("cpp")), (std::vector<std::string>{"u-cls", "s-for-cpp", "s-dup"}));
        store.setUser({});
        // With no user set, four shipped snippets match cpp: for, dup and both cls.
        QCOMPARE(store.snippetsForLanguage("cpp").size(), std::size_t(4));
    }

    void allListsEverySnippetUserFirst()
    {
        SnippetStore store;
        store.setUser({snippet("a", {}, "1"), snippet("b", {}, "2"), snippet("c", {}, "3")});
        store.setBundled({snippet("a", {}, "4"), snippet("x", {}, "5"), snippet("y", {}, "6"), snippet("z", {}, "7"),
                          snippet("w", {}, "8")});
        const std::vector<StoredSnippet> all = store.all();
        QCOMPARE(all.size(), std::size_t(8));
        // User snippets fill indices 0 to 2 and shipped ones start at 3, each group in the order
        // it was set.
        QVERIFY(all[0].isUser && all[2].isUser && !all[3].isUser);
        QCOMPARE(all[3].snippet.body, std::string("4")); // hidden, still listed
    }

    // Only user.json is the user's editable set; other files of the folder
    // rank between it and the shipped set and are marked with their name.
    void userFolderSeparatesTheOwnFileFromTheOthers()
    {
        QTemporaryDir dir;
        write(dir.filePath("user.json"), R"({"snippets": [{"prefix": "for", "body": ["own"]}]})");
        write(dir.filePath("extra.json"), R"({"snippets": [{"prefix": "for", "body": ["extra for"]},
                                                           {"prefix": "tmp", "body": ["extra tmp"]}]})");
        write(dir.filePath("zzz.json"), "not json");
        SnippetStore store;
        store.setBundled({snippet("tmp", {}, "shipped tmp"), snippet("for", {}, "shipped for")});
        std::vector<LoadProblem> problems;
        store.loadUserDir(dir.path().toStdString(), &problems);
        // Only zzz.json fails to parse.
        QCOMPARE(problems.size(), std::size_t(1));

        // Only user.json feeds user(); extra.json does not.
        QCOMPARE(store.user().size(), std::size_t(1));
        QCOMPARE(bodyOf(store.find("for", "c")), std::string("own"));
        // extra tmp outranks shipped tmp, yet own still outranks extra for.
        QCOMPARE(bodyOf(store.find("tmp", "c")), std::string("extra tmp"));
        // For c only own and extra tmp are offered: the unscoped snippets of the folder hide both
        // shipped ones, and extra for is hidden by own.
        QCOMPARE(bodies(store.snippetsForLanguage("c")), (std::vector<std::string>{"own", "extra tmp"}));

        const std::vector<StoredSnippet> all = store.all();
        // all() keeps hidden entries: own, extra for, extra tmp and the two shipped; the own
        // file's entry and shipped entries carry no file name, while entries from other folder
        // files carry theirs.
        QCOMPARE(all.size(), std::size_t(5));
        QVERIFY(all[0].isUser && all[0].file.empty());
        QVERIFY(!all[1].isUser);
        QCOMPARE(all[1].file, std::string("extra.json"));
        QVERIFY(all[4].file.empty() && !all[4].isUser);
    }

    void completionOffersTheLanguageSnippetsWhateverIsTyped()
    {
        SnippetStore store;
        store.setBundled({{"for", {"cpp"}, "x", "for loop"},
                          {"if", {}, "y", ""},
                          {"main", {"*"}, "z", "main"},
                          {"def", {"python"}, "w", ""}});
        SnippetCompletionProvider provider(store);
        ZOQ::plugin::CompletionRequest request;
        request.languageId = "cpp";
        // The prefix zz matches no snippet, yet for, if and main are returned for cpp in store
        // order and def is left out as python-only; detail carries the description.
        request.prefix = "zz";
        const auto items = provider.complete(request);
        QCOMPARE(items.size(), std::size_t(3));
        QCOMPARE(items[0].text, std::string("for"));
        QCOMPARE(items[0].detail, std::string("for loop"));
        for (const auto& item : items)
            QCOMPARE(item.kind, 4);
    }
};

QTEST_GUILESS_MAIN(TestSnippetStore)
#include "tst_snippetstore.moc"
