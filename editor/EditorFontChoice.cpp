/*
 * Picks the editor's font family and size from a wanted family, an availability test and a
 * fallback family. The Qt helpers at the end supply that test and fallback for real views.
 */
#include "editor/EditorFontChoice.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace ZOQ::editor {
namespace {
constexpr std::string_view kPreferredFamily = "Menlo";
}

std::string chooseEditorFontFamily(std::string_view wanted, const FontAvailability& isAvailable,
                                   std::string_view fallback)
{
    // An empty availability function counts every family as available, and an empty wanted family
    // is skipped.
    if (!wanted.empty() && (!isAvailable || isAvailable(std::string(wanted))))
        return std::string(wanted);
    if (!isAvailable || isAvailable(std::string(kPreferredFamily)))
        return std::string(kPreferredFamily);
    if (!fallback.empty())
        return std::string(fallback);
    // With no fallback, Menlo is returned even when absent, so the family is never empty.
    return std::string(kPreferredFamily);
}

std::int32_t chooseEditorFontSize(std::int32_t size)
{
    // Out-of-range sizes become 11: 5 gives 11, while 72 stays 72.
    return (size >= 6 && size <= 72) ? size : 11;
}

EditorFontChoice chooseEditorFont(std::string_view wantedFamily, std::int32_t size, const FontAvailability& isAvailable,
                                  std::string_view fallback)
{
    return {chooseEditorFontFamily(wantedFamily, isAvailable, fallback), chooseEditorFontSize(size)};
}

FontAvailability installedFontFamilies()
{
    return [](const std::string& family) {
        // The installed families are read again on each call, and "menlo" matches "Menlo".
        return QFontDatabase::families().contains(QString::fromStdString(family), Qt::CaseInsensitive);
    };
}

std::string systemFixedFontFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString();
}

} // namespace ZOQ::editor
