// The main window's geometry and layout across windows over one settings
// store, and what closing asks, stores and closes.
#include <QtTest>

#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "prompts/PromptProvider.h"
#include "editor/IEditorView.h"

using namespace ZOQ;

namespace {

// Cancels every question and writes down their ids.
class CancellingPrompts final : public prompt::IProvider {
public:
    // Records the request id, then cancels.
    prompt::Button ask(QWidget*, prompt::Request const& request) override
    {
        asked << QString::fromStdString(request.id);
        return prompt::Button::Cancel;
    }
    QString askSaveAsPath(QWidget*, prompt::SaveAsRequest const&) override { return {}; }
    QStringList askOpenPaths(QWidget*, prompt::OpenRequest const&) override { return {}; }
    QString askDirectory(QWidget*, prompt::DirectoryRequest const&) override { return {}; }
    prompt::TextResult askText(QWidget*, prompt::TextRequest const&) override { return {}; }
    prompt::ItemResult askItem(QWidget*, prompt::ItemRequest const&) override { return {}; }
    prompt::ReviewResult reviewChanges(QWidget*, prompt::ReviewRequest const&) override { return {}; }

    // Ids in the order asked.
    QStringList asked;
};

} // namespace

class TestWindowState : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixes the settings identity and the INI format, so a plain QSettings in a test opens the
        // store the window writes.
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }

    void init()
    {
        // Clears the store and syncs it, so each test starts from empty settings on disk.
        QSettings settings;
        settings.clear();
        settings.sync();
    }

    void firstStartHasTheDefaultSize()
    {
        MainWindow window;
        // With no stored geometry, the window opens at 900 by 650.
        QCOMPARE(window.size(), QSize(900, 650));
    }

    void closingStoresTheGeometryTheNextWindowTakes()
    {
        {
            // The inner scope destroys this window before the settings are read and before the
            // next window is built.
            MainWindow window;
            window.resize(640, 480);
            window.show();
            QVERIFY(window.close());
        }
        QSettings settings;
        QVERIFY(!settings.value("window/geometry").toByteArray().isEmpty());
        QVERIFY(!settings.value("window/state").toByteArray().isEmpty());
        MainWindow next;
        // The next window reads back the stored geometry, taking 640 by 480.
        QCOMPARE(next.size(), QSize(640, 480));
    }

    void cancelledQuestionKeepsTheWindowAndStoresNothing()
    {
        MainWindow window;
        window.show();
        window.currentEditor()->setText("changed");
        auto answers = std::make_shared<CancellingPrompts>();
        window.setPromptProvider(answers);
        // close returns false after the single unsaved-changes question is cancelled. The window
        // stays shown and no geometry is written.
        QVERIFY(!window.close());
        QCOMPARE(answers->asked, QStringList{"unsavedChanges"});
        QVERIFY(window.isVisible());
        QVERIFY(!QSettings().contains("window/geometry"));

        // A plug-in that keeps unsaved changes itself: nothing is asked.
        window.privateState()->setUnsavedChangesPreserved(true);
        QVERIFY(window.close());
        // Still one id, so the second close asked nothing.
        QCOMPARE(answers->asked, QStringList{"unsavedChanges"});
    }

    void viewerWindowStoresNoLayout()
    {
        // A viewer window stores neither geometry nor state when it closes.
        StartupOptions viewer;
        viewer.viewer = true;
        MainWindow window(viewer);
        window.show();
        QVERIFY(window.close());
        QVERIFY(!QSettings().contains("window/geometry"));
        QVERIFY(!QSettings().contains("window/state"));
    }

    void closingClosesOtherTopLevelWindowsOnly()
    {
        MainWindow window;
        window.show();
        QWidget tool;
        tool.show();
        QWidget hidden;
        QVERIFY(window.close());
        // A shown top-level widget is closed together with the window, and one never shown stays
        // hidden.
        QVERIFY(!tool.isVisible());
        QVERIFY(!hidden.isVisible());
    }
};

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
