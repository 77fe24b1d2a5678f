/*
 * Tests QtPluginLoaderBackend against plug-in libraries that placePlugin lays into temporary
 * folders. They check which candidates a discovery scan returns, their order, and the exact lines
 * it writes to a RecordingLogger. Each candidate's loadFactory callable is invoked to show that a
 * library loads only when first asked, and that a failure yields null and logs once. Other tests
 * call the metadata helpers (lessByOrderThenId, readInt, readMenus) and the backend's probeLibrary
 * and parseManifest directly, feeding them malformed JSON and wrongly typed fields to pin down the
 * defaults they fall back to.
 */
#include <QtTest>

#include <QJsonDocument>

#include "PluginFixtures.h"
#include "RecordingBridges.h"
#include "pluginhost/PluginMetadata.h"
#include "pluginhost/QtPluginLoaderBackend.h"

using namespace ZOQ::plugin_host::detail;
using ZOQ::plugin::LogLevel;
using zoqtest::placePlugin;

namespace {

// Keeps the order discover returned, so comparing the result with a list checks both which ids are
// present and their order.
std::vector<std::string> idsOf(std::vector<PluginCandidate> const& candidates)
{
    std::vector<std::string> ids;
    for (auto const& candidate : candidates)
        ids.push_back(candidate.id);
    return ids;
}

// The pointer points into candidates and stays valid only while that vector is alive and
// unchanged; nullptr means no candidate has the id.
PluginCandidate const* find(std::vector<PluginCandidate> const& candidates, std::string const& id)
{
    for (auto const& candidate : candidates) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// Copies only the characters of text, with no terminator, into the byte form that parseManifest
// takes.
std::vector<std::uint8_t> bytes(QByteArray const& text)
{
    return {text.begin(), text.end()};
}

// If the text is not valid JSON or its top level is not an object, QJsonDocument yields an empty
// object here.
QJsonObject object(char const* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestPluginLoaderBackend : public QObject {
    Q_OBJECT

private slots:
    // A folder that does not exist gives an empty list and no log entry of any level. The empty
    // filter argument is accepted.
    void missingFolderGivesNothingSilently()
    {
        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);
        QVERIFY(backend.discover("/nonexistent/zoq-plugins", {}).empty());
        QVERIFY(logger.entries.empty());
    }

    // What a scan lists and passes over, and the messages it writes.
    void scanListsOnlyWhatTheRulesAdmit()
    {
        // Only good, early, api2 and minor1 are expected back. The rest show what the scan passes
        // over: a library two folder levels down, hidden files and folders, a non-library suffix,
        // a manifest with no id, and another interface id. The capitalised .DYLIB name is still
        // admitted.
        QTemporaryDir dir;
        QString const root = dir.path();
        // An empty returned path means the fixture could not place the plug-in, so each placement
        // is checked before the scan runs.
        QVERIFY(!placePlugin(root, "good").isEmpty());
        QVERIFY(!placePlugin(root, "early", "sub/libearly.so").isEmpty());
        QVERIFY(!placePlugin(root, "requirer", "sub/deeper/librequirer.so").isEmpty()); // two levels down
        QVERIFY(!placePlugin(root, "cyclea", ".libcyclea.so").isEmpty());               // hidden file
        QVERIFY(!placePlugin(root, "cycleb", ".hidden/libcycleb.so").isEmpty());        // hidden folder
        QVERIFY(!placePlugin(root, "minor1", "UPPER.DYLIB").isEmpty());                 // suffix in capitals
        QVERIFY(!placePlugin(root, "api2").isEmpty());
        QVERIFY(!placePlugin(root, "noid").isEmpty());
        QVERIFY(!placePlugin(root, "otheriid").isEmpty());
        QVERIFY(!placePlugin(root, "initfalse", "libinitfalse.txt").isEmpty()); // not a library name
        // The plug-in is placed in a sibling folder outside root, so the two links made next reach
        // a library and a folder outside the scanned tree.
        QString const outside = placePlugin(dir.path() + "/../" + QFileInfo(root).fileName() + "-links",
                                            "needsmissing");
        QVERIFY(!outside.isEmpty());
        // org.test.needsmissing is absent from the expected ids, so the scan follows neither the
        // linked library nor the linked folder.
        QVERIFY(QFile::link(outside, root + "/liblink.so"));
        QVERIFY(QFile::link(QFileInfo(outside).absolutePath(), root + "/linkeddir"));
        // The expected error list does not mention this text file with a library suffix, so it is
        // passed over without any log entry.
        zoqtest::writeTextFile(root + "/notes.so", "this is not a library\n");

        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);
        std::vector<std::string> asked;
        // The filter records every id it is asked about and admits them all, so asked shows
        // exactly which candidates reached it.
        auto const candidates = backend.discover(root.toStdString(), [&asked](std::string_view id) {
            asked.emplace_back(id);
            return true;
        });
        // The sibling folder lies outside the QTemporaryDir, so it has to be removed by hand.
        QDir(QFileInfo(outside).absolutePath()).removeRecursively();

        std::vector<std::string> const expected{"org.test.early", "org.test.good", "org.test.api2", "org.test.minor1"};
        QCOMPARE(idsOf(candidates), expected);
        QCOMPARE(asked, expected); // the filter is asked for incompatible plug-ins too, in sorted order

        std::vector<std::string> const errors = zoqtest::errorsOf(logger);
        std::vector<std::string> const expectedErrors{
            "QtPluginLoaderBackend: skipping 'libnoid.so': plugin.json missing required field 'id'.",
            "QtPluginLoaderBackend: not loading 'org.test.api2' from libapi2.so: apiVersion does not match host 1.",
            "QtPluginLoaderBackend: not loading 'org.test.minor1' from UPPER.DYLIB: it needs API minor 1, this host "
            "provides 0.",
        };
        QCOMPARE(errors, expectedErrors);
        // The number of entries equals the number of errors, so nothing else was logged: the
        // hidden, deep, linked, other-interface and non-library files are skipped silently.
        QCOMPARE(logger.entries.size(), expectedErrors.size());

        PluginCandidate const* good = find(candidates, "org.test.good");
        QVERIFY(good);
        // The candidate path is absolute, even though discover was given root as it stood.
        QCOMPARE(QString::fromStdString(good->path), QFileInfo(root + "/libgood.so").absoluteFilePath());
        QVERIFY(good->apiCompatible && good->minorCompatible && good->buildCompatible);
        // A loader is present but factory is still empty: nothing is loaded until loadFactory is
        // called.
        QVERIFY(good->loadFactory);
        QVERIFY(!good->factory);
        QCOMPARE(good->order, 100);
        QCOMPARE(good->name, std::string("Test good"));
        QCOMPARE(good->permissions, std::vector<std::string>{"files"});
        QCOMPARE(good->thirdParty.size(), std::size_t(1));
        QCOMPARE(good->thirdParty[0].license, std::string("Zlib"));
        QVERIFY(good->thirdParty[0].url.empty());
        QCOMPARE(good->menus.size(), std::size_t(1));
        QCOMPARE(good->menus[0].title, std::string("&Tools"));
        // barPriority is optional and holds 300 here. itemPriority is a plain integer.
        QCOMPARE(good->menus[0].barPriority, std::optional<std::int32_t>(300));
        QCOMPARE(good->menus[0].itemPriority, 10);

        PluginCandidate const* api2 = find(candidates, "org.test.api2");
        // An incompatible plug-in is still listed, with apiCompatible false and no loader.
        QVERIFY(!api2->apiCompatible);
        QVERIFY(!api2->loadFactory);
        PluginCandidate const* minor1 = find(candidates, "org.test.minor1");
        // The major version matches, but the manifest needs minor 1 and this host provides 0, so
        // only minorCompatible is false.
        QVERIFY(minor1->apiCompatible && !minor1->minorCompatible);
        QCOMPARE(minor1->apiMinorVersion, 1);
        QVERIFY(!minor1->loadFactory);
    }

    // When the filter refuses a plug-in, it is still listed with its metadata (version "1.0") but
    // without a loader, and the refusal is logged at Info level.
    void disabledPluginIsListedWithoutLoader()
    {
        QTemporaryDir dir;
        placePlugin(dir.path(), "good");
        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);
        auto const candidates = backend.discover(dir.path().toStdString(), [](std::string_view) { return false; });
        QCOMPARE(candidates.size(), std::size_t(1));
        QVERIFY(!candidates[0].loadFactory);
        QCOMPARE(candidates[0].version, std::string("1.0"));
        QVERIFY(zoqtest::contains(zoqtest::messagesAt(logger, LogLevel::Info),
                                  "QtPluginLoaderBackend: 'org.test.good' is disabled; listed but not loaded."));
    }

