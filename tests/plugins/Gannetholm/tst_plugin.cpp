// Gannetholm as users run it: the real plug-in module, loaded by the real
// plug-in host into the real main window, comparing real folders. GNU diff
// judges the tree; the compare service is a recording one, except where a
// test opens the window's own compare tab.
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QTabBar>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "FolderFixture.h"
#include "ModalScript.h"
#include "TreeRows.h"
#include "app/MainWindowFixture.h"
#include "plugins/PluginWindow.h"
#include "services/MainWindowMenuBridge.h"
#include "fileio/FilePermissions.h"

using namespace ZOQ;

namespace {

// Upper bound in milliseconds for each QTRY wait on dialogs, menus and finished comparisons; a
// wait ends as soon as its condition holds.
constexpr int kWaitMs = 30000;

// Records every openCompare call with copies of its sources and options and answers true without
// opening any view, so tests can check what the plug-in asked for.
class RecordingCompare final : public plugin::ICompareService {
public:
    struct Call {
        plugin::CompareSource left;
        plugin::CompareSource right;
        plugin::CompareOptions options;
    };
    bool openCompare(plugin::CompareSource const& left, plugin::CompareSource const& right,
                     plugin::CompareOptions const& options) override
    {
        calls.push_back({left, right, options});
        return true;
    }
    // Cleared in init; a test whose window uses the host's own service expects it to stay empty.
    std::vector<Call> calls;
};

// The window's status bar, with every message a plug-in sends written down.
class RecordingStatusBar final : public plugin::IStatusBar {
public:
    // Set in openWindow to the host's own status bar before the wrapped one reaches the plug-in;
    // every message is forwarded, so the window still shows it.
    plugin::IStatusBar* inner = nullptr;
    QStringList messages;

    void showMessage(std::string_view text, int timeoutMs, plugin::StatusLevel level) override
    {
        messages << QString::fromUtf8(text.data(), qsizetype(text.size()));
        inner->showMessage(text, timeoutMs, level);
    }
    void clearMessage() override { inner->clearMessage(); }
    std::unique_ptr<plugin::IStatusSegment> addSegment(std::string_view id, int priority) override
    {
        return inner->addSegment(id, priority);
    }
    // Counts exact matches; tests read the count of "Folder comparison complete." before an action
    // and wait for it to grow by one, which marks the end of the comparison that action started.
    int count(QString const& text) const { return int(messages.count(text)); }
};

// Keeps every log line and passes each one on; the lock serialises appends to the list, and the
// call to the inner logger is made after it is released.
class RecordingLogger final : public plugin::ILogger {
public:
    plugin::ILogger* inner = nullptr;
    std::mutex lock;
    QStringList lines;

    void log(plugin::LogLevel level, std::string_view message) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            lines << QString::fromUtf8(message.data(), qsizetype(message.size()));
        }
        inner->log(level, message);
    }
};

// Finds a top-level menu by the bridge's logical key rather than its shown title, then an entry
// whose text matches once its mnemonic marker is stripped; returns nullptr when either is missing.
QAction* menuItem(QMenuBar* bar, QString const& menuKey, QString const& text)
{
    for (QAction* top : bar->actions()) {
        if (!top->menu() || MainWindowMenuBridge::logicalKeyOf(top) != menuKey)
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (MainWindowMenuBridge::stripMnemonic(action->text()) == text)
                return action;
        }
    }
    return nullptr;
}

// Whether this process holds the file open (the comparison is reading it).
bool isOpenHere(QString const& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Each entry in /proc/self/fd is a link to a file this process holds open; its target is
    // compared with the canonical path, the path as given, and the form Linux gives a file removed
    // while still open, with " (deleted)" after the name.
    for (QFileInfo const& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target == canonical || target == path || target.startsWith(canonical + QStringLiteral(" (deleted)")))
            return true;
    }
    return false;
}

} // namespace

