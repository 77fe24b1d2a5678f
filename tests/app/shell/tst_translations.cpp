/*
 * Tests TranslationManager, which turns a language tag into a fallback chain of locale names and
 * installs every matching .qm catalog. It looks for catalogs in the core and plug-in translation
 * folders under the resource root named by ZOQ_RESOURCE_DIR. The tests point that variable at the
 * build tree, or at a temporary tree filled with copies of the German catalog under other names.
 * They then check the installed file list and the text returned for "Untitled". cleanup clears the
 * variable after each test.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "shell/TranslationManager.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

const QString builtCatalog = zoqtest::binaryPath("/resources/Translations/tarnwick_de.qm");

QString untitled()
{
    // Uses MainWindow's translation context, so the result shows which catalog, if any, is
    // installed.
    return QCoreApplication::translate("ZOQ::MainWindow", "Untitled");
}

QStringList names(const QStringList& paths)
{
    // Keeps only file names, so checks need not know which folder a catalog came from.
    QStringList out;
    for (const QString& path : paths)
        out.append(QFileInfo(path).fileName());
    return out;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

    QTemporaryDir m_resources;

    void place(const QString& relative)
    {
        // Every copy has the same German content; only its name and place matter. m_resources is
        // shared by all tests of this object, so files placed earlier remain in later tests.
        const QString target = m_resources.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        QVERIFY(QFile::copy(builtCatalog, target));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(builtCatalog), "the build writes the catalogs into the build tree's resources");
    }

    void cleanup() { qunsetenv("ZOQ_RESOURCE_DIR"); }

    void localeChain_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("chain");
        // A chain runs from the most specific name down to the language, with hyphens turned into
        // underscores. Portuguese other than pt_PT and pt_BR also falls back to pt_BR, and an
        // empty tag gives an empty chain.
        QTest::newRow("de-DE") << "de-DE" << QStringList{"de_DE", "de"};
        QTest::newRow("pt") << "pt" << QStringList{"pt", "pt_BR"};
        QTest::newRow("pt-AO") << "pt-AO" << QStringList{"pt_AO", "pt", "pt_BR"};
        QTest::newRow("pt_PT") << "pt_PT" << QStringList{"pt_PT", "pt"};
        QTest::newRow("pt-BR") << "pt-BR" << QStringList{"pt_BR", "pt"};
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << QStringList{"zh_Hant_TW", "zh"};
        // A tag starting with an underscore stays a single element.
        QTest::newRow("leading underscore") << "_x" << QStringList{"_x"};
        QTest::newRow("language only") << "de" << QStringList{"de"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void localeChain()
    {
        QFETCH(QString, tag);
        QTEST(TranslationManager::localeChainFor(tag), "chain");
    }

    void shippedCatalogTranslates()
    {
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::binaryPathBytes("/resources"));
        {
            TranslationManager manager;
            manager.setLanguage("de-DE");
            QCOMPARE(manager.language(), QStringLiteral("de_DE"));
            // Besides loading catalogs, setLanguage is expected to change the default QLocale.
            QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
            QCOMPARE(untitled(), QStringLiteral("Unbenannt"));
            QVERIFY(names(manager.installedCatalogs()).contains("tarnwick_de.qm"));

            const qsizetype count = manager.installedCatalogs().size();
            // Setting the same language again must not install duplicate catalogs.
            manager.setLanguage("de-DE");
            QCOMPARE(manager.installedCatalogs().size(), count);

            // An unknown language leaves no catalog for the text, yet language() still reports
            // what was asked for.
            manager.setLanguage("xx");
            QCOMPARE(untitled(), QStringLiteral("Untitled"));
            QCOMPARE(manager.language(), QStringLiteral("xx"));

            manager.setLanguage("de");
            QCOMPARE(untitled(), QStringLiteral("Unbenannt"));
        }
        QCOMPARE(untitled(), QStringLiteral("Untitled")); // the destructor removed the catalogs
    }

    void everyPrefixOfTheCoreFolderAndThePlugins()
    {
        // Any catalog whose name ends in the language suffix is installed, whatever its prefix;
        // other languages and non-.qm files are skipped, and plug-in catalogs sit in one subfolder
        // per plug-in.
        place("Translations/app_de.qm");
        place("Translations/app_fr.qm");
        place("Translations/qtbase_de.qm");
        place("Translations/notes.txt");
        place("Plugins/Translations/org.zoq.lines/lines_de.qm");
        place("Plugins/Translations/org.zoq.mark/mark_fr.qm");
        qputenv("ZOQ_RESOURCE_DIR", QFile::encodeName(m_resources.path()));
        TranslationManager manager;
        manager.setLanguage("de");
        const QStringList installed = manager.installedCatalogs();
        const QString core = m_resources.filePath("Translations");
        const QString plugins = m_resources.filePath("Plugins/Translations");
        QVERIFY(installed.contains(core + "/app_de.qm"));
        QVERIFY(installed.contains(core + "/qtbase_de.qm"));
        QVERIFY(!installed.contains(core + "/app_fr.qm"));
        QVERIFY(installed.contains(plugins + "/org.zoq.lines/lines_de.qm"));
        QVERIFY(!installed.join(' ').contains("mark_fr"));
        // Plug-in catalogs come last, so that they are consulted first.
        QVERIFY(installed.last().startsWith(plugins));
        // Qt's own catalog comes first, from Qt's folder or else from the core folder.
        QVERIFY(QFileInfo(installed.first()).fileName().startsWith("qt"));
    }

    void fallsBackAlongTheChain()
    {
        place("Translations/app_pt_BR.qm");
        qputenv("ZOQ_RESOURCE_DIR", QFile::encodeName(m_resources.path()));
        TranslationManager manager;
        // There is no pt_AO or pt catalog, so the chain pt_AO, pt, pt_BR reaches app_pt_BR.qm
        // while language() keeps the requested name.
        manager.setLanguage("pt-AO");
        QVERIFY(manager.installedCatalogs().contains(m_resources.filePath("Translations/app_pt_BR.qm")));
        QCOMPARE(manager.language(), QStringLiteral("pt_AO"));
    }

    void missingFoldersAreSkipped()
    {
        qputenv("ZOQ_RESOURCE_DIR", "/nonexistent/zoq");
        TranslationManager manager;
        manager.setLanguage("fr");
        // Even with no folders to read, the locale still changes.
        QCOMPARE(QLocale().language(), QLocale::French);
        for (const QString& file : manager.installedCatalogs())
            QVERIFY(!file.startsWith("/nonexistent"));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
