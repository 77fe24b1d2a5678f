/*
 * Tests reading debug flags from a string map or from the debug group of a settings file. is()
 * reads a yes/no value with a fallback, asInt() a strictly parsed integer, and the rendered
 * listing shows each known flag with its value or '(unset)' and a description. The last test goes
 * through the default QSettings, so the organization name, application name and format are set
 * before it writes.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "shell/DebugFlags.h"
#include "mainwindow/MainWindow.h"

using namespace ZOQ;

class TestDebugFlags : public QObject {
    Q_OBJECT

private slots:
    void isFlag_data()
    {
        QTest::addColumn<QString>("value"); // "<unset>" leaves the flag out
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Yes") << "Yes" << false << true;
        QTest::newRow("on") << "on" << false << true;
        QTest::newRow("TRUE") << "TRUE" << false << true;
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("off") << "off" << true << false;
        QTest::newRow("No") << "No" << true << false;
        QTest::newRow("0") << "0" << true << false;
        // Only recognised words and 0/1 count; '2' is neither, so the default comes back.
        QTest::newRow("2 gives the default") << "2" << true << true;
        QTest::newRow("empty gives the default") << "" << false << false;
        QTest::newRow("unset gives the default") << "<unset>" << true << true;
    }
    void isFlag()
    {
        QFETCH(QString, value);
        QFETCH(bool, defaultValue);
        DebugFlags::Map map;
        if (value != "<unset>")
            map.emplace("openFileTiming", value.toStdString());
        QTEST(DebugFlags(map).is("openFileTiming", defaultValue), "expected");
    }

    void asInt_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        // Leading zeros are read as decimal, so '007' is 7.
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("negative") << "-3" << -3;
        // Parsing is strict: a plus sign, a leading space, trailing letters or overflow all give
        // the fallback 42.
        QTest::newRow("plus sign") << "+3" << 42;
        QTest::newRow("leading space") << " 3" << 42;
        QTest::newRow("trailing letters") << "3x" << 42;
        QTest::newRow("too large") << "99999999999" << 42;
        QTest::newRow("empty") << "" << 42;
    }
    void asInt()
    {
        QFETCH(QString, value);
        const DebugFlags flags(DebugFlags::Map{{"n", value.toStdString()}});
        QTEST(flags.asInt("n", 42), "expected");
        // A key that is not in the map also returns the fallback.
        QCOMPARE(flags.asInt("missing", 42), 42);
    }

    void fromSettingsReadsDirectKeysOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        {
            QSettings writer(path, QSettings::IniFormat);
            writer.setValue("debug/openFileTiming", "Yes");
            // A key in a subgroup is not read: neither its full path nor its last part is found.
            writer.setValue("debug/nested/deeper", "1");
            // A list value still shows up as a key, but it reads as an empty string.
            writer.setValue("debug/list", QStringList{"a", "b"});
            // The same name in another group is ignored, so openFileTiming stays true from the
            // debug group.
            writer.setValue("other/openFileTiming", "no");
        }
        QSettings settings(path, QSettings::IniFormat);
        const DebugFlags flags = DebugFlags::fromSettings(settings);
        QVERIFY(flags.is("openFileTiming", false));
        QCOMPARE(flags.find("nested/deeper"), nullptr);
        QCOMPARE(flags.find("deeper"), nullptr);
        QVERIFY(flags.find("list") != nullptr);
        QCOMPARE(*flags.find("list"), std::string());
        QCOMPARE(flags.asString("missing", "fallback"), std::string("fallback"));
    }

    void listingShowsEveryKnownFlagWithItsValue()
    {
        const DebugFlags flags(DebugFlags::Map{{"fileWatchVerbose", "on"}});
        const std::string text = renderDebugFlagList(flags);
        // Flags are listed in a fixed order, not in the map's order, and missing ones show
        // '(unset)'.
        QCOMPARE(QString::fromStdString(text),
                 QStringLiteral("debug/pluginLoadTiming = (unset)\n"
                                "    Log the aggregate plugin initialization time at startup.\n"
                                "debug/fileWatchVerbose = on\n"
                                "    Log every raw filesystem change signal from the file watcher.\n"
                                "debug/openFileTiming = (unset)\n"
                                "    Log how long each stage of opening a file took (read+decode, setText, "
                                "syntax, DocumentOpened fan-out, indent, activate).\n"));
    }

    void windowListingReadsTheDefaultSettings()
    {
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        // These three calls decide where QSettings() stores values, so renderKnownDebugFlags,
        // which takes no settings, reads the value written next.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings().setValue("debug/pluginLoadTiming", "true");
        QVERIFY(
            QString::fromStdString(MainWindow::renderKnownDebugFlags()).startsWith("debug/pluginLoadTiming = true\n"));
    }
};

QTEST_GUILESS_MAIN(TestDebugFlags)
#include "tst_debugflags.moc"
