#pragma once

#include "shared/diff/Diff.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ZOQ {

// The narrow strip beside the compare panes: one tick per hunk at its place
// in the left text, in its kind's colour. A click selects the nearest hunk.
class DiffOverviewRuler : public QWidget {
    Q_OBJECT
public:
    // 0xRRGGBB per marker kind: inserted, deleted, changed, moved.
    using TickColorProvider = std::function<std::array<std::uint32_t, 4>()>;

    explicit DiffOverviewRuler(QWidget* parent = nullptr);

    void setData(std::vector<diff::Hunk> hunks, std::int64_t totalLines);
    void setTickColorProvider(TickColorProvider provider);

signals:
    void hunkClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::vector<diff::Hunk> hunks_;
    std::int64_t totalLines_ = 0;
    TickColorProvider colors_;
};

} // namespace ZOQ
