/*
 * Resolves the shipped and user theme folders and screens theme ids before they can become file
 * names. Both folder functions turn Qt strings into std::filesystem paths through detail::toPath,
 * which goes through UTF-8 so that non-ASCII folder names keep their characters.
 */
#include "plugins/Hazelquay/editor/ThemeFolders.h"

#include <QStandardPaths>
#include <QString>

#include "shared/ResourceDir.h"

namespace ZOQ::plugin::theme_format {

std::filesystem::path shippedThemesDir()
{
    return detail::toPath(resourceDir()) / "themes";
}

std::filesystem::path userThemesDir()
{
    QString base = qEnvironmentVariable("ZOQ_USER_DATA_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // With neither the variable nor a writable location, the user folder is an empty path, and
    // ThemeStore treats an empty folder as naming no file.
    if (base.isEmpty())
        return {};
    return detail::toPath(base) / "themes";
}

bool isSafeThemeId(std::string_view id)
{
    return !id.empty() && id.find_first_of("/\\:") == std::string_view::npos && id.front() != '.'
           && id.find("..") == std::string_view::npos;
}

namespace detail {

std::filesystem::path toPath(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), static_cast<std::size_t>(utf8.size())));
}

} // namespace detail

} // namespace ZOQ::plugin::theme_format
