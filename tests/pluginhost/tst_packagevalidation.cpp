/*
 * Drives prepareStagedPackage with real libzip extraction and Qt plug-in loading over archives
 * built by the fixtures. For each refusal it checks the exact message, whether the unpack folder
 * exists afterwards, and that nothing outside the scratch folder changed. The remaining cases call
 * checkPackageEntries, isUsableFolderName and probePythonModule directly to pin their limits.
 * Every archive is written to the same path by package(), which first wipes the scratch folder, so
 * one case's unpacked files never reach the next.
 */
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include "PackageFixtures.h"
#include "StubServices.h"
#include "pluginhost/LibzipArchiveExtractor.h"
#include "pluginhost/PackageValidation.h"
#include "pluginhost/PythonModuleProbe.h"
#include "pluginhost/QtPluginLoaderBackend.h"

using namespace ZOQ::plugin_host::detail;
using namespace zoqtest;
namespace fs = std::filesystem;

// Lets Items serve as a QTest data column.
Q_DECLARE_METATYPE(zoqtest::Items)

namespace {

// Starts from a manifest and a library so that the file count is the only fault. Filler names
// continue from the current size, f2, f3 and so on, so manyFiles(10001) yields exactly 10001
// entries.
Items manyFiles(std::size_t count)
{
    Items items{zipFile("plugin.json", manifestJson("org.example.many")), zipFile("libmany.so", "x")};
    for (std::size_t i = items.size(); i < count; ++i)
        items.push_back(zipFile("f" + std::to_string(i), {}));
    return items;
}

// With first set, the extra entry goes ahead of the others, which is how a second plugin.json is
// placed before the root one.
Items withItem(Items items, ZipItem const& extra, bool first = false)
{
    if (first)
        items.insert(items.begin(), extra);
    else
        items.push_back(extra);
    return items;
}

} // namespace

class TestPackageValidation : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole object: it holds package.zoqplugin and the scratch
    // folder, and its listing is compared before and after each refusal.
    QTemporaryDir tmp;
    RecordingLogger logger;
    // Declared after logger, so the logger is already constructed when the backend receives it.
    QtPluginLoaderBackend backend{logger};
    LibzipArchiveExtractor extractor;

    fs::path root() const { return tmp.path().toStdString(); }
    fs::path unpack() const { return root() / "scratch" / "unpack"; }

    // Wipes scratch before writing the archive so a previous unpack cannot leak into this case.
    // qFatal stops the run because every later check depends on the archive.
    fs::path package(Items const& items)
    {
        fs::remove_all(root() / "scratch");
        fs::path const path = root() / "package.zoqplugin";
        if (!writeZip(path.string(), items))
            qFatal("cannot write the package");
        return path;
    }

