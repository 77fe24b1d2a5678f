#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "plugin/ISettingsRegistry.h"
#include "plugins/Orvanthe/engine/SnippetStore.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace ZOQ::snippets {

// The Snippets page: every snippet in a table, with Add, Edit and Remove for
// the user's own ones. Editing any other snippet adds a user copy, which then
// takes precedence. The page works on its own copy and hands the user list
// to the saver on Apply.
class SnippetsSettingsPage final : public plugin::ISettingsPage {
public:
    using Loader = std::function<std::vector<StoredSnippet>()>;
    // Stores a new user list; returns an empty text when it was saved, else
    // what went wrong, which the page shows while it stays unsaved.
    using Saver = std::function<std::string(std::vector<Snippet>)>;

    SnippetsSettingsPage(Loader loader, Saver saver);

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    // Whether the user list holds changes not yet written.
    bool isDirty() const { return dirty; }

private:
    void rebuildTable();
    void updateButtons();
    int selectedRow() const;
    void onAdd();
    void onEdit();
    void onRemove();
    bool editSnippet(Snippet& snippet);
    void showSaveError();

    Loader loader;
    Saver saver;
    std::vector<Snippet> user;
    // Shipped snippets and those of the user folder's other files: read-only here.
    std::vector<StoredSnippet> others;
    bool dirty = false;
    // The last Apply failed: what the loader gives is not yet on disk.
    std::string saveError;
    QPointer<QTableWidget> table;
    QPointer<QLabel> errorLabel;
    QPointer<QPushButton> editButton;
    QPointer<QPushButton> removeButton;
};

} // namespace ZOQ::snippets
