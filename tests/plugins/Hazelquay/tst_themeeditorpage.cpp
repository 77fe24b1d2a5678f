// The theme editor page over the shipped themes and a temporary user themes
// folder, its dialogs answered by a script: the list, the read-only state of
// shipped themes, working copies kept until apply, the commands on whole
// themes, colour editing with its preview, and saves that fail.
#include <QtTest>

#include <deque>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "ThemeFiles.h"
#include "plugins/Hazelquay/editor/ThemeEditorPage.h"
#include "plugins/Hazelquay/editor/ThemeFolders.h"
#include "support/FilePermissions.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using namespace ZOQ::themeeditor;
using themetest::readFile;
using themetest::themeJson;
using themetest::writeFile;
namespace tf = ZOQ::plugin::theme_format;

namespace {

// Path of the themes folder in the source tree; open() uses it by default, and the expected list
// shows it holds at least the themes with ids "dark" and "light".
const QString kShipped = zoqtest::sourcePath("/resources/themes");

// Answers the page's dialogs from queues and writes down what was asked.
struct ScriptedDialogs final : ThemeEditorDialogs {
    // Replies for chooseColor, taken front first; an invalid QColor in the queue plays a cancelled
    // picker.
    std::deque<QColor> colours;
    // Replies for askText; an empty optional plays a cancelled prompt, and is also what an empty
    // queue gives.
    std::deque<std::optional<QString>> texts;
    std::deque<QString> openPaths;
    std::deque<QString> savePaths;
    // Replies for askYesNoCancel; once it is empty every question is answered Cancel, so an
    // overwrite the test did not script imports nothing.
    std::deque<Answer> answers;
    // Log of every dialog in call order, each entry being the title joined to the other texts by
    // '|'; tests compare its first, last and size.
    QStringList asked;
    // The initial colour passed to each chooseColor call, in order, so a test can see what the
    // picker started from.
    std::vector<QColor> colourStarts;
    // Names askSavePath offered, kept apart from the log because that entry leaves the name out.
    QStringList suggested;

    // Logs only the title, so an entry reads "Choose colour", and returns the next queued colour
    // or an invalid one when none is left.
    QColor chooseColor(QWidget*, const QColor& initial, const QString& title) override
    {
        asked << title;
        colourStarts.push_back(initial);
        return take(colours, QColor());
    }
    // Logs title, label and current text, e.g. "Rename theme|Display name:|Mine" when renaming the
    // theme named Mine.
    std::optional<QString> askText(QWidget*, const QString& title, const QString& label, const QString& text) override
    {
        asked << title + '|' + label + '|' + text;
        return take(texts, std::optional<QString>());
    }
    QString askOpenPath(QWidget*, const QString& title, const QString& filter) override
    {
        asked << title + '|' + filter;
        return take(openPaths, QString());
    }
    // The suggested name goes to suggested, not to the log, so exportWritesTheWorkingCopy can
    // check "mine.json" on its own.
    QString askSavePath(QWidget*, const QString& title, const QString& name, const QString& filter) override
    {
        asked << title + '|' + filter;
        suggested << name;
        return take(savePaths, QString());
    }
    // Warnings are logged in the same title|text form that kInvalid and the failed-apply message
    // are compared against.
    void warn(QWidget*, const QString& title, const QString& text) override { asked << title + '|' + text; }
    Answer askYesNoCancel(QWidget*, const QString& title, const QString& text) override
    {
        asked << title + '|' + text;
        return take(answers, Answer::Cancel);
    }

    // Both parameters deduce T, so the fallback must be exactly the element type; this is why
    // callers pass QColor() or std::optional<QString>() rather than std::nullopt.
    template <typename T>
    static T take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        // Copied out before pop_front, which destroys the front element.
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Palette whose category list the test sets directly; registration returns an empty token, every
// colour resolves to 0 and the variant is always "light". Only list affects what the page shows
// here.
struct FakePalette final : plugin::IThemePalette {
    std::vector<plugin::ThemeCategory> list;
    plugin::ThemeCategoryToken registerCategory(plugin::ThemeCategory) override { return {}; }
    std::vector<plugin::ThemeCategory> categories() const override { return list; }
    std::uint32_t resolveColor(std::string_view) const override { return 0; }
    bool hasOverride(std::string_view) const override { return false; }
    std::string activeVariant() const override { return "light"; }
};

// The warning entry each rejected import is expected to log, in ScriptedDialogs' title|text form.
const QString kInvalid = QStringLiteral(
    "Import theme|That file is not a valid theme (it must be JSON with a non-empty \"id\").");

} // namespace

// Each private slot is one test; init runs before every one and rebuilds the temporary folders and
// the page, so no test sees another's files or edits.
class TestThemeEditorPage : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // User themes folder under the temporary dir; withoutThemesEverythingIsDisabled points it
    // elsewhere before calling open() again.
    QString user;
    FakePalette palette;
    std::unique_ptr<ThemeEditorPage> page;
    // The ScriptedDialogs unique_ptr is moved into the page by setDialogs; the test keeps this raw
    // pointer to fill queues and read the log.
    ScriptedDialogs* dialogs = nullptr;
    // Parent handed to createWidget; resetting it drops the page's widgets while the page itself
    // lives on.
    std::unique_ptr<QWidget> parent;
    QWidget* root = nullptr;

