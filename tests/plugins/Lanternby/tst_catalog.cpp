// The file type catalogue, the canonical form of an extension and the
// association page's list arithmetic.
#include <QtTest>

#include <set>

#include "plugins/Lanternby/assoc/AssociationLists.h"
#include "plugins/Lanternby/assoc/Catalog.h"
#include "pluginhost/InMemorySettings.h"

using namespace ZOQ::fileassoc;

Q_DECLARE_METATYPE(std::optional<std::string>)

class TestCatalog : public QObject {
    Q_OBJECT

private slots:
    // Counts go next to sets so that duplicates show up. Equal set and count sizes mean no
    // language id or extension appears twice.
    void theCatalogHoldsEachExtensionOnceInCanonicalForm()
    {
        const std::vector<CatalogCategory> catalog = builtinCatalog();
        QCOMPARE(catalog.size(), std::size_t(7));
        std::size_t languages = 0;
        std::set<std::string> extensions;
        std::set<std::string> languageIds;
        std::size_t count = 0;
        for (CatalogCategory const& category : catalog) {
            for (CatalogLanguage const& language : category.languages) {
                ++languages;
                languageIds.insert(language.id);
                for (CatalogExtension const& extension : language.extensions) {
                    ++count;
                    extensions.insert(extension.extension);
                    // Every stored extension must already be canonical, so normalising it returns
                    // it unchanged.
                    QVERIFY(ZOQ::fileassoc::normalizeExtension(extension.extension)
                            == std::optional<std::string>(extension.extension));
                    QVERIFY(!extension.description.empty());
                }
            }
        }
        // The catalogue is pinned at 32 languages with distinct ids and 57 extensions with
        // distinct strings.
        QCOMPARE(languages, std::size_t(32));
        QCOMPARE(languageIds.size(), std::size_t(32));
        QCOMPARE(count, std::size_t(57));
        QCOMPARE(extensions.size(), std::size_t(57));
        // The order is pinned too: c-family comes first, the header is the last extension of its
        // first language, and ".log" is the first extension of the last language of the last
        // category.
        QCOMPARE(catalog.front().id, std::string("c-family"));
        QCOMPARE(catalog.front().languages.front().extensions.back().description, std::string("C/C++ header"));
        QCOMPARE(catalog.back().languages.back().extensions.front().extension, std::string(".log"));
        // Every call gives its own copy.
        std::vector<CatalogCategory> changed = builtinCatalog();
        // Clearing one copy must not shrink the next call's result.
        changed.clear();
        QCOMPARE(builtinCatalog().size(), std::size_t(7));
    }

