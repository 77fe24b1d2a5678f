/*
 * Tests LspLogDialog, a non-modal dialog with a header, an optional command box and an optional
 * log. Its copy button, tooltip and payload follow which of these parts are set. With a settings
 * store and a non-empty key, showRemembered opens the dialog at a size stored as "WIDTHxHEIGHT"
 * text and closing it writes the current size back. Every test builds the dialog on the heap,
 * closes it by Escape or its Close button and waits for it to be destroyed, which is how the tests
 * see that the dialog deletes itself once closed.
 */
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "pluginhost/InMemorySettings.h"
#include "plugins/Ostrevane/ui/LspLogDialog.h"

using namespace ZOQ;
using lsp::LspLogDialog;

namespace {

// This is the settings key under which the tests store and read the dialog size.
constexpr const char* kKey = "ui/testDialogSize";

// Closes the dialog as the Escape key does and waits for it to go.
void closeAndWait(LspLogDialog* dialog)
{
    // QPointer becomes null once the dialog is destroyed; QTRY_VERIFY keeps spinning the event
    // loop because that deletion can come after the key press is handled.
    QPointer<LspLogDialog> guard(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(guard.isNull());
}

} // namespace

class TestLogDialog : public QObject {
    Q_OBJECT

private slots:
    void rememberedSize_data();
    void rememberedSize();
    void headerAndLogOnly();
    void headerOnly();
    void commandAndLogAreCopiedTogether();
    void reopeningRestoresTheClosedSize();
    void withoutSettingsNothingIsStored();
};

void TestLogDialog::rememberedSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("used");
    // An accepted value has a lower-case x between exactly two integers and is at least 200 by
    // 150.
    QTest::newRow("valid") << "1000x700" << true;
    QTest::newRow("smallest") << "200x150" << true;
    // The rows below are rejected for one reason each: a dimension below the minimum, the wrong or
    // an upper-case separator, a third part, or a non-numeric width.
    QTest::newRow("too narrow") << "150x700" << false;
    QTest::newRow("too low") << "1000x149" << false;
    QTest::newRow("no x") << "1000,700" << false;
    QTest::newRow("three parts") << "1000x700x3" << false;
    QTest::newRow("not a number") << "widex700" << false;
    QTest::newRow("upper-case X") << "1000X700" << false;
}

void TestLogDialog::rememberedSize()
{
    QFETCH(QString, stored);
    QFETCH(bool, used);
    plugin_host::detail::InMemorySettings settings;
    settings.setString(kKey, stored.toStdString());
    auto* dialog = new LspLogDialog(&settings, kKey);
    dialog->setHeaderText(QStringLiteral("Header"));
    dialog->setLogText(QStringLiteral("line 1\nline 2"));
    dialog->showRemembered();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->isModal());
    // Only the full-size row can be compared exactly; 200x150 may be raised to the dialog's
    // minimum size hint, so that row is compared against the expanded size.
    if (used && stored == QStringLiteral("1000x700")) {
        QCOMPARE(dialog->size(), QSize(1000, 700));
    } else if (used) {
        QCOMPARE(dialog->size(), QSize(200, 150).expandedTo(dialog->minimumSizeHint()));
    } else {
        // The computed size of a dialog with a log.
        QVERIFY(dialog->width() >= 760);
        QVERIFY(dialog->height() >= 460);
    }
    closeAndWait(dialog);
}

void TestLogDialog::headerAndLogOnly()
{
    // A null store and an empty key leave the size unremembered.
    auto* dialog = new LspLogDialog(nullptr, std::string());
    dialog->setHeaderText(QStringLiteral("Recent server output"));
    dialog->setLogText(QStringLiteral("LSP: started\nLSP: ready"));
    dialog->showRemembered();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->headerLabel()->isVisible());
    // Without a command, the command box and its caption stay hidden.
    QVERIFY(!dialog->commandBox()->isVisible());
    QVERIFY(!dialog->commandCaptionLabel()->isVisible());
    QVERIFY(!dialog->noteLabel()->isVisible());
    QVERIFY(dialog->logBox()->isVisible());
    QVERIFY(dialog->logBox()->isReadOnly());
    QCOMPARE(dialog->logBox()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(dialog->copyButton()->isEnabled());
    QCOMPARE(dialog->copyButton()->toolTip(), QStringLiteral("Copy the log to the clipboard"));
    // With no command, the log alone is copied.
    QCOMPARE(dialog->copyPayload(), QStringLiteral("LSP: started\nLSP: ready"));
    // The log takes the spare height.
    const int logHeight = dialog->logBox()->height();
    dialog->resize(dialog->width(), dialog->height() + 200);
    // The log should take more than 150 of the extra 200 pixels; QTRY waits for the layout to
    // follow the resize.
    QTRY_VERIFY(dialog->logBox()->height() > logHeight + 150);
    closeAndWait(dialog);
}

