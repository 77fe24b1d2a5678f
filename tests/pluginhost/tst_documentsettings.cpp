/*
 * Checks DocumentSettings, which answers a plug-in's setting for one document from a per-document
 * overlay of string pairs before falling back to the plug-in's own InMemorySettings. Only overlay
 * keys that begin with "zoq.", the lower-cased plug-in id and a dot count. CountingOverlay
 * supplies the overlay function and records each document id it is asked for, so the tests can
 * show that only the last document's overlay is cached and that document 0 never reaches it.
 * Overlay text that a typed getter cannot parse in full yields the caller's fallback, not the
 * plug-in's own value.
 */
#include <QtTest>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pluginhost/DocumentSettings.h"
#include "pluginhost/InMemorySettings.h"

using ZOQ::plugin_host::DocumentOverlay;
using ZOQ::plugin_host::detail::DocumentSettings;
using ZOQ::plugin_host::detail::InMemorySettings;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An overlay that answers with fixed pairs for document 5 and counts its calls.
struct CountingOverlay {
    // Returned only for document 5; every other document sees an empty overlay.
    Pairs pairs;
    // Each document id the overlay was called with, in call order, so the caching tests can count
    // fetches.
    std::vector<std::uint64_t> calls;

    // The lambda captures this, so the CountingOverlay must outlive every DocumentSettings that
    // holds the function.
    DocumentOverlay function()
    {
        return [this](std::uint64_t doc) {
            calls.push_back(doc);
            return doc == 5 ? pairs : Pairs{};
        };
    }
};

} // namespace

class TestDocumentSettings : public QObject {
    Q_OBJECT
private slots:
    void prefixIsLowerCasedPluginId()
    {
        InMemorySettings own;
        DocumentSettings settings(own, "Org.Example.Tool", {});
        // The prefix is "zoq." plus the lower-cased id plus a dot: "Org.Example.Tool" gives
        // "zoq.org.example.tool.".
        QCOMPARE(settings.prefix(), std::string("zoq.org.example.tool."));
        CountingOverlay overlay;
        // The pairs probe the prefix boundary: "toolx" shares the letters but not the dot, the
        // bare key lacks the trailing dot, and "indent_size" has no prefix at all.
        overlay.pairs = {{"zoq.org.example.tool.mode", "fast"},
                         {"zoq.org.example.toolx.mode", "no"},
                         {"zoq.org.example.tool", "bare"},
                         {"indent_size", "4"}};
        DocumentSettings withOverlay(own, "Org.Example.Tool", overlay.function());
        QCOMPARE(withOverlay.getString(5, "mode", "own"), std::string("fast"));
        QVERIFY(!withOverlay.contains(5, "indent_size"));
        // An empty key looks up exactly the prefix with its dot, which no pair has, so the bare
        // "zoq.org.example.tool" pair does not match it.
        QVERIFY(!withOverlay.contains(5, ""));
    }

