// The Printing page on its own settings file: which colour item a stored mode
// shows, what apply writes and keeps, reset, the Page Setup row, and a page
// whose widget the dialog has already destroyed.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "preferences/PrintSettingsPage.h"

using ZOQ::PrintSettingsPage;

// Each slot builds its own QSettings on an INI file inside a QTemporaryDir, so no run sees
// another's values or the user's own settings.
class TestPrintPage : public QObject {
    Q_OBJECT
private slots:
    // Columns: the colourMode text put in the file beforehand, the combo text the widget must show
    // for it, and what apply writes back. Both black-and-white spellings show the same item and
    // are written back as blackOnWhite; "screen" and an absent key both land on Colour and come
    // back as colourOnWhite.
    void colourModeShownAndStored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("applied");
        QTest::newRow("invertLight") << "invertLight"
                                     << "Black and white"
                                     << "blackOnWhite";
        QTest::newRow("blackOnWhite") << "blackOnWhite"
                                      << "Black and white"
                                      << "blackOnWhite";
        QTest::newRow("screen") << "screen"
                                << "Colour"
                                << "colourOnWhite";
        QTest::newRow("missing") << ""
                                 << "Colour"
                                 << "colourOnWhite";
    }
    void colourModeShownAndStored()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, applied);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        // An empty stored value means the key is left out of the file, so the page has to choose
        // what to show for a missing key.
        if (!stored.isEmpty())
            settings.setValue("app/print/colourMode", stored);
        // These four keys are not edited on the page; they are written so the test can check that
        // apply leaves them as they were.
        settings.setValue("app/print/marginsMm", "1,2,3,4");
        settings.setValue("app/print/orientation", "landscape");
        settings.setValue("app/print/pageSizeId", 5);
        settings.setValue("app/print/printerName", "Office");
        // The empty second argument is the page-setup callback; with none, the page builds no Page
        // Setup row, as the last two checks confirm.
        PrintSettingsPage page(settings, {});
        // The caller owns the created widget, and unique_ptr deletes it at the end of the slot.
        std::unique_ptr<QWidget> widget(page.createWidget(nullptr));
        QCOMPARE(widget->findChild<QComboBox*>("printColourMode")->currentText(), shown);
        page.apply();
        QCOMPARE(settings.value("app/print/colourMode").toString(), applied);
        // What the print dialog and page setup chose stays.
        QCOMPARE(settings.value("app/print/marginsMm").toString(), QStringLiteral("1,2,3,4"));
        QCOMPARE(settings.value("app/print/orientation").toString(), QStringLiteral("landscape"));
        QCOMPARE(settings.value("app/print/pageSizeId").toInt(), 5);
        QCOMPARE(settings.value("app/print/printerName").toString(), QStringLiteral("Office"));
        // Without a page-setup callback there is no Page Setup row.
        QVERIFY(!widget->findChild<QPushButton*>("printPageSetupButton"));
        QVERIFY(!widget->findChild<QLabel*>("printLayoutSummary"));
    }

    // A callback is given here, so the Page Setup row exists; it counts its calls and returns
    // false.
    void resetDropsEditsAndAGoneWidgetIsSkipped()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        int setups = 0;
        PrintSettingsPage page(settings, [&setups](QWidget*) {
            ++setups;
            return false;
        });
        // Held as a raw pointer because the widget is deleted by hand further down, to check that
        // the page copes once its widget is gone.
        auto* widget = page.createWidget(nullptr);
        auto* header = widget->findChild<QLineEdit*>("printHeader");
        // With an empty settings file the page shows its defaults: header $(NAME), magnification
        // from -10 to 20 in points, and line wrapping on.
        QCOMPARE(header->text(), QStringLiteral("$(NAME)"));
        QCOMPARE(widget->findChild<QSpinBox*>("printMagnification")->minimum(), -10);
        QCOMPARE(widget->findChild<QSpinBox*>("printMagnification")->maximum(), 20);
        QCOMPARE(widget->findChild<QSpinBox*>("printMagnification")->suffix(), QStringLiteral(" pt"));
        QVERIFY(widget->findChild<QCheckBox*>("printWrapLongLines")->isChecked());
        auto* summary = widget->findChild<QLabel*>("printLayoutSummary");
        // Only the end of the summary is checked: the orientation and the four default margins.
        QVERIFY(summary->text().endsWith(", portrait, margins 15/15/15/15 mm"));
        // One click must reach the callback exactly once.
        widget->findChild<QPushButton*>("printPageSetupButton")->click();
        QCOMPARE(setups, 1);
        header->setText("  edited ");
        // reset reloads from settings, so the unsaved edit is dropped and the default header
        // returns.
        page.reset();
        QCOMPARE(header->text(), QStringLiteral("$(NAME)"));
        header->setText("  kept as typed ");
        // apply stores the header exactly as typed, with its leading and trailing blanks.
        page.apply();
        QCOMPARE(settings.value("app/print/header").toString(), QStringLiteral("  kept as typed "));
        // Once the widget is deleted, apply, reset and updateLayoutSummary must each run without
        // it, and the stored header must stay unchanged.
        delete widget;
        page.apply(); // nothing to read: the stored values stay
        page.reset();
        page.updateLayoutSummary();
        QCOMPARE(settings.value("app/print/header").toString(), QStringLiteral("  kept as typed "));
    }
};

QTEST_MAIN(TestPrintPage)
#include "tst_printpage.moc"
