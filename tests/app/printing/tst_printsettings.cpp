// The print settings in the settings store, their clamping and margins text,
// the printer they prepare, and the header and footer tokens.
#include <QPageLayout>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "printing/PrintSettings.h"

using namespace ZOQ;

class TestPrintSettings : public QObject {
    Q_OBJECT
private slots:
    // With no keys in the store, load fills every field from its defaults; the INI file sits in a
    // fresh temporary directory, so nothing from an earlier run is read.
    void emptyStoreGivesDefaults()
    {
        QTemporaryDir dir;
        QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
        const print::Settings s = print::load(store);
        QCOMPARE(s.colourMode, print::ColourMode::colourOnWhite);
        QVERIFY(!s.lineNumbers);
        QVERIFY(s.wrapLongLines);
        QCOMPARE(s.magnification, 0);
        QCOMPARE(s.header, QStringLiteral("$(NAME)"));
        QCOMPARE(s.footer, QStringLiteral("$(PAGE) / $(PAGES)"));
        // -1 stands for no stored paper; printerTakesTheSettingsAndGivesThemBack shows applyTo
        // then falling back to defaultPageSizeId.
        QCOMPARE(s.pageSizeId, -1);
        QVERIFY(!s.landscape);
        QCOMPARE(s.marginLeftMm, 15.0);
        QCOMPARE(s.marginBottomMm, 15.0);
        QVERIFY(s.printerName.isEmpty());
    }

