// The settings bundle: which keys stay on this machine, the JSON reader's
// refusals and drops, and the round trip through a real INI settings file.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include "preferences/SettingsBundle.h"
#include "preferences/SettingsBundleIo.h"

using namespace ZOQ;
using settings_bundle::BundleValue;

// A member directory, so every slot that writes INI files uses one directory that lasts as long as
// the test object.
class TestSettingsBundle : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Each row pairs a key with whether it must stay on this machine. "window" alone or before a
    // slash is local but "windowState" and "windows/x" are not, so that group is matched by whole
    // path segment; "knownCommandsOld" shows shortcuts/knownCommands is matched as a plain prefix;
    // a last segment "dir" is local, but not "/dir" or "xdir".
    void machineLocalKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("local");
        QTest::newRow("window group") << "window" << true;
        QTest::newRow("window/state") << "window/state" << true;
        QTest::newRow("windowState") << "windowState" << false;
        QTest::newRow("windows/x") << "windows/x" << false;
        QTest::newRow("palette") << "palette/recentFiles" << true;
        QTest::newRow("dialog geometry") << "app/settingsDialog/geometry" << true;
        QTest::newRow("agent path") << "ai/programPath/claude" << true;
        QTest::newRow("known commands") << "shortcuts/knownCommands" << true;
        QTest::newRow("known commands prefix") << "shortcuts/knownCommandsOld" << true;
        QTest::newRow("rendering") << "app/rendering/mode" << true;
        QTest::newRow("printer") << "app/print/printerName" << true;
        QTest::newRow("session") << "plugins/org.zoq.session/session" << true;
        QTest::newRow("backup dir") << "app/backup/dir" << true;
        QTest::newRow("php path") << "plugins/org.zoq.htmlpreview/php/path" << true;
        QTest::newRow("dir alone") << "dir" << true;
        QTest::newRow("x/dir") << "x/dir" << true;
        QTest::newRow("/dir") << "/dir" << false;
        QTest::newRow("xdir") << "x/xdir" << false;
        QTest::newRow("language") << "app/ui/language" << false;
        // Under pluginManager the enabled flags, pending uninstalls and quarantine reasons stay
        // local, while plug-in settings under plugins/ and ai/serverUrl keys travel.
        QTest::newRow("enabled flag") << "pluginManager/org.zoq.mark/enabled" << true;
        QTest::newRow("pending uninstall") << "pluginManager/pendingUninstall" << true;
        QTest::newRow("quarantine") << "pluginManager/org.zoq.x/quarantineReason" << true;
        QTest::newRow("plug-in setting") << "plugins/org.zoq.mark/color" << false;
        QTest::newRow("assistant server") << "ai/serverUrl/ollama" << false;
    }
    void machineLocalKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, local);
        QCOMPARE(settings_bundle::isMachineLocalKey(key.toStdString()), local);
    }

    // isConsentKey must match "ai/serverUrl" only as a whole segment: "ai/serverUrl/..." counts
    // but "ai/serverUrlX" does not, nor does ai/engine.
    void consentKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("consent");
        QTest::newRow("server") << "ai/serverUrl/llamacpp" << true;
        QTest::newRow("ask first") << "ai/askBeforeSendingDocument" << true;
        QTest::newRow("file edits") << "ai/allowFileEdits" << true;
        QTest::newRow("engine") << "ai/engine" << false;
        QTest::newRow("serverUrlX") << "ai/serverUrlX" << false;
    }
    void consentKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, consent);
        QCOMPARE(settings_bundle::isConsentKey(key.toStdString()), consent);
    }

    // Every input key is machine-local, so the export keeps none; the reader must still accept the
    // file, report version 1 and find an empty "values" object in the raw JSON.
    void exportOfOnlyLocalKeysIsEmpty()
    {
        settings_bundle::Values values{{"window/geometry", {BundleValue::String, "x", {}}},
                                       {"pluginManager/a/enabled", {BundleValue::Bool, "false", {}}}};
        const QByteArray json = settings_bundle_io::toJson(settings_bundle::collectForExport(values));
        QString error;
        const auto back = settings_bundle_io::fromJson(json, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->version, 1);
        QVERIFY(back->values.empty());
        QCOMPARE(QJsonDocument::fromJson(json).object().value("values").toObject().size(), 0);
    }

    // reason is the exact error expected; an empty reason, as in the truncated row, only requires
    // that some error text is set.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not json") << QByteArray("hello, world") << QString("illegal value");
        QTest::newRow("truncated") << QByteArray("{\"tarnwickSettings\": 1, \"values\": {") << QString();
        QTest::newRow("array") << QByteArray("[1, 2]") << QString("top-level value is not an object");
        // A version given as a string counts as a missing marker, and a "values" array counts as a
        // missing "values" object.
        QTest::newRow("version as string") << QByteArray(R"({"tarnwickSettings": "1", "values": {}})")
                                           << QString(R"(missing "tarnwickSettings" version marker)");
        QTest::newRow("no values") << QByteArray(R"({"tarnwickSettings": 1})") << QString(R"(missing "values" object)");
        QTest::newRow("values array") << QByteArray(R"({"tarnwickSettings": 1, "values": []})")
                                      << QString(R"(missing "values" object)");
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!settings_bundle_io::fromJson(text, &error));
        QVERIFY(!error.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(error, reason);
        // Each bad input is refused both with an error out-parameter and with nullptr in its
        // place.
        QVERIFY(!settings_bundle_io::fromJson(text, nullptr)); // no error out-parameter is fine too
    }

    // Version 2 still loads. Only three of the eight members survive: type tags must be lower
    // case, a member must be an object, a list needs an array, the empty key is dropped, and an
    // int must be given as text, so the bare number 5 is dropped too.
    void badMembersAreDroppedOthersLoad()
    {
        const QByteArray text = R"({"tarnwickSettings": 2, "values": {
            "a/number": {"t": "int", "v": 5},
            "a/wrongCase": {"t": "Int", "v": "5"},
            "a/notObject": "x",
            "a/listNotArray": {"t": "list", "v": "x"},
            "": {"t": "string", "v": "no key"},
            "a/good": {"t": "int", "v": "-9223372036854775808"},
            "a/list": {"t": "list", "v": ["one", 2, "three"]},
            "a/flag": {"t": "bool", "v": "True"}}})";
        QString error;
        const auto bundle = settings_bundle_io::fromJson(text, &error);
        QVERIFY2(bundle, qPrintable(error));
        QCOMPARE(bundle->version, 2);
        QCOMPARE(bundle->values.size(), std::size_t(3));
        // The int text is kept digit for digit.
        QCOMPARE(bundle->values.at("a/good").text, std::string("-9223372036854775808"));
        // A non-string list element becomes an empty string in its place rather than dropping the
        // list.
        QVERIFY(bundle->values.at("a/list").list == (std::vector<std::string>{"one", "", "three"}));
        // Version 2 is above the version 1 that export writes, so it is flagged as newer.
        QVERIFY(settings_bundle::sanitizeForImport(*bundle).newerVersion);

        // Only the exact text "true" is true.
        QSettings settings(dir.filePath("flag.ini"), QSettings::IniFormat);
        // The flag was stored as "True"; after applyTo and sync, a second QSettings on the same
        // file reads false, so the value reached the disk.
        settings_bundle_io::applyTo(settings, bundle->values);
        settings.sync();
        QSettings reread(dir.filePath("flag.ini"), QSettings::IniFormat);
        QCOMPARE(reread.value("a/flag").toString(), QString("false"));
    }

    // The values are default-constructed since only the keys matter; two of the three are
    // machine-local and are counted as skipped, and a default Bundle is not newer.
    void sanitizeCountsLocalKeys()
    {
        settings_bundle::Bundle bundle;
        bundle.values = {{"window/geometry", {}}, {"pluginManager/pendingUninstall", {}}, {"view/minimap", {}}};
        const settings_bundle::SanitizedBundle result = settings_bundle::sanitizeForImport(bundle);
        QCOMPARE(result.skipped, 2);
        QCOMPARE(result.values.size(), std::size_t(1));
        QVERIFY(result.values.count("view/minimap"));
        QVERIFY(!result.newerVersion);
    }

    // Every typed value comes back from a file another process would read.
    void roundTripThroughRealStore()
    {
        // The inner block destroys source and target at its end, so target's writes are on disk
        // before the file is reread.
        const QString path = dir.filePath("source.ini");
        {
            QSettings source(path, QSettings::IniFormat);
            source.setValue("v/bool", true);
            // A large negative 64-bit int and the sum 0.1 + 0.2 must come back exactly through
            // JSON and INI.
            source.setValue("v/int", qint64(-9007199254740993LL));
            source.setValue("v/double", 0.1 + 0.2);
            // Non-ASCII letters, quotes and a newline, all of which the INI file must escape and
            // restore.
            source.setValue("v/string", QString("Grüße, \"quoted\"\nline"));
            source.setValue("v/list", QStringList{"b", "a", "c"});
            source.setValue("v/bytes", QByteArray("\x01\x02", 2));
            // readAll gives each supported value a type tag; byte arrays are left out.
            const settings_bundle::Values values = settings_bundle_io::readAll(source);
            QCOMPARE(values.count("v/bytes"), std::size_t(0));
            QCOMPARE(int(values.at("v/bool").type), int(BundleValue::Bool));
            QCOMPARE(int(values.at("v/int").type), int(BundleValue::Int));
            QCOMPARE(int(values.at("v/double").type), int(BundleValue::Double));
            QCOMPARE(int(values.at("v/list").type), int(BundleValue::List));

            QString error;
            const auto back = settings_bundle_io::fromJson(
                settings_bundle_io::toJson(settings_bundle::collectForExport(values)), &error);
            QVERIFY2(back, qPrintable(error));
            // The JSON round trip must give back the same map that readAll produced.
            QVERIFY(back->values == values);

            QSettings target(dir.filePath("target.ini"), QSettings::IniFormat);
            // A key absent from the bundle survives applyTo: the bytes written here beforehand are
            // still read back at the end.
            target.setValue("v/bytes", QByteArray("kept"));
            settings_bundle_io::applyTo(target, back->values);
            target.sync();
        }
        QSettings reread(dir.filePath("target.ini"), QSettings::IniFormat);
        QCOMPARE(reread.value("v/bool").toBool(), true);
        QCOMPARE(reread.value("v/int").toLongLong(), qint64(-9007199254740993LL));
        QCOMPARE(reread.value("v/double").toDouble(), 0.1 + 0.2);
        QCOMPARE(reread.value("v/string").toString(), QString("Grüße, \"quoted\"\nline"));
        QCOMPARE(reread.value("v/list").toStringList(), (QStringList{"b", "a", "c"}));
        QCOMPARE(reread.value("v/bytes").toByteArray(), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsBundle)
#include "tst_settingsbundle.moc"
