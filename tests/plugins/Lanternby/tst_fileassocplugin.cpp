// The file association plug-in, loaded by the real plug-in host into the real
// main window: its page, reached through the host's settings registry, over
// the real freedesktop backend, xdg-mime and the shared MIME database.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "XdgSandbox.h"
#include "app/MainWindowFixture.h"
#include "app/UiServiceTestSupport.h"
#include "preferences/SettingsDialog.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using xdgtest::XdgSandbox;

namespace {

// The full settings key: the plug-in's scope followed by the name that loadCustom reads.
constexpr const char* kCustomKey = "plugins/org.zoq.fileassociation/customExtensions";

// Answers the next message box and writes down its title and text.
struct MessageBoxWatch {
    // Each entry is the box's title and text, joined by '|'.
    QStringList seen;
    void arm()
    {
        // The zero-delay timer fires inside the message box's own modal loop once the next add()
        // opens it. It therefore has to be armed before the click.
        QTimer::singleShot(0, [this] { answer(); });
    }
    void answer()
    {
        // If no box is up yet, the check is retried every 10 ms with no upper limit.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, [this] { answer(); });
            return;
        }
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        // Accepting closes the box, so the exec() inside the click handler returns.
        box->accept();
    }
};

} // namespace

// Each test gets a new main window in init() and loses it in cleanup(). The page is looked up
// again on every call, so it always belongs to the current window.
class TestFileAssocPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir pluginDir;
    XdgSandbox xdg;
    std::unique_ptr<MainWindow> window;
    // Stands in for the preferences dialog as the widget's parent. Destroying it also destroys
    // widget.
    std::unique_ptr<QWidget> dialog;
    QWidget* widget = nullptr;

    // The page is found by its scope string. nullptr means the plug-in's page is not registered.
    plugin::ISettingsPage* page() const
    {
        for (auto* p : window->pluginHost()->settingsPages()) {
            if (p->scope() == "plugins/org.zoq.fileassociation")
                return p;
        }
        return nullptr;
    }
    QTreeWidget* tree() const { return widget->findChild<QTreeWidget*>(QStringLiteral("associationTree")); }
    // Leaves carry their extension in column 0 under Qt::UserRole + 1. Group rows have none there,
    // which is how the tests tell them apart.
    QTreeWidgetItem* leaf(QString const& extension) const
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole + 1).toString() == extension)
                return *it;
        }
        return nullptr;
    }
    // The Custom group is always the last top-level item.
    QTreeWidgetItem* custom() const { return tree()->topLevelItem(tree()->topLevelItemCount() - 1); }
    QString notice() const { return widget->findChild<QLabel*>(QStringLiteral("noticeLabel"))->text(); }
    void add(QString const& text)
    {
        auto* edit = widget->findChild<QLineEdit*>(QStringLiteral("customExtensionEdit"));
        edit->setText(text);
        widget->findChild<QPushButton*>(QStringLiteral("addCustomButton"))->click();
    }
    // The window's own QSettings, where the plug-in keeps its values under its scope.
    QSettings& settings() { return *window->privateState()->settings; }

    void openPage()
    {
        // A fresh parent every time. Replacing dialog destroys the previous one, along with its
        // widget.
        dialog = std::make_unique<QWidget>();
        widget = page()->createWidget(dialog.get());
    }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        xdg.enter();
        // The built plug-in is copied into the temporary folder that ZOQ_PLUGIN_DIR then points
        // at, while ZOQ_PLUGIN_PATH is cleared.
        QVERIFY(QFile::copy(QStringLiteral(ZOQ_LANTERNBY_PLUGIN),
                            pluginDir.filePath(QFileInfo(ZOQ_LANTERNBY_PLUGIN).fileName())));
        qputenv("ZOQ_PLUGIN_DIR", pluginDir.path().toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", QByteArray());
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", pluginDir.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", pluginDir.filePath("plugindata").toUtf8());
    }

    void init()
    {
        // Desktop files and mimeapps.list are restored first, then the plug-in's settings group is
        // removed. The page is opened last, so it reads the clean state.
        xdg.reset();
        window = servicetest::makeWindow();
        settings().remove(QStringLiteral("plugins/org.zoq.fileassociation"));
        openPage();
    }

    void cleanup()
    {
        // The dialog goes first, so the page's widget is gone before the window and its plug-in
        // are destroyed.
        dialog.reset();
        window.reset();
    }

    void thePageListsTheCatalogueAndAnEmptyCustomGroup()
    {
        QVERIFY(page());
        QCOMPARE(page()->category(), std::string("File Associations"));
        QCOMPARE(page()->title(), std::string("File Associations"));
        // Eight top-level rows: the catalogue's seven categories plus Custom.
        QCOMPARE(tree()->topLevelItemCount(), 8);
        QCOMPARE(custom()->text(0), QStringLiteral("Custom"));
        QVERIFY(custom()->isExpanded());
        QCOMPARE(custom()->childCount(), 0);
        QVERIFY(!tree()->topLevelItem(0)->isExpanded());
        int leaves = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole + 1).toString().isEmpty())
                continue;
            ++leaves;
            QVERIFY(!(*it)->text(2).isEmpty());
        }
        // 57 leaves, matching the catalogue's extension count, and every one has a status text.
        QCOMPARE(leaves, 57);
        QCOMPARE(leaf(".md")->text(1), QStringLiteral("Markdown document"));
        // A language row lists its extensions, separated by spaces, in column 1.
        QCOMPARE(leaf(".md")->parent()->text(1), QStringLiteral(".md .markdown"));
        // The status comes from the sandbox, where other.desktop is the Markdown default, shown by
        // its plain Name.
        QCOMPARE(leaf(".md")->text(2), QStringLiteral("Not registered \u2014 default: Other Editor"));
        QCOMPARE(leaf(".md")->checkState(0), Qt::Unchecked);
        QCOMPARE(notice(), QStringLiteral("Ticking a type makes Tarnwick the default application for it."));
        QCOMPARE(widget->findChild<QPushButton*>(QStringLiteral("setDefaultButton"))->text(),
                 QStringLiteral("Set as default in Linux\u2026"));
    }

    void typedExtensionsAreNormalisedOrRefused()
    {
        // A catalogue extension typed in is ticked in place rather than added to Custom. Its
        // language shows as partly checked because ".markdown" stays unticked.
        add(QStringLiteral(" .MD "));
        QCOMPARE(leaf(".md")->checkState(0), Qt::Checked);
        QCOMPARE(custom()->childCount(), 0);
        QCOMPARE(leaf(".md")->parent()->checkState(0), Qt::PartiallyChecked);

        // A new extension is normalised to ".foo" and added already ticked. Adding it a second
        // time adds nothing.
        add(QStringLiteral("Foo"));
        QCOMPARE(custom()->childCount(), 1);
        QCOMPARE(custom()->child(0)->text(0), QStringLiteral(".foo"));
        QCOMPARE(custom()->child(0)->checkState(0), Qt::Checked);
        QCOMPARE(custom()->child(0)->text(2), QStringLiteral("Not registered"));
        add(QStringLiteral(".foo"));
        QCOMPARE(custom()->childCount(), 1);

        MessageBoxWatch watch;
        // Every refused entry opens a box, and each arm() answers only one, so it is armed again
        // before each add().
        for (char const* bad : {"a.b", ".", "x/y"}) {
            watch.arm();
            add(QLatin1String(bad));
        }
        QCOMPARE(watch.seen.size(), 3);
        QCOMPARE(watch.seen.first(),
                 QStringLiteral("Invalid extension|Enter a valid file extension, for example .conf"));
        // The edit keeps the refused text so it can be corrected.
        QCOMPARE(widget->findChild<QLineEdit*>(QStringLiteral("customExtensionEdit"))->text(), QStringLiteral("x/y"));
    }

    void applyingTicksTakesTypesOverAndUntickingGivesThemBack()
    {
        leaf(".md")->setCheckState(0, Qt::Checked);
        page()->apply();
        // xdg-mime, reading the same sandbox, confirms the change independently of the plug-in.
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("tarnwick.desktop"));
        QCOMPARE(leaf(".md")->text(2), QStringLiteral("Default"));
        // .markdown is the same type: it changed with it.
        QCOMPARE(leaf(".markdown")->checkState(0), Qt::Checked);
        QCOMPARE(notice(), QStringLiteral("Ticking a type makes Tarnwick the default application for it."));

        // A page built afresh reads the ticks back from the desktop.
        openPage();
        // The tick now comes from the desktop's state, since nothing else records it.
        QCOMPARE(leaf(".md")->checkState(0), Qt::Checked);

        // Unticking the other extension of the type gives the type back: .md goes with it.
        leaf(".markdown")->setCheckState(0, Qt::Unchecked);
        page()->apply();
        QCOMPARE(notice(), QStringLiteral("Ticking a type makes Tarnwick the default application for it."));
        // Giving the type back restores other.desktop as the default.
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("other.desktop"));
        QCOMPARE(leaf(".md")->checkState(0), Qt::Unchecked);
        QCOMPARE(leaf(".md")->text(2), QStringLiteral("Not registered \u2014 default: Other Editor"));
    }

    void setAsDefaultAppliesTheTicks()
    {
        leaf(".txt")->setCheckState(0, Qt::Checked);
        // The button applies the ticks by itself, without calling page()->apply().
        widget->findChild<QPushButton*>(QStringLiteral("setDefaultButton"))->click();
        QCOMPARE(XdgSandbox::queryDefault("text/plain"), QStringLiteral("tarnwick.desktop"));
        QCOMPARE(leaf(".txt")->text(2), QStringLiteral("Default"));
    }

    void aRefusedChangeIsShownInTheNotice()
    {
        // No earlier handler is known for C sources: giving them back fails.
        leaf(".c")->setCheckState(0, Qt::Checked);
        page()->apply();
        QCOMPARE(leaf(".c")->text(2), QStringLiteral("Default"));
        leaf(".c")->setCheckState(0, Qt::Unchecked);
        page()->apply();
        // The notice carries the refusal and names the types involved. The row stays ticked
        // because the desktop still reports the type as ours.
        QVERIFY(notice().startsWith(QLatin1String("The system refused the change: The desktop cannot hand these types "
                                                  "back automatically: .c")));
        QCOMPARE(leaf(".c")->checkState(0), Qt::Checked);
        // reset() clears the refusal and brings back the usual notice.
        page()->reset();
        QCOMPARE(notice(), QStringLiteral("Ticking a type makes Tarnwick the default application for it."));
    }

    void customExtensionsAreStoredCleanedAndRemovable()
    {
        // The stored text mixes a repeat, an empty part, an invalid entry and a catalogue
        // extension. Only ".foo" and ".bar" survive, and apply() writes the cleaned form back.
        settings().setValue(QLatin1String(kCustomKey), QStringLiteral(".foo;;FOO;bad.x;.md;.bar"));
        page()->reset();
        QCOMPARE(custom()->childCount(), 2);
        QCOMPARE(custom()->child(0)->text(0), QStringLiteral(".foo"));
        QCOMPARE(custom()->child(1)->text(0), QStringLiteral(".bar"));
        page()->apply();
        QCOMPARE(settings().value(QLatin1String(kCustomKey)).toString(), QStringLiteral(".foo;.bar"));

        tree()->clearSelection();
        custom()->child(0)->setSelected(true);
        leaf(".md")->setSelected(true);
        // Only selected custom rows are removed: the catalogue leaf stays. Nothing is stored until
        // apply().
        widget->findChild<QPushButton*>(QStringLiteral("removeCustomButton"))->click();
        QCOMPARE(custom()->childCount(), 1);
        QVERIFY(leaf(".md"));
        QCOMPARE(settings().value(QLatin1String(kCustomKey)).toString(), QStringLiteral(".foo;.bar"));
        page()->apply();
        QCOMPARE(settings().value(QLatin1String(kCustomKey)).toString(), QStringLiteral(".bar"));
    }

    void activationRenewsStatusesAndKeepsPendingTicks()
    {
        leaf(".txt")->setCheckState(0, Qt::Checked);
        // Meanwhile another program makes the Markdown default ours.
        xdg.setDefaults("text/markdown=tarnwick.desktop\n");
        // The activation goes to the widget's top-level window, its dialog. Statuses are re-read
        // from the desktop, while ticks, including the pending ".txt" one, are left as they were.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(widget->window(), &activate);
        QCOMPARE(leaf(".md")->text(2), QStringLiteral("Default"));
        QCOMPARE(leaf(".md")->checkState(0), Qt::Unchecked);
        QCOMPARE(leaf(".txt")->checkState(0), Qt::Checked);
    }

    // Edit › Preferences lists the page and shows it when chosen.
    void preferencesShowsThePage()
    {
        // The page's widget from init() is destroyed before Preferences builds its own.
        dialog.reset();
        QStringList categories;
        bool shown = false;
        // trigger() blocks inside the dialog's modal loop, so a timer polls for the dialog every
        // 10 ms. It lives on the heap so its slot can delete it.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            auto* preferences = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (!preferences)
                return;
            timer->stop();
            timer->deleteLater();
            for (QTreeWidgetItemIterator it(preferences->categoryTree()); *it; ++it) {
                categories << (*it)->text(0);
                if ((*it)->text(0) == QLatin1String("File Associations"))
                    preferences->categoryTree()->setCurrentItem(*it);
            }
            QWidget* current = preferences->pageStack()->currentWidget();
            shown = current && current->findChild<QLineEdit*>(QStringLiteral("customExtensionEdit"));
            // Rejecting closes the dialog, so trigger() returns and the checks can run.
            preferences->reject();
        });
        timer->start(10);
        window->privateState()->menus.editPreferences->trigger();
        QVERIFY2(categories.contains(QStringLiteral("File Associations")), qPrintable(categories.join(", ")));
        QVERIFY(shown);
    }

    void thePageOutlivesItsWidgetAndTheWidgetItsPage()
    {
        dialog.reset();
        // apply() and reset() run with no widget at all.
        page()->apply();
        page()->reset();
        openPage();
        // The plug-in goes while its page's widget is still shown.
        window.reset();
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(widget->window(), &activate);
    }
};

QTEST_MAIN(TestFileAssocPlugin)
#include "tst_fileassocplugin.moc"