    // A library is loaded once, when its loader is first called.
    void loadFactoryLoadsOnce()
    {
        QTemporaryDir dir;
        QString const path = placePlugin(dir.path(), "good");
        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);
        auto candidates = backend.discover(dir.path().toStdString(), {});
        QCOMPARE(candidates.size(), std::size_t(1));
        auto factory = candidates[0].loadFactory();
        QVERIFY(factory);
        QVERIFY(
            zoqtest::contains(zoqtest::messagesAt(logger, LogLevel::Info),
                              "QtPluginLoaderBackend: loaded 'org.test.good' (order=100) from " + path.toStdString()));
        auto plugin = factory->create();
        QVERIFY(plugin);
        QCOMPARE(plugin->info().id, std::string("org.test.good"));
        std::size_t const logged = logger.entries.size();
        // A second call returns null and writes nothing. The library is not loaded again.
        QVERIFY(!candidates[0].loadFactory());
        QCOMPARE(logger.entries.size(), logged);
        // The plug-in object is released before the factory that created it.
        plugin.reset();
        factory.reset();
    }

    // %1 in each message is filled with the library path. The unresolved-symbol text is only a
    // prefix, because the loader's own error text follows it.
    void loadFailuresGiveNullOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("unresolved symbol") << "unresolved"
                                           << "QtPluginLoaderBackend: failed to load '%1': ";
        QTest::newRow("no factory interface")
            << "nointerface"
            << "QtPluginLoaderBackend: '%1' does not implement IPluginFactory; unloading.";
    }

    void loadFailuresGiveNullOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, messageStart);
        QTemporaryDir dir;
        QString const path = placePlugin(dir.path(), name);
        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);
        auto candidates = backend.discover(dir.path().toStdString(), {});
        QCOMPARE(candidates.size(), std::size_t(1));
        QVERIFY(candidates[0].loadFactory);
        QVERIFY(!candidates[0].loadFactory());
        QCOMPARE(logger.entries.size(), std::size_t(1));
        QCOMPARE(logger.entries[0].first, LogLevel::Error);
        // startsWith is used because the unresolved-symbol row ends with text from the loader
        // itself. The full entry is shown on failure.
        QVERIFY2(QString::fromStdString(logger.entries[0].second).startsWith(messageStart.arg(path)),
                 logger.entries[0].second.c_str());
        // Once loading has failed, later calls return null again and add no second log entry.
        QVERIFY(!candidates[0].loadFactory());
        QCOMPARE(logger.entries.size(), std::size_t(1));
    }

    // Lower order comes first; equal orders compare ids byte by byte. For example, z (order 50)
    // leads; then 'O' (0x4F) sorts before 'o' (0x6F), so Org.zoq.c comes before org.zoq.a; and
    // org.zoq.a, being a prefix of org.zoq.ab, sorts before it.
    void candidatesSortByOrderThenIdBytes()
    {
        struct Row {
            std::int32_t order;
            std::string id;
        };
        std::vector<Row> rows{
            {1000, "org.zoq.b"}, {1000, "org.zoq.ab"}, {50, "org.zoq.z"}, {1000, "org.zoq.a"}, {1000, "Org.zoq.c"}};
        std::sort(rows.begin(), rows.end(),
                  [](Row const& a, Row const& b) { return metadata::lessByOrderThenId(a.order, a.id, b.order, b.id); });
        std::vector<std::string> ids;
        for (auto const& row : rows)
            ids.push_back(row.id);
        QCOMPARE(ids, (std::vector<std::string>{"org.zoq.z", "Org.zoq.c", "org.zoq.a", "org.zoq.ab", "org.zoq.b"}));
    }

    // A library with another interface id still gives a result, but marked invalid, with an empty
    // id and apiVersion 0. A folder or a missing file gives no result. None of these cases logs
    // anything.
    void probeLibrary()
    {
        QTemporaryDir dir;
        QString const good = placePlugin(dir.path(), "good");
        QString const other = placePlugin(dir.path(), "otheriid");
        QString const minor = placePlugin(dir.path(), "minor1");
        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);

        auto const probe = backend.probeLibrary(good.toStdString());
        QVERIFY(probe && probe->valid);
        QCOMPARE(probe->id, std::string("org.test.good"));
        QCOMPARE(probe->apiVersion, 1);
        QCOMPARE(backend.probeLibrary(minor.toStdString())->apiMinorVersion, 1);
        auto const otherProbe = backend.probeLibrary(other.toStdString());
        QVERIFY(otherProbe && !otherProbe->valid && otherProbe->id.empty() && otherProbe->apiVersion == 0);
        QVERIFY(!backend.probeLibrary(dir.path().toStdString()));
        QVERIFY(!backend.probeLibrary((dir.path() + "/missing.so").toStdString()));
        QVERIFY(logger.entries.empty());
    }

    // Bytes that are not JSON, a top level that is not an object, and empty input all give no
    // result. {} gives a result whose strings and lists are empty and whose versions are 0.
    void parseManifest()
    {
        zoqtest::RecordingLogger logger;
        QtPluginLoaderBackend backend(logger);
        QVERIFY(!backend.parseManifest(bytes("[1, 2]")));
        QVERIFY(!backend.parseManifest(bytes("not json")));
        QVERIFY(!backend.parseManifest({}));

        auto const empty = backend.parseManifest(bytes("{}"));
        QVERIFY(empty);
        QVERIFY(empty->id.empty() && empty->entry.empty() && empty->requires_.empty() && empty->pyRequires.empty());
        QCOMPARE(empty->apiVersion, 0);
        QCOMPARE(empty->apiMinorVersion, 0);

        // Wrongly typed fields fall back rather than failing the parse. A numeric name becomes
        // empty. pyRequires keeps only the non-empty strings. A negative apiMinorVersion becomes
        // 0. A string requires, not an array, gives an empty list.
        auto const full = backend.parseManifest(
            bytes("{\"id\": \"org.x\", \"name\": 5, \"entry\": \"python\",\n"
                  "            \"module\": \"mod\", \"pyRequires\": [\"requests\", \"\", 3], \"apiVersion\": 1, "
                  "\"apiMinorVersion\": -3,\n"
                  "            \"requires\": \"org.y\", \"permissions\": [\"net\"], \"thirdParty\": [{\"name\": "
                  "\"lib\", \"url\": \"https://x\"}]}"));
        QVERIFY(full);
        QCOMPARE(full->id, std::string("org.x"));
        QVERIFY(full->name.empty());
        QCOMPARE(full->entry, std::string("python"));
        QCOMPARE(full->module, std::string("mod"));
        QCOMPARE(full->pyRequires, std::vector<std::string>{"requests"});
        QCOMPARE(full->apiVersion, 1);
        QCOMPARE(full->apiMinorVersion, 0);
        QVERIFY(full->requires_.empty());
        QCOMPARE(full->thirdParty.size(), std::size_t(1));
        QCOMPARE(full->thirdParty[0].url, std::string("https://x"));
        // The fallbacks above are silent: the parse logs nothing.
        QVERIFY(logger.entries.empty());
    }

    // readInt returns the stored value only when it is a whole number in range; otherwise it
    // returns the fallback (1000). Negative values are kept. The text "50", the fraction 2.5 and
    // 4294967296 (2^32, beyond 32-bit range) all give 1000.
    void integerRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QByteArray("{}") << 1000;
        QTest::newRow("whole") << QByteArray("{\"order\": 50}") << 50;
        QTest::newRow("negative") << QByteArray("{\"order\": -7}") << -7;
        QTest::newRow("text") << QByteArray("{\"order\": \"50\"}") << 1000;
        QTest::newRow("fraction") << QByteArray("{\"order\": 2.5}") << 1000;
        QTest::newRow("too large") << QByteArray("{\"order\": 4294967296}") << 1000;
    }

    void integerRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QCOMPARE(metadata::readInt(QJsonDocument::fromJson(json).object(), "order", 1000), expected);
    }

    // Of five entries, three survive: an empty title and the bare number 7 are dropped. A text
    // barPriority leaves it unset. A fractional barPriority gives a set value of 0, while a
    // fractional itemPriority falls back to 1000.
    void menuEntries()
    {
        auto const menus = metadata::readMenus(
            object("{\"menus\": [\n"
                   "            {\"title\": \"\"}, 7, {\"title\": \"View\", \"itemPriority\": 450},\n"
                   "            {\"title\": \"Search\", \"barPriority\": \"250\"}, {\"title\": \"Lo&g\", "
                   "\"barPriority\": 2.5, \"itemPriority\": 1.5}]}"));
        QCOMPARE(menus.size(), std::size_t(3));
        QCOMPARE(menus[0].title, std::string("View"));
        QVERIFY(!menus[0].barPriority);
        QCOMPARE(menus[0].itemPriority, 450);
        QVERIFY(!menus[1].barPriority);
        QCOMPARE(menus[1].itemPriority, 1000);
        QCOMPARE(menus[2].barPriority, std::optional<std::int32_t>(0));
        QCOMPARE(menus[2].itemPriority, 1000);
        // A menus value that is an object, not an array, gives no entries.
        QVERIFY(metadata::readMenus(object("{\"menus\": {\"title\": \"View\"}}")).empty());
    }
};

// Runs the tests without a GUI application object, because nothing here needs widgets.
QTEST_GUILESS_MAIN(TestPluginLoaderBackend)
#include "tst_pluginloaderbackend.moc"
