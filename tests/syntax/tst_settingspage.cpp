/*
 * Checks that the syntax settings page lists themes in a combo box, writes the chosen theme and
 * size limit to the settings only on apply, and shows just the follow entry when no controller is
 * given.
 */
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "syntax/SyntaxController.h"
#include "syntax/SyntaxSettingsPage.h"
#include "support/TestPaths.h"

using namespace ZOQ;

class SettingsPageTest : public QObject {
    Q_OBJECT
private slots:
    void themeChoiceAndLimit()
    {
        // Both environment variables are set before the controller is built, so it loads themes
        // from the source resources and an empty temporary user directory.
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        QTemporaryDir dir;
        qputenv("ZOQ_USER_DATA_DIR", dir.path().toUtf8());
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        // An id matching no loaded theme makes the combo fall back to the follow entry at index 0.
        settings.setValue("syntax/themeId", "removed");
        SyntaxController controller(&settings, nullptr);
        SyntaxSettingsPage page(settings, &controller);
        QCOMPARE(page.title(), std::string("Syntax Colouring"));
        page.apply(); // no widget yet: nothing happens
        QWidget parent;
        page.createWidget(&parent);
        auto* combo = parent.findChild<QComboBox*>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), QString("Follow application theme"));
        QCOMPARE(combo->itemText(1), QString("Dark (Dark)"));
        page.apply();
        // Applying without touching the combo keeps the stored unknown id.
        QCOMPARE(settings.value("syntax/themeId").toString(), QString("removed"));
        combo->setCurrentIndex(1);
        page.apply();
        QCOMPARE(settings.value("syntax/themeId").toString(), QString("dark"));
        combo->setCurrentIndex(0);
        page.apply();
        // The follow entry is stored as "auto".
        QCOMPARE(settings.value("syntax/themeId").toString(), QString("auto"));
        auto* spin = parent.findChild<QSpinBox*>();
        spin->setValue(0);
        // Zero is shown as "No limit" and stored as 0.
        QCOMPARE(spin->text(), QString("No limit"));
        page.apply();
        QCOMPARE(settings.value("syntax/maxFileSizeKB").toInt(), 0);

        SyntaxSettingsPage bare(settings, nullptr);
        QWidget other;
        bare.createWidget(&other);
        // With no controller the combo holds only the follow entry.
        QCOMPARE(other.findChild<QComboBox*>()->count(), 1);
    }
};

QTEST_MAIN(SettingsPageTest)
#include "tst_settingspage.moc"
