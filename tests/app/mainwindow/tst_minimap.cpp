/*
 * Drives a real MainWindow showing a 2000-line file to check the per-tab minimap. It covers the
 * splitter and popup size helpers, switching the minimap on and off from the slot and from the
 * View menu, the file-size limit, click-and-drag scrolling, and the hover preview popup. Settings
 * are shared through the default QSettings store set up in initTestCase, so makeWindow can choose
 * the minimap state before each window is built. Mouse input goes through sendMouse to the
 * viewport found by mouseTarget, so the window's event filters see events as they would from the
 * window system.
 */
#include <QtTest>

#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/MainWindowFixture.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "mainwindow/MinimapToggles.h"
#include "editor/IEditorView.h"
#include "editor/MinimapGeometry.h"
#include "editor/MinimapPreviewPopup.h"

using namespace ZOQ;

namespace {

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    return text;
}

// Mouse events as the window system delivers them, through the event filters.
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // Moves report no changing button, while presses and releases report the left one. The buttons
    // argument gives the held state, so a move passed Qt::LeftButton acts as a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

QWidget* mouseTarget(QWidget* minimap)
{
    // Scintilla paints and takes the mouse in its viewport.
    for (QWidget* child : minimap->findChildren<QWidget*>()) {
        if (child->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return child;
    }
    // If no viewport child is found, the minimap widget itself receives the events.
    return minimap;
}

} // namespace

// Each test builds its own window through makeWindow, and the unique_ptr destroys it at the end,
// so tabs and popups do not carry over between tests.
class TestMinimap : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the 2000-line file inside the temporary directory; it is written once in
    // initTestCase and opened by every window.
    QString longFile;

    std::unique_ptr<MainWindow> makeWindow(bool minimapOn)
    {
        // Written before the window is constructed, so the window starts with the minimap in the
        // requested state.
        QSettings().setValue("view/minimap", minimapOn);
        StartupOptions options;
        options.files.append({longFile, -1, -1});
        auto window = std::make_unique<MainWindow>(options);
        window->resize(1000, 700);
        window->show();
        // A window that is never exposed only warns; tests that need laid-out sizes wait for them
        // with QTRY_VERIFY.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window;
    }

