#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

enum class LineMarkerGlyph : std::int32_t {
    None = 0,
    Circle = 1,
    CircleHollow = 2,
    CircleBar = 3, // a circle with a bar
    Arrow = 4,
    LeftBar = 5, // a bar at the left edge of the margin
};

// A kind needs a glyph or a line tint. Colours are ids of theme-palette categories.
struct LineMarkerKind {
    LineMarkerGlyph glyph = LineMarkerGlyph::None;
    std::string glyphColor;
    std::string lineTint; // empty for no tint
    std::int32_t zOrder = 0;
};

struct LineMarkerKindTokenTag {};
struct MarginClickTokenTag {};
using LineMarkerKindToken = BasicToken<LineMarkerKindTokenTag>;
using MarginClickToken = BasicToken<MarginClickTokenTag>;

class ILineMarkerService {
public:
    virtual ~ILineMarkerService() = default;
    // The token's id is the kind id; releasing it removes the kind's markers.
    virtual LineMarkerKindToken registerKind(LineMarkerKind kind) = 0;
    // 0 when the kind or document does not exist or the line is out of range.
    virtual std::uint64_t addMarker(std::uint64_t kind, std::uint64_t doc, std::int64_t line) = 0;
    virtual void removeMarker(std::uint64_t marker) = 0;
    // -1 when the marker is gone.
    virtual std::int64_t lineOf(std::uint64_t marker) const = 0;
    virtual std::vector<std::uint64_t> markers(std::uint64_t kind, std::uint64_t doc) const = 0;
    // doc 0 clears the kind's markers in every document.
    virtual void clearMarkers(std::uint64_t kind, std::uint64_t doc) = 0;
    // While the token lives, symbol-margin clicks reach plug-ins as MarginClicked.
    virtual MarginClickToken claimMarginClick() = 0;
};

} // namespace ZOQ::plugin
