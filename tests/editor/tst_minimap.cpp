// Minimap geometry, the overlay band and the preview popup.
#include <QLabel>
#include <QTest>

#include "editor/MinimapGeometry.h"
#include "editor/MinimapOverlay.h"
#include "editor/MinimapPreviewPopup.h"

using namespace ZOQ;
using namespace ZOQ::minimap;

// Checks the pure minimap geometry helpers with worked numbers, then the overlay and preview popup
// on real widgets, which need the application object QTEST_MAIN creates.
class MinimapTest : public QObject {
    Q_OBJECT

private slots:
    void geometry()
    {
        // Zero lines gives 0; otherwise the expected top is the line less half the second
        // argument, 999 - 40/2 = 979, capped at the last line, so 5000 in 1000 lines gives 999.
        QCOMPARE(targetTopLine(3, 40, 0), std::int64_t(0));
        QCOMPARE(targetTopLine(0, 40, 1000), std::int64_t(0));
        QCOMPARE(targetTopLine(999, 40, 1000), std::int64_t(979));
        QCOMPARE(targetTopLine(5, 0, 10), std::int64_t(5));
        QCOMPARE(targetTopLine(5000, 40, 1000), std::int64_t(999));

        QCOMPARE(minimapTopLine(0, 0, 10, 0), std::int64_t(0));
        QCOMPARE(minimapTopLine(0, 39, 200, 1000), std::int64_t(0));
        QCOMPARE(minimapTopLine(960, 999, 200, 1000), std::int64_t(800));
        QCOMPARE(minimapTopLine(480, 519, 200, 1000), std::int64_t(400));
        QCOMPARE(minimapTopLine(10, 20, 1000, 1000), std::int64_t(0)); // whole document fits
        QCOMPARE(minimapTopLine(0, 999, 200, 1000), std::int64_t(0));  // editor shows everything

        using Range = std::pair<std::int64_t, std::int64_t>;
        // An empty document or zero count yields {0, -1}, a range whose last is below its first.
        QCOMPARE(previewLineRange(3, 13, 0), (Range{0, -1}));
        QCOMPARE(previewLineRange(3, 0, 10), (Range{0, -1}));
        // 13 lines around 50 run 50 - 6 = 44 to 56; near an edge the range shifts inward (87..99)
        // and a shorter document gives all of it (0..3).
        QCOMPARE(previewLineRange(0, 13, 100), (Range{0, 12}));
        QCOMPARE(previewLineRange(99, 13, 100), (Range{87, 99}));
        QCOMPARE(previewLineRange(5, 13, 4), (Range{0, 3}));
        QCOMPARE(previewLineRange(50, 13, 100), (Range{44, 56}));

        // The popup is centred on the first value and kept inside the limit: 250 - 100/2 = 200,
        // while 480 would overflow 500 and is pinned to 400.
        QCOMPARE(previewPopupTop(10, 100, 500), 0);
        QCOMPARE(previewPopupTop(480, 100, 500), 400);
        QCOMPARE(previewPopupTop(50, 100, 60), 0);
        QCOMPARE(previewPopupTop(250, 100, 500), 200);

        const auto band = visibleBand(10, 19, 0, 2, 500);
        QVERIFY(band);
        QCOMPARE(band->top, 20);
        QCOMPARE(band->height, 20);
        QVERIFY(!visibleBand(10, 19, 30, 2, 500));
        // A 30-pixel minimap cuts the 20..40 band to 20..30, height 10.
        const auto cut = visibleBand(10, 19, 0, 2, 30);
        QVERIFY(cut);
        QCOMPARE(cut->top, 20);
        QCOMPARE(cut->height, 10);
        QVERIFY(!visibleBand(19, 10, 0, 2, 500));
        QVERIFY(!visibleBand(10, 19, 0, 0, 500));
        QVERIFY(!visibleBand(10, 19, 0, 2, 0));
        QVERIFY(!visibleBand(1000, 1010, 0, 2, 500)); // wholly below
    }

    void overlayPaintsTheBand()
    {
        // The white background lets each pixel read back as untouched or painted by the overlay.
        QWidget minimap;
        minimap.resize(60, 100);
        minimap.setAutoFillBackground(true);
        QPalette palette = minimap.palette();
        palette.setColor(QPalette::Window, Qt::white);
        minimap.setPalette(palette);
        // The provider captures band by reference, so resetting it changes the next paint; it
        // answers only for the minimap's current height, 100.
        std::optional<Band> band = Band{20, 10};
        auto* overlay = new MinimapOverlay(&minimap,
                                           [&](std::int32_t height) { return height == 100 ? band : std::nullopt; });
        QCOMPARE(overlay->geometry(), QRect(0, 0, 60, 100));
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(overlay->focusPolicy(), Qt::NoFocus);

        // Row 25 lies inside the 20..30 band, rows 5 and 35 outside; column 0 is on the outline.
        const QImage painted = minimap.grab().toImage();
        QCOMPARE(painted.pixelColor(30, 5), QColor(Qt::white));
        const QColor inside = painted.pixelColor(30, 25);
        QVERIFY(inside != QColor(Qt::white));
        QCOMPARE(inside.red(), inside.blue());
        QVERIFY(painted.pixelColor(0, 25).red() < inside.red()); // the outline is darker
        QCOMPARE(painted.pixelColor(30, 35), QColor(Qt::white));

        band.reset();
        QCOMPARE(minimap.grab().toImage().pixelColor(30, 25), QColor(Qt::white));

        // The test calls refresh after resizing before checking the overlay again matches the
        // minimap.
        minimap.resize(80, 120);
        overlay->refresh();
        QCOMPARE(overlay->geometry(), QRect(0, 0, 80, 120));
    }

    void previewPopupSwitchesBetweenTextAndWidget()
    {
        QWidget window;
        MinimapPreviewPopup popup(&window);
        QVERIFY(popup.windowFlags().testFlag(Qt::ToolTip));
        QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(MinimapPreviewPopup::textLineHeight() > 0);

        popup.setPreviewText("one\ntwo");
        // QPointer nulls itself when the label is deleted, which shows the label going once a
        // widget replaces it.
        QPointer<QLabel> label = popup.currentTextLabel();
        QVERIFY(label);
        QCOMPARE(label->text(), QString("one\ntwo"));
        QCOMPARE(label->textFormat(), Qt::PlainText);

        auto preview = std::make_unique<QWidget>();
        popup.setPreviewWidget(preview.get());
        QVERIFY(!label); // deleted
        QCOMPARE(preview->parentWidget(), &popup);
        // While a widget is set, text is ignored and no label is created.
        popup.setPreviewText("ignored");
        QVERIFY(!popup.currentTextLabel());

        // Clearing detaches the widget without deleting it.
        popup.setPreviewWidget(nullptr);
        QCOMPARE(preview->parentWidget(), nullptr);
        popup.setPreviewText("three");
        QVERIFY(popup.currentTextLabel());
        QCOMPARE(popup.currentTextLabel()->text(), QString("three"));

        popup.showAt(QPoint(40, 50));
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.pos(), QPoint(40, 50));
    }
};

QTEST_MAIN(MinimapTest)
#include "tst_minimap.moc"