    void normalizeExtension_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); // empty: invalid
        // Surrounding white space is trimmed, the text is lowered and a missing dot is added, so
        // "\tConf\n" becomes ".conf".
        QTest::newRow("padded upper case") << " .MD "
                                           << ".md";
        QTest::newRow("no dot") << "\tConf\n"
                                << ".conf";
        // Text that is empty after trimming, or only a dot, is invalid.
        QTest::newRow("lone dot") << "."
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("white space only") << " \r\n\v\f"
                                          << "";
        // A second dot anywhere makes the text invalid, whether leading as in "..md" or inside as
        // in "a.b".
        QTest::newRow("two dots") << "..md"
                                  << "";
        QTest::newRow("dot inside") << "a.b"
                                    << "";
        // Inner spaces, slashes and non-ASCII letters are refused. Apart from letters and digits,
        // + _ - and ~ are allowed, so "C++_x-1~" becomes ".c++_x-1~".
        QTest::newRow("space inside") << "m d"
                                      << "";
        QTest::newRow("slash") << "md/x"
                               << "";
        QTest::newRow("allowed signs") << "~"
                                       << ".~";
        QTest::newRow("plus") << "+"
                              << ".+";
        QTest::newRow("mixed signs") << "C++_x-1~"
                                     << ".c++_x-1~";
        QTest::newRow("non-ASCII") << "m\u00e9"
                                   << "";
    }
    void normalizeExtension()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const std::optional<std::string> result = ZOQ::fileassoc::normalizeExtension(text.toStdString());
        // An empty canonical column means the result must be nullopt.
        if (canonical.isEmpty())
            QVERIFY(!result);
        else
            QCOMPARE(QString::fromStdString(result.value_or("<invalid>")), canonical);
    }

    void storedListsAreCleaned()
    {
        // parseList splits on ';' and normalises each part. It drops empty, invalid and repeated
        // entries and keeps first-seen order: ".md; MD ;;a.b;.CONF;.md;.txt" gives .md, .conf,
        // .txt.
        QCOMPARE(parseList(".md; MD ;;a.b;.CONF;.md;.txt"), (std::vector<std::string>{".md", ".conf", ".txt"}));
        QVERIFY(parseList("").empty());
        QCOMPARE(joinList({".a", ".b"}), std::string(".a;.b"));
        // ".FOO" goes as a repeat of ".foo", and ".md" goes because the second list holds it.
        QCOMPARE(mergeCustomExtensions({".md", ".foo", ".FOO", ".bar"}, {".md"}),
                 (std::vector<std::string>{".foo", ".bar"}));

        ZOQ::plugin_host::detail::InMemorySettings settings;
        // loadCustom reads "customExtensions". A missing key gives an empty list, and stored text
        // is cleaned as parseList cleans it. saveCustom writes the list back joined by ';'.
        QVERIFY(loadCustom(settings).empty());
        settings.setString("customExtensions", ".x;;bad.one;.Y;.x");
        QCOMPARE(loadCustom(settings), (std::vector<std::string>{".x", ".y"}));
        saveCustom(settings, {".y", ".z"});
        QCOMPARE(settings.getString("customExtensions", ""), std::string(".y;.z"));
    }

    void diffIsTwoSortedSetDifferences()
    {
        // toRegister holds what is only in the second list and toUnregister what is only in the
        // first, each sorted. ".c" is in both, so it appears in neither.
        const AssociationDiff d = diff({".b", ".a", ".c"}, {".c", ".e", ".d"});
        QCOMPARE(d.toRegister, (std::vector<std::string>{".d", ".e"}));
        QCOMPARE(d.toUnregister, (std::vector<std::string>{".a", ".b"}));
        QVERIFY(diff({".a"}, {".a"}).toRegister.empty());
    }

    void applyReport_data()
    {
        QTest::addColumn<bool>("registerOk");
        QTest::addColumn<QString>("registerMessage");
        QTest::addColumn<bool>("unregisterOk");
        QTest::addColumn<QString>("unregisterMessage");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // Only failures contribute text, the register message before the unregister one, joined by
        // a space. "both ok" drops even the success text, and "only unregister" drops "done".
        QTest::newRow("both ok") << true << "Set 2 file type(s) as default." << true << "" << true << "";
        QTest::newRow("both failed") << false << "reg" << false << "unreg" << false << "reg unreg";
        QTest::newRow("only unregister") << true << "done" << false << "unreg" << false << "unreg";
        // Two failures with no text at all still give a fixed explanation.
        QTest::newRow("no text at all") << false << "" << false << "" << false << "no details reported";
    }
    void applyReport()
    {
        QFETCH(bool, registerOk);
        QFETCH(QString, registerMessage);
        QFETCH(bool, unregisterOk);
        QFETCH(QString, unregisterMessage);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        const BackendResult report = ZOQ::fileassoc::applyReport({registerOk, registerMessage.toStdString()},
                                                                 {unregisterOk, unregisterMessage.toStdString()});
        QCOMPARE(report.ok, ok);
        QCOMPARE(QString::fromStdString(report.message), message);
    }

    void rowsShowWhatTheDesktopSays()
    {
        // Listed and Default rows are ticked, while NotRegistered rows are not. The other
        // program's name is shown only when one is given.
        const RowDisplay none = rowDisplayFor({AssociationState::NotRegistered, ""});
        QVERIFY(!none.ticked);
        QCOMPARE(statusText(none), QStringLiteral("Not registered"));
        const RowDisplay other = rowDisplayFor({AssociationState::NotRegistered, "Gedit"});
        QCOMPARE(statusText(other), QStringLiteral("Not registered \u2014 default: Gedit"));
        const RowDisplay listed = rowDisplayFor({AssociationState::Listed, ""});
        QVERIFY(listed.ticked);
        QCOMPARE(statusText(listed), QStringLiteral("Listed in \"Open with\""));
        // The 21 characters pin straight double quotes and no trailing space.
        QCOMPARE(statusText(listed).size(), 21);
        QCOMPARE(statusText(rowDisplayFor({AssociationState::Listed, "X"})),
                 QStringLiteral("Listed in \"Open with\" \u2014 default: X"));
        // When this program is the default, the given name is dropped and the status reads plainly
        // "Default".
        const RowDisplay ours = rowDisplayFor({AssociationState::Default, "ignored"});
        QVERIFY(ours.ticked);
        QCOMPARE(ours.defaultName, std::string());
        QCOMPARE(statusText(ours), QStringLiteral("Default"));
        // An out-of-range state reads as NotRegistered, and its name "X" is not shown either.
        const RowDisplay odd = rowDisplayFor({static_cast<AssociationState>(7), "X"});
        QVERIFY(!odd.ticked);
        QCOMPARE(statusText(odd), QStringLiteral("Not registered"));
    }
};

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
