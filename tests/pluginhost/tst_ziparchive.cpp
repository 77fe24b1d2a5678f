/*
 * Checks the libzip-based extractor against archives built on the spot by writeZip. extractAll
 * must refuse escaping names, symbolic-link entries and links already in the destination before it
 * writes anything, and must normalise ordinary names inside the destination. Unreadable archives
 * and damaged entries give fixed messages, and extraction stops at the entry that fails.
 * listEntries and readEntry return nothing for bad archives, and readEntry matches names without
 * regard to case, optionally by file name alone. All tests share one QTemporaryDir that lasts as
 * long as the test object, which is why each test uses its own file and folder names.
 */
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include "pluginhost/LibzipArchiveExtractor.h"
#include "ZipWriter.h"

using namespace ZOQ::plugin_host::detail;
using namespace zoqtest;
namespace fs = std::filesystem;

using Items = std::vector<zoqtest::ZipItem>;
// Lets a vector of ZipItem serve as a QTest data column.
Q_DECLARE_METATYPE(Items)

namespace {

std::string readText(fs::path const& path)
{
    // Reads raw bytes; a missing file gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> everythingBelow(fs::path const& root)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // An error ends the walk quietly, so a missing root gives an empty list. Directory symlinks
    // are not followed by default, so a link's target is not walked through the link.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path());
    return found;
}

// Caps this process's address space at what it uses now plus `headroom`,
// for the life of the object.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved_);
        std::uint64_t pages = 0;
        // Reads only the first field of /proc/self/statm, the total program size in pages.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit capped = saved_;
        // Current bytes are pages times the page size, plus headroom. With 2 GiB of headroom the
        // process cannot map much more than it already has.
        capped.rlim_cur = static_cast<rlim_t>(pages * std::uint64_t(sysconf(_SC_PAGESIZE)) + headroom);
        setrlimit(RLIMIT_AS, &capped);
    }
    // Puts back the limit saved at construction.
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    // Not copyable, so only one object restores the saved limit.
    AddressSpaceLimit(AddressSpaceLimit const&) = delete;
    AddressSpaceLimit& operator=(AddressSpaceLimit const&) = delete;

private:
    rlimit saved_{};
};

} // namespace

class TestZipArchive : public QObject {
    Q_OBJECT

private:
    // One folder serves every slot of this object and is removed when the object is destroyed.
    QTemporaryDir tmp;
    LibzipArchiveExtractor extractor;

