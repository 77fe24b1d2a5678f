#pragma once

#include <cstdint>
#include <string>

#include <QObject>
#include <QTimer>

#include "editor/SmartHighlight.h"
#include "plugin/SearchOptions.h"

class QSettings;

namespace ZOQ {

class IEditorView;

// Marks every occurrence of the selection in the active view, counts them for
// the status bar and steps the selection between them. Holds no view.
class SmartHighlightController : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool enabled = true;
        bool matchCase = false;
        bool wholeWord = false;
        std::int64_t minLength = 2;
        std::int32_t debounceMs = 150;
        std::int64_t maxMatches = 2000;
        std::int64_t maxDocumentBytes = 4 * 1024 * 1024;
    };

    explicit SmartHighlightController(QObject* parent = nullptr);

    void setOptions(const Options& options);
    const Options& options() const { return options_; }
    smarthl::OccurrenceOptions scanOptions() const;
    void scheduleRefresh();
    // The same for a caret move in `view`, unless the refresh could only find
    // nothing to show where nothing is shown (a document over the size
    // limit): then no timer wakes the program after the key.
    void scheduleRefresh(const IEditorView& view);
    bool refreshPending() const { return timer_.isActive(); }
    std::int64_t refresh(IEditorView& view);
    void clear(IEditorView& view);
    plugin::MatchRange nextOccurrence(IEditorView& view);
    plugin::MatchRange previousOccurrence(IEditorView& view);
    std::int64_t occurrenceCount() const { return count_; }

signals:
    void refreshRequested();
    void occurrenceCountChanged(long long count);

private:
    std::string tokenFor(const IEditorView& view, bool wordAtCaret, plugin::MatchRange& range) const;
    plugin::MatchRange navigate(IEditorView& view, bool forward);
    void setCount(std::int64_t count);

    Options options_;
    QTimer timer_;
    std::int64_t count_ = 0;
};

namespace smarthl {

SmartHighlightController::Options loadOptions(QSettings& settings);
void saveOptions(QSettings& settings, const SmartHighlightController::Options& options);

} // namespace smarthl

} // namespace ZOQ