    // Resets parent first so the old widgets go before the old page is replaced, then builds a
    // page over a ThemeStore on the two folders. A null palette means no plugin colour table. Each
    // call installs a fresh ScriptedDialogs, so queues and log start empty.
    void open(const QString& shipped = kShipped, plugin::IThemePalette* withPalette = nullptr)
    {
        parent.reset();
        page = std::make_unique<ThemeEditorPage>("plugins/org.zoq.themeeditor", withPalette,
                                                 ThemeStore(tf::detail::toPath(shipped), tf::detail::toPath(user)));
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        page->setDialogs(std::move(scripted));
        parent = std::make_unique<QWidget>();
        root = page->createWidget(parent.get());
    }
    // A fresh widget of the same page, as when Preferences opens again.
    void reopen()
    {
        parent = std::make_unique<QWidget>();
        root = page->createWidget(parent.get());
    }

    // Widgets are looked up by object name; a renamed widget makes these helpers return null.
    QListWidget* list() const { return root->findChild<QListWidget*>("themeList"); }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    // Matches on the id stored under Qt::UserRole, since the visible text also carries kind and
    // variant and changes with renames.
    void select(const QString& id)
    {
        for (int i = 0; i < list()->count(); ++i) {
            if (list()->item(i)->data(Qt::UserRole).toString() == id) {
                list()->setCurrentRow(i);
                return;
            }
        }
        QFAIL(qPrintable("no theme " + id));
    }
    // Empty when nothing is selected, e.g. with an empty list.
    QString currentText() const { return list()->currentItem() ? list()->currentItem()->text() : QString(); }
    QPushButton* button(const char* name) const { return root->findChild<QPushButton*>(name); }
    // Editor colour rows are named colourSwatch0 onward; from the tests, row 1 edits defaultBack,
    // 2 selectionBack, 3 currentLineBack and 7 markBack.
    QPushButton* swatch(int row) const { return button(qPrintable(QStringLiteral("colourSwatch%1").arg(row))); }
    QTableWidget* categories() const { return root->findChild<QTableWidget*>("categoryTable"); }
    QTableWidget* plugins() const { return root->findChild<QTableWidget*>("pluginColourTable"); }
    // Reads the "sampleHtml" property set on the preview rather than the QTextEdit's own HTML, so
    // tests compare the exact generated string.
    QString previewHtml() const
    {
        return root->findChild<QTextEdit*>("themePreview")->property("sampleHtml").toString();
    }
    // Uses isHidden because the parent is never shown, so isVisible would be false for every
    // widget.
    bool noticeShown() const { return !root->findChild<QLabel*>("builtInNotice")->isHidden(); }
    // Reads <user>/<id>.json from disk, so it sees only what apply wrote and never the unapplied
    // working copies; it is empty when there is no file.
    std::optional<tf::ThemeData> userFile(const QString& id) const
    {
        return ThemeStore::readFile(tf::detail::toPath(user + "/" + id + ".json"));
    }
    // Writes under dir/import, outside the user themes folder, and returns the path for scripting
    // openPaths.
    QString themeFile(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("import/") + name);
        writeFile(path, bytes);
        return path;
    }

