#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

namespace ZOQ::themeimport {

// A colour as a theme file writes it, before it is blended.
struct Rgba {
    std::uint32_t rgb = 0;    // 0xRRGGBB
    std::int32_t alpha = 255; // 0 to 255; 255 is opaque

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", the "#" optional, blanks around allowed.
std::optional<Rgba> parseColor(const QString& text);

// The colour laid over the background by its alpha.
std::uint32_t composite(const Rgba& color, std::uint32_t background);

// Perceived brightness from 0 to 1.
double luminance(std::uint32_t rgb);

// "dark" below half luminance, else "light".
std::string variantForBackground(std::uint32_t background);

// The sum of the channels' absolute differences, 0 to 765.
int colorDistance(std::uint32_t a, std::uint32_t b);

// A theme id from a name: lower-case ASCII letters and digits, single
// hyphens between runs; "imported-theme" when nothing is left.
std::string slugify(const QString& name);

} // namespace ZOQ::themeimport
