#pragma once

#include <array>
#include <functional>

#include <QString>
#include <QWidget>

#include "plugins/Rathvelle/engine/DocumentStats.h"

class QLabel;
class QPushButton;
class QTimer;

namespace ZOQ::docstats {

// The "Document Statistics" dock: the counts of the document and of its
// selection, the reading time and the line-ending mix, a Refresh button and
// the debounce timer of live updates. Its owner feeds it the counts.
class DocumentStatsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit DocumentStatsPanel(QWidget* parent = nullptr);

    // Run when the debounce timer fires and when Refresh is clicked.
    std::function<void()> refreshHandler;

    void setStats(const TextStats& document, const TextStats& selection, bool selectionShown, double speed);
    void showNoDocument();

    void setDebounceInterval(int ms);
    int debounceIntervalMs() const { return debounceInterval; }
    void scheduleRefresh();
    void cancelPendingRefresh();

    QString formatReadingTime(std::int64_t words) const;

    void retranslate();
    void render();

protected:
    void changeEvent(QEvent* event) override;

private:
    QTimer* debounceTimer = nullptr;
    int debounceInterval = 300;
    TextStats documentStats;
    TextStats selectionStats;
    bool hasSelection = false;
    bool hasDocument = false;
    double wordsPerMinute = 200.0;

    QLabel* corner = nullptr;
    QLabel* documentHeader = nullptr;
    QLabel* selectionHeader = nullptr;
    std::array<QLabel*, 7> captions{};
    // Lines, words, characters, characters without spaces, bytes, reading time, line endings.
    std::array<QLabel*, 7> documentValues{};
    // The first five of the document's rows.
    std::array<QLabel*, 5> selectionValues{};
    QPushButton* refreshButton = nullptr;
};

} // namespace ZOQ::docstats
