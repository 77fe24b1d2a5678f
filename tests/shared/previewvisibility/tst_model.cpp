// The per-document and per-file memory of the preview plug-ins: its text
// form, the first-seen default, the visibility rules over a real settings
// file, and the watcher of a dock's own close button.
#include <QtTest>

#include <QAbstractButton>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include "pluginhost/QSettingsStore.h"
#include "shared/previewvisibility/DockCloseWatcher.h"
#include "shared/previewvisibility/PreviewVisibilityModel.h"

using ZOQ::mdpreview::DockCloseWatcher;
using ZOQ::mdpreview::PreviewVisibilityModel;

namespace {

using Entries = std::map<std::string, bool, std::less<>>;

// Counts the writes that reach the settings file.
class CountingSettings final : public ZOQ::plugin::ISettings {
public:
    // Wraps another settings store by reference and owns nothing, so the inner store must outlive
    // the wrapper.
    explicit CountingSettings(ZOQ::plugin::ISettings& inner)
        : inner_(inner)
    {
    }
    // Every call is forwarded unchanged. Only setString is counted, because the visibility memory
    // is kept as one string value.
    bool contains(std::string_view key) const override { return inner_.contains(key); }
    void remove(std::string_view key) override { inner_.remove(key); }
    bool getBool(std::string_view key, bool fallback) const override { return inner_.getBool(key, fallback); }
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const override
    {
        return inner_.getInt(key, fallback);
    }
    double getDouble(std::string_view key, double fallback) const override { return inner_.getDouble(key, fallback); }
    std::string getString(std::string_view key, std::string_view fallback) const override
    {
        return inner_.getString(key, fallback);
    }
    ZOQ::plugin::ByteList getBytes(std::string_view key) const override { return inner_.getBytes(key); }
    void setBool(std::string_view key, bool value) override { inner_.setBool(key, value); }
    void setInt(std::string_view key, std::int64_t value) override { inner_.setInt(key, value); }
    void setDouble(std::string_view key, double value) override { inner_.setDouble(key, value); }
    void setString(std::string_view key, std::string_view value) override
    {
        ++stringWrites;
        inner_.setString(key, value);
    }
    void setBytes(std::string_view key, ZOQ::plugin::ByteList const& value) override { inner_.setBytes(key, value); }
    void sync() override { inner_.sync(); }

    // Number of setString calls so far; tests compare it to tell whether a remember call wrote
    // anything.
    int stringWrites = 0;

private:
    ZOQ::plugin::ISettings& inner_;
};

} // namespace

// Registers Entries with Qt's meta-type system so that it can be a column type in the data-driven
// tests below.
Q_DECLARE_METATYPE(Entries)