// Runs the real plug-in inside a real MainWindow rebuilt for each test, over fresh left and right
// folders; the status bar, logger and, by default, the compare service are wrapped or replaced
// when the host is made, so tests can watch messages and compare requests.
class TestPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    QString left;
    QString right;
    RecordingCompare compare;
    // Read by the host maker when openWindow builds a window, so it must be set before openWindow;
    // init turns it back on for every test.
    bool recordCompares = true;
    RecordingStatusBar status;
    RecordingLogger logger;
    // Destroyed in cleanup, and rebuilt mid-test by the test that needs the host's own compare
    // service.
    std::unique_ptr<MainWindow> window;

    // The panel lives in the dock named foldercompare.results; this gives null while there is no
    // dock or the dock has no widget yet, since the panel is made only when its dock is first
    // shown.
    QWidget* panel() const
    {
        auto* dock = window->findChild<QDockWidget*>(QStringLiteral("foldercompare.results"));
        return dock ? dock->widget() : nullptr;
    }
    // Reads from panel(), so it needs the dock to have been shown at least once; every caller here
    // runs after a comparison or dialog has shown it.
    template <typename T>
    T* part(char const* name) const
    {
        return panel()->findChild<T*>(QLatin1String(name));
    }
    QTreeView* tree() const { return part<QTreeView>("resultTree"); }
    QModelIndex row(QStringList const& names) const { return rowByNames(*tree()->model(), names); }
    // Column 1 holds the status text; "<missing>" makes a failed QCOMPARE show that the row was
    // absent rather than an empty status.
    QString statusOf(QStringList const& names) const
    {
        const QModelIndex at = row(names);
        return at.isValid() ? at.sibling(at.row(), 1).data().toString() : QStringLiteral("<missing>");
    }
    // Turns the shown tree into the statement set compared with GNU diff: "only-left:" and
    // "only-right:" for one-sided entries and "differ:" for differing files, each with its slash
    // path. A one-sided folder gives one statement and is not entered, as diff -r reports it once;
    // both/extra gives "only-right:both/extra" and nothing for deep.txt inside it.
    void addStatements(QModelIndex const& parent, QString const& prefix, fixture::Statements& out) const
    {
        QAbstractItemModel* model = tree()->model();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex at = model->index(r, 0, parent);
            const std::string path = (prefix + at.data().toString()).toStdString();
            const QString state = at.sibling(r, 1).data().toString();
            // A row counts as a file when column 2 or 3 has text; a folder marked Different adds
            // no statement of its own, only the files under it do.
            const bool isFile = !at.sibling(r, 2).data().toString().isEmpty()
                                || !at.sibling(r, 3).data().toString().isEmpty();
            if (state == QLatin1String("Left only"))
                out.insert("only-left:" + path);
            else if (state == QLatin1String("Right only"))
                out.insert("only-right:" + path);
            else if (state == QLatin1String("Different") && isFile)
                out.insert("differ:" + path);
            // Only rows present on both sides are entered, which includes identical folders.
            if (state != QLatin1String("Left only") && state != QLatin1String("Right only"))
                addStatements(at, prefix + at.data().toString() + QLatin1Char('/'), out);
        }
    }
    // Compare Folders from the menu, both folders chosen in their dialogs.
    void compareFromTheMenu(QString const& l, QString const& r)
    {
        // Read before the menu action, so a comparison that ends quickly still raises the count
        // above this value.
        const int before = status.count(QStringLiteral("Folder comparison complete."));
        ModalScript script;
        script.choosePath(l);
        script.choosePath(r);
        // A missing menu entry fails the QVERIFY here instead of reaching trigger.
        QAction* action = menuItem(window->menuBar(), QStringLiteral("Compare"), QStringLiteral("Compare Folders..."));
        QVERIFY(action);
        action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status.count(QStringLiteral("Folder comparison complete.")), before + 1, kWaitMs);
    }
    // before must be read before the action that starts the comparison; read afterwards, a
    // comparison that had already ended would be counted in it and the wait would time out.
    void waitForAnotherResult(int before)
    {
        QTRY_COMPARE_WITH_TIMEOUT(status.count(QStringLiteral("Folder comparison complete.")), before + 1, kWaitMs);
    }
    // "Copy to Right" from the row's context menu, answered Yes (with the
    // read-only box ticked when asked), until the comparison after it ends.
    void copyToRight(QStringList const& names, bool tick, QString* question = nullptr, QString* notes = nullptr,
                     bool* offeredOverride = nullptr)
    {
        ModalScript script;
        script.pickMenuEntry(QStringLiteral("Copy to Right"));
        script.answerBox(QMessageBox::Yes, question, notes, tick, offeredOverride);
        const int before = status.count(QStringLiteral("Folder comparison complete."));
        tree()->setCurrentIndex(row(names));
        // Emitting the view's signal at the row's centre makes the panel show its real menu for
        // the script to pick from.
        emit tree()->customContextMenuRequested(tree()->visualRect(row(names)).center());
        QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
        waitForAnotherResult(before);
    }
    void openWindow();
    // Focus and the current row are set first so the Return key activates the named row, as a
    // keyboard user would.
    void activate(QStringList const& names)
    {
        tree()->setFocus();
        tree()->setCurrentIndex(row(names));
        QTest::keyClick(tree(), Qt::Key_Return);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsWithItsCommandMenuAndDock();
    void comparisonAgreesWithGnuDiffInItsColours();
    void nextWrapsFromTheLastDifference();
    void ignoringWhitespaceComparesAgain();
    void reportsAreExported();
    void binaryPairShowsBothSizes();
    void textPairGoesToTheCompareService();
    void textPairOpensTheWindowsCompareTab();
    void copyRespectsReadOnlyTargetsAndComparesAgain();
    void optionToggledDuringALongComparisonKeepsTheWindowResponsive();
};

