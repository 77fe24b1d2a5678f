// The search dialogs' histories: kept in a real settings file, kept in order
// by their combo boxes.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include "pluginhost/QSettingsStore.h"
#include "shared/search/SearchHistory.h"

using namespace ZOQ;

class TestSearchHistory : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void historiesRoundTripThroughTheSettingsFile()
    {
        // The inner scope syncs and destroys the first QSettings before a second one reads the
        // same file back.
        const QString path = dir.filePath("settings.ini");
        {
            QSettings file(path, QSettings::IniFormat);
            plugin_host::detail::QSettingsStore store(file, "plugins/org.zoq.findreplace");
            // Entries with non-ASCII bytes, spaces, = and ; come back unchanged and in order.
            search::saveHistory(store, "history/find", {"b\xC3\xA9", "a b", "x=y;z"});
            // This value is written raw with setString rather than saveHistory, so loadHistory
            // must parse a stored value that contains empty pieces.
            store.setString("history/raw", std::string("a\x1F\x1F"
                                                       "b\x1F"));
            store.sync();
        }
        QSettings file(path, QSettings::IniFormat);
        plugin_host::detail::QSettingsStore store(file, "plugins/org.zoq.findreplace");
        QCOMPARE(search::loadHistory(store, "history/find"), (QStringList{"b\xC3\xA9", "a b", "x=y;z"}));
        // Empty entries are dropped; a missing key is an empty history.
        QCOMPARE(search::loadHistory(store, "history/raw"), (QStringList{"a", "b"}));
        QVERIFY(search::loadHistory(store, "history/none").isEmpty());
    }

    void promotingKeepsTheMostRecentFirst()
    {
        QComboBox box;
        box.setEditable(true);
        // Empty strings and later duplicates are dropped, and first occurrences keep their order.
        search::populateCombo(box, {"a", "b", "", "a", "c"});
        QCOMPARE(search::comboItems(box), (QStringList{"a", "b", "c"}));
        // An existing entry moves to the front and becomes the edit text.
        search::promoteToTop(box, "b");
        QCOMPARE(search::comboItems(box), (QStringList{"b", "a", "c"}));
        QCOMPARE(box.currentText(), QStringLiteral("b"));
        // The empty string is ignored.
        search::promoteToTop(box, "");
        search::promoteToTop(box, "B"); // case matters
        QCOMPARE(search::comboItems(box), (QStringList{"B", "b", "a", "c"}));

        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << QString::number(i);
        search::populateCombo(box, twenty);
        // Adding to a full list of 20 keeps 20 entries: the last one, 19, falls off.
        search::promoteToTop(box, "new");
        QCOMPARE(box.count(), 20);
        QCOMPARE(box.itemText(0), QStringLiteral("new"));
        QCOMPARE(box.itemText(19), QStringLiteral("18"));
    }

    void populatingKeepsWhatWasTyped()
    {
        QComboBox box;
        box.setEditable(true);
        // Populating replaces the items but not the text already typed.
        box.setEditText("typed");
        search::populateCombo(box, {"x", "y"});
        QCOMPARE(box.currentText(), QStringLiteral("typed"));
    }

    void settingTheQuerySelectsWhereItStands()
    {
        QComboBox box;
        box.setEditable(true);
        search::populateCombo(box, {"a", "b", "c"});
        // An existing query is selected where it stands rather than moved, and its text is
        // selected in the line edit. A new query is inserted at the top.
        search::setCurrentQuery(box, "c");
        QCOMPARE(search::comboItems(box), (QStringList{"a", "b", "c"}));
        QCOMPARE(box.currentIndex(), 2);
        QCOMPARE(box.lineEdit()->selectedText(), QStringLiteral("c"));
        search::setCurrentQuery(box, "d");
        QCOMPARE(search::comboItems(box), (QStringList{"d", "a", "b", "c"}));
        QCOMPARE(box.currentIndex(), 0);
        // An empty query leaves the current index at 0.
        search::setCurrentQuery(box, "");
        QCOMPARE(box.currentIndex(), 0);
    }
};

QTEST_MAIN(TestSearchHistory)
#include "tst_history.moc"
