// The document statistics plug-in, loaded by the real plug-in host into the
// real main window: the panel and the status-bar segment follow the active
// document and its selection, live updates wait longer for large documents,
// and the preferences page, reached through the host's settings registry,
// changes the summary at once and survives a restart.

#include <QtTest>

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/MainWindowFixture.h"
#include "plugins/PluginMenus.h"
#include "plugins/PluginTestFiles.h"
#include "plugins/PluginWindow.h"
#include "services/MainWindowStatusBar.h"
#include "services/MainWindowStatusBarWidthPolicy.h"
#include "plugin/Events.h"
#include "plugins/Rathvelle/engine/DocumentStats.h"
#include "support/PeakResident.h"

#include "ScintillaEditBase.h"

using namespace ZOQ;

namespace {

constexpr const char* kScope = "plugins/org.zoq.documentstats";

} // namespace

class TestDocumentStatsPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    std::unique_ptr<MainWindow> window;

    plugin::IEditorService& editor() { return *window->privateState()->editorService; }
    QDockWidget* dock() const { return window->findChild<QDockWidget*>("documentstats.panel"); }
    QString shown(const char* name) const
    {
        auto* label = dock()->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }
    QLabel* segment() const
    {
        const std::vector<QLabel*> labels = window->documentStatusBar()->segmentLabels();
        return labels.size() == 1 ? labels.front() : nullptr;
    }
    QString segmentText() const { return segment()->property(statusprops::kFullText).toString(); }
    bool segmentShown() const { return segment()->property(statusprops::kOwnerVisible).toBool(); }
    QTimer* debounce() const { return dock()->findChild<QTimer*>("documentstats.debounce"); }
    plugin::ISettingsPage* page() const
    {
        for (plugin::ISettingsPage* candidate : window->privateState()->pluginHost->settingsPages()) {
            if (candidate->scope() == kScope)
                return candidate;
        }
        return nullptr;
    }
    // What the preferences dialog does when the user applies: each page's
    // apply, then SettingsChanged with its scope.
    void applyPage()
    {
        page()->apply();
        window->privateState()->pluginHost->eventBus().publish(plugin::events::SettingsChanged{page()->scope()});
    }

    // A file of `line` repeated to at least `size` bytes; returns its text.
    static QByteArray writeRepeated(const QString& path, const QByteArray& line, qsizetype size)
    {
        QByteArray text;
        text.reserve(size + line.size());
        while (text.size() < size)
            text += line;
        plugintest::write(path, text);
        return text;
    }

    void openWindow(const QStringList& files)
    {
        window = std::make_unique<MainWindow>(openingFiles(files));
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    QString eightBytes() const { return sandbox.filePath("eight.txt"); }

    // The bytes the plug-in has counted so far, all documents together.
    qlonglong bytesCounted() const
    {
        for (QWidget* widget : dock()->findChildren<QWidget*>()) {
            const QVariant counted = widget->property("documentstats.bytesCounted");
            if (counted.isValid())
                return counted.toLongLong();
        }
        return -1;
    }
    // Whether the panel shows these counts of the document.
    bool shows(const docstats::TextStats& s) const
    {
        const QLocale locale;
        return shown("documentLines") == locale.toString(qlonglong(s.lines))
               && shown("documentWords") == locale.toString(qlonglong(s.words))
               && shown("documentCharacters") == locale.toString(qlonglong(s.characters))
               && shown("documentCharactersNoSpaces") == locale.toString(qlonglong(s.charactersNoSpaces))
               && shown("documentBytes") == locale.toString(qlonglong(s.bytes))
               && shown("lineEndings")
                      == QStringLiteral("CRLF %1 / LF %2 / CR %3")
                             .arg(locale.toString(qlonglong(s.crlf)), locale.toString(qlonglong(s.lf)),
                                  locale.toString(qlonglong(s.cr)));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        plugintest::prepareEnvironment(sandbox, ZOQ_RATHVELLE_PLUGIN);
        if (QTest::currentTestFailed())
            return;
        plugintest::write(eightBytes(), "a\nb\r\nc\rd");
    }

    void init() { QSettings().remove(kScope); }
    void cleanup() { window.reset(); }

    void theCountsOfTheEightByteFile()
    {
        openWindow({eightBytes()});
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.documentstats"));
        QVERIFY(dock() && dock()->isHidden());
        QCOMPARE(dock()->windowTitle(), QStringLiteral("Document Statistics"));
        // Updated whether or not the dock is shown.
        QTRY_COMPARE(shown("documentLines"), QStringLiteral("4"));
        QCOMPARE(shown("documentWords"), QStringLiteral("4"));
        QCOMPARE(shown("documentCharacters"), QStringLiteral("8"));
        QCOMPARE(shown("documentCharactersNoSpaces"), QStringLiteral("4"));
        QCOMPARE(shown("documentBytes"), QStringLiteral("8"));
        QCOMPARE(shown("lineEndings"), QStringLiteral("CRLF 1 / LF 1 / CR 1"));
        QCOMPARE(shown("readingTime"), QStringLiteral("< 1 min"));
        QCOMPARE(shown("selectionWords"), QString(QChar(0x2014)));
        QVERIFY(segment());
        QCOMPARE(segmentText(), QStringLiteral("Words: 4"));
        QVERIFY(segmentShown());

        // The command shows the dock, and keeps it shown.
        QVERIFY(plugintest::menuItem(window->menuBar(), "View", "Document Statistics"));
        window->privateState()->pluginHost->invokeCommand("documentstats.showPanel");
        QVERIFY(dock()->isVisible());
        window->privateState()->pluginHost->invokeCommand("documentstats.showPanel");
        QVERIFY(dock()->isVisible());
    }

    void aSelectionChangesThePanelButNotTheSummary()
    {
        openWindow({eightBytes()});
        QTRY_COMPARE(segmentText(), QStringLiteral("Words: 4"));
        const std::uint64_t doc = editor().activeDocument();
        editor().setSelection(doc, plugin::MatchRange{0, 5}); // "a\nb\r\n"
        QTRY_COMPARE(shown("selectionWords"), QStringLiteral("2"));
        QCOMPARE(shown("selectionLines"), QStringLiteral("3"));
        QCOMPARE(shown("selectionBytes"), QStringLiteral("5"));
        QCOMPARE(shown("documentWords"), QStringLiteral("4"));
        QCOMPARE(segmentText(), QStringLiteral("Words: 4"));
        // Several selections count together, as their joined text.
        window->currentEditor()->setMultipleSelectionEnabled(true);
        window->currentEditor()->addSelectionRange(plugin::MatchRange{6, 8});
        QTRY_COMPARE(shown("selectionBytes"), QStringLiteral("7"));
        QCOMPARE(shown("selectionWords"), QStringLiteral("3"));
    }

    void typingUpdatesAfterTheWait()
    {
        openWindow({eightBytes()});
        QTRY_COMPARE(shown("documentWords"), QStringLiteral("4"));
        auto* edit = qobject_cast<ScintillaEditBase*>(window->currentEditor()->nativeHost());
        edit->setFocus();
        editor().setCaret(editor().activeDocument(), {3, 1});
        QTest::keyClicks(edit, " more words");
        QTRY_VERIFY(debounce()->isActive());
        QCOMPARE(debounce()->interval(), 300);
        QTRY_COMPARE(shown("documentWords"), QStringLiteral("6"));
        QCOMPARE(segmentText(), QStringLiteral("Words: 6"));
    }

    void largeDocumentsWaitLongerUnlessTheLimitIsZero()
    {
        const QString big = sandbox.filePath("big.txt");
        QByteArray text = writeRepeated(big, "forty-odd bytes of words on every line\n", 5 * 1024 * 1024);
        openWindow({big});
        QTRY_VERIFY(shown("documentBytes") == QLocale().toString(qlonglong(text.size())));
        auto* edit = qobject_cast<ScintillaEditBase*>(window->currentEditor()->nativeHost());
        edit->setFocus();
        QTest::keyClicks(edit, "x");
        QTRY_VERIFY(debounce()->isActive());
        QCOMPARE(debounce()->interval(), 1500);

        QSettings().setValue(QStringLiteral("%1/autoUpdateLimitKB").arg(kScope), 0);
        window->privateState()->pluginHost->eventBus().publish(plugin::events::SettingsChanged{kScope});
        QTest::keyClicks(edit, "y");
        QTRY_COMPARE(debounce()->interval(), 300);
    }

    // A refresh counts the text where the view holds it: a copy would raise
    // the process's peak memory by the document's size at every refresh.
    void aRefreshOfALongDocumentMakesNoCopyOfIt()
    {
        const QString big = sandbox.filePath("long.txt");
        const QByteArray line = "forty-odd bytes of words on every line\n";
        QByteArray text = writeRepeated(big, line, 64 * 1024 * 1024);
        const qlonglong size = text.size();
        const QString bytes = QLocale().toString(size);
        text.clear();
        text.squeeze();
        // From before the open: the first count is the one that reads it all.
        const zoqtest::PeakResidentWatch watch;
        QVERIFY(watch.startKb() > 0);
        openWindow({big});
        QTRY_VERIFY_WITH_TIMEOUT(shown("documentBytes") == bytes, 20000);
        auto* refresh = dock()->findChild<QPushButton*>("documentstats.refresh");
        QVERIFY(refresh);
        refresh->click();
        QTRY_COMPARE(shown("documentBytes"), bytes);
        // Counted in slices that end at line ends, the figures are those of one pass.
        const qlonglong lines = qlonglong(64 * 1024 * 1024 + line.size() - 1) / line.size();
        QCOMPARE(shown("documentLines"), QLocale().toString(lines + 1));
        QCOMPARE(shown("documentWords"), QLocale().toString(lines * 8));
        QCOMPARE(shown("lineEndings"), QStringLiteral("CRLF 0 / LF %1 / CR 0").arg(QLocale().toString(lines)));

        // An edit during a count ends it; the count after the edit sees it.
        auto* edit = qobject_cast<ScintillaEditBase*>(window->currentEditor()->nativeHost());
        edit->setFocus();
        editor().setCaret(editor().activeDocument(), {0, 0});
        refresh->click();
        QTest::keyClicks(edit, "two more ");
        QTRY_COMPARE_WITH_TIMEOUT(shown("documentWords"), QLocale().toString(lines * 8 + 2), 20000);
        QCOMPARE(shown("documentLines"), QLocale().toString(lines + 1));
        // The view holds the text and its styles, a byte each, beside the
        // window itself; a copy for a count would be a third byte.
        const long long rise = watch.riseKb() - 2 * size / 1024;
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's quarantine keeps freed blocks resident; a
        // copy of the 64 MiB document would still be over this.
        constexpr long long kLimitKb = 48 * 1024;
#else
        constexpr long long kLimitKb = 48 * 1024;
#endif
        QVERIFY2(rise < kLimitKb, qPrintable(QStringLiteral("the peak rose by %1 kB").arg(rise)));
    }

    // The counts are kept edit by edit: after typing, deleting, pasting and
    // undoing in a long document the panel shows what a full count of its
    // text gives, while the plug-in counted only around the edits. Edits the
    // host's log no longer holds make it count the whole text again.
    void editsOfALongDocumentAreCountedAroundThem()
    {
        const QString big = sandbox.filePath("edited.txt");
        const QByteArray line = "words, caf\xC3\xA9 and \xE4\xB8\x80 on a line\r\n";
        QByteArray text = writeRepeated(big, line, 6 * 1024 * 1024);
        openWindow({big});
        const std::uint64_t doc = editor().activeDocument();
        const auto full = [&] { return docstats::computeStats(editor().text(doc)); };
        QTRY_VERIFY_WITH_TIMEOUT(shows(full()), 20000);
        auto* edit = qobject_cast<ScintillaEditBase*>(window->currentEditor()->nativeHost());
        auto* refresh = dock()->findChild<QPushButton*>("documentstats.refresh");
        QVERIFY(edit && refresh);
        edit->setFocus();
        const qlonglong middle = text.size() / 2 / line.size() * line.size();
        const std::int64_t mid = std::int64_t(middle);
        // Each step: the edits, a refresh, the counts of a full count, and
        // few bytes counted.
        const auto step = [&](const char* what, const std::function<void()>& edits) {
            const qlonglong before = bytesCounted();
            QVERIFY2(before > 0, what);
            edits();
            refresh->click();
            QTRY_VERIFY2(shows(full()), what);
            QVERIFY2(bytesCounted() - before < 1024 * 1024, what);
        };
        step("split a word", [&] {
            editor().setSelection(doc, {mid + 2, mid + 2});
            QTest::keyClicks(edit, " x");
        });
        step("join two words", [&] {
            editor().setSelection(doc, {mid + 8, mid + 8});
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_Delete);
        });
        step("join two lines", [&] {
            editor().setSelection(doc, {mid - 3, mid + 1});
            QTest::keyClick(edit, Qt::Key_Delete);
        });
        step("a line break and a multi-byte character", [&] {
            editor().setSelection(doc, {mid + 4, mid + 4});
            QTest::keyClick(edit, Qt::Key_Return);
            // Typed as text: keyClicks takes Latin-1 letters only.
            for (const QChar c : QString::fromUtf8("\xC3\xA9t\xC3\xA9"))
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        });
        step("paste over many lines", [&] {
            editor().setSelection(doc, {mid - 200000, mid + 300000});
            editor().replaceSelection(doc, "pasted\rtext\n\xE2\x80\x94");
        });
        step("undo", [&] {
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        });
        step("the start and the end", [&] {
            editor().setSelection(doc, {0, 0});
            QTest::keyClicks(edit, "A ");
            editor().setSelection(doc, {editor().length(doc), editor().length(doc)});
            QTest::keyClicks(edit, " Z");
        });

        // More edits than the log keeps: the whole text is counted again.
        const qlonglong before = bytesCounted();
        editor().setSelection(doc, {mid, mid});
        for (int i = 0; i < 9000; ++i)
            editor().replaceSelection(doc, i % 2 ? " " : "w");
        refresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(shows(full()), 20000);
        QVERIFY(bytesCounted() - before >= editor().length(doc));
    }

    void thePageAppliesAtOnceAndSurvivesARestart()
    {
        openWindow({eightBytes()});
        QTRY_VERIFY(segmentShown());
        plugin::ISettingsPage* statsPage = page();
        QVERIFY(statsPage);
        QCOMPARE(statsPage->title(), std::string("Document Statistics"));
        QCOMPARE(statsPage->category(), std::string("Document Statistics"));

        // Unticking "Show statistics in the status bar" and applying hides the segment at once.
        QWidget dialog;
        QWidget* widget = statsPage->createWidget(&dialog);
        widget->findChild<QCheckBox*>("statusBar/enabled")->click();
        applyPage();
        QVERIFY(!segmentShown());
        QCOMPARE(segmentText(), QString());

        // Words and lines, applied, show in that order.
        widget->findChild<QCheckBox*>("statusBar/enabled")->click();
        widget->findChild<QCheckBox*>("statusBar/showLines")->click();
        applyPage();
        QVERIFY(segmentShown());
        QCOMPARE(segmentText(), QStringLiteral("Words: 4   Lines: 4"));

        // Another plug-in's scope is ignored; an empty scope reloads.
        QSettings().setValue(QStringLiteral("%1/statusBar/showBytes").arg(kScope), true);
        window->privateState()->pluginHost->eventBus().publish(plugin::events::SettingsChanged{"plugins/org.other"});
        QCOMPARE(segmentText(), QStringLiteral("Words: 4   Lines: 4"));
        window->privateState()->pluginHost->eventBus().publish(plugin::events::SettingsChanged{""});
        QCOMPARE(segmentText(), QStringLiteral("Words: 4   Lines: 4   Bytes: 8"));

        delete widget;
        QVERIFY(window->close());
        window.reset();
        openWindow({eightBytes()});
        QTRY_COMPARE(segmentText(), QStringLiteral("Words: 4   Lines: 4   Bytes: 8"));
    }

    void closingTheLastFileCountsTheFreshUntitledDocument()
    {
        openWindow({eightBytes()});
        QTRY_COMPARE(shown("documentWords"), QStringLiteral("4"));
        QVERIFY(editor().closeDocument(editor().activeDocument()));
        QVERIFY(editor().activeDocument() != 0); // the window keeps an empty untitled document
        QTRY_COMPARE(shown("documentWords"), QStringLiteral("0"));
        QCOMPARE(shown("documentLines"), QStringLiteral("1"));
        QCOMPARE(segmentText(), QStringLiteral("Words: 0"));
    }

    void shutdownTakesEverythingAway()
    {
        openWindow({eightBytes()});
        QTRY_VERIFY(segment());
        window->privateState()->pluginHost->shutdownAll();
        QVERIFY(!dock());
        QVERIFY(window->documentStatusBar()->segmentLabels().empty());
        QVERIFY(!page());
        QVERIFY(!window->privateState()->pluginHost->commandInfo("documentstats.showPanel"));
    }
};

QTEST_MAIN(TestDocumentStatsPlugin)
#include "tst_documentstatsplugin.moc"
