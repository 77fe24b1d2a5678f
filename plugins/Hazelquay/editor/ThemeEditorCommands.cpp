// The commands of the theme editor page on whole themes: New, Duplicate,
// Rename, Delete, Import and Export.
#include <algorithm>

#include <QListWidget>

#include "plugins/Hazelquay/editor/ThemeEditorPage.h"
#include "plugins/Hazelquay/editor/ThemeEditorTables.h"
#include "plugins/Hazelquay/editor/ThemeFolders.h"

namespace ZOQ::themeeditor {

namespace tf = plugin::theme_format;
using detail::tr;

namespace {

// Only marked here; it is translated with tr each time a dialog opens.
const char* const kFilter = QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Theme files (*.json);;All files (*)");

} // namespace

// An id counts as taken if it has a working copy, even an unsaved one, or if it appears in the
// store's list.
bool ThemeEditorPage::isTaken(const std::string& id, const std::vector<ThemeStore::Entry>& entries) const
{
    return workingCopies.contains(id)
           || std::any_of(entries.begin(), entries.end(), [&id](const ThemeStore::Entry& e) { return e.id == id; });
}

// Returns base if it is free, otherwise the first free base-2, base-3 and so on. With "custom" and
// "custom-2" taken, the result is "custom-3". The store is listed once for the whole search.
std::string ThemeEditorPage::freeId(const std::string& base) const
{
    const std::vector<ThemeStore::Entry> entries = store.list();
    if (!isTaken(base, entries))
        return base;
    for (int n = 2;; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (!isTaken(candidate, entries))
            return candidate;
    }
}

void ThemeEditorPage::onNew()
{
    const std::string id = freeId("custom");
    tf::ThemeData theme;
    theme.id = id;
    // The name follows the id's suffix: substr from 7 skips "custom-", so id "custom-2" is named
    // "Custom 2".
    theme.name = id == "custom" ? std::string("Custom") : "Custom " + id.substr(std::min<std::size_t>(7, id.size()));
    theme.variant = "dark";
    theme.chrome.defaultFore = {0xD4D4D4, true};
    theme.chrome.defaultBack = {0x1E1E1E, true};
    // A new theme exists only as a dirty working copy until it is saved.
    workingCopies.insert_or_assign(id, std::move(theme));
    markDirty(id);
    rebuildList(QString::fromStdString(id));
}

void ThemeEditorPage::onDuplicate()
{
    const QString current = currentId();
    if (current.isEmpty())
        return;
    const tf::ThemeData* source = working(current.toStdString());
    if (!source)
        return;
    tf::ThemeData copy = *source;
    // The copy's id is the source id plus "-copy", numbered further if that is taken, e.g.
    // "dark-copy" and then "dark-copy-2".
    copy.id = freeId(source->id + "-copy");
    copy.name = source->name + " copy";
    const std::string id = copy.id;
    workingCopies.insert_or_assign(id, std::move(copy));
    markDirty(id);
    rebuildList(QString::fromStdString(id));
}

void ThemeEditorPage::onRename()
{
    const QString current = currentId();
    if (current.isEmpty())
        return;
    const std::string id = current.toStdString();
    // A built-in theme can be renamed only while it is marked dirty, that is, after it has been
    // edited.
    if (store.isBuiltIn(id) && !dirtyIds.contains(id))
        return;
    tf::ThemeData* copy = working(id);
    if (!copy)
        return;
    const auto text = dialogs->askText(root, tr("Rename theme"), tr("Display name:"),
                                       QString::fromStdString(copy->name));
    // Cancelling, or giving an empty or blank name, leaves the theme as it is; the name is stored
    // trimmed.
    if (!text || text->trimmed().isEmpty())
        return;
    copy->name = text->trimmed().toStdString();
    markDirty(id);
    rebuildList(current);
}

void ThemeEditorPage::onDelete()
{
    const QString current = currentId();
    if (current.isEmpty())
        return;
    const std::string id = current.toStdString();
    // Built-in themes cannot be deleted. Other themes are only recorded in deletedIds and dropped
    // from the working and dirty sets; nothing is written to disk here.
    if (store.isBuiltIn(id))
        return;
    deletedIds.insert(id);
    dirtyIds.erase(id);
    workingCopies.erase(id);
    rebuildList(QString());
}

void ThemeEditorPage::onImport()
{
    const QString path = dialogs->askOpenPath(root, tr("Import theme"), tr(kFilter));
    if (path.isEmpty())
        return;
    auto theme = ThemeStore::parseFile(tf::detail::toPath(path));
    if (!theme) {
        dialogs->warn(root, tr("Import theme"),
                      tr("That file is not a valid theme (it must be JSON with a non-empty \"id\")."));
        return;
    }
    // The id names the file the theme is saved to: it must stay inside the themes folder.
    if (!tf::isSafeThemeId(theme->id)) {
        dialogs->warn(root, tr("Import theme"),
                      tr("The theme id \"%1\" cannot be used as a file name: it must not contain \"/\", \"\\\" or "
                         "\":\", start with \".\" or contain \"..\".")
                          .arg(QString::fromStdString(theme->id)));
        return;
    }
    std::string id = theme->id;
    const std::vector<ThemeStore::Entry> entries = store.list();
    // Unlike isTaken, this ignores a working copy whose id is marked deleted.
    const bool conflict = (workingCopies.contains(id) && !deletedIds.contains(id))
                          || std::any_of(entries.begin(), entries.end(),
                                         [&id](const ThemeStore::Entry& e) { return e.id == id; });
    if (conflict) {
        const auto answer = dialogs->askYesNoCancel(
            root, tr("Import theme"),
            tr("A theme with id \"%1\" already exists. Overwrite it?").arg(QString::fromStdString(id)));
        if (answer == ThemeEditorDialogs::Answer::Cancel)
            return;
        // No keeps both themes by giving the import a free id, so "ocean" becomes "ocean-2". Yes
        // keeps the id and replaces the existing working copy.
        if (answer == ThemeEditorDialogs::Answer::No)
            id = freeId(id);
    }
    theme->id = id;
    workingCopies.insert_or_assign(id, std::move(*theme));
    markDirty(id);
    // Clearing the deleted mark lets an import bring back a theme deleted earlier.
    deletedIds.erase(id);
    rebuildList(QString::fromStdString(id));
}

void ThemeEditorPage::onExport()
{
    const QString current = currentId();
    if (current.isEmpty())
        return;
    const tf::ThemeData* copy = working(current.toStdString());
    if (!copy)
        return;
    const QString path = dialogs->askSavePath(root, tr("Export theme"),
                                              QString::fromStdString(copy->id) + QStringLiteral(".json"), tr(kFilter));
    if (path.isEmpty())
        return;
    // Writes the working copy as it stands now, whether it has been saved or not.
    if (!ThemeStore::writeThemeTo(tf::detail::toPath(path), *copy))
        dialogs->warn(root, tr("Export theme"), tr("Could not write the theme file."));
}

} // namespace ZOQ::themeeditor
