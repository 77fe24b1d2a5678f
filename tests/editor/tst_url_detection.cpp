/*
 * Checks the address finder and the helper that turns a found address into one that can be opened.
 * Rows give a text and the expected addresses joined by "|". One string comparison therefore
 * checks how many are found, their order and their exact ends, and an empty expected string means
 * none. Other tests check byte offsets directly and that trimming a long run of closers stays
 * fast.
 */
#include <QtTest>

#include <string>

#include "editor/UrlDetection.h"

using ZOQ::url::findUrls;
using ZOQ::url::toOpenableUrl;

namespace {
// The found addresses as text, joined by "|".
QString found(const std::string& text)
{
    // findUrls gives start and end byte offsets with the end exclusive. substr takes a start and a
    // length, hence end minus start.
    QStringList parts;
    for (const auto& range : findUrls(text))
        parts << QString::fromStdString(
            text.substr(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end - range.start)));
    return parts.join(QLatin1Char('|'));
}
} // namespace

class TestUrlDetection : public QObject {
    Q_OBJECT
private slots:
    void findsAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Trailing punctuation is dropped from the end of an address.
        QTest::newRow("sentence end") << "See https://example.org/a."
                                      << "https://example.org/a";
        QTest::newRow("comma and quote") << "\"http://x.org/p\","
                                         << "http://x.org/p";
        QTest::newRow("comma and apostrophe") << "see http://x.org/q,' more"
                                              << "http://x.org/q";
        // Punctuation goes before the brackets are balanced, not again after.
        QTest::newRow("strip then balance") << "(see http://x.org/q,')"
                                            << "http://x.org/q,'";
        // A ")" with its own "(" inside the address stays, and an unmatched closer is dropped.
        QTest::newRow("balanced parens kept") << "https://en.wiki.org/Foo_(bar) end"
                                              << "https://en.wiki.org/Foo_(bar)";
        QTest::newRow("markdown link") << "[t](https://x.org/a)"
                                       << "https://x.org/a";
        QTest::newRow("unbalanced bracket") << "[https://x.org/b]"
                                            << "https://x.org/b";
        // An address right after a word character, digit, dot or "+" is not taken.
        QTest::newRow("glued to word") << "xhttps://x.org"
                                       << "";
        QTest::newRow("glued to digit") << "1www.x.org"
                                        << "";
        QTest::newRow("www after dot") << "a.www.x.org"
                                       << "";
        QTest::newRow("glued to plus") << "+mailto:a@b.c"
                                       << "";
        QTest::newRow("any case") << "HTTPS://X.ORG and WwW.Y.org"
                                  << "HTTPS://X.ORG|WwW.Y.org";
        // A prefix with nothing after it is skipped, and the search goes on to the next one.
        QTest::newRow("prefix then space") << "http:// http://ok.org"
                                           << "http://ok.org";
        QTest::newRow("bare host") << "example.org"
                                   << "";
        QTest::newRow("mail and ftp") << "mailto:me@x.org ftp://f.org ftps://g.org file:///tmp/a"
                                      << "mailto:me@x.org|ftp://f.org|ftps://g.org|file:///tmp/a";
        // The address ends at the first non-ASCII byte or forbidden character.
        QTest::newRow("stops at non-ascii") << QString::fromUtf8("http://x.org/a\xc3\xa9z") << "http://x.org/a";
        QTest::newRow("stops at forbidden") << "http://x.org/a<b>"
                                            << "http://x.org/a";
        QTest::newRow("only punctuation body") << "http://... next"
                                               << "";
        QTest::newRow("at text start and end") << "www.a.org"
                                               << "www.a.org";
    }
    void findsAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(found(text.toStdString()), expected);
    }

    void rangesAreOrderedOffsets()
    {
        const auto ranges = findUrls("a http://x.y b www.z.org");
        QCOMPARE(ranges.size(), std::size_t(2));
        QCOMPARE(ranges[0].start, 2);
        QCOMPARE(ranges[0].end, 12);
        QCOMPARE(ranges[1].start, 15);
        QCOMPARE(ranges[1].end, 24);
    }

    void openableForm_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("scheme kept") << "HTTP://X.org"
                                     << "HTTP://X.org";
        QTest::newRow("www gets https") << "www.x.org"
                                        << "https://www.x.org";
        QTest::newRow("mailto") << "mailto:a@b"
                                << "mailto:a@b";
        QTest::newRow("no prefix") << "x.org"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("too short") << "http:/"
                                   << "";
    }
    void openableForm()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(toOpenableUrl(address.toStdString())), expected);
    }

    // A long run of closers after an address must not take quadratic time.
    void longRunsStayLinear()
    {
        // The prefix is 13 bytes, so an end of 13 means all two million closers were trimmed away.
        std::string text = "http://x.org/" + std::string(2'000'000, ')');
        const auto ranges = findUrls(text);
        QCOMPARE(ranges.size(), std::size_t(1));
        QCOMPARE(ranges[0].end, 13);
    }
};

// No widgets are made, so the runner needs no application object.
QTEST_APPLESS_MAIN(TestUrlDetection)
#include "tst_url_detection.moc"
