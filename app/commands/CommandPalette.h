/*
 * Declares a QFrame pop-up that works in one of four modes and gets its data from callbacks rather
 * than from a model it owns. setGoToSources supplies a file list that is returned at once, plus
 * handlers that activate a document by id or open a path. setSymbolSources supplies symbol
 * providers that answer through a ResultCallback, so their results can arrive later, and a handler
 * that opens a location. The accessors hand out the line edit, the list widget, the visible
 * entries and the timer.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QFrame>

#include "commands/PaletteEntry.h"

class QLineEdit;
class QListWidget;
class QMenuBar;
class QSettings;
class QTimer;

namespace ZOQ {

// The pop-up that lists menu commands, documents and files, or symbols,
// narrows them as the user types and runs the chosen one. It has no
// meta-object of its own, so its texts translate in the context QFrame.
class CommandPalette final : public QFrame {
public:
    enum class Mode { Commands = 0, GoToAnything = 1, GoToSymbol = 2, GoToWorkspaceSymbol = 3 };

    using EntryList = std::vector<PaletteEntry>;
    using ResultCallback = std::function<void(EntryList)>;
    using FileSource = std::function<EntryList()>;
    using ActivateDocumentSource = std::function<void(std::int64_t)>;
    using OpenFileSource = std::function<void(const QString&)>;
    using DocumentSymbolSource = std::function<void(ResultCallback)>;
    using WorkspaceSymbolSource = std::function<void(const QString&, ResultCallback)>;
    using OpenAtSource = std::function<void(const QString&, int, int)>;

    static constexpr int kMaxRows = 200;
    static constexpr int kRecentCommandLimit = 8;
    static constexpr int kSymbolDebounceMs = 180;

    CommandPalette(QWidget* hostWindow, QMenuBar* menuBar, QSettings* settings);
    ~CommandPalette() override;

    // Each callback is stored as given. Until a setter runs, the matching std::function is empty.
    void setGoToSources(FileSource files, ActivateDocumentSource activateDocument, OpenFileSource openFile);
    void setSymbolSources(DocumentSymbolSource documentSymbols, WorkspaceSymbolSource workspaceSymbols,
                          OpenAtSource openAt);

    void open(Mode mode);
    bool isSymbolMode() const;
    void updateGeometryForWindow();
    void refilter();
    void populateList();
    void fetchSymbols();
    void onQueryChanged();
    void activateCurrent();

    Mode currentMode() const { return mode; }
    QLineEdit* queryField() const { return queryEdit; }
    QListWidget* list() const { return listWidget; }
    // Returns a reference to the member itself, so the caller sees any later change to
    // visibleEntries.
    const EntryList& visible() const { return visibleEntries; }
    QTimer* debounceTimer() const { return symbolTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveCurrentRow(int step);
    template <typename Fn>
    void queue(Fn call);

    QWidget* hostWindow = nullptr;
    QMenuBar* menuBar = nullptr;
    QSettings* settings = nullptr;
    QLineEdit* queryEdit = nullptr;
    QListWidget* listWidget = nullptr;
    Mode mode = Mode::Commands;
    EntryList commandEntries;
    EntryList fileEntries;
    EntryList visibleEntries;
    FileSource fileSource;
    ActivateDocumentSource activateDocumentSource;
    OpenFileSource openFileSource;
    DocumentSymbolSource documentSymbolSource;
    WorkspaceSymbolSource workspaceSymbolSource;
    OpenAtSource openAtSource;
    EntryList symbolEntries;
    std::uint64_t symbolGeneration = 0;
    QTimer* symbolTimer = nullptr;
};

} // namespace ZOQ