class TestPreviewVisibility : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Each row gives the stored text, the entries load must produce, and the text serialize must
    // then write. Every line is a flag byte, 1 for shown or 0 for hidden, followed directly by the
    // path.
    void textFormIsReadLineByLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QByteArray>("written");
        // Serialization ends every line with a line feed, even when the input's last line had
        // none.
        QTest::newRow("last line without a line feed")
            << QByteArray("1/a/b.md\n0/c.md") << Entries{{"/a/b.md", true}, {"/c.md", false}}
            << QByteArray("1/a/b.md\n0/c.md\n");
        QTest::newRow("byte order of the paths, not of the text")
            << QByteArray("0/z.md\n1/a.md\n") << Entries{{"/a.md", true}, {"/z.md", false}}
            << QByteArray("1/a.md\n0/z.md\n");
        // x/a has a flag that is neither 0 nor 1, and the empty line and the bare 1 have no path.
        // Of the two lines for /b, the later one, 1/b, decides.
        QTest::newRow("bad flags, empty lines and bare flags are dropped; the later line wins")
            << QByteArray("x/a\n\n1\n0/b\n1/b") << Entries{{"/b", true}} << QByteArray("1/b\n");
        QTest::newRow("carriage returns stay in the path")
            << QByteArray("1/a.md\r\n0/b.md\r\n") << Entries{{"/a.md\r", true}, {"/b.md\r", false}}
            << QByteArray("1/a.md\r\n0/b.md\r\n");
        // Paths compare as unsigned bytes, so a path whose second byte is 0xC3 sorts after one
        // whose second byte is z (0x7A).
        QTest::newRow("bytes above ASCII sort after it")
            << QByteArray("1/\xC3\xA9.md\n0/z.md\n") << Entries{{"/z.md", false}, {"/\xC3\xA9.md", true}}
            << QByteArray("0/z.md\n1/\xC3\xA9.md\n");
        QTest::newRow("empty") << QByteArray() << Entries{} << QByteArray();
    }
    void textFormIsReadLineByLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(Entries, entries);
        PreviewVisibilityModel model;
        // A stale path and a seen id are planted first: load must replace byPath entirely yet keep
        // seen.
        model.byPath["/stale.md"] = true;
        model.seen = {7};
        model.load(std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(model.byPath, entries);
        QCOMPARE(model.seen, (std::set<std::uint64_t>{7})); // load leaves the sets alone
        QTEST(QByteArray::fromStdString(model.serialize()), "written");
    }

    void theDefaultCountsOnlyTheFirstTime()
    {
        PreviewVisibilityModel model;
        // The first noteSeen for a document records it and returns the given default. Later calls
        // ignore the default and return the stored state, so this second call still answers true.
        QVERIFY(model.noteSeen(5, true));
        QVERIFY(model.noteSeen(5, false));
        model.setVisible(5, false);
        // Once the document is hidden, the default of true passed here no longer counts.
        QVERIFY(!model.noteSeen(5, true));
        // forget drops the document, so the next noteSeen counts as the first again.
        model.forget(5);
        QVERIFY(model.noteSeen(5, true));

        // Document id 0 is never recorded: noteSeen answers false and setVisible has no effect.
        // Forgetting the unknown id 99 is harmless, as the final sets confirm.
        QVERIFY(!model.noteSeen(0, true));
        model.setVisible(0, true);
        model.forget(99);
        QCOMPARE(model.seen, (std::set<std::uint64_t>{5}));
        QCOMPARE(model.shown, (std::set<std::uint64_t>{5}));
    }

    void rulesDecideFromAutoOpenAndTheMemory_data()
    {
        // When the memory names the file, it decides alone. Otherwise the preview opens only when
        // auto-open is on, the file is previewable and the document has a path.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("autoOpen");
        QTest::addColumn<bool>("previewable");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<bool>("shown");
        QTest::newRow("previewable file opens by itself") << "/a.md" << true << true << "" << true;
        QTest::newRow("not previewable") << "/a.txt" << true << false << "" << false;
        QTest::newRow("untitled never opens by itself") << QString() << true << true << "" << false;
        QTest::newRow("auto-open off") << "/a.md" << false << true << "" << false;
        QTest::newRow("remembered shown wins over auto-open off") << "/a.md" << false << true << "1/a.md\n" << true;
        QTest::newRow("remembered hidden wins over auto-open") << "/a.md" << true << true << "0/a.md\n" << false;
        QTest::newRow("memory holds another file") << "/a.md" << true << true << "0/b.md\n" << true;
    }
    void rulesDecideFromAutoOpenAndTheMemory()
    {
        QFETCH(QString, path);
        QFETCH(QString, memory);
        PreviewVisibilityModel model;
        model.load(memory.toStdString());
        // A null QString in the data means an untitled document, which is passed to
        // decideVisibility as nullopt.
        const std::optional<std::string> file = path.isNull() ? std::nullopt : std::optional(path.toStdString());
        QFETCH(bool, autoOpen);
        QFETCH(bool, previewable);
        QTEST(ZOQ::mdpreview::decideVisibility(model, 3, file, autoOpen, previewable), "shown");
        // Document id 0 stays hidden whatever the other inputs.
        QVERIFY(!ZOQ::mdpreview::decideVisibility(model, 0, file, autoOpen, previewable));
    }

    void rememberingWritesTheFileOnlyWhenTheStateChanges()
    {
        const QString ini = dir.filePath("remember.ini");
        {
            QSettings file(ini, QSettings::IniFormat);
            // Settings are scoped under the plug-in's group, so the key lands at
            // plugins/org.test.preview/previewByPath.
            ZOQ::plugin_host::detail::QSettingsStore scope(file, "plugins/org.test.preview");
            CountingSettings counting(scope);
            PreviewVisibilityModel model;
            // The model starts from whatever the store holds under the visibility key, which is
            // nothing in a fresh file.
            model.load(scope.getString(ZOQ::mdpreview::kPreviewByPathKey, ""));
            model.setVisible(4, false);
            // The first call stores 0/notes.md. The second finds that state already remembered and
            // writes nothing.
            ZOQ::mdpreview::rememberVisibility(model, &counting, 4, std::string("/notes.md"));
            ZOQ::mdpreview::rememberVisibility(model, &counting, 4, std::string("/notes.md"));
            QCOMPARE(counting.stringWrites, 1);
            model.setVisible(4, true);
            // Showing the document turns the remembered flag to 1, so this call writes again.
            ZOQ::mdpreview::rememberVisibility(model, &counting, 4, std::string("/notes.md"));
            QCOMPARE(counting.stringWrites, 2);

            // Nothing for an untitled document, document 0 or no settings.
            model.setVisible(6, true);
            ZOQ::mdpreview::rememberVisibility(model, &counting, 6, std::nullopt);
            ZOQ::mdpreview::rememberVisibility(model, &counting, 6, std::string());
            ZOQ::mdpreview::rememberVisibility(model, &counting, 0, std::string("/other.md"));
            ZOQ::mdpreview::rememberVisibility(model, nullptr, 6, std::string("/other.md"));
            QCOMPARE(counting.stringWrites, 2);
            // Only /notes.md is in the memory; none of the rejected calls added a path.
            QCOMPARE(model.byPath.size(), std::size_t(1));
            // sync flushes the store before the QSettings is destroyed, so the reopened file sees
            // the value.
            scope.sync();
        }
        // A later run reads what was written.
        QSettings again(ini, QSettings::IniFormat);
        // Only the last remembered state, shown, is in the file.
        QCOMPARE(again.value("plugins/org.test.preview/previewByPath").toString(), QStringLiteral("1/notes.md\n"));
    }

    void theWatcherSeesTheCloseButtonButNotAHideFromCode()
    {
        QMainWindow window;
        auto* dock = new QDockWidget(QStringLiteral("Preview"), &window);
        dock->setWidget(new QLabel(QStringLiteral("content")));
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        int closes = 0;
        // The watcher runs the callback once for each close it sees, and it goes away with the
        // dock it is given.
        auto* watcher = new DockCloseWatcher(dock, [&closes] { ++closes; });
        dock->installEventFilter(watcher);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Hiding and showing the dock from code must not run the callback.
        dock->hide();
        dock->show();
        QCOMPARE(closes, 0);
        // The title bar's close button is found by the object name Qt gives it.
        auto* button = dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
        QVERIFY(button);
        button->click();
        QCOMPARE(closes, 1);
        // The filter returned false, so the close went on and hid the dock.
        QVERIFY(dock->isHidden()); // the event passed on: the dock closed

        // It goes with the dock.
        QPointer<DockCloseWatcher> guard(watcher);
        delete dock;
        QVERIFY(!guard);

        // With no dock and no callback, the filter still lets every event through, including a
        // null one.
        DockCloseWatcher silent(nullptr, {});
        QCloseEvent close;
        QVERIFY(!silent.eventFilter(&silent, &close));
        QVERIFY(!silent.eventFilter(&silent, nullptr));
    }
};

QTEST_MAIN(TestPreviewVisibility)
#include "tst_model.moc"
