/*
 * Declares the shortcut preferences page for the plugin settings interface. Its widget members are
 * QPointer guarded and its methods check them, so apply, reset and hasPendingEdits can run before
 * createWidget has built the page or after its widgets are gone.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include "plugin/ISettingsRegistry.h"

class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTreeWidget;

namespace ZOQ {

class ShortcutRegistry;

namespace prompt {
class IProvider;
class QtPromptProvider;
} // namespace prompt

// The preferences page that lists every rebindable command and edits its
// shortcut. Table edits stay pending until apply; presets, imports and
// stale-entry removal act on the registry at once, after a confirmation.
class ShortcutSettingsPage final : public plugin::ISettingsPage {
    // Gives this class, which is not a QObject, a tr() that translates under the
    // ZOQ::ShortcutSettingsPage context.
    Q_DECLARE_TR_FUNCTIONS(ZOQ::ShortcutSettingsPage)
public:
    using PromptFactory = std::function<prompt::IProvider*()>;

    ShortcutSettingsPage(ShortcutRegistry& registry, QMenuBar* menuBar, PromptFactory promptFactory);
    ~ShortcutSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    void applyFilter();
    void onSelectionChanged();
    void onAssign();
    void onSteal();
    void onUnbind();
    void onResetOne();
    void onResetAll();
    void onImport();
    void onExport();
    void onRemoveStale();
    void retranslate();
    void populatePresetMenu();
    void rebuildTable();
    std::string selectedId() const;
    void importKeymapFile(const QString& path, const QString& displayName);
    void showStatus(const QString& text, bool isError);
    bool confirm(const char* promptId, const QString& title, const QString& text);

    // The sequence the command will have once the pending edits are applied.
    QString pendingCandidate(const std::string& id, const QString& assigned, const QString& defaultSequence) const;
    // True when apply would change something: either a per-command edit or a pending reset of all
    // shortcuts.
    bool hasPendingEdits() const { return !pendingEdits.empty() || resetAllPending; }

private:
    prompt::IProvider* prompts();
    QWidget* dialogParent() const;

    ShortcutRegistry& registry;
    QMenuBar* menuBar = nullptr;
    PromptFactory promptFactory;
    std::unique_ptr<prompt::QtPromptProvider> ownPrompts;
    // Per command id: a sequence to assign, an empty string to unbind, or nullopt to restore the
    // default. The map is ordered by id, which is the order apply follows.
    std::map<std::string, std::optional<QString>> pendingEdits;
    bool resetAllPending = false;
    // Same-scope commands holding the sequence that onAssign last offered; onSteal unbinds them,
    // and any selection change empties the list.
    std::vector<std::string> stealIds;
    // The portable-text sequence that Reassign will assign; it is empty when no reassignment is on
    // offer.
    QString stealSequence;

    QPointer<QLineEdit> filterEdit;
    QPointer<QTreeWidget> table;
    QPointer<QKeySequenceEdit> captureEdit;
    QPointer<QLabel> captureLabel;
    QPointer<QPushButton> assignButton;
    QPointer<QPushButton> stealButton;
    QPointer<QPushButton> unbindButton;
    QPointer<QPushButton> resetOneButton;
    QPointer<QPushButton> resetAllButton;
    QPointer<QPushButton> importButton;
    QPointer<QPushButton> exportButton;
    QPointer<QPushButton> presetsButton;
    QPointer<QPushButton> removeStaleButton;
    QPointer<QLabel> statusLabel;
    QPointer<QLabel> hintLabel;
};

} // namespace ZOQ
