#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "editor/MinimapGeometry.h"

namespace ZOQ {

// Transparent widget over the minimap view that paints the band of lines the
// editor shows; mouse events pass through to the minimap.
class MinimapOverlay final : public QWidget {
public:
    using BandProvider = std::function<std::optional<minimap::Band>(std::int32_t overlayHeight)>;

    MinimapOverlay(QWidget* parent, BandProvider bandProvider);
    ~MinimapOverlay() override;

    // Covers the parent again, raises the overlay and repaints it.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BandProvider bandProvider;
};

} // namespace ZOQ
