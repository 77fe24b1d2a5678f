#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "plugins/Calvenrook/engine/IThemeConverter.h"
#include "plugins/Calvenrook/engine/ThemeConverterRegistry.h"

namespace ZOQ::themeimport {

// Bounds of one search, so that a home folder or an extensions folder full of
// packages stays quick.
inline constexpr int kScanEntryBudget = 20000;
inline constexpr int kScanMaxDepth = 8;
inline constexpr qint64 kThemeFileLimit = 4 * 1024 * 1024;

// A folder to search; the label, when not empty, goes in front of the paths
// found below it.
struct ScanRoot {
    QString label;
    QString path;
};

// A file that a converter accepts, with its content.
struct ScannedFile {
    QString path; // canonical, symbolic links resolved
    QString fileName;
    QString displayPath; // relative to its root with "/", behind the root's label
    QByteArray bytes;
    const IThemeConverter* converter = nullptr; // the registry's; not owned
};

// One chosen folder; display paths are relative to it.
std::vector<ScannedFile> scanThemeDirectory(const QString& folder, const ThemeConverterRegistry& registry);

// Every root in order, sorted by display path without regard to case.
std::vector<ScannedFile> scanThemeRoots(const std::vector<ScanRoot>& roots, const ThemeConverterRegistry& registry);

// The folders where installed copies of Notepad++ and VS Code keep their
// themes, those that exist, in a fixed order.
std::vector<ScanRoot> installedThemeRoots(const std::function<QString(const char*)>& environment, const QString& home);
std::vector<ScanRoot> installedThemeRoots();

// Reads the files a theme at path includes, relative to its folder.
IncludeResolver fileIncludeResolver(const QString& path);

} // namespace ZOQ::themeimport