private slots:
    // The rows are grouped by stage: manifest checks, entry-list checks, extractor failures, and
    // then checks made after unpacking, which are the rows with unpacks set true.
    void everyRefusalHasItsText_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("unpacks"); // the refusal comes after extraction

        // Real library bytes, so the native rows differ only in their manifest or extra entries.
        std::string const lib = libraryBytes("good");
        auto native = [&](std::string const& manifest) {
            return Items{zipFile("plugin.json", manifest), zipFile("libgood.so", lib)};
        };
        auto python = [](std::string const& manifest) {
            return Items{zipFile("plugin.json", manifest), zipFile("hello.py", "def register(h): pass\n")};
        };

        QTest::newRow("no manifest") << Items{zipFile("libgood.so", lib)}
                                     << "The package does not contain a plugin.json (is it a valid plugin archive?)."
                                     << false;
        // "[1, 2]" parses as JSON but is not an object, and it is still reported as not valid
        // JSON.
        QTest::newRow("not json") << native("[1, 2]") << "The package's plugin.json is not valid JSON." << false;
        QTest::newRow("no id") << native("{\"apiVersion\": 1}")
                               << "The package's plugin.json is missing the required 'id' field." << false;
        QTest::newRow("id ..") << native(manifestJson(".."))
                               << "The package's plugin.json id '..' cannot be used as a folder name." << false;
        QTest::newRow("id with slash") << native(manifestJson("a/b"))
                                       << "The package's plugin.json id 'a/b' cannot be used as a folder name."
                                       << false;
        QTest::newRow("minor 2") << native(manifestJson("org.test.good", "\"apiMinorVersion\": 2"))
                                 << "The plugin targets API version 1.2 but this editor provides API version 1.0."
                                 << false;
        QTest::newRow("major 2") << native(manifestJson("org.test.good", "\"apiVersion\": 2"))
                                 << "The plugin targets API version 2 but this editor provides API version 1." << false;
        // A manifest with no apiVersion is reported as targeting version 0.
        QTest::newRow("no version") << native("{\"id\": \"org.test.good\"}")
                                    << "The plugin targets API version 0 but this editor provides API version 1."
                                    << false;
        // The entry type is matched case-sensitively, so 'Python' is refused even though 'python'
        // is accepted.
        QTest::newRow("entry Python")
            << python(manifestJson("org.example.py", "\"entry\": \"Python\", \"module\": \"hello\""))
            << "The plugin declares an unsupported entry type 'Python' (expected 'native' or 'python')." << false;
        QTest::newRow("no module")
            << python(manifestJson("org.example.py", "\"entry\": \"python\""))
            << "The package's plugin.json is missing the required 'module' field (the plugin's Python module name)."
            << false;
        // A 2000-character value and 300 permission names are used to exceed the per-field limits.
        // The 70000-byte note exceeds 64 KiB, which is 65536 bytes.
        std::string const longText(2000, 'v');
        std::string manyItems = "\"p0\"";
        for (int i = 1; i < 300; ++i)
            manyItems += ", \"p" + std::to_string(i) + "\"";
        QTest::newRow("manifest too large")
            << native(manifestJson("org.test.good", "\"notes\": \"" + std::string(70000, 'n') + "\""))
            << "The package's plugin.json is larger than 64 KiB." << false;
        QTest::newRow("vendor too long") << native(manifestJson("org.test.good", "\"vendor\": \"" + longText + "\""))
                                         << "The package's plugin.json field 'vendor' is too long." << false;
        QTest::newRow("id too long") << native(manifestJson(longText))
                                     << "The package's plugin.json field 'id' is too long." << false;
        QTest::newRow("description too long")
            << native(manifestJson("org.test.good", "\"description\": \"" + std::string(20000, 'd') + "\""))
            << "The package's plugin.json field 'description' is too long." << false;
        QTest::newRow("too many permissions")
            << native(manifestJson("org.test.good", "\"permissions\": [" + manyItems + "]"))
            << "The package's plugin.json field 'permissions' is too long." << false;
        QTest::newRow("requirement too long")
            << native(manifestJson("org.test.good", "\"requires\": [\"" + longText + "\"]"))
            << "The package's plugin.json field 'requires' is too long." << false;
        // 10001 entries is one above the 10000 that entryListLimits shows passing.
        QTest::newRow("too many") << manyFiles(10001)
                                  << "The package does not look like a plugin: it contains too many files." << false;
        QTest::newRow("dotdot") << withItem(native(manifestJson("org.test.good")), zipFile("a/../b", "x"))
                                << "The package does not look like a plugin: it contains an unsafe path: a/../b"
                                << false;
        QTest::newRow("absolute")
            << withItem(native(manifestJson("org.test.good")), zipFile("/etc/x", "x"))
            << "The package does not look like a plugin: it contains an unsafe absolute path: /etc/x" << false;
        // The two zero-filled entries declare 134217728 and 134217729 bytes, and with the manifest
        // and library the declared total is too large. The refusal comes from the entry list, so
        // nothing is unpacked.
        QTest::newRow("too large") << withItem(
            withItem(native(manifestJson("org.test.good")), zipZeros("a.bin", 134217728)), zipZeros("b.bin", 134217729))
                                   << "The package does not look like a plugin: it is too large when unpacked."
                                   << false;
        QTest::newRow("no py file") << Items{zipFile(
            "plugin.json", manifestJson("org.example.py", "\"entry\": \"python\", \"module\": \"hello\""))}
                                    << "The package does not look like a plugin: it has no Python module (.py file)."
                                    << false;
        QTest::newRow("no library")
            << Items{zipFile("plugin.json", manifestJson("org.test.good"))}
            << "The package does not look like a plugin: it has no plugin library (.dll, .so, or .dylib)." << false;
        // Symbolic links and backslash escapes are caught during extraction and carry the "Failed
        // to unpack" prefix, and no unpack folder remains.
        QTest::newRow("symlink") << withItem(native(manifestJson("org.test.good")), zipLink("link", "/etc"))
                                 << "Failed to unpack the package: Archive entry is a symbolic link: link" << false;
        QTest::newRow("backslash") << withItem(native(manifestJson("org.test.good")), zipFile("..\\evil", "x"))
                                   << "Failed to unpack the package: Archive entry escapes destination: ..\\evil"
                                   << false;
        // After unpacking, plugin.json is looked for only at the root or inside one top-level
        // folder. a/b is two levels deep, so it is refused even though the unpack folder exists.
        QTest::newRow("two levels deep")
            << Items{zipFile("a/b/plugin.json", manifestJson("org.test.good")), zipFile("a/b/libgood.so", lib)}
            << "The package does not contain a plugin.json at its root or inside a single top-level folder." << true;
        QTest::newRow("module missing") << Items{zipFile("plugin.json",
                                                         manifestJson("org.example.py",
                                                                      "\"entry\": \"python\", \"module\": \"hello\"")),
                                                 zipFile("other.py", "def register(h): pass\n")}
                                        << "The package does not contain the declared Python module 'hello.py'."
                                        << true;
        // register must be defined at column zero; a method of a class does not count.
        QTest::newRow("register indented")
            << pythonPackage("org.example.py", "hello", "class X:\n    def register(self):\n        pass\n")
            << "The package's module 'hello.py' does not declare a top-level `def register(...)`." << true;
        // A library two folders deep is not found, while the valid row with bin/ shows that one
        // level below the root is searched.
        QTest::newRow("library too deep")
            << Items{zipFile("plugin.json", manifestJson("org.test.good")), zipFile("x/y/libgood.so", lib)}
            << "The package does not contain a plugin library." << true;
        // Both rows name a .so file that the backend will not accept as a ZOQ plug-in: one is
        // plain text, the other a library built for another interface.
        QTest::newRow("text as library") << Items{zipFile("plugin.json", manifestJson("org.test.good")),
                                                  zipFile("libfake.so", "not a library")}
                                         << "The package's library is not a valid ZOQ plugin." << true;
        QTest::newRow("other interface") << Items{zipFile("plugin.json", manifestJson("org.test.otheriid")),
                                                  zipFile("libotheriid.so", libraryBytes("otheriid"))}
                                         << "The package's library is not a valid ZOQ plugin." << true;
        // The manifest id is compared with the id the loaded binary reports.
        QTest::newRow("id mismatch")
            << native(manifestJson("org.example.b"))
            << "The plugin.json id 'org.example.b' does not match the plugin binary (id 'org.test.good')." << true;
        QTest::newRow("binary major")
            << Items{zipFile("plugin.json", manifestJson("org.test.api2")), zipFile("libapi2.so", libraryBytes("api2"))}
            << "The plugin binary targets API version 2 but this editor provides API version 1." << true;
        QTest::newRow("binary minor")
            << Items{zipFile("plugin.json", manifestJson("org.test.minor1")),
                     zipFile("libminor1.so", libraryBytes("minor1"))}
            << "The plugin binary targets API version 1.1 but this editor provides API version 1.0." << true;
        // The first plugin.json in the archive passes; the one that would be
        // installed, at the root, does not.
        QTest::newRow("installed manifest checked")
            << withItem(native(manifestJson("org.test.good", "\"apiVersion\": 7")),
                        zipFile("docs/plugin.json", manifestJson("org.test.good")), true)
            << "The plugin targets API version 7 but this editor provides API version 1." << true;
    }
    // manifest.id is preset so the case can prove that a refusal leaves the output manifest
    // unchanged. The snapshot is taken after package() writes the archive, so only changes made by
    // prepareStagedPackage show up. Paths under scratch are dropped before comparing, because the
    // unpack folder is allowed to exist.
    void everyRefusalHasItsText()
    {
        QFETCH(Items, items);
        QFETCH(QString, error);
        QFETCH(bool, unpacks);
        fs::path const path = package(items);
        std::vector<fs::path> const before = treeBelow(root());

        PluginManifest manifest;
        manifest.id = "untouched";
        QCOMPARE(QString::fromStdString(prepareStagedPackage(extractor, backend, path, unpack(), manifest)), error);
        QCOMPARE(manifest.id, std::string("untouched"));
        QCOMPARE(fs::exists(unpack()), unpacks);
        // Nothing is written anywhere but the unpack folder.
        std::vector<fs::path> after = treeBelow(root());
        std::erase_if(after, [&](fs::path const& p) { return p.string().starts_with((root() / "scratch").string()); });
        QCOMPARE(after, before);
    }

    // Both a zero-byte file and an archive with a damaged central directory get the same message
    // as an archive without plugin.json, and neither leaves an unpack folder.
    void damagedPackageFilesAreRefused()
    {
        fs::path const empty = root() / "empty.zip";
        // The temporary stream creates the zero-byte file and is closed at once.
        std::ofstream(empty).close();
        fs::path const corrupt = package(nativePackage("good", "org.test.good"));
        QVERIFY(corruptCentralDirectory(corrupt.string()));
        for (fs::path const& path : {empty, corrupt}) {
            PluginManifest manifest;
            QCOMPARE(prepareStagedPackage(extractor, backend, path, unpack(), manifest),
                     std::string("The package does not contain a plugin.json (is it a valid plugin archive?)."));
            QVERIFY(!fs::exists(unpack()));
        }
    }

    // A package zipped inside its folder "foo/" is unpacked with that one level removed. The inner
    // foo/foo/readme.txt lands at foo/readme.txt, so only the outer folder is stripped. The stale
    // folder created beforehand is gone, so the unpack folder is emptied first.
    void aPackageZippedWithItsFolderIsFlattened()
    {
        fs::create_directories(unpack() / "stale");
        Items items = nativePackage("good", "org.test.good", "1.5", "foo/");
        items.push_back(zipFile("foo/foo/readme.txt", "inner folder named like its parent"));
        items.push_back(zipFile("foo/LICENSE.txt", "licence"));

        PluginManifest manifest;
        QCOMPARE(prepareStagedPackage(extractor, backend, package(items), unpack(), manifest), std::string());
        QCOMPARE(manifest.id, std::string("org.test.good"));
        QCOMPARE(manifest.version, std::string("1.5"));
        QVERIFY(fs::is_regular_file(unpack() / "plugin.json"));
        QVERIFY(fs::is_regular_file(unpack() / "libgood.so"));
        QCOMPARE(fileBytes(unpack() / "LICENSE.txt"), std::string("licence"));
        QVERIFY(fs::is_regular_file(unpack() / "foo" / "readme.txt"));
        QVERIFY(!fs::exists(unpack() / "stale"));
    }

    // The first row shows that the library may sit one folder down and that its extension is
    // matched regardless of case. The third row shows blanks and a tab allowed between def,
    // register and the parenthesis.
    void validPackagesPass_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("id");
        QTest::newRow("native, library in a subfolder") << Items{zipFile("plugin.json", manifestJson("org.test.good")),
                                                                 zipFile("bin/LIBGOOD.SO", libraryBytes("good"))}
                                                        << "org.test.good";
        QTest::newRow("python") << pythonPackage("org.example.py") << "org.example.py";
        QTest::newRow("python, blanks around register")
            << pythonPackage("org.example.py", "tool", "import os\ndef  register\t(host):\n    pass\n")
            << "org.example.py";
    }
    void validPackagesPass()
    {
        QFETCH(Items, items);
        QFETCH(QString, id);
        PluginManifest manifest;
        QCOMPARE(prepareStagedPackage(extractor, backend, package(items), unpack(), manifest), std::string());
        QCOMPARE(QString::fromStdString(manifest.id), id);
    }

    // Exactly 10000 entries pass and 10001 fail, with directory entries counted. Sizes summing to
    // exactly kMaxPackageUnpackedSize pass, and one more declared byte on a directory fails.
    void entryListLimits()
    {
        std::vector<ArchiveEntry> entries{{"plugin.json", 10, false}, {"lib.so", 10, false}};
        entries.resize(10000, ArchiveEntry{"d/", 0, true});
        QCOMPARE(checkPackageEntries(entries, false), std::string());
        entries.push_back({"e/", 0, true});
        QCOMPARE(checkPackageEntries(entries, false), std::string("it contains too many files."));

        std::vector<ArchiveEntry> sized{{"plugin.json", 100, false}, {"lib.so", kMaxPackageUnpackedSize - 100, false}};
        QCOMPARE(checkPackageEntries(sized, false), std::string());
        sized.push_back({"d/", 1, true});
        QCOMPARE(checkPackageEntries(sized, false), std::string("it is too large when unpacked."));
        // Declared sizes that would wrap the sum around are still too large.
        std::vector<ArchiveEntry> wrapping{{"plugin.json", 1, false},
                                           {"a.so", std::uint64_t(1) << 63, false},
                                           {"b.so", std::uint64_t(1) << 63, false}};
        QCOMPARE(checkPackageEntries(wrapping, false), std::string("it is too large when unpacked."));
        // An empty list has no plugin.json, and neither does a directory entry named plugin.json/.
        // PLUGIN.JSON is accepted regardless of case, but a file named only ".py" does not count
        // as a module when the second argument asks for Python.
        QCOMPARE(checkPackageEntries({}, false), std::string("it has no plugin.json."));
        QCOMPARE(checkPackageEntries({{"plugin.json/", 0, true}, {"x.py", 0, false}}, true),
                 std::string("it has no plugin.json."));
        QCOMPARE(checkPackageEntries({{"PLUGIN.JSON", 0, false}, {".py", 0, false}}, true),
                 std::string("it has no Python module (.py file)."));
    }

    // The rows refuse empty names, "." and "..", both separators, an embedded NUL and a tab, while
    // "...." is accepted. The sv literals keep the NUL inside "a\0b" as part of the view's length.
    void folderNames()
    {
        using namespace std::string_view_literals;
        for (std::string_view bad : {""sv, "."sv, ".."sv, "a/b"sv, "a\\b"sv, "a\0b"sv, "tab\there"sv})
            QVERIFY2(!isUsableFolderName(bad), std::string(bad).c_str());
        QVERIFY(isUsableFolderName("org.example.tool"));
        QVERIFY(isUsableFolderName("...."));
    }

    // Only a top-level def register followed, after optional blanks or tabs, by an opening
    // parenthesis counts. Indentation, a missing blank, a longer name or an empty file are each
    // rejected.
    void pythonRegisterProbe_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray("def register(host):\n") << true;
        QTest::newRow("blanks and tab") << QByteArray("x = 1\ndef  register\t(host):") << true;
        QTest::newRow("blank before paren") << QByteArray("def register (h):\n") << true;
        QTest::newRow("indented") << QByteArray("  def register(host):\n") << false;
        QTest::newRow("in a class") << QByteArray("class A:\n    def register(self):\n") << false;
        QTest::newRow("no blank") << QByteArray("defregister(h):\n") << false;
        QTest::newRow("longer name") << QByteArray("def register_all(h):\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    // For an existing file the probe always returns a value, with valid reporting the outcome and
    // an empty id. A missing file and a folder both give no value.
    void pythonRegisterProbe()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, valid);
        fs::path const module = root() / "module.py";
        // Written in binary with truncation so each row fully replaces the previous module's
        // bytes.
        std::ofstream(module, std::ios::binary | std::ios::trunc).write(source.constData(), source.size());
        std::optional<LibraryProbe> const probe = probePythonModule(module);
        QVERIFY(probe);
        QCOMPARE(probe->valid, valid);
        QVERIFY(probe->id.empty());
        QVERIFY(!probePythonModule(root() / "missing.py"));
        QVERIFY(!probePythonModule(root()));
    }
};

QTEST_GUILESS_MAIN(TestPackageValidation)
#include "tst_packagevalidation.moc"