private slots:
    void initTestCase()
    {
        // Organization, application and INI format make every default-constructed QSettings here
        // use the same store the window reads and writes.
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        longFile = QDir(dir.path()).filePath("long.txt");
        writeTextFile(longFile, numberedLines(2000));
    }

    void splitterSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("sizes");
        // Below 160 pixels, and at 0 before layout, the helper falls back to 720 and 80. From 160
        // up the minimap keeps 80 and the editor gets the rest: 160 gives 80 and 80, and 1000
        // gives 920 and 80.
        QTest::newRow("too narrow") << 159 << QList<int>{720, 80};
        QTest::newRow("just wide enough") << 160 << QList<int>{80, 80};
        QTest::newRow("wide") << 1000 << QList<int>{920, 80};
        QTest::newRow("not laid out") << 0 << QList<int>{720, 80};
    }

    void splitterSizes()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, sizes);
        QCOMPARE(minimap::splitterSizes(width), sizes);
    }

    void previewHeight()
    {
        // A 10-line preview is 132 pixels high, and an empty one is still 15.
        QCOMPARE(minimap::previewPopupHeight(10), 132);
        QCOMPARE(minimap::previewPopupHeight(0), 15);
    }

    void toggleAttachesAndRemovesAndRemembers()
    {
        auto window = makeWindow(false);
        MainWindow::EditorTab* tab = window->currentEditorTab();
        QVERIFY(tab);
        QVERIFY(!tab->minimapWidget);

        window->onViewToggleMinimap(true);
        QVERIFY(tab->minimapView);
        QVERIFY(tab->minimapWidget);
        // Index 1 places the minimap after the editor in the tab's page.
        QCOMPARE(tab->page->indexOf(tab->minimapWidget), 1);
        QVERIFY(tab->minimapOverlay);
        QCOMPARE(tab->minimapWidget->minimumWidth(), 40);
        QCOMPARE(tab->minimapWidget->focusPolicy(), Qt::NoFocus);
        QVERIFY(QSettings().value("view/minimap").toBool());

        // A tab opened while the toggle is on gets its minimap at once.
        window->addEditorTab(QString(), true);
        MainWindow::EditorTab* second = window->currentEditorTab();
        QVERIFY(second && second != tab);
        QVERIFY(second->minimapWidget);

        // Switching off removes the minimap from every open tab, not only the current one, and
        // leaves the page holding the editor alone.
        window->onViewToggleMinimap(false);
        QVERIFY(!tab->minimapView);
        QVERIFY(!tab->minimapWidget);
        QVERIFY(!second->minimapWidget);
        QCOMPARE(tab->page->count(), 1);
        QVERIFY(!QSettings().value("view/minimap").toBool());
    }

    void viewMenuToggleDrivesTheMinimap()
    {
        auto window = makeWindow(false);
        QAction* toggle = nullptr;
        // The last checkable action titled "&Minimap" anywhere under the menu bar is taken.
        for (QAction* a : window->menuBar()->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("&Minimap") && a->isCheckable())
                toggle = a;
        }
        QVERIFY2(toggle, "the View menu has no checkable Minimap item");
        QVERIFY(!toggle->isChecked());
        // Checking the action must reach the same toggle: the minimap appears and the setting is
        // saved.
        toggle->setChecked(true);
        QVERIFY(window->currentEditorTab()->minimapWidget);
        QVERIFY(QSettings().value("view/minimap").toBool());
        toggle->setChecked(false);
        QVERIFY(!window->currentEditorTab()->minimapWidget);
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("minimap");
        // 5242880 bytes still gets a minimap and 5242881 does not, so the limit is inclusive.
        QTest::newRow("at the limit") << qint64(5242880) << true;
        QTest::newRow("one byte more") << qint64(5242881) << false;
    }

    void sizeLimit()
    {
        QFETCH(qint64, length);
        QFETCH(bool, minimap);
        auto window = makeWindow(false);
        MainWindow::EditorTab* tab = window->currentEditorTab();
        QByteArray text(length, 'x');
        // A newline at every hundredth byte (indexes 99, 199 and so on) keeps lines short, while
        // the total length stays exactly length.
        for (qint64 i = 99; i < length; i += 100)
            text[i] = '\n';
        tab->view->setText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        // Confirms the editor holds every byte, so the toggle sees exactly the length under test.
        QCOMPARE(tab->view->length(), length);
        window->onViewToggleMinimap(true);
        QCOMPARE(tab->minimapWidget != nullptr, minimap);
    }

    void leftButtonScrollsTheEditorWithoutPreview()
    {
        auto window = makeWindow(true);
        MainWindow::EditorTab* tab = window->currentEditorTab();
        QVERIFY(tab->minimapWidget);
        // Waits for layout, since before it the minimap does not yet have its final height.
        QTRY_VERIFY(tab->minimapWidget->height() > 100);
        QWidget* target = mouseTarget(tab->minimapWidget);
        QCOMPARE(tab->view->firstVisibleDocLine(), 0);

        // A point 10 pixels above the minimap's bottom lies far down the 2000 lines, so the
        // expected top line is above 0 and the press really has to scroll.
        const QPoint point(20, tab->minimapWidget->height() - 10);
        const std::int64_t clicked = tab->minimapView->docLineAtViewportY(point.y());
        // The expected editor top comes from the same helper, fed the line under the click, the
        // editor's visible line count and the document's line count.
        const std::int64_t expected = minimap::targetTopLine(clicked, tab->view->visibleLineCount(),
                                                             tab->view->lineCount());
        sendMouse(target, QEvent::MouseButtonPress, point, Qt::LeftButton);
        QVERIFY(expected > 0);
        QCOMPARE(tab->view->firstVisibleDocLine(), expected);
        // A left press only scrolls: neither the popup nor its delay timer may be running.
        QVERIFY(!tab->minimapPreviewPopup || !tab->minimapPreviewPopup->isVisible());
        QVERIFY(!window->privateState()->minimapPreviewTimer
                || !window->privateState()->minimapPreviewTimer->isActive());

        // Dragging keeps scrolling.
        const std::int64_t before = tab->view->firstVisibleDocLine();
        // Dragging up to y 10 with the button held moves toward the start, so the top line must
        // fall.
        sendMouse(target, QEvent::MouseMove, QPoint(20, 10), Qt::LeftButton);
        QVERIFY(tab->view->firstVisibleDocLine() < before);
    }

    void hoverShowsPreviewThatFollowsThePointer()
    {
        auto window = makeWindow(true);
        MainWindow::EditorTab* tab = window->currentEditorTab();
        QTRY_VERIFY(tab->minimapWidget->height() > 200);
        QWidget* target = mouseTarget(tab->minimapWidget);

        // A plain hover first starts a 150 ms timer; the popup appears only after the timer fires.
        sendMouse(target, QEvent::MouseMove, QPoint(20, 100), Qt::NoButton);
        QVERIFY(window->privateState()->minimapPreviewTimer);
        QVERIFY(window->privateState()->minimapPreviewTimer->isActive());
        QCOMPARE(window->privateState()->minimapPreviewTimer->interval(), 150);
        QTRY_VERIFY(tab->minimapPreviewPopup && tab->minimapPreviewPopup->isVisible());
        MinimapPreviewPopup* popup = tab->minimapPreviewPopup;

        // To the left of the minimap, as wide as the editor allows.
        const QPoint minimapOrigin = tab->minimapWidget->mapToGlobal(QPoint(0, 0));
        // The popup is as wide as the editor's native host, up to 600 pixels, and sits 4 pixels
        // left of the minimap. Its top comes from previewPopupTop for the pointer's y.
        QCOMPARE(popup->width(), std::min(tab->view->nativeHost()->width(), 600));
        QCOMPARE(popup->x(), minimapOrigin.x() - popup->width() - 4);
        QCOMPARE(popup->y(),
                 minimapOrigin.y() + minimap::previewPopupTop(100, popup->height(), tab->minimapWidget->height()));
        QVERIFY(tab->minimapPreviewView);
        const std::int64_t firstShown = tab->minimapPreviewView->firstVisibleDocLine();

        // While visible the popup moves at once.
        const int lowerY = tab->minimapWidget->height() - 20;
        // Once the popup is visible, a move repositions it straight away without restarting the
        // timer, and the preview scrolls to later lines.
        sendMouse(target, QEvent::MouseMove, QPoint(20, lowerY), Qt::NoButton);
        QVERIFY(!window->privateState()->minimapPreviewTimer->isActive());
        QCOMPARE(popup->y(),
                 minimapOrigin.y() + minimap::previewPopupTop(lowerY, popup->height(), tab->minimapWidget->height()));
        QVERIFY(tab->minimapPreviewView->firstVisibleDocLine() > firstShown);

        // The wheel hides the popup and scrolls nothing.
        const std::int64_t editorTop = tab->view->firstVisibleDocLine();
        // A wheel step of -120 over the minimap hides the popup while the editor's top line stays
        // where it was.
        QWheelEvent wheel(QPointF(20, lowerY), QPointF(target->mapToGlobal(QPoint(20, lowerY))), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        QVERIFY(!popup->isVisible());
        QCOMPARE(tab->view->firstVisibleDocLine(), editorTop);

        // Shown again, then a tab switch hides it.
        sendMouse(target, QEvent::MouseMove, QPoint(20, 100), Qt::NoButton);
        QTRY_VERIFY(popup->isVisible());
        // Opening another tab hides the popup of the tab that was current.
        window->addEditorTab(QString(), true);
        QVERIFY(!popup->isVisible());

        // Turning the minimap off removes the preview too.
        window->onViewToggleMinimap(false);
        // Toggling off deletes the popup and its preview view and clears both pointers in the tab.
        QVERIFY(!tab->minimapPreviewPopup);
        QVERIFY(!tab->minimapPreviewView);
    }

    void previewOfLastLinesEndsAtTheLastLine()
    {
        const auto [first, last] = minimap::previewLineRange(1999, minimap::kPreviewLines, 2000);
        QCOMPARE(last, 1999);
        QCOMPARE(last - first + 1, 13);
        const auto [top, bottom] = minimap::previewLineRange(0, minimap::kPreviewLines, 2000);
        QCOMPARE(top, 0);
        QCOMPARE(bottom, 12);
    }

    void closingATabWithAPreviewIsClean()
    {
        auto window = makeWindow(true);
        MainWindow::EditorTab* tab = window->currentEditorTab();
        QTRY_VERIFY(tab->minimapWidget->height() > 100);
        sendMouse(mouseTarget(tab->minimapWidget), QEvent::MouseMove, QPoint(20, 50), Qt::NoButton);
        QTRY_VERIFY(tab->minimapPreviewPopup && tab->minimapPreviewPopup->isVisible());
        // QPointer turns null when the popup is deleted, so after the close it shows whether the
        // popup went away with its tab.
        const QPointer<MinimapPreviewPopup> popup(tab->minimapPreviewPopup);
        window->addEditorTab(QString(), true);
        // Closing tab 0 of the active group must delete the popup outright, not merely hide it.
        window->closeTab(window->activeGroup(), 0);
        QVERIFY(!popup);
    }
};

// QTEST_MAIN creates a full application, which the windows, popups and mouse events need.
QTEST_MAIN(TestMinimap)
#include "tst_minimap.moc"