void TestPlugin::initTestCase()
{
    QVERIFY(ZOQ::test::enforceFilePermissions());
    QVERIFY(sandbox.isValid());
    // The plug-in alone, in a folder of its own.
    plugintest::prepareEnvironment(sandbox, QStringLiteral(ZOQ_GANNETHOLM_MODULE));
}

// Each test gets new left and right folders from makeSides, an empty call list, recording switched
// back on and a new window, so a test that changed any of them affects no other.
void TestPlugin::init()
{
    QVERIFY(fixture::makeSides(sandbox, left, right));
    compare.calls.clear();
    recordCompares = true;
    openWindow();
}

// Builds a window whose plug-in host is made through the maker: it swaps in the recording compare
// service when recordCompares is set and wraps the host's status bar and logger, keeping the
// originals as the recorders' inner targets.
void TestPlugin::openWindow()
{
    // Cleared with each window, including one a test reopens, so message counts start from this
    // window's messages only.
    status.messages.clear();
    auto journal = std::make_shared<QStringList>();
    PluginHostMaker maker = [this, journal](MainWindow&, plugin_host::PluginHostServices services) {
        if (recordCompares)
            services.compare = &compare;
        status.inner = services.statusBar;
        services.statusBar = &status;
        logger.inner = services.logger;
        services.logger = &logger;
        return std::make_unique<RecordingHost>(plugin_host::PluginHostFactory::create(std::move(services)), journal);
    };
    window = std::make_unique<MainWindow>(StartupOptions{}, maker);
    window->setMessageSink([](char const*, QString const&, QString const&) {});
    window->resize(1200, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestPlugin::cleanup()
{
    window.reset();
}

// The plug-in loads active with its name, version and vendor, logs its start, adds its menu entry
// and command, and registers a hidden dock on the right whose panel is not made yet.
void TestPlugin::loadsWithItsCommandMenuAndDock()
{
    bool active = false;
    for (auto const& plugin : window->pluginHost()->loadedPlugins()) {
        if (plugin.info.id == "org.zoq.foldercompare") {
            active = plugin.active;
            QCOMPARE(plugin.info.name, std::string("Folder Compare"));
            QCOMPARE(plugin.info.version, std::string("1.0.1"));
            QCOMPARE(plugin.info.vendor, std::string("ZOQ"));
        }
    }
    QVERIFY(active);
    QVERIFY(logger.lines.contains(QStringLiteral("Folder Compare plugin initialised.")));
    QVERIFY(menuItem(window->menuBar(), QStringLiteral("Compare"), QStringLiteral("Compare Folders...")));
    QCOMPARE(QString::fromStdString(window->pluginHost()->commandTitle("foldercompare.open")),
             QStringLiteral("Compare Folders..."));
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("foldercompare.results"));
    QVERIFY(dock);
    QVERIFY(!dock->isVisible());
    QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    // The panel is made when its dock is first shown, not while it is hidden.
    QVERIFY(!panel());

    // Cancelling the first folder dialog leaves everything as it was.
    ModalScript script;
    // Only one answer is queued: with the first dialog cancelled the second never opens.
    script.cancelDialog();
    menuItem(window->menuBar(), QStringLiteral("Compare"), QStringLiteral("Compare Folders..."))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    // The dock opens and the panel is built even though the choice was cancelled, yet no
    // comparison starts.
    QVERIFY(dock->isVisible());
    QVERIFY(tree());
    QVERIFY(!status.messages.contains(QStringLiteral("Comparing folders...")));
}

// The fixture covers a change in line endings only, a file on one side facing a folder on the
// other, names differing only in case and a binary pair with a NUL byte; the statements the tree
// gives must match GNU diff's exactly.
void TestPlugin::comparisonAgreesWithGnuDiffInItsColours()
{
    plugintest::write(left + "/same.txt", "same\n");
    plugintest::write(right + "/same.txt", "same\n");
    plugintest::write(left + "/changed.txt", "one\n");
    plugintest::write(right + "/changed.txt", "two\n");
    plugintest::write(left + "/crlf.txt", "a\r\nb\r\n");
    plugintest::write(right + "/crlf.txt", "a\nb\n");
    plugintest::write(left + "/only-left.txt", "l\n");
    plugintest::write(right + "/only-right.txt", "r\n");
    plugintest::write(left + "/both/inner.txt", "i\n");
    plugintest::write(right + "/both/inner.txt", "i\n");
    plugintest::write(right + "/both/extra/deep.txt", "d\n");
    plugintest::write(left + "/kind", "a file\n");
    plugintest::write(right + "/kind/x.txt", "a folder\n");
    plugintest::write(left + "/A.txt", "case\n");
    plugintest::write(right + "/a.txt", "case\n");
    // The explicit length 3 keeps the embedded NUL, where a plain C string would end.
    plugintest::write(left + "/nul.bin", QByteArray("a\0b", 3));
    plugintest::write(right + "/nul.bin", QByteArray("a\0c", 3));
    compareFromTheMenu(left, right);

    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("foldercompare.results"));
    QVERIFY(dock->isVisible());
    QCOMPARE(part<QLabel>("statusLabel")->text(), QStringLiteral("Comparing %1  ↔  %2").arg(left, right));
    fixture::Statements shown;
    // An empty parent index and an empty prefix start the walk at the top rows.
    addStatements({}, {}, shown);
    const fixture::DiffRun gnu = fixture::gnuDiff(left, right);
    QVERIFY2(shown == gnu.statements, qPrintable(fixture::describe(shown) + "\n" + fixture::describe(gnu.statements)));
    // On Linux names keep their case: A.txt and a.txt are two entries.
    QCOMPARE(statusOf({"A.txt"}), QStringLiteral("Left only"));
    QCOMPARE(statusOf({"a.txt"}), QStringLiteral("Right only"));

    // both is Different although inner.txt matches, because extra exists only on the right; the
    // folder's status follows what lies below it.
    const struct {
        QStringList row;
        char const* label;
        char const* colour;
    } expected[] = {
        {{"same.txt"}, "Identical", "#4caf50"},       {{"changed.txt"}, "Different", "#e53935"},
        {{"only-left.txt"}, "Left only", "#2196f3"},  {{"only-right.txt"}, "Right only", "#9c27b0"},
        {{"both", "extra"}, "Right only", "#9c27b0"}, {{"both"}, "Different", "#e53935"},
    };
    for (auto const& e : expected) {
        const QModelIndex at = row(e.row);
        QVERIFY2(at.isValid(), qPrintable(e.row.join('/')));
        QCOMPARE(at.sibling(at.row(), 1).data().toString(), QString::fromLatin1(e.label));
        QCOMPARE(at.sibling(at.row(), 1).data(Qt::ForegroundRole).value<QBrush>().color().name(),
                 QString::fromLatin1(e.colour));
    }
}

