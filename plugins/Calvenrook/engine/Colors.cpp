/*
 * Parses the colour text of theme files into RGB plus alpha and blends such a colour over a
 * background. It also measures perceived brightness and the distance between two colours, and
 * turns a theme name into an id. Every colour is 0xRRGGBB in the low 24 bits, and channel takes
 * one byte by its shift: 16 for red, 8 for green, 0 for blue.
 */
#include "plugins/Calvenrook/engine/Colors.h"

#include <cmath>
#include <cstdlib>

namespace ZOQ::themeimport {
namespace {

int channel(std::uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xffu);
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

std::optional<Rgba> parseColor(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Short forms double each digit: "#f80" becomes "ff8800" and "#f80c" becomes "ff8800cc".
    if (digits.size() == 3 || digits.size() == 4) {
        QString doubled;
        for (const QChar c : digits)
            doubled.append(c).append(c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // toUInt would accept a sign or a "0x"; only hexadecimal digits may pass.
    for (const QChar c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    Rgba color;
    // The first six digits are the RGB value; alpha stays at its opaque default of 255 unless two
    // more digits follow.
    color.rgb = digits.left(6).toUInt(nullptr, 16);
    if (digits.size() == 8)
        color.alpha = static_cast<std::int32_t>(digits.mid(6, 2).toUInt(nullptr, 16));
    return color;
}

std::uint32_t composite(const Rgba& color, std::uint32_t background)
{
    // An alpha of 255 or more skips the blend and returns the colour unchanged.
    if (color.alpha >= 255)
        return color.rgb;
    const double a = static_cast<double>(color.alpha) / 255.0;
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        // Each channel is mixed and rounded on its own: 0xff0000 at alpha 128 over 0x000000 gives
        // a red of 255 × 128/255 = 128, so the result is 0x800000.
        const double mixed = channel(color.rgb, shift) * a + (1.0 - a) * channel(background, shift);
        const long rounded = std::lround(mixed);
        out |= (static_cast<std::uint32_t>(rounded) & 0xffu) << shift;
    }
    return out;
}

double luminance(std::uint32_t rgb)
{
    // The weights sum to 1, so white gives 1.0 and black 0.0; mid grey 0x808080 gives 128/255 ≈
    // 0.502.
    return (0.299 * channel(rgb, 16) + 0.587 * channel(rgb, 8) + 0.114 * channel(rgb, 0)) / 255.0;
}

std::string variantForBackground(std::uint32_t background)
{
    // Exactly half counts as light, so 0x808080 at ≈0.502 is "light".
    return luminance(background) < 0.5 ? "dark" : "light";
}

int colorDistance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (const int shift : {16, 8, 0})
        sum += std::abs(channel(a, shift) - channel(b, shift));
    return sum;
}

std::string slugify(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    std::string id;
    bool pendingHyphen = false;
    for (const QChar c : lower) {
        const char16_t unit = c.unicode();
        // Only ASCII letters and digits are kept. Anything else, non-ASCII letters included, sets
        // a pending hyphen that is written only before the next kept character and never at the
        // start. "my theme!! 2" becomes "my-theme-2", and trailing separators vanish.
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9')) {
            if (pendingHyphen && !id.empty())
                id.push_back('-');
            pendingHyphen = false;
            id.push_back(static_cast<char>(unit));
        } else {
            pendingHyphen = true;
        }
    }
    return id.empty() ? std::string("imported-theme") : id;
}

} // namespace ZOQ::themeimport