private slots:
    // removeRecursively deletes the folder itself, so mkpath recreates it before the two user
    // themes are written.
    void init()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        user = dir.filePath(QStringLiteral("user/themes"));
        QVERIFY(writeFile(user + "/mine.json", themeJson("mine", "Mine", "dark")));
        // Named otherwise than its id: listed, but not loadable by that id.
        QVERIFY(writeFile(user + "/file-name.json", themeJson("elsewhere", "Elsewhere")));
        // Opens over the shipped themes and the two user files, so every test starts with four
        // list rows.
        open();
    }

    // Rows read "Name  —  Kind, Variant" and are ordered by display name, so built-in and custom
    // themes mix: Dark, Elsewhere, Light, Mine.
    void theListShowsShippedAndUserThemes()
    {
        QCOMPARE(page->category(), std::string("Syntax Colouring/Themes"));
        QCOMPARE(page->title(), std::string("Themes"));
        QCOMPARE(page->scope(), std::string("plugins/org.zoq.themeeditor"));
        QCOMPARE(texts(), (QStringList{"Dark  \u2014  Built-in, Dark", "Elsewhere  \u2014  Custom, Light",
                                       "Light  \u2014  Built-in, Light", "Mine  \u2014  Custom, Dark"}));
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(page->loaded(), std::string("dark"));
        QVERIFY(list()->maximumWidth() >= 140);

        select("elsewhere");
        // "elsewhere" is listed from file-name.json, but loading by its id finds no file, so the
        // pane has no theme and its editors stay disabled.
        QVERIFY(!page->pane().hasTheme);
        QVERIFY(!categories()->isEnabled());
        QVERIFY(!swatch(0)->isEnabled());
    }

    void aShippedThemeIsReadOnlyAndAUserThemeEditable()
    {
        select("dark");
        QVERIFY(noticeShown());
        QCOMPARE(root->findChild<QLabel*>("builtInNotice")->text(),
                 QStringLiteral("Built-in theme \u2014 duplicate it to edit"));
        QVERIFY(!root->findChild<QComboBox*>("variantCombo")->isEnabled());
        for (int row = 0; row < ThemeEditorPage::kEditorColourRows; ++row) {
            QVERIFY(!swatch(row)->isEnabled());
            QVERIFY(!button(qPrintable(QStringLiteral("clearColour%1").arg(row)))->isEnabled());
        }
        // The table stays enabled so a built-in theme's categories can be looked at, while its
        // colour buttons are not.
        QVERIFY(categories()->isEnabled());
        QVERIFY(!categories()->cellWidget(0, 1)->isEnabled());
        QVERIFY(!button("deleteThemeButton")->isEnabled());
        for (const char* name :
             {"newThemeButton", "duplicateThemeButton", "renameThemeButton", "importThemeButton", "exportThemeButton"})
            QVERIFY(button(name)->isEnabled());
        // Swatch text is upper-case hex of the stored colour; dark's default background is
        // #1E1E1E.
        QCOMPARE(swatch(1)->text(), QStringLiteral("#1E1E1E"));

        select("mine");
        QVERIFY(!noticeShown());
        QVERIFY(root->findChild<QComboBox*>("variantCombo")->isEnabled());
        QCOMPARE(root->findChild<QComboBox*>("variantCombo")->currentData().toString(), QStringLiteral("dark"));
        QVERIFY(swatch(0)->isEnabled());
        // Row 0 has no colour in mine.json, shown as "(none)".
        QCOMPARE(swatch(0)->text(), QStringLiteral("(none)"));
        // Column 5 of the category table is the clear button, as
        // categoryEditsChangeTheStylesAndThePreview uses it.
        QVERIFY(categories()->cellWidget(3, 5)->isEnabled());
        QVERIFY(button("deleteThemeButton")->isEnabled());
    }

    // Neither folder exists, so the list is empty and no editor is enabled.
    void withoutThemesEverythingIsDisabled()
    {
        user = dir.filePath(QStringLiteral("none/themes"));
        open(dir.filePath(QStringLiteral("none/shipped")));
        QCOMPARE(list()->count(), 0);
        QVERIFY(!page->pane().hasTheme);
        QVERIFY(!swatch(3)->isEnabled());
        QVERIFY(!button("deleteThemeButton")->isEnabled());
        QVERIFY(root->findChild<QTextEdit*>("themePreview")->toPlainText().isEmpty());
    }

    // Duplicating a shipped theme is how it is edited: the copy keeps everything
    // and apply writes it as <id>.json.
    void duplicateEditAndApplyWritesTheCopy()
    {
        select("dark");
        button("duplicateThemeButton")->click();
        // The copy's id is the source id with "-copy" added and its name "Dark copy"; it becomes
        // the loaded, editable theme.
        QCOMPARE(page->loaded(), std::string("dark-copy"));
        QVERIFY(!noticeShown());
        QVERIFY(swatch(1)->isEnabled());
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Dark copy  \u2014  Custom, Dark"));
        dialogs->colours.push_back(QColor("#abcdef"));
        swatch(1)->click();
        QCOMPARE(swatch(1)->text(), QStringLiteral("#ABCDEF"));
        // The preview writes the colour in lower-case hex while the swatch shows it upper-case.
        QVERIFY(previewHtml().startsWith("<div style=\"background-color:#abcdef; color:#d4d4d4;"));
        // Nothing reaches disk before apply.
        QVERIFY(!userFile("dark-copy"));

        page->apply();
        QVERIFY(page->dirty().empty());
        QCOMPARE(page->loaded(), std::string("dark-copy"));
        auto saved = userFile("dark-copy");
        QVERIFY(saved);
        auto shipped = ThemeStore::readFile(tf::detail::toPath(kShipped + "/dark.json"));
        // After restoring defaultBack, id and name, the written copy must equal the shipped file
        // field for field.
        QCOMPARE(saved->chrome.defaultBack, (tf::ThemeColor{0xABCDEF, true}));
        saved->chrome.defaultBack = shipped->chrome.defaultBack;
        QCOMPARE(saved->name, std::string("Dark copy"));
        saved->id = shipped->id;
        saved->name = shipped->name;
        QCOMPARE(*saved, *shipped);

        select("dark");
        button("duplicateThemeButton")->click();
        // "dark-copy" is taken now, so the next duplicate of dark gets "-2", while duplicating
        // dark-copy appends "-copy" again.
        QCOMPARE(page->loaded(), std::string("dark-copy-2"));
        select("dark-copy");
        button("duplicateThemeButton")->click();
        QCOMPARE(page->loaded(), std::string("dark-copy-copy"));
    }

    void newThemesTakeFreeIdsAndReopeningDropsThem()
    {
        button("newThemeButton")->click();
        // New themes take "custom", then "custom-2", "custom-3", with names Custom, Custom 2, and
        // so on.
        QCOMPARE(page->loaded(), std::string("custom"));
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Custom  \u2014  Custom, Dark"));
        button("newThemeButton")->click();
        QCOMPARE(page->loaded(), std::string("custom-2"));
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Custom 2  \u2014  Custom, Dark"));
        button("newThemeButton")->click();
        QCOMPARE(page->loaded(), std::string("custom-3"));
        // A new theme starts dark with foreground #D4D4D4 on background #1E1E1E.
        QCOMPARE(page->working("custom-3")->chrome.defaultFore, (tf::ThemeColor{0xD4D4D4, true}));
        QCOMPARE(page->working("custom-3")->chrome.defaultBack, (tf::ThemeColor{0x1E1E1E, true}));

        // Unapplied themes and edits go when the page is built again.
        select("mine");
        dialogs->colours.push_back(QColor("#010203"));
        swatch(2)->click();
        // The three new themes and mine's unapplied selection colour are gone; the list is back to
        // its four rows and nothing is dirty.
        reopen();
        QCOMPARE(list()->count(), 4);
        QVERIFY(page->dirty().empty());
        QVERIFY(!page->working("mine")->chrome.selectionBack.present);
        QVERIFY(!QFileInfo::exists(user + "/custom.json"));
    }

    void renameChangesOnlyTheDisplayName()
    {
        select("dark");
        button("renameThemeButton")->click();
        // Renaming a built-in theme does nothing, not even a prompt.
        QVERIFY(dialogs->asked.isEmpty());

        select("mine");
        // A name of only spaces is refused and leaves nothing dirty; the next name is trimmed
        // before use.
        dialogs->texts.push_back(QStringLiteral("   "));
        button("renameThemeButton")->click();
        QCOMPARE(dialogs->asked.last(), QStringLiteral("Rename theme|Display name:|Mine"));
        QVERIFY(page->dirty().empty());
        dialogs->texts.push_back(QStringLiteral("  Renamed  "));
        button("renameThemeButton")->click();
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Renamed  \u2014  Custom, Dark"));
        page->apply();
        // The id, and so the file name, stays "mine".
        QCOMPARE(userFile("mine")->name, std::string("Renamed"));
        QCOMPARE(userFile("mine")->id, std::string("mine"));
    }

    void deleteHidesTheThemeAndApplyRemovesIt()
    {
        select("mine");
        button("deleteThemeButton")->click();
        QVERIFY(!texts().join(',').contains("Mine"));
        // Deletion only hides the theme; the file stays until apply.
        QVERIFY(QFileInfo::exists(user + "/mine.json"));
        // A deleted but unapplied id still counts as taken, so the free id is "mine-2".
        QCOMPARE(page->freeId("mine"), std::string("mine-2"));
        page->apply();
        QVERIFY(!QFileInfo::exists(user + "/mine.json"));
        QVERIFY(dialogs->asked.isEmpty());

        // A new theme deleted before apply leaves nothing behind.
        button("newThemeButton")->click();
        button("deleteThemeButton")->click();
        // A new theme deleted before apply frees its id again at once.
        QCOMPARE(page->freeId("custom"), std::string("custom"));
        page->apply();
        QVERIFY(!QFileInfo::exists(user + "/custom.json"));
        QVERIFY(dialogs->asked.isEmpty());

        // A user theme over a shipped one: listed once, and the shipped one
        // comes back when it goes.
        QVERIFY(writeFile(user + "/dark.json", themeJson("dark", "Dark", "dark")));
        // reset reads the folders again; the user dark.json hides the shipped dark, so Dark is
        // listed once, as Custom.
        page->reset();
        QVERIFY(texts().contains("Dark  \u2014  Custom, Dark"));
        QCOMPARE(texts().filter("Dark  ").size(), 1);
        select("dark");
        button("deleteThemeButton")->click();
        page->apply();
        // Removing the user file lets the shipped theme show again.
        QVERIFY(texts().contains("Dark  \u2014  Built-in, Dark"));
    }

    // Each row is a file the import must refuse with kInvalid: not JSON, a JSON array, an object
    // without "id".
    void importRefusesWhatIsNoTheme_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("id = dark\n");
        QTest::newRow("JSON array") << QByteArray("[{\"id\": \"x\"}]");
        QTest::newRow("no id") << QByteArray("{\"name\": \"x\"}");
    }
    void importRefusesWhatIsNoTheme()
    {
        QFETCH(QByteArray, bytes);
        dialogs->openPaths.push_back(themeFile("bad.json", bytes));
        button("importThemeButton")->click();
        // The first log entry is the open dialog with its filter; the last is the warning.
        QCOMPARE(dialogs->asked.first(), QStringLiteral("Import theme|Theme files (*.json);;All files (*)"));
        QCOMPARE(dialogs->asked.last(), kInvalid);
        QCOMPARE(list()->count(), 4);
        QVERIFY(page->dirty().empty());
    }

    // An id that would leave the themes folder imports nothing.
    void importRefusesAnIdThatIsNoFileName()
    {
        // The id "../../evil" is refused with a warning, and after apply no file is found in the
        // temporary root or its user folder.
        dialogs->openPaths.push_back(themeFile("evil.json", themeJson("../../evil", "Evil")));
        button("importThemeButton")->click();
        QVERIFY(dialogs->asked.last().startsWith("Import theme|The theme id \"../../evil\" cannot be used"));
        QVERIFY(page->dirty().empty());
        page->apply();
        QVERIFY(!QFileInfo::exists(dir.filePath("evil.json")));
        QVERIFY(!QFileInfo::exists(dir.filePath("user/evil.json")));
        // Only files directly in the temporary root are listed; the import file sits in the import
        // subfolder and is not counted.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(list()->count(), 4);
    }

    void importAsksBeforeOverwriting()
    {
        const QString file = themeFile("dark.json", themeJson("dark", "Imported", "dark", "#445566"));
        // The same file is imported three times, answered Cancel, No and Yes in that order.
        dialogs->openPaths = {file, file, file};
        dialogs->answers = {ThemeEditorDialogs::Answer::Cancel, ThemeEditorDialogs::Answer::No,
                            ThemeEditorDialogs::Answer::Yes};
        button("importThemeButton")->click();
        QCOMPARE(dialogs->asked.last(),
                 QStringLiteral("Import theme|A theme with id \"dark\" already exists. Overwrite it?"));
        QVERIFY(page->dirty().empty());

        button("importThemeButton")->click();
        // No keeps both: the import gets the free id "dark-2" and keeps its own name.
        QCOMPARE(page->loaded(), std::string("dark-2"));
        QCOMPARE(page->working("dark-2")->name, std::string("Imported"));

        // Overwriting a shipped theme makes it editable at once.
        button("importThemeButton")->click();
        // Yes replaces dark with the imported data as a user theme, so it is editable without
        // duplicating.
        QCOMPARE(page->loaded(), std::string("dark"));
        QVERIFY(!noticeShown());
        QVERIFY(swatch(1)->isEnabled());
        page->apply();
        QCOMPARE(userFile("dark")->chrome.defaultBack.value, 0x445566u);
        QCOMPARE(userFile("dark-2")->name, std::string("Imported"));
    }

    void importOfADeletedIdAsksAndTakesItBack()
    {
        select("mine");
        button("deleteThemeButton")->click();
        dialogs->openPaths.push_back(themeFile("mine.json", themeJson("mine", "Mine again")));
        dialogs->answers.push_back(ThemeEditorDialogs::Answer::Yes);
        button("importThemeButton")->click();
        // A deleted but unapplied id still counts as existing, so importing it asks before
        // overwriting; Yes takes it off the deleted set.
        QVERIFY(dialogs->asked.last().contains("Overwrite it?"));
        QVERIFY(page->deleted().empty());
        page->apply();
        QCOMPARE(userFile("mine")->name, std::string("Mine again"));
    }

    void exportWritesTheWorkingCopy()
    {
        select("mine");
        dialogs->colours.push_back(QColor("#0a0b0c"));
        swatch(7)->click();
        // The target has no .json ending and its folders do not exist yet; the export creates them
        // and writes there.
        const QString target = dir.filePath(QStringLiteral("exported/new/mine-out"));
        dialogs->savePaths.push_back(target);
        button("exportThemeButton")->click();
        QCOMPARE(dialogs->suggested, QStringList{"mine.json"});
        const auto written = ThemeStore::readFile(tf::detail::toPath(target));
        QVERIFY(written);
        QCOMPARE(written->chrome.markBack, (tf::ThemeColor{0x0A0B0C, true}));
        // Export writes the edited working copy but leaves the user file and the dirty state as
        // they were.
        QVERIFY(!userFile("mine")->chrome.markBack.present);
        QCOMPARE(page->dirty(), std::set<std::string>{"mine"});

        // The temporary folder itself cannot be written as a file, which gives the export warning.
        dialogs->savePaths.push_back(dir.path());
        button("exportThemeButton")->click();
        QCOMPARE(dialogs->asked.last(), QStringLiteral("Export theme|Could not write the theme file."));
    }

    // A save or removal that fails is reported and stays pending, also when
    // Preferences is opened again, until an apply gets it through.
    void aFailedApplyWarnsAndKeepsTheChangesPending()
    {
        button("newThemeButton")->click();
        select("mine");
        button("deleteThemeButton")->click();
        // Must hold for the read-only folder below to make writes and removals fail.
        QVERIFY(ZOQ::test::enforceFilePermissions());
        QVERIFY(QFile::setPermissions(user, QFile::ReadOwner | QFile::ExeOwner));
        page->apply();
        // One warning covers all failures, listing the ids sorted and comma-separated: "custom,
        // mine".
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY2(dialogs->asked.last().startsWith("Themes|These themes could not be written to or removed from "),
                 qPrintable(dialogs->asked.last()));
        QVERIFY(dialogs->asked.last().endsWith("custom, mine"));
        // Failed items stay pending: custom is still dirty and mine still deleted.
        QCOMPARE(page->dirty(), std::set<std::string>{"custom"});
        QCOMPARE(page->deleted(), std::set<std::string>{"mine"});

        reopen();
        // Pending changes outlive a new widget: custom is still listed and mine still hidden.
        QVERIFY(texts().contains("Custom  \u2014  Custom, Dark"));
        QVERIFY(!texts().join(',').contains("Mine"));
        QCOMPARE(page->dirty(), std::set<std::string>{"custom"});

        QVERIFY(QFile::setPermissions(user, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        page->apply();
        // Once the folder is writable apply succeeds with no new warning, so the log still has one
        // entry.
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(userFile("custom"));
        QVERIFY(!QFileInfo::exists(user + "/mine.json"));
        reopen();
        QVERIFY(page->dirty().empty());
        QVERIFY(page->deleted().empty());
    }

    void swatchesPickClearAndReadableText()
    {
        select("mine");
        // Mid grey 128 gets black text and 127 white text, so the readable-text switch lies
        // between them; the invalid third colour is a cancel.
        dialogs->colours = {QColor(128, 128, 128), QColor(127, 127, 127), QColor()};
        swatch(3)->click();
        QVERIFY(swatch(3)->styleSheet().contains("color:#000000;"));
        swatch(3)->click();
        QCOMPARE(swatch(3)->styleSheet(), QStringLiteral("background-color:#7f7f7f; color:#FFFFFF;"));
        // The second pick started from the first pick's colour.
        QCOMPARE(dialogs->colourStarts[1], QColor(128, 128, 128));
        // Cancelled: unchanged.
        swatch(3)->click();
        QCOMPARE(page->working("mine")->chrome.currentLineBack, (tf::ThemeColor{0x7F7F7F, true}));
        QCOMPARE(dialogs->asked.last(), QStringLiteral("Choose colour"));

        button("clearColour3")->click();
        QCOMPARE(swatch(3)->text(), QStringLiteral("(none)"));
        QVERIFY(!page->working("mine")->chrome.currentLineBack.present);
        swatch(3)->click();
        // With no colour set the picker starts from Qt::gray.
        QCOMPARE(dialogs->colourStarts.back(), QColor(Qt::gray));

        auto* combo = root->findChild<QComboBox*>("variantCombo");
        // Index 0 is the light variant.
        combo->setCurrentIndex(0);
        QCOMPARE(page->working("mine")->variant, std::string("light"));
        // The list shows the stored variant until apply.
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Mine  \u2014  Custom, Dark"));
        page->apply();
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Mine  \u2014  Custom, Light"));
    }

    void aLanguageChangeSetsTheTextsAgainAndKeepsTheSelection()
    {
        select("mine");
        // Texts are blanked by hand so only the language change can set them again.
        button("newThemeButton")->setText(QString());
        list()->item(0)->setText(QString());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(root, &change);
        QCOMPARE(button("newThemeButton")->text(), QStringLiteral("New"));
        QCOMPARE(texts().first(), QStringLiteral("Dark  \u2014  Built-in, Dark"));
        QCOMPARE(currentText(), QStringLiteral("Mine  \u2014  Custom, Dark"));
        QCOMPARE(page->loaded(), std::string("mine"));
    }

    // A variant other than light or dark shows as Light in both the combo and the list.
    void anUnknownVariantShowsAsLight()
    {
        QVERIFY(writeFile(user + "/sepia.json", themeJson("sepia", "Sepia", "sepia")));
        page->reset();
        select("sepia");
        QCOMPARE(root->findChild<QComboBox*>("variantCombo")->currentIndex(), 0);
        QCOMPARE(list()->currentItem()->text(), QStringLiteral("Sepia  \u2014  Custom, Light"));
    }

    void categoryEditsChangeTheStylesAndThePreview()
    {
        // A theme without chrome colours and with an empty "number" style: the preview falls back
        // to black on white, and the number's span gets an empty style.
        QVERIFY(writeFile(user + "/plain.json",
                          "{\"id\": \"plain\", \"variant\": \"dark\", \"styles\": {\"number\": {}}}"));
        page->reset();
        select("plain");
        QVERIFY(previewHtml().startsWith("<div style=\"background-color:#FFFFFF; color:#000000; font-family:monospace; "
                                         "padding:6px;\">"));
        QVERIFY(previewHtml().contains("<span style=\"\">42</span>"));
        // Preview text is escaped: spaces become &nbsp;, line breaks <br/>, and angle brackets
        // &lt; and &gt;.
        QVERIFY(previewHtml().contains("//&nbsp;Theme&nbsp;preview<br/>#include&nbsp;"));
        QVERIFY(previewHtml().contains("&lt;vector&gt;<br/>int"));
        QCOMPARE(categories()->item(0, 0)->text(), QStringLiteral("Keywords"));
        // Row 0 is Keywords, stored under the style key "keyword".
        QCOMPARE(categories()->rowCount(), 18);

        // Bold on a category without an entry makes an entry with only that.
        qobject_cast<QCheckBox*>(categories()->cellWidget(0, 3))->setChecked(true);
        // Setting bold where no entry exists adds an entry with only bold set and the other fields
        // at these values.
        QCOMPARE(page->working("plain")->styles.at("keyword"),
                 (tf::ThemeStyleData{0, 0xFFFFFF, false, false, true, false}));
        QVERIFY(previewHtml().contains("<span style=\"font-weight:bold;\">int</span>"));
        dialogs->colours = {QColor("#ff0000"), QColor("#00ff00")};
        // Column 1 picks the foreground and column 2 the background, each taking the next queued
        // colour.
        qobject_cast<QPushButton*>(categories()->cellWidget(0, 1))->click();
        qobject_cast<QPushButton*>(categories()->cellWidget(0, 2))->click();
        QVERIFY(previewHtml().contains(
            "<span style=\"color:#ff0000;background-color:#00ff00;font-weight:bold;\">int</span>"));
        QCOMPARE(qobject_cast<QPushButton*>(categories()->cellWidget(0, 2))->text(), QStringLiteral("#00FF00"));

        // Clearing removes the whole entry, resets the row's widgets, and after apply no "keyword"
        // key is left in the file.
        qobject_cast<QPushButton*>(categories()->cellWidget(0, 5))->click();
        QVERIFY(!page->working("plain")->styles.contains("keyword"));
        QVERIFY(!qobject_cast<QCheckBox*>(categories()->cellWidget(0, 3))->isChecked());
        QCOMPARE(qobject_cast<QPushButton*>(categories()->cellWidget(0, 1))->text(), QStringLiteral("(none)"));
        page->apply();
        QVERIFY(!readFile(user + "/plain.json").contains("keyword"));
    }

    void pluginColoursComeFromThePalette()
    {
        // Without a palette there is neither a plugin colour table nor its label.
        QVERIFY(!plugins());
        QVERIFY(!root->findChildren<QLabel*>().isEmpty());
        for (auto* label : root->findChildren<QLabel*>())
            QVERIFY(label->text() != QStringLiteral("Plugin colours:"));

        palette.list = {{"org.x/one", "One", 0x111111, 0x222222}, {"org.x/two", "", 0x333333, 0x444444}};
        QVERIFY(writeFile(user + "/mine.json", "{\"id\": \"mine\", \"name\": \"Mine\", \"variant\": \"dark\", "
                                               "\"pluginColors\": {\"org.x/one\": \"#abcabc\"}}"));
        // The page is rebuilt with the palette; mine now overrides only the first category.
        open(kShipped, &palette);
        select("mine");
        QCOMPARE(plugins()->rowCount(), 2);
        QCOMPARE(plugins()->item(0, 0)->text(), QStringLiteral("One"));
        // A category with an empty name shows its id, with the id as tooltip too.
        QCOMPARE(plugins()->item(1, 0)->text(), QStringLiteral("org.x/two"));
        QCOMPARE(plugins()->item(1, 0)->toolTip(), QStringLiteral("org.x/two"));
        QCOMPARE(qobject_cast<QPushButton*>(plugins()->cellWidget(0, 1))->text(), QStringLiteral("#ABCABC"));
        // With no override the button shows the category's fourth value with "(default)", and the
        // clear button in column 2 is disabled.
        QCOMPARE(qobject_cast<QPushButton*>(plugins()->cellWidget(1, 1))->text(), QStringLiteral("#444444  (default)"));
        QVERIFY(plugins()->cellWidget(0, 2)->isEnabled());
        QVERIFY(!plugins()->cellWidget(1, 2)->isEnabled());

        dialogs->colours.push_back(QColor("#123123"));
        qobject_cast<QPushButton*>(plugins()->cellWidget(1, 1))->click();
        // Picking starts from that default colour and stores an override, which enables clear.
        QCOMPARE(dialogs->colourStarts.back(), QColor("#444444"));
        QCOMPARE(page->working("mine")->pluginColors.at("org.x/two"), 0x123123u);
        QVERIFY(plugins()->cellWidget(1, 2)->isEnabled());
        qobject_cast<QPushButton*>(plugins()->cellWidget(0, 2))->click();
        QVERIFY(!page->working("mine")->pluginColors.contains("org.x/one"));
        // Clearing the first override falls back to its default, #222222.
        QCOMPARE(qobject_cast<QPushButton*>(plugins()->cellWidget(0, 1))->text(), QStringLiteral("#222222  (default)"));

        select("dark");
        // For a built-in theme the plugin colour buttons are disabled.
        QVERIFY(!plugins()->cellWidget(0, 1)->isEnabled());
    }

    // The widgets may go before the page and the page before the widgets.
    void thePageSurvivesItsWidget()
    {
        // The widgets go first, then apply, reset and a new widget run on the page alone.
        parent.reset();
        page->apply();
        page->reset();
        reopen();
        // Now the page goes while its widgets stay; the language change and clicks below reach
        // widgets whose page no longer exists, and the test passes if nothing crashes.
        page.reset();
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(root, &change);
        button("newThemeButton")->click();
        swatch(1)->click();
        qobject_cast<QPushButton*>(categories()->cellWidget(0, 1))->click();
        parent.reset();
    }
};

// Builds the application object and runs every private slot as a test.
QTEST_MAIN(TestThemeEditorPage)
#include "tst_themeeditorpage.moc"