// The differences are a.txt and z.txt; the identical m.txt between them is skipped, and the third
// click wraps back to a.txt.
void TestPlugin::nextWrapsFromTheLastDifference()
{
    plugintest::write(left + "/a.txt", "1\n");
    plugintest::write(right + "/a.txt", "2\n");
    plugintest::write(left + "/m.txt", "same\n");
    plugintest::write(right + "/m.txt", "same\n");
    plugintest::write(right + "/z.txt", "new\n");
    compareFromTheMenu(left, right);
    auto* next = part<QPushButton>("nextButton");
    QVERIFY(next->isEnabled());
    QStringList visited;
    for (int i = 0; i < 3; ++i) {
        next->click();
        visited << tree()->currentIndex().sibling(tree()->currentIndex().row(), 0).data().toString();
    }
    QCOMPARE(visited, (QStringList{"a.txt", "z.txt", "a.txt"}));
}

// By default the CRLF and LF files differ; ticking the whitespace option starts a new comparison
// in which they are identical, and diff -w agrees nothing is left.
void TestPlugin::ignoringWhitespaceComparesAgain()
{
    plugintest::write(left + "/crlf.txt", "one\r\ntwo\r\n");
    plugintest::write(right + "/crlf.txt", "one\ntwo\n");
    compareFromTheMenu(left, right);
    QCOMPARE(statusOf({"crlf.txt"}), QStringLiteral("Different"));
    const int before = status.count(QStringLiteral("Folder comparison complete."));
    part<QCheckBox>("ignoreWhitespaceBox")->click();
    waitForAnotherResult(before);
    QCOMPARE(statusOf({"crlf.txt"}), QStringLiteral("Identical"));
    QCOMPARE(fixture::gnuDiff(left, right, {"-w"}).statements, fixture::Statements());
}