void TestLogDialog::headerOnly()
{
    auto* dialog = new LspLogDialog(nullptr, std::string());
    dialog->setHeaderText(QStringLiteral("No language server is running."));
    // An empty log hides its box and disables the copy button, leaving a header-only dialog at
    // least 620 wide.
    dialog->setLogText(QString());
    dialog->showRemembered();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->commandBox()->isVisible());
    QVERIFY(!dialog->logBox()->isVisible());
    QVERIFY(!dialog->copyButton()->isEnabled());
    QVERIFY(dialog->width() >= 620);
    QCOMPARE(dialog->copyPayload(), QString());
    closeAndWait(dialog);
}

void TestLogDialog::commandAndLogAreCopiedTogether()
{
    auto* dialog = new LspLogDialog(nullptr, std::string());
    dialog->setCommandCaption(QStringLiteral("Run:"));
    dialog->setCommand(QStringLiteral("cmake -S . -B out"));
    // Tooltip and payload follow the parts set so far, even before the dialog is shown.
    QCOMPARE(dialog->copyButton()->toolTip(), QStringLiteral("Copy the command to the clipboard"));
    QCOMPARE(dialog->copyPayload(), QStringLiteral("cmake -S . -B out"));
    dialog->setLogText(QStringLiteral("error: no compiler"));
    QCOMPARE(dialog->copyButton()->toolTip(), QStringLiteral("Copy the command and the log to the clipboard"));
    dialog->showRemembered();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Three lines high, wrapped at the width.
    QCOMPARE(dialog->commandBox()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Equal minimum and maximum heights fix the command box's height, which is at least three
    // lines.
    QCOMPARE(dialog->commandBox()->minimumHeight(), dialog->commandBox()->maximumHeight());
    QVERIFY(dialog->commandBox()->height() >= 3 * dialog->commandBox()->fontMetrics().lineSpacing());
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    // Command and log are joined by a blank line.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cmake -S . -B out\n\nerror: no compiler"));
    closeAndWait(dialog);
}

void TestLogDialog::reopeningRestoresTheClosedSize()
{
    plugin_host::detail::InMemorySettings settings;
    auto* first = new LspLogDialog(&settings, kKey);
    first->setLogText(QStringLiteral("x"));
    first->showRemembered();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    first->resize(900, 640);
    // The resize may be applied later by the window system, so the size is polled.
    QTRY_COMPARE(first->size(), QSize(900, 640));
    // The Close button finishes it too.
    QPointer<LspLogDialog> guard(first);
    // The Close button is found by its object name.
    auto* close = first->findChild<QPushButton*>(QStringLiteral("logClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    // Closing wrote the last size as "900x640".
    QCOMPARE(settings.getString(kKey, ""), std::string("900x640"));

    auto* second = new LspLogDialog(&settings, kKey);
    second->showRemembered();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    // A new dialog on the same store and key opens at the stored size.
    QCOMPARE(second->size(), QSize(900, 640));
    closeAndWait(second);
}

void TestLogDialog::withoutSettingsNothingIsStored()
{
    plugin_host::detail::InMemorySettings settings;
    // An empty key with a store, and a key without a store, both leave the store untouched.
    auto* keyless = new LspLogDialog(&settings, std::string());
    keyless->showRemembered();
    closeAndWait(keyless);
    auto* unsaved = new LspLogDialog(nullptr, kKey);
    unsaved->showRemembered();
    closeAndWait(unsaved);
    QVERIFY(!settings.contains(kKey));
}

// Widgets and the clipboard need a full QApplication, unlike the GUI-less tests.
QTEST_MAIN(TestLogDialog)
#include "tst_logdialog.moc"