    fs::path at(std::string const& name) const { return fs::path(tmp.path().toStdString()) / name; }
    fs::path zipOf(std::string const& name, std::vector<ZipItem> const& items)
    {
        fs::path const path = at(name);
        // An archive that cannot be written ends the whole run, because every later check depends
        // on it.
        if (!writeZip(path.string(), items))
            qFatal("cannot write %s", path.c_str());
        return path;
    }

private slots:
    void hostileEntriesAreRefusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("error");
        // An absolute name aimed at a real place beside the test folder.
        std::string const absolute = (fs::path(tmp.path().toStdString()) / "absolute-target.txt").string();
        // Each row puts a harmless file first, so a write count of 0 shows that every entry is
        // checked before anything is extracted.
        QTest::newRow("parent") << Items{zipFile("good.txt", "g"), zipFile("../evil.txt", "e")}
                                << "Archive entry escapes destination: ../evil.txt";
        QTest::newRow("absolute") << Items{zipFile("good.txt", "g"), zipFile(absolute, "e")}
                                  << QString::fromStdString("Archive entry escapes destination: " + absolute);
        // x/../../y normalises to ../y, one level above the destination.
        QTest::newRow("deep parent") << Items{zipFile("good.txt", "g"), zipFile("x/../../y", "e")}
                                     << "Archive entry escapes destination: x/../../y";
        // A name with backslashes is refused like its slash form, and the message quotes it
        // unchanged.
        QTest::newRow("backslash") << Items{zipFile("good.txt", "g"), zipFile("..\\..\\evil.txt", "e")}
                                   << "Archive entry escapes destination: ..\\..\\evil.txt";
        // A drive-letter name is refused with the same escape message.
        QTest::newRow("drive") << Items{zipFile("good.txt", "g"), zipFile("C:/evil.txt", "e")}
                               << "Archive entry escapes destination: C:/evil.txt";
        // A symbolic-link entry is refused whatever its target, with a message of its own.
        QTest::newRow("symlink") << Items{zipFile("good.txt", "g"), zipLink("link", "/etc/passwd")}
                                 << "Archive entry is a symbolic link: link";
    }
    void hostileEntriesAreRefusedBeforeAnythingIsWritten()
    {
        QFETCH(Items, items);
        QFETCH(QString, error);
        fs::path const archive = zipOf("hostile.zip", items);
        // The destination sits two levels down, so a single ../ would land inside hostile-out,
        // which is checked below.
        fs::path const dest = at("hostile-out/inner");

        ExtractResult const result = extractor.extractAll(archive, dest);
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.error), error);
        QCOMPARE(result.filesWritten, 0u);
        // Refusal happens before the destination folder is even created.
        QVERIFY(!fs::exists(dest));
        QVERIFY(!fs::exists(at("evil.txt")));
        QVERIFY(!fs::exists(at("hostile-out/evil.txt")));
        QVERIFY(!fs::exists(at("absolute-target.txt")));
        QVERIFY(!fs::exists(at("y")));
    }

    void namesAreNormalisedInsideTheDestination()
    {
        fs::path const archive = zipOf("normal.zip",
                                       {zipFile("a/../b.txt", "b"), zipFile("a/./c.txt", "c"), zipFolder("empty"),
                                        zipFile("deep/er/d.txt", "d"), zipFile("zero.txt", "")});
        // A destination with a trailing slash must behave the same.
        for (std::string dest : {"normal-out", "normal-out-slash/"}) {
            ExtractResult const result = extractor.extractAll(archive, at(dest));
            QVERIFY2(result.ok, result.error.c_str());
            // Four files are written: the folder entry does not count, and the empty zero.txt
            // does.
            QCOMPARE(result.filesWritten, 4u);
            // a/../b.txt normalises to b.txt at the top of the destination.
            QCOMPARE(readText(at(dest) / "b.txt"), std::string("b"));
            // a/./c.txt loses its dot component and lands in a/.
            QCOMPARE(readText(at(dest) / "a/c.txt"), std::string("c"));
            QCOMPARE(readText(at(dest) / "deep/er/d.txt"), std::string("d"));
            QVERIFY(fs::is_directory(at(dest) / "empty"));
            QVERIFY(fs::is_regular_file(at(dest) / "zero.txt"));
            QCOMPARE(fs::file_size(at(dest) / "zero.txt"), 0u);
        }
    }

    void aLinkAlreadyInTheDestinationIsNotFollowed()
    {
        fs::path const outside = at("link-outside");
        fs::create_directories(outside);
        fs::path const dest = at("link-dest");
        fs::create_directories(dest);
        // dest/sub links to a folder outside dest, so writing sub/x.txt would go through the link.
        fs::create_directory_symlink(outside, dest / "sub");

        ExtractResult const result = extractor.extractAll(zipOf("through-link.zip", {zipFile("sub/x.txt", "x")}), dest);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, std::string("Archive entry escapes destination: sub/x.txt"));
        // Nothing reached the link's target.
        QVERIFY(everythingBelow(outside).empty());
    }

    void unreadableArchivesFail()
    {
        fs::path const empty = at("empty-file.zip");
        std::ofstream(empty).close();
        fs::path const corrupt = zipOf("corrupt.zip", {zipFile("plugin.json", "{}"), zipFile("lib.so", "x")});
        QVERIFY(corruptCentralDirectory(corrupt.string()));

        // A missing file and a file that is not a valid zip get different messages.
        QCOMPARE(extractor.extractAll(at("missing.zip"), at("o1")).error, std::string("Cannot read archive file."));
        QCOMPARE(extractor.extractAll(empty, at("o2")).error, std::string("File is not a valid zip archive."));
        QCOMPARE(extractor.extractAll(corrupt, at("o3")).error, std::string("File is not a valid zip archive."));
        for (fs::path const& bad : {at("missing.zip"), empty, corrupt}) {
            QVERIFY(!extractor.listEntries(bad));
            QVERIFY(!extractor.readEntry(bad, "plugin.json", true));
        }
        // A failing archive leaves no destination folder behind.
        QVERIFY(!fs::exists(at("o1")) && !fs::exists(at("o2")) && !fs::exists(at("o3")));
    }

    // A 40 GB file (sparse: it takes no disk) is looked at where libzip looks,
    // its end, under an address-space limit far below its size: a copy of it
    // in memory would fail the allocation.
    void aHugeFileIsReadFromDiskNotMemory()
    {
        fs::path const huge = at("huge.zip");
        std::ofstream(huge).close();
        // 40 << 30 is 40 GiB of zero bytes, which holds no zip end record, so all three calls must
        // fail as invalid.
        fs::resize_file(huge, std::uintmax_t{40} << 30);
        std::optional<std::vector<ArchiveEntry>> listed;
        std::optional<std::vector<std::uint8_t>> entry;
        ExtractResult extracted;
        {
            // 2 << 30 allows 2 GiB beyond current use, far under 40 GiB. The limit is lifted when
            // the block ends, before the checks run.
            AddressSpaceLimit const limit(std::uint64_t{2} << 30);
            listed = extractor.listEntries(huge);
            entry = extractor.readEntry(huge, "plugin.json", true);
            extracted = extractor.extractAll(huge, at("huge-out"));
        }
        // The file is removed before the checks, because a failing QVERIFY returns early and would
        // leave it behind.
        fs::remove(huge);
        QVERIFY(!listed);
        QVERIFY(!entry);
        QCOMPARE(extracted.error, std::string("File is not a valid zip archive."));
    }

    void aZipWithoutEntriesExtractsNothing()
    {
        fs::path const archive = zipOf("no-entries.zip", {});
        ExtractResult const result = extractor.extractAll(archive, at("none-out"));
        QVERIFY(result.ok);
        QCOMPARE(result.filesWritten, 0u);
        // An archive with no entries still succeeds and creates the destination.
        QVERIFY(fs::is_directory(at("none-out")));
        QCOMPARE(extractor.listEntries(archive)->size(), 0u);
    }

    void damagedEntryDataIsRefused()
    {
        ZipItem stored = zipFile("data.txt", "a stored entry whose checksum no longer matches");
        // store keeps the data uncompressed, so flipStoredByte can find its plain text in the file
        // and change it.
        stored.store = true;
        fs::path const archive = zipOf("damaged.zip", {zipFile("first.txt", "1"), stored});
        QVERIFY(flipStoredByte(archive.string(), "a stored entry"));

        ExtractResult const result = extractor.extractAll(archive, at("damaged-out"));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, std::string("Failed to decompress entry: data.txt"));
        // first.txt is counted before data.txt fails its check, and extraction stops there.
        QCOMPARE(result.filesWritten, 1u);
        // readEntry also refuses the damaged entry, while the intact one still reads.
        QVERIFY(!extractor.readEntry(archive, "data.txt", false));
        QCOMPARE(extractor.readEntry(archive, "first.txt", false)->size(), 1u);
    }

    void readEntryIgnoresCaseAndOptionallyThePath()
    {
        fs::path const nested = zipOf("nested.zip",
                                      {zipFile("other/readme.txt", "r"), zipFile("pkg/Plugin.JSON", "first"),
                                       zipFile("second/plugin.json", "second")});
        // With true, only the file name is compared, without regard to case. The first match in
        // archive order, pkg/Plugin.JSON, wins over second/plugin.json.
        auto const found = extractor.readEntry(nested, "plugin.json", true);
        QVERIFY(found);
        QCOMPARE(std::string(found->begin(), found->end()), std::string("first"));
        // With false the whole path must match, so the bare name finds no nested entry.
        QVERIFY(!extractor.readEntry(nested, "plugin.json", false));
        // The full-path comparison also ignores case.
        QVERIFY(extractor.readEntry(nested, "PKG/plugin.json", false));

        fs::path const root = zipOf("root.zip", {zipFile("PLUGIN.json", "root")});
        auto const atRoot = extractor.readEntry(root, "plugin.json", false);
        QVERIFY(atRoot);
        QCOMPARE(std::string(atRoot->begin(), atRoot->end()), std::string("root"));
    }

    void listEntriesGivesUncompressedSizesAndFolders()
    {
        std::string const big(100000, 'z');
        fs::path const archive = zipOf("list.zip", {zipFolder("dir"), zipFile("dir/big.txt", big), zipFile("e", "")});
        // 100000 equal bytes compress far below their size, so the listed size must be the
        // uncompressed one, not the stored one.
        QVERIFY(fs::file_size(archive) < big.size());

        auto const entries = extractor.listEntries(archive);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 3u);
        // Entries come in archive order, and folder entries keep their trailing slash and are
        // flagged as directories.
        QCOMPARE((*entries)[0].name, std::string("dir/"));
        QVERIFY((*entries)[0].isDirectory);
        QCOMPARE((*entries)[1].name, std::string("dir/big.txt"));
        QCOMPARE((*entries)[1].size, std::uint64_t(big.size()));
        QVERIFY(!(*entries)[1].isDirectory);
        QCOMPARE((*entries)[2].size, 0u);
    }
};

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