// The fixture gives 1 different, 1 left-only, 1 right-only and 1 identical file. The upper-case
// .TXT name produces the text report, which leaves out the identical same.txt, and the .html name
// produces a page with a<b> escaped.
void TestPlugin::reportsAreExported()
{
    plugintest::write(left + "/same.txt", "same\n");
    plugintest::write(right + "/same.txt", "same\n");
    plugintest::write(left + "/a<b>.txt", "1\n");
    plugintest::write(right + "/a<b>.txt", "2\n");
    plugintest::write(left + "/l.txt", "l\n");
    plugintest::write(right + "/r.txt", "r\n");
    compareFromTheMenu(left, right);

    const QString textPath = sandbox.filePath(QStringLiteral("report.TXT"));
    ModalScript script;
    script.choosePath(textPath);
    part<QPushButton>("exportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    QFile textFile(textPath);
    QVERIFY(textFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(textFile.readAll());
    QVERIFY2(text.startsWith(QStringLiteral("Folder comparison report\nLeft:  %1\nRight: %2\n\n"
                                            "Summary: 1 different, 1 left-only, 1 right-only, 1 identical\n\n")
                                 .arg(left, right)),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("same.txt")));

    const QString htmlPath = sandbox.filePath(QStringLiteral("report.html"));
    ModalScript html;
    html.choosePath(htmlPath);
    part<QPushButton>("exportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(html.done(), kWaitMs);
    QFile htmlFile(htmlPath);
    QVERIFY(htmlFile.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(htmlFile.readAll());
    QVERIFY(page.contains(QStringLiteral("<td>a&lt;b&gt;.txt</td>")));
    QVERIFY(!page.contains(QStringLiteral("a<b>")));
}

// Only the left file holds a NUL byte, yet activating the pair shows the binary message with both
// sizes and sends nothing to the compare service. The right file is 3 × 1024 × 1024 = 3,145,728
// bytes, exactly 3 MiB, so its formatted size contains "MiB".
void TestPlugin::binaryPairShowsBothSizes()
{
    QByteArray leftBytes(10000, 'x');
    leftBytes[8000] = '\0';
    plugintest::write(left + "/data.bin", leftBytes);
    plugintest::write(right + "/data.bin", QByteArray(3 * 1024 * 1024, 'y'));
    compareFromTheMenu(left, right);
    QString message;
    ModalScript script;
    script.answerBox(QMessageBox::Ok, &message);
    activate({"data.bin"});
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    QCOMPARE(message, QStringLiteral("Binary files cannot be shown in the text compare view.\nLeft: %1, right: %2.")
                          .arg(QLocale().formattedDataSize(10000, 2, QLocale::DataSizeIecFormat),
                               QLocale().formattedDataSize(3 * 1024 * 1024, 2, QLocale::DataSizeIecFormat)));
    QVERIFY(message.contains(QStringLiteral("MiB")));
    QVERIFY(compare.calls.empty());
}

// lonely.txt exists only on the left and sends nothing; sub/notes.txt sends one request with the
// file name as title, both full paths, no content, and only ignoreCase set.
void TestPlugin::textPairGoesToTheCompareService()
{
    plugintest::write(left + "/sub/notes.txt", "one\n");
    plugintest::write(right + "/sub/notes.txt", "two\n");
    plugintest::write(left + "/lonely.txt", "l\n");
    compareFromTheMenu(left, right);
    // The option is toggled and its comparison awaited first, so the request checked below must
    // carry it.
    const int before = status.count(QStringLiteral("Folder comparison complete."));
    part<QCheckBox>("ignoreCaseBox")->click();
    waitForAnotherResult(before);
    activate({"lonely.txt"});
    QVERIFY(compare.calls.empty());
    activate({"sub", "notes.txt"});
    QCOMPARE(compare.calls.size(), std::size_t(1));
    RecordingCompare::Call const& call = compare.calls.front();
    QCOMPARE(call.left.title, std::string("notes.txt"));
    QCOMPARE(QString::fromStdString(call.left.path->string()), left + "/sub/notes.txt");
    QCOMPARE(QString::fromStdString(call.right.path->string()), right + "/sub/notes.txt");
    QVERIFY(!call.left.content && !call.right.content);
    QVERIFY(call.options.ignoreCase);
    QVERIFY(!call.options.ignoreWhitespace);
    QVERIFY(!call.options.ignoreEol);
}

// With the window's own service, activating a text pair opens a compare tab.
void TestPlugin::textPairOpensTheWindowsCompareTab()
{
    // The window goes before recordCompares changes: the flag is read when the host is made, so
    // the new window keeps the host's own compare service.
    window.reset();
    recordCompares = false;
    openWindow();
    plugintest::write(left + "/notes.txt", "one\ntwo\n");
    plugintest::write(right + "/notes.txt", "one\nthree\n");
    compareFromTheMenu(left, right);
    // Collects every tab title starting "Compare: " from all tab bars under the window, wherever
    // the compare view puts its tab.
    const auto compareTabs = [this] {
        QStringList titles;
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).startsWith(QStringLiteral("Compare: ")))
                    titles << bar->tabText(i);
        return titles;
    };
    QVERIFY(compareTabs().isEmpty());
    activate({"notes.txt"});
    // One tab appears, titled with both file names joined by an arrow, while the recording service
    // stays unused.
    QTRY_COMPARE_WITH_TIMEOUT(compareTabs(), QStringList{QString::fromUtf8("Compare: notes.txt \u2194 notes.txt")},
                              kWaitMs);
    QVERIFY(compare.calls.empty());
}

// locked.txt on the right is made read-only and fresh.txt exists only on the left. The question
// reports 12 bytes, the length of "new content\n", and the destination folder; the notes count one
// overwrite and one read-only target; and with the box left unticked the file is skipped, its old
// content stays and the pair is still Different.
void TestPlugin::copyRespectsReadOnlyTargetsAndComparesAgain()
{
    plugintest::write(left + "/locked.txt", "new content\n");
    plugintest::write(right + "/locked.txt", "old\n");
    QCOMPARE(::chmod((right + "/locked.txt").toUtf8().constData(), 0444), 0);
    plugintest::write(left + "/fresh.txt", "fresh\n");
    compareFromTheMenu(left, right);

    QString question;
    QString notes;
    bool offeredOverride = false;
    copyToRight({"locked.txt"}, false, &question, &notes, &offeredOverride);
    QVERIFY(status.messages.contains(QStringLiteral("Copied 0 file(s) (1 skipped read-only).")));
    QCOMPARE(question, QStringLiteral("Copy 1 file(s) (%1) to:\n%2")
                           .arg(QLocale().formattedDataSize(12, 2, QLocale::DataSizeIecFormat), right));
    QCOMPARE(notes, QStringLiteral("1 existing file(s) will be overwritten.\n1 destination file(s) are read-only."));
    QVERIFY(offeredOverride);
    QFile kept(right + "/locked.txt");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old\n"));
    QCOMPARE(statusOf({"locked.txt"}), QStringLiteral("Different"));

    // Ticked, the read-only target is replaced; a one-sided file is copied across.
    copyToRight({"locked.txt"}, true);
    // With the box ticked the read-only target is replaced and the message reports 1 copied, none
    // skipped; copyToRight waits for the comparison after the copy, so the row already shows
    // Identical.
    QVERIFY(status.messages.contains(QStringLiteral("Copied 1 file(s) (0 skipped read-only).")));
    QVERIFY(fixture::cmpEqual(left + "/locked.txt", right + "/locked.txt"));
    QCOMPARE(statusOf({"locked.txt"}), QStringLiteral("Identical"));
    copyToRight({"fresh.txt"}, false);
    QVERIFY(fixture::cmpEqual(left + "/fresh.txt", right + "/fresh.txt"));
    QCOMPARE(statusOf({"fresh.txt"}), QStringLiteral("Identical"));
}

void TestPlugin::optionToggledDuringALongComparisonKeepsTheWindowResponsive()
{
    // A pair of 8 TiB sparse files: equal, and far too long to read while a test waits.
    const QString leftHuge = left + QStringLiteral("/huge.txt");
    const QString rightHuge = right + QStringLiteral("/huge.txt");
    // 600 lines of 15 bytes give 9,000 bytes of text at the start of each file; resize then
    // extends both with zero bytes to 8 TiB.
    const QByteArray head = QByteArray("a line of text\n").repeated(600);
    for (QString const& path : {leftHuge, rightHuge}) {
        plugintest::write(path, head);
        QFile file(path);
        // qint64(8) << 40 is 8,796,093,022,208 bytes; the cast keeps the shift in 64 bits, where 8
        // << 40 in int would overflow.
        QVERIFY(file.resize(qint64(8) << 40));
    }
    ModalScript script;
    script.choosePath(left);
    script.choosePath(right);
    menuItem(window->menuBar(), QStringLiteral("Compare"), QStringLiteral("Compare Folders..."))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    // Waiting until the right file is open here shows the comparison has reached file contents, so
    // the removal and toggle below land in the middle of a read.
    QTRY_VERIFY_WITH_TIMEOUT(isOpenHere(rightHuge), kWaitMs);
    QVERIFY(status.messages.contains(QStringLiteral("Comparing folders...")));

    // While it reads, the right file goes away and an option is toggled: the new
    // comparison starts at once and the old one stops.
    QVERIFY(QFile::remove(rightHuge));
    part<QCheckBox>("ignoreCaseBox")->click();
    // The new comparison no longer finds the right file and marks huge.txt as Left only.
    QTRY_COMPARE_WITH_TIMEOUT(statusOf({"huge.txt"}), QStringLiteral("Left only"), kWaitMs);
    // Neither file stays open, which shows the earlier comparison stopped instead of reading on.
    QTRY_VERIFY_WITH_TIMEOUT(!isOpenHere(rightHuge) && !isOpenHere(leftHuge), kWaitMs);
    // Only the comparison that counts reports its end.
    QCOMPARE(status.count(QStringLiteral("Folder comparison complete.")), 1);
}

QTEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
