/*
 * Tests the shortcut settings page end to end through the widget it builds. A fixture binds five
 * commands into a registry backed by a private INI store, then drives the page through child
 * widgets it finds by object name. An edit is made by selecting a row, setting the capture field
 * and clicking a button. Edits stay pending on the page until apply() writes them into the
 * registry, and reset() discards them. Questions and file dialogs go to a scripted provider that
 * returns preset answers and records each request, so tests check both the outcome and what was
 * asked.
 */
#include <QtTest>

#include <QAction>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "prompts/PromptProvider.h"
#include "commands/ShortcutRegistry.h"
#include "commands/ShortcutSettingsPage.h"

using namespace ZOQ;

namespace {

// Answers questions and file dialogs from a script and writes down what was asked.
class ScriptedPrompts final : public prompt::IProvider {
public:
    // Returned by every ask() call. Tests set it to No to check that declining a confirmation
    // changes nothing.
    prompt::Button answer = prompt::Button::Yes;
    // Returned as the chosen save path. A path inside a folder that does not exist exercises the
    // export failure message.
    QString savePath;
    // Returned as the chosen open paths. The import test uses an empty list to stand for a
    // cancelled dialog.
    QStringList openPaths;
    // Each request passed to ask(), in call order. Tests read back() to check the last question's
    // id, text and default button.
    QList<prompt::Request> asked;
    // Each save-as request in call order, checked for the proposed file name and suffix.
    QList<prompt::SaveAsRequest> saveRequests;
    // Each open request in call order, checked for the dialog id and the file filter.
    QList<prompt::OpenRequest> openRequests;

    prompt::Button ask(QWidget*, prompt::Request const& request) override
    {
        asked << request;
        return answer;
    }
    QString askSaveAsPath(QWidget*, prompt::SaveAsRequest const& request) override
    {
        saveRequests << request;
        return savePath;
    }
    QStringList askOpenPaths(QWidget*, prompt::OpenRequest const& request) override
    {
        openRequests << request;
        return openPaths;
    }
    // These requests are neither recorded nor scripted. Each returns a default-constructed result.
    QString askDirectory(QWidget*, prompt::DirectoryRequest const&) override { return {}; }
    prompt::TextResult askText(QWidget*, prompt::TextRequest const&) override { return {}; }
    prompt::ItemResult askItem(QWidget*, prompt::ItemRequest const&) override { return {}; }
    prompt::ReviewResult reviewChanges(QWidget*, prompt::ReviewRequest const&) override { return {}; }
};

// Converts portable key text into the platform's native display text, which is what the table's
// shortcut cells show. Comparing against this keeps the expectations independent of each
// platform's key names.
QString native(const char* portable)
{
    return QKeySequence(QString::fromLatin1(portable)).toString(QKeySequence::NativeText);
}

} // namespace

// A registry of a few commands, the page over it and its widget.
class PageFixture {
public:
    // Member order matters here. folder comes before settings, which uses its path, and registry
    // comes before page, which takes it by reference. The page gets a lambda that returns this
    // fixture's scripted prompts.
    PageFixture()
        : settings(folder.filePath("settings.ini"), QSettings::IniFormat)
        , registry(settings)
        , page(registry, nullptr, [this] { return &prompts; })
    {
        add("core.file.save", "&Save", "File", "Ctrl+S");
        add("core.file.open", "&Open...", "File", "Ctrl+O");
        add("core.view.zoomIn", "Zoom &In", "View", "Ctrl+=");
        add("core.view.zoomOut", "Zoom &Out", "View", "Ctrl+-");
        add("core.compare.next", "Next Difference", "Compare", "Alt+Down", ShortcutScope::Compare);
        // reset() reloads the page's rows from the registry so that the five commands just bound
        // appear. Tests that bind more commands later call it again.
        page.reset();
        // root owns the page's widget. Every helper below reaches the page only through these four
        // widgets and the buttons it looks up by name.
        root.reset(page.createWidget(nullptr));
        table = root->findChild<QTreeWidget*>("shortcutTable");
        capture = root->findChild<QKeySequenceEdit*>("shortcutCapture");
        status = root->findChild<QLabel*>("shortcutStatus");
        filter = root->findChild<QLineEdit*>("shortcutFilter");
    }