    void booleanOverlayValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 the caller's fallback
        // Spellings are matched without regard to case, so "TRUE" and "On" count as true.
        for (char const* t : {"1", "on", "yes", "true", "Yes", "TRUE", "On"})
            QTest::newRow(t) << t << 1;
        for (char const* f : {"0", "off", "no", "false", "NO", "False"})
            QTest::newRow(f) << f << 0;
        // Any surrounding whitespace or other word makes the value unparsable.
        for (char const* other : {"maybe", "", " yes", "yes ", "2"})
            QTest::newRow(qPrintable(QStringLiteral("other '%1'").arg(QString::fromLatin1(other)))) << other << -1;
    }

    void booleanOverlayValues()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        InMemorySettings own;
        own.setBool("flag", true); // the plug-in's own setting never answers for a bad overlay value
        CountingOverlay overlay;
        overlay.pairs = {{"zoq.p.flag", value.toStdString()}};
        DocumentSettings settings(own, "P", overlay.function());
        // Both fallbacks are tried so the result is shown to follow the argument, never the own
        // setting of true.
        if (expected == -1) {
            QCOMPARE(settings.getBool(5, "flag", false), false);
            QCOMPARE(settings.getBool(5, "flag", true), true);
        } else {
            // Passing the opposite of the expected value as fallback proves the result came from
            // the overlay.
            QCOMPARE(settings.getBool(5, "flag", !expected), bool(expected));
        }
    }

    void integerOverlayValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<qlonglong>("expected");
        QTest::newRow("7") << "7" << true << 7LL;
        // Leading whitespace and one sign are accepted; any trailing character, even a space, is
        // rejected.
        QTest::newRow("space 7") << " 7" << true << 7LL;
        QTest::newRow("tab newline 7") << "\t\n7" << true << 7LL;
        QTest::newRow("+7") << "+7" << true << 7LL;
        QTest::newRow("-7") << "-7" << true << -7LL;
        // The exact 64-bit bounds parse, while one past either bound is rejected as overflow.
        QTest::newRow("min") << "-9223372036854775808" << true << std::numeric_limits<qlonglong>::min();
        QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qlonglong>::max();
        QTest::newRow("7 space") << "7 " << false << 0LL;
        QTest::newRow("overflow") << "9223372036854775808" << false << 0LL;
        QTest::newRow("underflow") << "-9223372036854775809" << false << 0LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("sign only") << "-" << false << 0LL;
        QTest::newRow("double sign") << "+-7" << false << 0LL;
        QTest::newRow("12abc") << "12abc" << false << 0LL;
        QTest::newRow("hex") << "0x10" << false << 0LL;
        QTest::newRow("decimal") << "1.5" << false << 0LL;
    }

    void integerOverlayValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, parses);
        QFETCH(qlonglong, expected);
        InMemorySettings own;
        own.setInt("n", 100);
        CountingOverlay overlay;
        overlay.pairs = {{"zoq.p.n", value.toStdString()}};
        DocumentSettings settings(own, "p", overlay.function());
        // The own value 100 never appears: a failed parse gives the fallback -3.
        QCOMPARE(settings.getInt(5, "n", -3), parses ? std::int64_t(expected) : std::int64_t(-3));
    }

    void doubleOverlayValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<double>("expected");
        QTest::newRow("1.5") << "1.5" << true << 1.5;
        QTest::newRow("space -2e3") << " -2e3" << true << -2000.0;
        QTest::newRow("+.25") << "+.25" << true << 0.25;
        // The text "nan" parses; QCOMPARE on doubles counts two NaNs as equal, so the row can
        // pass.
        QTest::newRow("nan text") << "nan" << true << std::nan("");
        QTest::newRow("1.5 space") << "1.5 " << false << 0.0;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        // An out-of-range exponent is rejected rather than turned into infinity.
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        QTest::newRow("word") << "fast" << false << 0.0;
    }

    void doubleOverlayValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, parses);
        QFETCH(double, expected);
        InMemorySettings own;
        own.setDouble("d", 9.0);
        CountingOverlay overlay;
        overlay.pairs = {{"zoq.p.d", value.toStdString()}};
        DocumentSettings settings(own, "p", overlay.function());
        QCOMPARE(settings.getDouble(5, "d", -1.0), parses ? expected : -1.0);
    }

    void missingOverlayKeysFallThroughToPluginSettings()
    {
        InMemorySettings own;
        own.setString("mode", "own");
        own.setBool("flag", true);
        own.setInt("n", 4);
        own.setDouble("d", 0.5);
        CountingOverlay overlay;
        // The overlay holds only "other", so every typed read below must come from the own
        // settings.
        overlay.pairs = {{"zoq.p.other", "x"}};
        DocumentSettings settings(own, "p", overlay.function());
        QCOMPARE(settings.getString(5, "mode", "f"), std::string("own"));
        QCOMPARE(settings.getBool(5, "flag", false), true);
        QCOMPARE(settings.getInt(5, "n", 0), std::int64_t(4));
        QCOMPARE(settings.getDouble(5, "d", 0.0), 0.5);
        QVERIFY(settings.contains(5, "mode"));
        // contains is also true for a key present only in the overlay.
        QVERIFY(settings.contains(5, "other"));
        QVERIFY(!settings.contains(5, "absent"));
        QCOMPARE(settings.getString(5, "absent", "f"), std::string("f"));
    }

    void firstPairWithAKeyWins()
    {
        InMemorySettings own;
        CountingOverlay overlay;
        overlay.pairs = {{"zoq.p.mode", "first"}, {"zoq.p.mode", "second"}};
        DocumentSettings settings(own, "p", overlay.function());
        // With duplicate keys, the first pair in overlay order decides.
        QCOMPARE(settings.getString(5, "mode", ""), std::string("first"));
    }

    void overlayIsCachedForTheLastDocument()
    {
        InMemorySettings own;
        CountingOverlay overlay;
        overlay.pairs = {{"zoq.p.mode", "a"}};
        DocumentSettings settings(own, "p", overlay.function());
        settings.getString(5, "mode", "");
        settings.getBool(5, "mode", false);
        // Two reads of document 5 fetch its overlay once.
        QCOMPARE(overlay.calls, std::vector<std::uint64_t>{5});
        settings.getString(6, "mode", "");
        settings.getString(5, "mode", "");
        // Only the last document is cached: 5, then 6, then 5 again gives three calls.
        QCOMPARE(overlay.calls, (std::vector<std::uint64_t>{5, 6, 5}));
        // The cache is not invalidated otherwise: a changed overlay is not seen yet.
        overlay.pairs = {{"zoq.p.mode", "b"}};
        QCOMPARE(settings.getString(5, "mode", ""), std::string("a"));
    }

    void documentZeroNeverCallsTheOverlay()
    {
        InMemorySettings own;
        own.setString("mode", "own");
        CountingOverlay overlay;
        overlay.pairs = {{"zoq.p.mode", "a"}};
        DocumentSettings settings(own, "p", overlay.function());
        // Document 0 skips the overlay and reads the own settings only.
        QCOMPARE(settings.getString(0, "mode", ""), std::string("own"));
        QVERIFY(settings.contains(0, "mode"));
        QVERIFY(overlay.calls.empty());
    }

    void noOverlayFunctionReadsPluginSettings()
    {
        InMemorySettings own;
        own.setInt("n", 8);
        // A default-constructed, empty function means no overlay: reads go to the own settings.
        DocumentSettings settings(own, "p", DocumentOverlay());
        QCOMPARE(settings.getInt(5, "n", 0), std::int64_t(8));
        QVERIFY(!settings.contains(5, "m"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentSettings)
#include "tst_documentsettings.moc"
