// The About dialog: its credits with the versions of this build, the escaped
// plug-in attributions, the effect's timing and the closing exit.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "about/AboutDialog.h"
#include "about/AboutEffectCanvas.h"
#include "commands/BuiltinMenus.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"

using ZOQ::AboutDialog;
using ZOQ::AboutEffectCanvas;

// Each slot builds its own dialog; initTestCase fixes the application version that the header must
// quote.
class TestAboutDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationVersion("1.0.1"); }

    void creditsNameTheVersionsOfThisBuild()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tarnwick"));
        QVERIFY(dialog.headerHtml().contains("Version 1.0.1"));
        const QString credits = dialog.findChild<QLabel*>("aboutCredits")->text();
        // qVersion reports the Qt library loaded at run time, so the credit must name that version
        // rather than the one built against.
        QVERIFY2(credits.contains(QStringLiteral("Qt</a> %1").arg(qVersion())), qPrintable(credits));
        QVERIFY(credits.contains(QStringLiteral("Scintilla</a> %1").arg(ZOQ_SCINTILLA_VERSION)));
        QVERIFY(credits.contains(QStringLiteral("Lexilla</a> %1").arg(ZOQ_LEXILLA_VERSION)));
        // The Scintilla build macro must be a three-part version such as 1.2.3, i.e. contain
        // exactly two dots.
        QVERIFY(QString(ZOQ_SCINTILLA_VERSION).count('.') == 2);
        // Without plug-in components the credits end with the theme note, without a rule.
        QVERIFY(credits.endsWith("<p>Colour themes carry their authors and licences inside the theme files.</p>"));
        QVERIFY(!credits.contains("<hr>"));
        QVERIFY(dialog.pluginAttributionsHtml().isEmpty());
    }

    void attributionsAreEscaped()
    {
        AboutDialog dialog;
        // The first plug-in puts markup, ampersands and quotes in its name and component fields;
        // the second has no components at all.
        dialog.setPluginAttributions({{"Plug <b>in</b> & co",
                                       "org.x",
                                       {{"zlib <1.3>", "Zlib & more", "https://x.test/?a=1&b='2'"},
                                        {"plain", "", ""},
                                        {"local", "MIT", "file:///etc/passwd"}}},
                                      {"Empty", "org.empty", {}}});
        const QString html = dialog.pluginAttributionsHtml();
        QVERIFY(html.startsWith("<hr>"));
        // The plug-in name is HTML-escaped and followed by a dash between non-breaking spaces
        // before its component list.
        QVERIFY2(html.contains("<li>Plug &lt;b&gt;in&lt;/b&gt; &amp; co &nbsp;—&nbsp; "), qPrintable(html));
        // Inside the single-quoted href, & becomes &amp; and ' becomes &#39;; a component with an
        // empty licence and link appears as its bare name.
        QVERIFY(html.contains(
            "<a href='https://x.test/?a=1&amp;b=&#39;2&#39;'>zlib &lt;1.3&gt; (Zlib &amp; more)</a> &middot; plain"));
        QVERIFY(html.contains("&middot; local (MIT)</li>")); // no link to a local file
        // A plug-in without components is left out entirely, so exactly one list item remains.
        QVERIFY(!html.contains("Empty"));
        QVERIFY(!html.contains("<b>in</b>"));
        QCOMPARE(html.count("<li>"), 1);
        // The attribution block is appended at the very end of the credits label.
        QVERIFY(dialog.findChild<QLabel*>("aboutCredits")->text().endsWith(html));
    }

    void closingBeforeAnyEffectIsImmediate()
    {
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy exited(dialog.effectCanvas(), &AboutEffectCanvas::exitFinishedForClose);
        // Escape rejects the dialog, and with no effect running it hides at once.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.effectCanvas()->hasEffect());
    }

    void closingWaitsForTheExitAndASecondCloseDoesNot()
    {
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        AboutEffectCanvas* canvas = dialog.effectCanvas();
        QCOMPARE(canvas->geometry(), dialog.rect());
        // Kind 1 is started by hand rather than waiting for the dialog's own start, and runs 300
        // ms before the close is asked for.
        canvas->startEffect(1);
        QVERIFY(canvas->hasEffect());
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        // The first push button found in the dialog; clicking it starts the figure's exit instead
        // of hiding the dialog straight away.
        dialog.findChild<QPushButton*>()->click();
        QVERIFY(dialog.isVisible()); // the figure leaves first
        QVERIFY(canvas->isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 3000);
        QVERIFY(clock.elapsed() < 2500);
        QVERIFY(canvas->isFinished());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        AboutDialog twice;
        twice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twice));
        // A second accept during the exit closes at once instead of waiting again.
        twice.effectCanvas()->startEffect(0);
        twice.accept();
        QVERIFY(twice.isVisible());
        twice.accept();
        QVERIFY(!twice.isVisible());
    }

    // A figure that never gets to leave does not keep the dialog open.
    void closingGivesUpWaitingAfterTwoAndAHalfSeconds()
    {
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        AboutEffectCanvas* canvas = dialog.effectCanvas();
        canvas->startEffect(2);
        canvas->hide(); // its frames stop: the exit never ends
        QElapsedTimer clock;
        clock.start();
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 4000);
        // Between 2.3 and 3.5 s: the 2.5 s give-up delay with slack for a slow machine.
        QVERIFY2(clock.elapsed() >= 2300 && clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        // The result is the one asked for, Accepted, even though the close was delayed.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void effectStartsAfterSevenSecondsAndLeavesAfterFifteen()
    {
        AboutDialog dialog;
        QElapsedTimer clock;
        clock.start();
        dialog.show();
        AboutEffectCanvas* canvas = dialog.effectCanvas();
        // At 6.7 s there is still no figure; it must appear by 8.2 s, and not before 7 s.
        QTest::qWait(6700);
        QVERIFY(!canvas->hasEffect());
        QTRY_VERIFY_WITH_TIMEOUT(canvas->hasEffect(), 1500);
        QVERIFY(clock.elapsed() >= 7000);
        // Sleeps until 21.5 s after show: an effect that started between 7 and 8.2 s has then run
        // at most 14.5 s, still within its 15 s.
        QTest::qWait(static_cast<int>(std::max<qint64>(0, 21500 - clock.elapsed())));
        QVERIFY(canvas->hasEffect()); // floating until 15 s after it started
        // Within 3 s more the figure leaves by itself and the canvas reports finished.
        QTRY_VERIFY_WITH_TIMEOUT(canvas->isFinished(), 3000);
        QVERIFY(!canvas->hasEffect());
        QVERIFY(dialog.isVisible()); // the dialog stays
        dialog.reject();
        QVERIFY(!dialog.isVisible());
    }

    void helpAboutOpensTheDialogOverTheWindow()
    {
        ZOQ::MainWindow window;
        QString credits;
        QWidget* parent = nullptr;
        // trigger blocks while the modal dialog runs, so the inspection runs from a zero-delay
        // timer inside the dialog's event loop and rejects the dialog so trigger returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            credits = dialog->findChild<QLabel*>("aboutCredits")->text();
            parent = dialog->parentWidget();
            dialog->reject();
        });
        window.privateState()->menus.helpAbout->trigger();
        QVERIFY(credits.contains(QStringLiteral("Qt</a> %1").arg(qVersion())));
        QVERIFY(credits.contains(QStringLiteral("Scintilla</a> %1").arg(ZOQ_SCINTILLA_VERSION)));
        QCOMPARE(parent, &window);
    }

    void smallCanvasShowsNoEffect()
    {
        // 100 pixels wide is under the 120-pixel minimum, so no figure is made, and the closing
        // exit signals completion at once, exactly once.
        AboutEffectCanvas canvas;
        canvas.resize(100, 300);
        canvas.show();
        canvas.startEffect(0);
        QVERIFY(!canvas.hasEffect());
        QSignalSpy exited(&canvas, &AboutEffectCanvas::exitFinishedForClose);
        canvas.playClosingExit();
        QCOMPARE(exited.count(), 1);
    }
};

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
