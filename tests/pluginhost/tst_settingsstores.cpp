/*
 * Tests two settings stores: QSettingsStore, which maps scope-relative keys onto a QSettings INI
 * file, and InMemorySettings, which keeps typed values in memory. Each file lives in a temporary
 * directory owned by the fixture, and tests either let QSettings write it or write raw INI text by
 * hand. The QSettingsStore cases cover key normalisation, conversion of hand-written text,
 * fallbacks, round trips through the file, hierarchical remove, and the warnings for missing,
 * unwritable and corrupt files. The in-memory cases check its own conversion rules and that it
 * takes keys literally.
 */
#include <QtTest>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

#include "pluginhost/InMemorySettings.h"
#include "pluginhost/QSettingsStore.h"

using ZOQ::plugin::ByteList;
using ZOQ::plugin_host::detail::InMemorySettings;
using ZOQ::plugin_host::detail::QSettingsStore;

class TestSettingsStores : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Builds a path inside the temporary directory; the file need not exist yet.
    QString iniPath(QString const& name) const { return dir_.filePath(name); }

    // Writes an INI file by hand, as a user editing it would.
    QString writeIni(QString const& name, QByteArray const& content) const
    {
        QFile file(iniPath(name));
        // Failing to create the fixture file aborts the whole run through qFatal rather than
        // failing one test.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write test INI file");
        file.write(content);
        // The QFile closes when it goes out of scope, flushing the content before the caller opens
        // the same path with QSettings.
        return file.fileName();
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Scope and key are joined with exactly one slash: leading, trailing and repeated slashes
    // collapse, so "plugins/org.zoq.lsp///" plus "///enabled" is stored as
    // "plugins/org.zoq.lsp/enabled". An empty or slash-only scope leaves the key without a prefix.
    void fullKeys_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("leading slash") << "plugins/org.zoq.lsp"
                                       << "/enabled"
                                       << "plugins/org.zoq.lsp/enabled";
        QTest::newRow("plain") << "plugins/org.zoq.lsp"
                               << "enabled"
                               << "plugins/org.zoq.lsp/enabled";
        QTest::newRow("scope trailing slash") << "plugins/org.zoq.lsp/"
                                              << "enabled"
                                              << "plugins/org.zoq.lsp/enabled";
        QTest::newRow("many slashes") << "plugins/org.zoq.lsp///"
                                      << "///enabled"
                                      << "plugins/org.zoq.lsp/enabled";
        QTest::newRow("empty scope") << ""
                                     << "app/x"
                                     << "app/x";
        QTest::newRow("empty scope leading slash") << ""
                                                   << "/app/x"
                                                   << "app/x";
        QTest::newRow("slash-only scope") << "///"
                                          << "app/x"
                                          << "app/x";
        QTest::newRow("inner double slash") << "app"
                                            << "a//b"
                                            << "app/a/b";
        QTest::newRow("key trailing slash") << "app"
                                            << "a/b/"
                                            << "app/a/b";
        // Non-ASCII key parts are stored as written.
        QTest::newRow("utf-8 key") << "plugins/x"
                                   << "Grüße/ключ"
                                   << "plugins/x/Grüße/ключ";
    }

    void fullKeys()
    {
        QFETCH(QString, scope);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QSettings settings(iniPath("keys.ini"), QSettings::IniFormat);
        // keys.ini is shared by every row, so it is cleared first; otherwise keys from earlier
        // rows would break the allKeys comparison.
        settings.clear();
        QSettingsStore store(settings, scope.toStdString());
        store.setInt(key.toStdString(), 7);
        QVERIFY(settings.contains(stored));
        // Exactly one key exists, so normalisation never creates extra empty groups or stray keys.
        QCOMPARE(settings.allKeys(), QStringList{stored});
        QVERIFY(store.contains(key.toStdString()));
        QCOMPARE(store.getInt(key.toStdString(), 0), 7);
    }

    // The value is raw INI text, and each getter converts it the way QVariant converts a string.
    // The fallbacks true, -1 and -1.5 appear only where that conversion fails. For example,
    // "12abc" is non-empty and so counts as true, but it is not a number; "no" is also true, since
    // only empty, "0" and "false" in any case give false.
    void textValuesConvertByQtRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<qlonglong>("asInt");
        QTest::addColumn<double>("asDouble");
        // Fallbacks are true, -1 and -1.5.
        QTest::newRow("42") << QByteArray("42") << "42" << true << 42LL << 42.0;
        QTest::newRow("12abc") << QByteArray("12abc") << "12abc" << true << -1LL << -1.5;
        QTest::newRow("empty") << QByteArray("") << "" << false << -1LL << -1.5;
        QTest::newRow("False") << QByteArray("False") << "False" << false << -1LL << -1.5;
        QTest::newRow("0") << QByteArray("0") << "0" << false << 0LL << 0.0;
        QTest::newRow("no") << QByteArray("no") << "no" << true << -1LL << -1.5;
        // "2.5" is a valid double but not an integer, so only getInt falls back.
        QTest::newRow("2.5") << QByteArray("2.5") << "2.5" << true << -1LL << 2.5;
        // INI quotes are stripped and the comma inside them stays part of one string.
        QTest::newRow("quoted") << QByteArray("\"a, b\"") << "a, b" << true << -1LL << -1.5;
    }

    void textValuesConvertByQtRules()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, asString);
        QFETCH(bool, asBool);
        QFETCH(qlonglong, asInt);
        QFETCH(double, asDouble);
        // Key k sits under group [app], which matches the store's scope "app".
        QString const path = writeIni("text.ini", "[app]\nk=" + text + "\n");
        QSettings settings(path, QSettings::IniFormat);
        QSettingsStore store(settings, "app");
        QVERIFY(store.contains("k"));
        QCOMPARE(QString::fromStdString(store.getString("k", "fallback")), asString);
        QCOMPARE(store.getBool("k", true), asBool);
        QCOMPARE(store.getInt("k", -1), std::int64_t(asInt));
        QCOMPARE(store.getDouble("k", -1.5), asDouble);
    }

    void missingKeysGiveFallbacks()
    {
        QSettings settings(iniPath("missing-keys.ini"), QSettings::IniFormat);
        QSettingsStore store(settings, "plugins/x");
        QVERIFY(!store.contains("nothing"));
        QCOMPARE(store.getBool("nothing", true), true);
        QCOMPARE(store.getInt("nothing", 11), std::int64_t(11));
        QCOMPARE(store.getDouble("nothing", 0.25), 0.25);
        QCOMPARE(store.getString("nothing", "dflt"), std::string("dflt"));
        // getBytes takes no fallback and returns an empty list for a missing key.
        QVERIFY(store.getBytes("nothing").empty());
    }

    // Values are written and synced through one QSettings, which is then destroyed; a fresh
    // instance reads them back, so each value must survive the file itself. The second scope ends
    // in a slash to show it still reaches the same group.
    void typedValuesSurviveTheFile()
    {
        QString const path = iniPath("roundtrip.ini");
        ByteList const bytes{0x00, 0xFF, 0x0A, 0x40, 0x22};
        {
            QSettings settings(path, QSettings::IniFormat);
            QSettingsStore store(settings, "plugins/org.zoq.test");
            store.setBool("flag", true);
            // The int64 minimum checks that the full 64-bit integer range is kept without loss.
            store.setInt("big", std::numeric_limits<std::int64_t>::min());
            store.setDouble("ratio", 0.125);
            // Non-ASCII text, quotes, a newline and the INI-significant characters = ; # all have
            // to be escaped and restored.
            store.setString("name", "Grüße, \"world\"\n=;#");
            store.setString("empty", "");
            store.setBytes("blob", bytes);
            store.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        QSettings settings(path, QSettings::IniFormat);
        QSettingsStore store(settings, "plugins/org.zoq.test/");
        QCOMPARE(store.getBool("flag", false), true);
        QCOMPARE(store.getInt("big", 0), std::numeric_limits<std::int64_t>::min());
        QCOMPARE(store.getDouble("ratio", 0.0), 0.125);
        QCOMPARE(store.getString("name", ""), std::string("Grüße, \"world\"\n=;#"));
        // An empty string is stored and found: getString returns it rather than the fallback,
        // getBool reads it as false, and getInt falls back, matching the "empty" text row.
        QVERIFY(store.contains("empty"));
        QCOMPARE(store.getString("empty", "fallback"), std::string());
        QCOMPARE(store.getBool("empty", true), false);
        QCOMPARE(store.getInt("empty", 5), std::int64_t(5));
        QCOMPARE(store.getBytes("blob"), bytes);
    }

    // remove takes the key and every key below it under "g/", but not the sibling "gg", which only
    // shares its leading text.
    void removeTakesKeysBelow()
    {
        QSettings settings(iniPath("remove.ini"), QSettings::IniFormat);
        settings.clear();
        QSettingsStore store(settings, "plugins/x");
        store.setInt("g", 1);
        store.setInt("g/child", 2);
        store.setInt("gg", 3);
        store.remove("g");
        QVERIFY(!store.contains("g"));
        QVERIFY(!store.contains("g/child"));
        QVERIFY(store.contains("gg"));
    }

    void removeEmptyKeyClearsTheScopeOnly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "";
        QTest::newRow("slashes") << "///";
    }

    // An empty or slash-only key normalises to the scope itself, so the whole scope is removed;
    // "plugins/xy" survives even though its name starts with "plugins/x".
    void removeEmptyKeyClearsTheScopeOnly()
    {
        QFETCH(QString, key);
        QSettings settings(iniPath("remove-scope.ini"), QSettings::IniFormat);
        settings.clear();
        QSettingsStore store(settings, "plugins/x");
        QSettingsStore other(settings, "plugins/xy");
        store.setInt("a", 1);
        store.setInt("b/c", 2);
        other.setInt("a", 3);
        store.remove(key.toStdString());
        QVERIFY(!store.contains("a"));
        QVERIFY(!store.contains("b/c"));
        QCOMPARE(other.getInt("a", 0), std::int64_t(3));
    }

    void missingFileReadsDefaultsAndCreatesNothing()
    {
        // The folder does not exist either, so reads see no keys, and a sync with nothing written
        // must create neither the folder nor the file.
        QString const path = iniPath("does-not-exist/settings.ini");
        {
            QSettings settings(path, QSettings::IniFormat);
            QSettingsStore store(settings, "app");
            QVERIFY(!store.contains("k"));
            QCOMPARE(store.getInt("k", 9), std::int64_t(9));
            store.sync();
        }
        QVERIFY(!QFile::exists(path));
    }

    void unwritableFileKeepsValuesForTheRunAndWarns()
    {
        // A regular file where the folder should be: no user, root included, can write there.
        writeIni("blocker", "not a folder");
        // The path runs through the regular file "blocker", so the settings file can never be
        // created.
        QString const path = iniPath("blocker/settings.ini");
        QSettings settings(path, QSettings::IniFormat);
        QSettingsStore store(settings, "app");
        store.setString("k", "v");
        // The expected warning must be registered before the sync that emits it.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("QSettingsStore: could not write the settings file '" + path + "'."));
        store.sync();
        QCOMPARE(settings.status(), QSettings::AccessError);
        // The failed write leaves the value readable from memory for the rest of the run.
        QCOMPARE(store.getString("k", ""), std::string("v"));
    }

    void corruptFileReadsWithoutCrashing()
    {
        static const char kGarbage[] = "[app\n=\n\x01\x02\xff\xfe[[[]]\nk=@ByteArray(\nx=@Variant(\\0\\0\\0\\x7f\n";
        // Passing an explicit length keeps every byte of the malformed content except the
        // literal's terminator.
        QByteArray garbage(kGarbage, sizeof kGarbage - 1);
        QString const path = writeIni("corrupt.ini", garbage);
        QSettings settings(path, QSettings::IniFormat);
        QSettingsStore store(settings, "app");
        (void)store.contains("k");
        (void)store.getInt("x", 1);
        (void)store.getBytes("k");
        QCOMPARE(store.getString("absent", "d"), std::string("d"));
        QCOMPARE(settings.status(), QSettings::FormatError);
        store.setInt("new", 1);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("QSettingsStore: the settings file '" + path
                                                      + "' has lines that cannot be read; they are not kept."));
        store.sync();
        // Any further QSettingsStore warning now fails the test, so the second sync must stay
        // silent about the same file.
        QTest::failOnWarning(QRegularExpression("QSettingsStore"));
        store.sync(); // reported once per store
        QCOMPARE(store.getInt("new", 0), std::int64_t(1));
    }

    void inMemoryConversions()
    {
        // The in-memory store uses its own conversion rules, not Qt's. A double becomes an int by
        // truncation toward zero (2.9 gives 2, -2.9 gives -2). A bool gives 1 as an int but the
        // fallback as a double. Int 0 gives false and 0.0. Strings, bytes and numbers never
        // convert into one another, so "42" gives the int fallback 3.
        InMemorySettings s;
        s.setDouble("k", 2.9);
        QCOMPARE(s.getInt("k", 0), std::int64_t(2));
        QCOMPARE(s.getBool("k", true), true);
        s.setDouble("k", -2.9);
        QCOMPARE(s.getInt("k", 0), std::int64_t(-2));
        s.setBool("k", true);
        QCOMPARE(s.getDouble("k", 5.0), 5.0);
        QCOMPARE(s.getInt("k", 7), std::int64_t(1));
        s.setInt("k", 0);
        QCOMPARE(s.getBool("k", true), false);
        QCOMPARE(s.getDouble("k", 5.0), 0.0);
        QCOMPARE(s.getString("k", "f"), std::string("f"));
        s.setString("k", "42");
        QCOMPARE(s.getInt("k", 3), std::int64_t(3));
        QCOMPARE(s.getBool("k", true), true);
        QVERIFY(s.getBytes("k").empty());
        s.setBytes("k", ByteList{1, 2});
        QCOMPARE(s.getString("k", "f"), std::string("f"));
        QCOMPARE(s.getBytes("k"), (ByteList{1, 2}));
    }

    // A double has no int64 value when it is NaN or infinite, or when it lies outside about
    // ±9.2e18, as ±1e19 does; getInt then returns the fallback.
    void inMemoryDoublesWithoutIntegerValueGiveFallback_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("too large") << 1e19;
        QTest::newRow("too small") << -1e19;
    }

    void inMemoryDoublesWithoutIntegerValueGiveFallback()
    {
        QFETCH(double, value);
        InMemorySettings s;
        s.setDouble("k", value);
        QCOMPARE(s.getInt("k", 77), std::int64_t(77));
    }

    // Keys are taken literally: there is no slash normalisation and remove is not hierarchical, so
    // "g/child" and "/g" survive removing "g". Removing an absent key and calling sync are
    // harmless, and the empty string works as an ordinary key.
    void inMemoryKeysAreTakenLiterally()
    {
        InMemorySettings s;
        s.setInt("g", 1);
        s.setInt("g/child", 2);
        s.setInt("/g", 3);
        s.remove("g");
        QVERIFY(!s.contains("g"));
        QVERIFY(s.contains("g/child"));
        QCOMPARE(s.getInt("/g", 0), std::int64_t(3));
        s.remove("never-there");
        s.sync();
        QVERIFY(!s.contains(""));
        s.setString("", "empty key");
        QCOMPARE(s.getString("", ""), std::string("empty key"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStores)
#include "tst_settingsstores.moc"