    // Each action is parented to owner, so it lives as long as the fixture. The scope defaults to
    // Window. Only the compare command uses the Compare scope, which the other-context test relies
    // on.
    void add(const char* id, const char* text, const char* category, const char* sequence,
             ShortcutScope scope = ShortcutScope::Window)
    {
        auto* action = new QAction(QString::fromLatin1(text), &owner);
        registry.bind(id, action, QString::fromLatin1(category), scope, QKeySequence(QString::fromLatin1(sequence)));
    }

    // Looks up a page button by its object name, such as shortcutAssign or shortcutResetAll.
    QPushButton* button(const char* name) const { return root->findChild<QPushButton*>(name); }

    // Finds a row by the command id stored under Qt::UserRole + 1 in column 0, not by position,
    // because the table is sorted by category. Returns null when no row carries that id.
    QTreeWidgetItem* item(const char* id) const
    {
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            if (table->topLevelItem(i)->data(0, Qt::UserRole + 1).toString() == QLatin1String(id))
                return table->topLevelItem(i);
        }
        return nullptr;
    }

    void select(const char* id) { table->setCurrentItem(item(id)); }
    // Column 2 is the shortcut cell as the page shows it. It holds native key text, is empty when
    // unbound, or holds a suspension note.
    QString cell(const char* id) const { return item(id)->text(2); }
    // The tests read a bold shortcut cell as a row that is customised or has a pending change.
    bool bold(const char* id) const { return item(id)->font(2).bold(); }

    // Mirrors a user's edit: select the row, set the capture field, then click Assign. The caller
    // reads the result from the cell and the status label.
    void assign(const char* id, const QKeySequence& keys)
    {
        select(id);
        capture->setKeySequence(keys);
        button("shortcutAssign")->click();
    }

    QTemporaryDir folder; // a settings store of its own for every fixture
    QSettings settings;
    ShortcutRegistry registry;
    ScriptedPrompts prompts;
    ShortcutSettingsPage page;
    QObject owner;
    // Tests can reset this pointer to destroy the widget, then build a fresh one from the page.
    std::unique_ptr<QWidget> root;
    QTreeWidget* table = nullptr;
    QKeySequenceEdit* capture = nullptr;
    QLabel* status = nullptr;
    QLineEdit* filter = nullptr;
};