    // Each row stores one string under app/print/<key>, names the Settings field to look at, and
    // gives that field's expected value as text. Magnification is clamped to -10..20, so 25 reads
    // as 20, -30 as -10, and a non-number as the default 0. Colour names match case-sensitively:
    // "screen" gives 0 and "invertLight" 3, while "Screen" gives 2. Only the exact word
    // "landscape" turns landscape on.
    void storedValuesAreReadWithTheirRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("magnification above") << "magnification"
                                             << "25"
                                             << "magnification"
                                             << "20";
        QTest::newRow("magnification below") << "magnification"
                                             << "-30"
                                             << "magnification"
                                             << "-10";
        QTest::newRow("magnification junk") << "magnification"
                                            << "big"
                                            << "magnification"
                                            << "0";
        QTest::newRow("colour capital") << "colourMode"
                                        << "Screen"
                                        << "colourMode"
                                        << "2";
        QTest::newRow("colour screen") << "colourMode"
                                       << "screen"
                                       << "colourMode"
                                       << "0";
        QTest::newRow("colour invert") << "colourMode"
                                       << "invertLight"
                                       << "colourMode"
                                       << "3";
        QTest::newRow("orientation") << "orientation"
                                     << "landscape"
                                     << "landscape"
                                     << "1";
        QTest::newRow("orientation other") << "orientation"
                                           << "Landscape"
                                           << "landscape"
                                           << "0";
        // Margins need exactly four comma-separated non-negative numbers, left, top, right,
        // bottom; spaces around parts are accepted and zero is allowed. Three parts, an empty part
        // or a negative value reject the whole entry, and all four margins fall back to 15.
        QTest::newRow("margins spaced") << "marginsMm"
                                        << " 10 , 12.5 ,8, 0"
                                        << "margins"
                                        << "10,12.5,8,0";
        QTest::newRow("margins three") << "marginsMm"
                                       << "10,12,8"
                                       << "margins"
                                       << "15,15,15,15";
        QTest::newRow("margins empty part") << "marginsMm"
                                            << "10,,8,3"
                                            << "margins"
                                            << "15,15,15,15";
        QTest::newRow("margins negative") << "marginsMm"
                                          << "10,12,-8,3"
                                          << "margins"
                                          << "15,15,15,15";
        // The header is taken as stored, with its leading and trailing spaces.
        QTest::newRow("header kept untrimmed") << "header"
                                               << "  $(FILE) "
                                               << "header"
                                               << "  $(FILE) ";
    }
    // The chosen field is turned into text so one QCOMPARE covers every type; margins go through
    // marginsText, which writes 10 and 12.5 without trailing zeros, giving "10,12.5,8,0". A field
    // name not listed leaves actual empty and the row fails.
    void storedValuesAreReadWithTheirRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
        // All print keys live under the app/print group.
        store.setValue("app/print/" + key, stored);
        const print::Settings s = print::load(store);
        QString actual;
        if (field == "magnification")
            actual = QString::number(s.magnification);
        else if (field == "colourMode")
            actual = QString::number(static_cast<int>(s.colourMode));
        else if (field == "landscape")
            actual = s.landscape ? "1" : "0";
        else if (field == "margins")
            actual = print::marginsText(s.marginLeftMm, s.marginTopMm, s.marginRightMm, s.marginBottomMm);
        else if (field == "header")
            actual = s.header;
        QCOMPARE(actual, expected);
    }

    // Magnification is clamped on save as well as on load, so 25 is written as 20. Colour mode and
    // orientation are written as words, margins as one comma-separated string, and all ten keys
    // appear even though most fields keep their defaults.
    void saveWritesEveryKeyAndSurvivesAReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        {
            // This QSettings is destroyed at the closing brace, which writes the file before a
            // second QSettings reopens it.
            QSettings store(path, QSettings::IniFormat);
            print::Settings s;
            s.colourMode = print::ColourMode::blackOnWhite;
            s.magnification = 25;
            s.marginLeftMm = 10;
            s.marginTopMm = 12.5;
            s.marginRightMm = 8;
            s.marginBottomMm = 0;
            s.landscape = true;
            // An empty header is saved as an empty string, and reading it back keeps it empty
            // instead of restoring the "$(NAME)" default.
            s.header.clear();
            print::save(store, s);
        }
        QSettings store(path, QSettings::IniFormat);
        QCOMPARE(store.value("app/print/magnification").toInt(), 20);
        QCOMPARE(store.value("app/print/marginsMm").toString(), QStringLiteral("10,12.5,8,0"));
        QCOMPARE(store.value("app/print/colourMode").toString(), QStringLiteral("blackOnWhite"));
        QCOMPARE(store.value("app/print/orientation").toString(), QStringLiteral("landscape"));
        const QStringList keys = store.allKeys();
        QCOMPARE(keys.size(), 10);
        const print::Settings back = print::load(store);
        QVERIFY(back.header.isEmpty());
        QCOMPARE(back.colourMode, print::ColourMode::blackOnWhite);
        QCOMPARE(back.marginTopMm, 12.5);
        // toViewOptions carries the clamped magnification and gives blackOnWhite as the unsigned
        // colour value 1.
        QCOMPARE(print::toViewOptions(back).magnification, 20);
        QCOMPARE(print::toViewOptions(back).colourMode, 1u);
    }

    // applyTo sets paper, orientation and margins on a QPrinter even when the named printer does
    // not exist; captureFrom reads them back into Settings.
    void printerTakesTheSettingsAndGivesThemBack()
    {
        print::Settings s;
        s.pageSizeId = QPageSize::A5;
        s.landscape = true;
        s.marginLeftMm = 20;
        s.marginTopMm = 5;
        s.printerName = "no such printer";
        QPrinter printer(QPrinter::HighResolution);
        print::applyTo(printer, s);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        print::Settings back;
        back.printerName = "kept";
        print::captureFrom(printer, back);
        QCOMPARE(back.pageSizeId, static_cast<int>(QPageSize::A5));
        QVERIFY(back.landscape);
        // Margins are compared after rounding because they come back from the printer's page
        // layout rather than as the stored numbers.
        QCOMPARE(qRound(back.marginLeftMm), 20);
        QCOMPARE(qRound(back.marginTopMm), 5);

        // The locale's paper when none is stored.
        QPrinter defaults(QPrinter::HighResolution);
        // A default Settings has pageSizeId -1, so the printer gets the locale's default paper.
        print::applyTo(defaults, print::Settings{});
        QCOMPARE(static_cast<int>(defaults.pageLayout().pageSize().id()), print::defaultPageSizeId());
    }

    // defaultPageSizeId gives A4 under a metric locale and Letter under either imperial system.
    void defaultPaperFollowsTheMeasurementSystem()
    {
        const int id = print::defaultPageSizeId();
        if (QLocale::system().measurementSystem() == QLocale::MetricSystem)
            QCOMPARE(id, static_cast<int>(QPageSize::A4));
        else
            QCOMPARE(id, static_cast<int>(QPageSize::Letter));
    }

    // The upper-case names NAME, FILE, PAGE, PAGES, DATE and TIME expand; a lower-case, unknown,
    // unclosed or empty token and a $ without "(" stay as written. In "$$(PAGE)" the first $ is
    // kept as text and the second starts the token, giving "$3".
    void tokensExpand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default footer") << "$(PAGE) / $(PAGES)"
                                        << "3 / 12";
        QTest::newRow("lower case") << "$(page)"
                                    << "$(page)";
        QTest::newRow("unclosed") << "Page $(PAGE"
                                  << "Page $(PAGE";
        QTest::newRow("unknown between") << "$(NAME) $(X) $(PAGE)"
                                         << "doc.txt $(X) 3";
        QTest::newRow("empty name") << "$()"
                                    << "$()";
        QTest::newRow("lone dollar") << "$"
                                     << "$";
        QTest::newRow("ends in dollar") << "cost $"
                                        << "cost $";
        QTest::newRow("doubled dollar") << "$$(PAGE)"
                                        << "$3";
        QTest::newRow("all") << "$(FILE)|$(DATE)|$(TIME)"
                             << "/tmp/$(PAGE).txt|1/2/26|10:00";
        // FILE's value contains "$(PAGE)" but is inserted once and not expanded again.
        QTest::newRow("value not rescanned") << "$(FILE)"
                                             << "/tmp/$(PAGE).txt";
        // The text reaches expandTokens as UTF-8 through toStdString and comes back through
        // fromStdString, so the middle dot must pass through unchanged.
        QTest::newRow("utf8") << "Seite $(PAGE) · $(NAME)"
                              << "Seite 3 · doc.txt";
    }
    // One fixed set of values serves every row; page 3 of 12 is what the footer rows expect.
    void tokensExpand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        print::TokenValues values;
        values.name = "doc.txt";
        values.file = "/tmp/$(PAGE).txt";
        values.page = 3;
        values.pages = 12;
        values.date = "1/2/26";
        values.time = "10:00";
        QCOMPARE(QString::fromStdString(print::expandTokens(text.toStdString(), values)), expected);
    }
};

QTEST_MAIN(TestPrintSettings)
#include "tst_printsettings.moc"
