/*
 * Keeps search histories as one settings string and keeps them in editable combo boxes.
 * loadHistory and saveHistory split and join that string on a control character. populateCombo
 * fills a box from a loaded list, promoteToTop and setCurrentQuery reorder it as searches happen,
 * and comboItems reads it back for saving. finishDialog runs the caller's save callback before
 * syncing the settings.
 */
#include "shared/search/SearchHistory.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "plugin/ISettings.h"

namespace ZOQ::search {
namespace {

constexpr QChar kSeparator(0x1F);

} // namespace

QStringList loadHistory(plugin::ISettings const& settings, std::string_view key)
{
    const QString stored = QString::fromStdString(settings.getString(key, {}));
    // SkipEmptyParts turns an empty stored string into an empty list, not a list holding one empty
    // entry.
    return stored.split(kSeparator, Qt::SkipEmptyParts);
}

void saveHistory(plugin::ISettings& settings, std::string_view key, QStringList const& history)
{
    settings.setString(key, history.join(kSeparator).toStdString());
}

void finishDialog(QDialog* dialog, plugin::ISettings* settings, std::function<void()> const& saveState)
{
    if (!dialog)
        return;
    // State is saved before sync so that the written file includes it; the dialog is deleted only
    // after both.
    saveState();
    if (settings)
        settings->sync();
    dialog->close();
    delete dialog;
}

void makeHistoryBox(QComboBox& box)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setCompleter(nullptr);
    box.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QStringList comboItems(QComboBox const& box)
{
    QStringList items;
    items.reserve(box.count());
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

void populateCombo(QComboBox& box, QStringList const& entries)
{
    // Clearing an editable box wipes its edit text too, so the text is kept here and set back
    // after refilling.
    const QString text = box.currentText();
    box.clear();
    for (const QString& entry : entries) {
        // The exact, case-sensitive lookup drops entries already added, so ["a", "A", "a"] gives
        // the items a and A.
        if (!entry.isEmpty() && box.findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box.addItem(entry);
    }
    box.setEditText(text);
}

void promoteToTop(QComboBox& box, QString const& text)
{
    if (text.isEmpty())
        return;
    // Already first: nothing to reorder or trim.
    if (box.count() > 0 && box.itemText(0) == text)
        return;
    const int existing = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0)
        box.removeItem(existing);
    box.insertItem(0, text);
    // Trimming from the end drops the oldest entries; a box that populateCombo filled beyond the
    // limit is only cut here.
    while (box.count() > kHistoryLimit)
        box.removeItem(box.count() - 1);
    box.setCurrentIndex(0);
}

void setCurrentQuery(QComboBox& box, QString const& text)
{
    if (text.isEmpty())
        return;
    const int existing = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0) {
        box.setCurrentIndex(existing);
    } else {
        // Unlike promoteToTop, this neither removes duplicates nor trims to the limit.
        box.insertItem(0, text);
        box.setCurrentIndex(0);
    }
    if (QLineEdit* edit = box.lineEdit())
        edit->selectAll();
}

} // namespace ZOQ::search