// Each slot builds its own fixture, so no binding or pending edit carries over between tests. dir
// is a shared scratch folder for the import and export files.
class TestShortcutPage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void describesItself()
    {
        PageFixture f;
        QCOMPARE(f.page.category(), std::string("Shortcuts"));
        QCOMPARE(f.page.title(), std::string("Shortcuts"));
        QCOMPARE(f.page.scope(), std::string("shortcuts"));
        // All five fixture commands appear as top-level rows.
        QCOMPARE(f.table->topLevelItemCount(), 5);
        QCOMPARE(f.table->headerItem()->text(0), QStringLiteral("Command"));
        QCOMPARE(f.cell("core.file.save"), native("Ctrl+S"));
        // The label drops the ampersand mnemonic, and the tooltip carries the command id.
        QCOMPARE(f.item("core.file.save")->text(0), QStringLiteral("Save"));
        QCOMPARE(f.item("core.file.save")->toolTip(0), QStringLiteral("core.file.save"));
        QCOMPARE(f.item("core.file.save")->text(3), native("Ctrl+S"));
        // Sorted by category.
        QCOMPARE(f.table->topLevelItem(0)->text(1), QStringLiteral("Compare"));
        // Reassign stays hidden until a same-scope conflict needs it.
        QVERIFY(f.root->findChild<QPushButton*>("shortcutSteal")->isHidden());
    }

    void reservedKeyIsRefused()
    {
        PageFixture f;
        // Shift+A types a character, so the page refuses it. The status shows in the error style,
        // the cell keeps Ctrl+S, and no pending edit is recorded.
        f.assign("core.file.save", QKeySequence(Qt::SHIFT | Qt::Key_A));
        QVERIFY(!f.status->isHidden());
        QVERIFY(f.status->text().startsWith("This key is reserved for typing"));
        QCOMPARE(f.status->styleSheet(), QStringLiteral("color: #C0392B;"));
        QCOMPARE(f.cell("core.file.save"), native("Ctrl+S"));
        QVERIFY(!f.page.hasPendingEdits());
    }

    void emptyCaptureUnbinds()
    {
        PageFixture f;
        f.select("core.file.open");
        // Clicking Assign with an empty capture field unbinds the command. The empty cell is bold
        // as a pending change, while the registry keeps Ctrl+O until apply().
        f.capture->clear();
        f.button("shortcutAssign")->click();
        QCOMPARE(f.cell("core.file.open"), QString());
        QVERIFY(f.bold("core.file.open"));
        QCOMPARE(f.registry.effectiveSequence("core.file.open"), QStringLiteral("Ctrl+O"));
        f.page.apply();
        QCOMPARE(f.registry.effectiveSequence("core.file.open"), QString());
    }

    void sameScopeConflictOffersReassign()
    {
        PageFixture f;
        // Save already holds Ctrl+S in the same Window scope, so the assignment is held back.
        // Nothing is pending yet, the status names the owner, and Reassign appears.
        f.assign("core.file.open", QKeySequence(QStringLiteral("Ctrl+S")));
        QPushButton* steal = f.button("shortcutSteal");
        QVERIFY(!steal->isHidden());
        QCOMPARE(f.status->text(),
                 QStringLiteral("%1 is already used by \"Save\". Pick another key, or click Reassign to "
                                "move it here (\"Save\" becomes unbound).")
                     .arg(native("Ctrl+S")));
        QVERIFY(!f.page.hasPendingEdits());
        // Reassign records two pending edits, Save unbound and Open on Ctrl+S, and both rows turn
        // bold. The registry only changes on apply().
        steal->click();
        QCOMPARE(f.cell("core.file.save"), QString());
        QCOMPARE(f.cell("core.file.open"), native("Ctrl+S"));
        QVERIFY(f.bold("core.file.save"));
        QVERIFY(f.bold("core.file.open"));
        QVERIFY(steal->isHidden());
        QCOMPARE(f.registry.effectiveSequence("core.file.save"), QStringLiteral("Ctrl+S"));
        f.page.apply();
        QCOMPARE(f.registry.effectiveSequence("core.file.open"), QStringLiteral("Ctrl+S"));
        QCOMPARE(f.registry.effectiveSequence("core.file.save"), QString());
        QVERIFY(!f.page.hasPendingEdits());
    }

    void otherContextIsOnlyNoted()
    {
        PageFixture f;
        // Next Difference holds Alt+Down in the Compare scope, not the Window scope. The key is
        // therefore assigned anyway, and the status notes the other context without the error
        // style.
        f.assign("core.file.open", QKeySequence(QStringLiteral("Alt+Down")));
        QCOMPARE(f.cell("core.file.open"), native("Alt+Down"));
        QVERIFY(!f.status->isHidden());
        QVERIFY(f.status->text().contains("\"Next Difference\" in a different context"));
        QVERIFY(f.status->styleSheet().isEmpty());
    }

    void captureKeepsTheFirstCombination()
    {
        PageFixture f;
        f.select("core.file.save");
        // The capture field keeps only the first chord of a multi-chord sequence, so Assign stores
        // Ctrl+K.
        f.capture->setKeySequence(QKeySequence(QStringLiteral("Ctrl+K, Ctrl+M")));
        QCOMPARE(f.capture->keySequence(), QKeySequence(QStringLiteral("Ctrl+K")));
        f.button("shortcutAssign")->click();
        QCOMPARE(f.cell("core.file.save"), native("Ctrl+K"));
    }

    void commaKeyIsNotReserved()
    {
        PageFixture f;
        // Comma is the chord separator in portable text, yet Ctrl+, is a modified key and is
        // accepted like any other.
        f.assign("core.file.save", QKeySequence(QStringLiteral("Ctrl+,")));
        QCOMPARE(f.cell("core.file.save"), native("Ctrl+,"));
    }

    void resetAllAndResetOne()
    {
        PageFixture f;
        // An override written straight into the registry shows on the page only after
        // page.reset().
        f.registry.applyOverride("core.view.zoomIn", "Ctrl+Shift+I");
        f.page.reset();
        QCOMPARE(f.cell("core.view.zoomIn"), native("Ctrl+Shift+I"));
        QVERIFY(f.bold("core.view.zoomIn"));
        // With the answer set to No, Reset All leaves the page with no pending edits.
        f.prompts.answer = prompt::Button::No;
        f.button("shortcutResetAll")->click();
        QVERIFY(!f.page.hasPendingEdits());
        f.prompts.answer = prompt::Button::Yes;
        // With Yes, Reset All becomes pending. zoomIn shows its default Ctrl+= in bold, Save is
        // not bold, and the registry keeps the override until apply().
        f.button("shortcutResetAll")->click();
        QCOMPARE(f.prompts.asked.back().id, std::string("shortcutsResetAll"));
        QCOMPARE(f.prompts.asked.back().defaultButton, prompt::Button::Yes);
        QCOMPARE(f.cell("core.view.zoomIn"), native("Ctrl+="));
        QVERIFY(f.bold("core.view.zoomIn"));
        QVERIFY(!f.bold("core.file.save"));
        QVERIFY(f.registry.hasOverride("core.view.zoomIn"));
        // Reset All first, then the edits made after it.
        f.assign("core.file.save", QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        f.page.apply();
        QVERIFY(!f.registry.hasOverride("core.view.zoomIn"));
        QCOMPARE(f.registry.effectiveSequence("core.file.save"), QStringLiteral("Ctrl+Shift+S"));

        // A pending reset shows the default in the capture field.
        f.select("core.file.save");
        // Reset One on Save is pending. Moving to another row and back makes the capture field
        // reload from the page's pending state.
        f.button("shortcutResetOne")->click();
        f.select("core.file.open");
        f.select("core.file.save");
        QCOMPARE(f.capture->keySequence(), QKeySequence(QStringLiteral("Ctrl+S")));
        f.page.apply();
        QCOMPARE(f.registry.effectiveSequence("core.file.save"), QStringLiteral("Ctrl+S"));
    }

    void noSelectionDisablesEditing()
    {
        PageFixture f;
        // With no current row, the capture field and the three row buttons are disabled. Selecting
        // a row enables them and loads its shortcut.
        f.table->setCurrentItem(nullptr);
        QVERIFY(!f.capture->isEnabled());
        QVERIFY(!f.button("shortcutAssign")->isEnabled());
        QVERIFY(!f.button("shortcutUnbind")->isEnabled());
        QVERIFY(!f.button("shortcutResetOne")->isEnabled());
        f.select("core.view.zoomOut");
        QVERIFY(f.capture->isEnabled());
        QCOMPARE(f.capture->keySequence(), QKeySequence(QStringLiteral("Ctrl+-")));
    }

    void filterMatchesIdsIgnoringCaseAndSpaces_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("shown");
        QTest::newRow("id part") << "core.view" << 2;
        // Surrounding spaces are trimmed and case is ignored, so this matches the same two view
        // commands.
        QTest::newRow("case and spaces") << "  CORE.VIEW " << 2;
        // This matches the label Next Difference, not an id.
        QTest::newRow("label") << "difference" << 1;
        QTest::newRow("nothing") << "zzz" << 0;
        // An empty filter hides nothing, so all five rows show.
        QTest::newRow("empty") << "" << 5;
    }

    void filterMatchesIdsIgnoringCaseAndSpaces()
    {
        QFETCH(QString, needle);
        QFETCH(int, shown);
        PageFixture f;
        f.filter->setText(needle);
        int visible = 0;
        for (int i = 0; i < f.table->topLevelItemCount(); ++i)
            visible += f.table->topLevelItem(i)->isHidden() ? 0 : 1;
        QCOMPARE(visible, shown);
    }

    void suspendedRowNamesTheWinner()
    {
        PageFixture f;
        // Two Window commands both ask for Ctrl+F9, so one of them is suspended. The test accepts
        // either one as the loser.
        f.add("tools.alpha", "Alpha", "Tools", "Ctrl+F9");
        f.add("tools.beta", "Beta", "Tools", "Ctrl+F9");
        f.page.reset();
        const bool alphaSuspended = f.cell("tools.alpha").startsWith("(suspended");
        QVERIFY(alphaSuspended || f.cell("tools.beta").startsWith("(suspended"));
        const char* loser = alphaSuspended ? "tools.alpha" : "tools.beta";
        const QString winner = alphaSuspended ? "Beta" : "Alpha";
        // Instead of a key, the suspended cell names the winning command's label.
        QCOMPARE(f.cell(loser), QStringLiteral("(suspended: conflicts with %1)").arg(winner));
        // Giving the loser a key of its own replaces the suspension note with that key.
        f.assign(loser, QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        QCOMPARE(f.cell(loser), native("Ctrl+Alt+P"));
    }

    void presetsListKeymapFiles()
    {
        QTemporaryDir resources;
        QDir(resources.path()).mkpath("keymaps");
        // Two JSON keymaps and one text file, each holding one override for Save.
        for (const char* name : {"vim-like.json", "classic.json", "notes.txt"}) {
            QFile file(QDir(resources.path()).filePath(QStringLiteral("keymaps/") + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"version":1,"overrides":{"core.file.save":"Ctrl+Alt+S"}})");
        }
        // A folder whose name ends in .json, which must not be listed as a preset.
        QDir(resources.path()).mkpath("keymaps/folder.json");
        // The page looks for presets in the keymaps folder under the directory this variable
        // names.
        qputenv("ZOQ_RESOURCE_DIR", resources.path().toUtf8());
        {
            PageFixture f;
            QPushButton* presets = f.button("shortcutPresets");
            QVERIFY(presets->isEnabled());
            QStringList names;
            for (QAction* action : presets->menu()->actions())
                names << action->text();
            // Only the two files appear, named without the .json suffix and sorted by name.
            QCOMPARE(names, (QStringList{"classic", "vim-like"}));
            f.assign("core.file.open", QKeySequence(QStringLiteral("Ctrl+Alt+O")));
            // Triggering classic asks for confirmation. With Yes it applies at once: Save gets
            // Ctrl+Alt+S, the pending Open edit is dropped, and the status reports the counts.
            presets->menu()->actions().front()->trigger();
            QCOMPARE(f.prompts.asked.back().text,
                     QStringLiteral("Replace all your shortcut customisations with \"classic\"? This takes effect "
                                    "immediately."));
            QCOMPARE(f.registry.effectiveSequence("core.file.save"), QStringLiteral("Ctrl+Alt+S"));
            QVERIFY(!f.page.hasPendingEdits());
            QCOMPARE(f.status->text(),
                     QStringLiteral("Applied 1 shortcuts; 0 unknown commands ignored; 0 invalid entries skipped."));
        }
        // When the named directory does not exist, the Presets button is disabled.
        qputenv("ZOQ_RESOURCE_DIR", QDir(resources.path()).filePath("missing").toUtf8());
        {
            PageFixture f;
            QVERIFY(!f.button("shortcutPresets")->isEnabled());
        }
        // Cleared so that later tests see no resource directory set.
        qunsetenv("ZOQ_RESOURCE_DIR");
    }

    void importFailuresKeepPendingEdits()
    {
        PageFixture f;
        const QString notJson = QDir(dir.path()).filePath("broken.json");
        {
            QFile file(notJson);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not a keymap");
        }
        // This pending edit must survive each of the failed imports below.
        f.assign("core.file.open", QKeySequence(QStringLiteral("Ctrl+Alt+O")));
        f.prompts.openPaths = {notJson};
        f.button("shortcutImport")->click();
        QCOMPARE(f.prompts.openRequests.back().id, std::string("shortcutsImportKeymapFile"));
        QCOMPARE(f.prompts.openRequests.back().filter, QStringLiteral("Keymap files (*.json)"));
        // The file is read but does not parse as a keymap.
        QCOMPARE(f.status->text(), QStringLiteral("The file is not a valid keymap."));
        QVERIFY(f.page.hasPendingEdits());

        // A path that does not exist gives a read error instead.
        f.prompts.openPaths = {QDir(dir.path()).filePath("absent.json")};
        f.button("shortcutImport")->click();
        QVERIFY(f.status->text().startsWith("Could not read"));
        QVERIFY(f.page.hasPendingEdits());

        // A cancelled dialog changes nothing.
        f.prompts.openPaths = {};
        // Counting the questions before and after shows that a cancelled import asks nothing.
        const int questions = f.prompts.asked.size();
        f.button("shortcutImport")->click();
        QCOMPARE(f.prompts.asked.size(), questions);
    }

    void exportWritesSavedOverridesOnly()
    {
        PageFixture f;
        // Only the saved override is written to the file. The Open edit is still pending and is
        // left out.
        f.registry.applyOverride("core.file.save", "Ctrl+Shift+S");
        f.page.reset();
        f.assign("core.file.open", QKeySequence(QStringLiteral("Ctrl+Alt+O")));
        const QString target = QDir(dir.path()).filePath("exported.json");
        f.prompts.savePath = target;
        f.button("shortcutExport")->click();
        // The save dialog is offered a default file name and the json suffix.
        QCOMPARE(f.prompts.saveRequests.back().initialPath, QStringLiteral("tarnwick-keymap.json"));
        QCOMPARE(f.prompts.saveRequests.back().defaultSuffix, QStringLiteral("json"));
        QCOMPARE(f.status->text(), QStringLiteral("Keymap exported to \"%1\".").arg(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("core.file.save"));
        QVERIFY(!written.contains("core.file.open"));

        // The parent folder does not exist, so the write fails. The status names the path in the
        // same error style the refused key uses.
        f.prompts.savePath = QDir(dir.path()).filePath("no-such-folder/exported.json");
        f.button("shortcutExport")->click();
        QCOMPARE(f.status->text(), QStringLiteral("Could not write \"%1\".").arg(f.prompts.savePath));
        QCOMPARE(f.status->styleSheet(), QStringLiteral("color: #C0392B;"));
    }

    void removeStaleEntries()
    {
        PageFixture f;
        // With no stale entries, the page says so without asking for confirmation.
        f.button("shortcutRemoveStale")->click();
        QCOMPARE(f.status->text(),
                 QStringLiteral("No stale entries: every saved shortcut belongs to an installed command."));
        QVERIFY(f.prompts.asked.isEmpty());

        // Imported overrides for ids that no bound command has become stale.
        f.registry.importKeymap(R"({"version":1,"overrides":{"gone.one":"Ctrl+F7","gone.two":"Ctrl+F8"}})");
        const QStringList stale = f.registry.staleOverrideIds();
        QCOMPARE(stale, QStringList({"gone.one", "gone.two"}));
        f.button("shortcutRemoveStale")->click();
        // The confirmation lists the stale ids after a blank line, one per line.
        QVERIFY(f.prompts.asked.back().text.endsWith("\n\n" + stale.join('\n')));
        QVERIFY(f.status->text().startsWith("Removed "));
        QVERIFY(f.registry.staleOverrideIds().isEmpty());
    }

    void resetDropsPendingEdits()
    {
        PageFixture f;
        f.assign("core.file.open", QKeySequence(QStringLiteral("Ctrl+Alt+O")));
        QVERIFY(f.page.hasPendingEdits());
        // The widget is destroyed first. reset() then drops the pending edit before a new widget
        // is built, and the registry never saw the edit.
        f.root.reset();
        f.page.reset();
        QVERIFY(!f.page.hasPendingEdits());
        f.root.reset(f.page.createWidget(nullptr));
        QCOMPARE(f.registry.effectiveSequence("core.file.open"), QStringLiteral("Ctrl+O"));
    }
};

QTEST_MAIN(TestShortcutPage)
#include "tst_shortcutpage.moc"
