// The theme store over real folders of theme files: listing with user themes
// shadowing shipped ones, loading, the built-in test, atomic saves, removal,
// and ids that must never become paths outside the themes folder.
#include <QtTest>

#include <fstream>

#include "ThemeFiles.h"
#include "plugins/Hazelquay/editor/ThemeFolders.h"
#include "plugins/Hazelquay/editor/ThemeStore.h"
#include "shared/ResourceDir.h"
#include "support/FilePermissions.h"

using namespace ZOQ;
using namespace ZOQ::themeeditor;
using themetest::readFile;
using themetest::themeJson;
using themetest::writeFile;
namespace tf = ZOQ::plugin::theme_format;

namespace {

// Converted the same way the theme format converts paths, so comparisons with the store's folders
// agree.
std::filesystem::path pathOf(const QString& text)
{
    return tf::detail::toPath(text);
}

QStringList idsOf(const std::vector<ThemeStore::Entry>& entries)
{
    QStringList ids;
    for (const auto& entry : entries)
        ids << QString::fromStdString(entry.id);
    return ids;
}

// A nonzero default background gives round-trip checks a colour field to compare, not just the id
// and name.
tf::ThemeData theme(const char* id, const char* name = "A theme")
{
    tf::ThemeData data;
    data.id = id;
    data.name = name;
    data.variant = "dark";
    data.chrome.defaultBack = {0x123456, true};
    return data;
}

} // namespace

class TestThemeStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString shipped;
    QString user;
    std::unique_ptr<ThemeStore> store;

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // The whole temporary folder is emptied, and neither themes folder is created: each test
        // starts from a store over missing folders.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        shipped = dir.filePath(QStringLiteral("shipped/themes"));
        user = dir.filePath(QStringLiteral("user/themes"));
        store = std::make_unique<ThemeStore>(pathOf(shipped), pathOf(user));
    }

    // The store reads and writes where the syntax catalogue does.
    void theDefaultFoldersAreTheCataloguesFolders()
    {
        qputenv("ZOQ_RESOURCE_DIR", dir.filePath(QStringLiteral("res")).toUtf8());
        qputenv("ZOQ_USER_DATA_DIR", dir.filePath(QStringLiteral("data")).toUtf8());
        const ThemeStore defaults;
        QCOMPARE(defaults.shippedFolder(), pathOf(resourceDir() + QStringLiteral("/themes")));
        QCOMPARE(defaults.shippedFolder(), pathOf(dir.filePath(QStringLiteral("res/themes"))));
        QCOMPARE(defaults.userFolder(), pathOf(dir.filePath(QStringLiteral("data/themes"))));
        qunsetenv("ZOQ_USER_DATA_DIR");
        qunsetenv("ZOQ_RESOURCE_DIR");
        // With both variables unset, the user folder falls back to the application's local data
        // location, and the shipped folder still follows resourceDir().
        const ThemeStore unset;
        QCOMPARE(unset.userFolder(),
                 pathOf(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/themes"));
        QCOMPARE(unset.shippedFolder(), pathOf(resourceDir() + QStringLiteral("/themes")));
    }

    void missingFoldersGiveNothing()
    {
        // Every query over missing folders gives an empty or false answer rather than creating
        // anything.
        QVERIFY(store->list().empty());
        QVERIFY(!store->load("dark"));
        QVERIFY(!store->isBuiltIn("dark"));
        QVERIFY(!store->remove("dark"));
    }

    void aUserThemeShadowsTheShippedOneUntilRemoved()
    {
        QVERIFY(writeFile(shipped + "/same.json", themeJson("same", "Shipped", "light", "#111111")));
        QVERIFY(writeFile(user + "/same.json", themeJson("same", "Mine", "dark", "#222222")));
        const auto entries = store->list();
        // Both files carry id "same", and only the user's one is listed. Its name, variant, custom
        // flag and colour all come from the user file.
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].name, std::string("Mine"));
        QCOMPARE(entries[0].variant, std::string("dark"));
        QVERIFY(entries[0].custom);
        QCOMPARE(store->load("same")->chrome.defaultBack.value, 0x222222u);
        QVERIFY(!store->isBuiltIn("same"));

        // Removing the user file uncovers the shipped one, which then counts as built-in again.
        QVERIFY(store->remove("same"));
        QVERIFY(store->isBuiltIn("same"));
        QCOMPARE(store->load("same")->chrome.defaultBack.value, 0x111111u);
        QVERIFY(!store->list()[0].custom);
        // Shipped files are never removed.
        QVERIFY(!store->remove("same"));
        QVERIFY(QFile::exists(shipped + "/same.json"));
    }

    void filesAreListedByTheIdInsideThem()
    {
        QVERIFY(writeFile(user + "/other-name.json", themeJson("inner", "Inner")));
        QCOMPARE(idsOf(store->list()), QStringList{"inner"});
        // Listing reads the id inside each file, but load finds a file by its name: no inner.json
        // exists, so "inner" fails while "other-name" loads.
        QVERIFY(!store->load("inner"));
        // The file itself is found by its name.
        QCOMPARE(store->load("other-name")->id, std::string("inner"));
    }

    void filesThatAreNoThemesAreLeftOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The extension test is case-sensitive: ".JSON" is not taken.
        QTest::newRow("upper-case extension") << "upper.JSON" << themeJson("upper", "Upper");
        QTest::newRow("invalid JSON") << "broken.json" << QByteArray("{ \"id\": ");
        QTest::newRow("JSON array") << "array.json" << QByteArray("[{\"id\": \"array\"}]");
        QTest::newRow("empty id") << "empty.json" << QByteArray("{\"id\": \"\", \"name\": \"Empty\"}");
        QTest::newRow("no extension") << "plain" << themeJson("plain", "Plain");
    }
    void filesThatAreNoThemesAreLeftOut()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(user + "/good.json", themeJson("good", "Good")));
        QVERIFY(writeFile(user + "/" + name, bytes));
        // A folder with a theme-like name is not a file and is skipped.
        QVERIFY(QDir().mkpath(user + "/folder.json"));
        QCOMPARE(idsOf(store->list()), QStringList{"good"});
    }

    void namesSortInByteOrder()
    {
        QVERIFY(writeFile(shipped + "/a.json", themeJson("a", "alpha")));
        QVERIFY(writeFile(shipped + "/b.json", themeJson("b", "Zeta")));
        QVERIFY(writeFile(user + "/c.json", themeJson("c", "Beta")));
        // Names are compared byte by byte, so capitals sort first: "Beta" (0x42) and "Zeta" (0x5A)
        // come before "alpha" (0x61), giving c, b, a by id.
        QCOMPARE(idsOf(store->list()), (QStringList{"c", "b", "a"}));
    }

    void saveWritesTheIdsFileAndMakesTheFolder()
    {
        // An empty id is refused before anything is made: the user folder still does not exist.
        QVERIFY(!store->save(theme("")));
        QVERIFY(!QFileInfo::exists(user));
        QVERIFY(store->save(theme("mine", "Mine")));
        const auto back = ThemeStore::readFile(pathOf(user + "/mine.json"));
        QVERIFY(back);
        QCOMPARE(*back, theme("mine", "Mine"));
        QCOMPARE(idsOf(store->list()), QStringList{"mine"});
    }

    void writeThemeToMakesMissingFolders()
    {
        const QString target = dir.filePath(QStringLiteral("out/deeper/x.json"));
        // Creates "out/deeper" on the way. An empty id is refused and leaves no file.
        QVERIFY(ThemeStore::writeThemeTo(pathOf(target), theme("x")));
        QCOMPARE(ThemeStore::parseFile(pathOf(target))->id, std::string("x"));
        QVERIFY(!ThemeStore::writeThemeTo(pathOf(dir.filePath("out/empty.json")), theme("")));
        QVERIFY(!QFileInfo::exists(dir.filePath("out/empty.json")));
    }

    // An id from a file never becomes a path that leaves the themes folder.
    void unsafeIdsNameNoFile_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent folders") << "../../evil";
        QTest::newRow("slash") << "sub/evil";
        QTest::newRow("backslash") << "sub\\evil";
        QTest::newRow("colon") << "c:evil";
        QTest::newRow("leading dot") << ".evil";
        QTest::newRow("dot dot") << "evil..x";
        QTest::newRow("empty") << "";
    }
    void unsafeIdsNameNoFile()
    {
        QFETCH(QString, id);
        const std::string text = id.toStdString();
        // Both path lookups give an empty path for an id that is not a plain file name, and save
        // relies on this too.
        QVERIFY(store->userPath(text).empty());
        QVERIFY(store->shippedPath(text).empty());
        QVERIFY(!store->save(theme(text.c_str())));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("user/evil.json")));
        QVERIFY(!QFileInfo::exists(dir.filePath("evil.json")));
        QVERIFY(!QFileInfo::exists(user + "/sub"));

        // A file the id would reach stays where it is.
        QVERIFY(writeFile(dir.filePath("user/victim.json"), themeJson("victim", "Victim")));
        // From user/themes, "../victim" would reach user/victim.json, so remove and load must
        // refuse it. "../../user/victim" does the same from shipped/themes.
        QVERIFY(!store->remove("../victim"));
        QVERIFY(QFileInfo::exists(dir.filePath("user/victim.json")));
        QVERIFY(!store->load("../victim"));
        QVERIFY(!store->isBuiltIn("../../user/victim"));
    }

    // A save replaces the file in one step: a reader of the earlier file never
    // sees it cut short or half written.
    void saveReplacesTheFileWhole()
    {
        QVERIFY(store->save(theme("mine", "Old")));
        // Opened before the second save. On a system where an open file keeps its old contents
        // when a new file is renamed over it, reading "Old" afterwards shows the save did not
        // overwrite in place.
        std::ifstream reader(pathOf(user + "/mine.json"), std::ios::binary);
        QVERIFY(reader.good());
        QVERIFY(store->save(theme("mine", "New")));
        const std::string before{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};
        QCOMPARE(tf::parse(before)->name, std::string("Old"));
        QCOMPARE(store->load("mine")->name, std::string("New"));
        // No temporary file is left behind beside the saved one.
        QCOMPARE(QDir(user).entryList(QDir::Files), QStringList{"mine.json"});
    }

    void aSaveIntoAReadOnlyFolderFailsAndKeepsTheFile()
    {
        QVERIFY(store->save(theme("mine", "Old")));
        QVERIFY(ZOQ::test::enforceFilePermissions());
        QVERIFY(QFile::setPermissions(user, QFile::ReadOwner | QFile::ExeOwner));
        // All three results are taken while the folder is read-only, and checked only after write
        // access is restored, so a failing check cannot leave the folder unwritable.
        const bool saved = store->save(theme("mine", "New"));
        const bool written = ThemeStore::writeThemeTo(pathOf(user + "/other.json"), theme("other"));
        const bool removed = store->remove("mine");
        QFile::setPermissions(user, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY(!written);
        QVERIFY(!removed);
        QCOMPARE(store->load("mine")->name, std::string("Old"));
        QCOMPARE(QDir(user).entryList(QDir::Files), QStringList{"mine.json"});
    }
};

// No widgets are needed: the store works on files alone.
QTEST_GUILESS_MAIN(TestThemeStore)
#include "tst_themestore.moc"
