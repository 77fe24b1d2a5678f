/*
 * Finds a project's root folder by walking up from a folder and testing marker files through the
 * caller's ProjectProbe, and decides whether an EditorConfig text declares itself the root.
 * findProjectRootForDir first lists the ancestors, nearest first. It then scans that list once for
 * each marker, in priority order, and markerAt dispatches on the marker kind to the matching probe
 * test. editorConfigDeclaresRoot is the parser that the host environment's isEditorConfigRoot
 * applies to a file's first bytes.
 */
#include "plugins/Ostrevane/discovery/ProjectRoot.h"

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "shared/AsciiCase.h"

namespace ZOQ::lsp {

namespace {

std::string joinName(const std::string& folder, std::string_view name)
{
    std::string joined = folder;
    // Avoids a doubled separator at the root: "/" joined with "go.mod" gives "/go.mod". An empty
    // folder gives "/name".
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

bool markerAt(const ProjectRootMarker& marker, const std::string& folder, const ProjectProbe& probe)
{
    switch (marker.kind) {
    case ProjectRootMarker::Kind::FileName:
        return probe.exists && probe.exists(joinName(folder, marker.name));
    case ProjectRootMarker::Kind::Extension:
        return probe.hasFileWithExtension && probe.hasFileWithExtension(folder, marker.name);
    case ProjectRootMarker::Kind::EditorConfigRoot:
        return probe.isEditorConfigRoot && probe.isEditorConfigRoot(joinName(folder, ".editorconfig"));
    }
    // Reached only for a Kind value outside the enum.
    return false;
}

std::string_view trimLeft(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

} // namespace

const std::vector<ProjectRootMarker>& defaultProjectRootMarkers()
{
    using Kind = ProjectRootMarker::Kind;
    using Match = ProjectRootMarker::Match;
    // List order is priority: compilation databases beat CMakeLists.txt, which beats ".git".
    // Outermost markers make a nested CMakeLists.txt or pom.xml resolve to the top-level one.
    static const std::vector<ProjectRootMarker> markers = {
        {"compile_commands.json", Kind::FileName, Match::Nearest},
        {"compile_flags.txt", Kind::FileName, Match::Nearest},
        {".clangd", Kind::FileName, Match::Nearest},
        {"CMakeLists.txt", Kind::FileName, Match::Outermost},
        {"Cargo.toml", Kind::FileName, Match::Outermost},
        {"go.mod", Kind::FileName, Match::Nearest},
        {"pyrightconfig.json", Kind::FileName, Match::Nearest},
        {"pyproject.toml", Kind::FileName, Match::Nearest},
        {"setup.py", Kind::FileName, Match::Nearest},
        {"tsconfig.json", Kind::FileName, Match::Nearest},
        {"package.json", Kind::FileName, Match::Nearest},
        {"pom.xml", Kind::FileName, Match::Outermost},
        {"build.gradle", Kind::FileName, Match::Outermost},
        {"build.gradle.kts", Kind::FileName, Match::Outermost},
        {".sln", Kind::Extension, Match::Outermost},
        {".git", Kind::FileName, Match::Nearest},
        {".editorconfig", Kind::EditorConfigRoot, Match::Nearest},
    };
    return markers;
}

std::string findProjectRootForDir(std::string_view directory, const std::vector<ProjectRootMarker>& markers,
                                  const ProjectProbe& probe)
{
    if (directory.empty())
        return {};
    // Example: "/home/u/p/src" gives "/home/u/p/src", "/home/u/p", "/home/u", "/home" and "/".
    std::vector<std::string> ancestors{normalizePath(directory)};
    for (;;) {
        std::string parent = parentDirectoryOf(ancestors.back());
        // parentDirectoryOf("/") is "/", so the equality test ends the walk at the root. A
        // relative path ends when no '/' is left.
        if (parent.empty() || parent == ancestors.back())
            break;
        ancestors.push_back(std::move(parent));
    }

    // Markers form the outer loop, so a lower-priority marker in a nearer folder never beats a
    // higher-priority one further up.
    for (const ProjectRootMarker& marker : markers) {
        const std::string* outermost = nullptr;
        for (const std::string& folder : ancestors) {
            if (!markerAt(marker, folder, probe))
                continue;
            if (marker.match == ProjectRootMarker::Match::Nearest)
                return folder;
            // Ancestors run from nearest to farthest, so the last hit is the outermost.
            outermost = &folder;
        }
        if (outermost)
            return *outermost;
    }
    return {};
}

std::string findProjectRootForDir(std::string_view directory, const ProjectProbe& probe)
{
    return findProjectRootForDir(directory, defaultProjectRootMarkers(), probe);
}

bool editorConfigDeclaresRoot(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Each pass takes one line. The last line needs no trailing newline.
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);

        line = trimLeft(line);
        // Trimming '\r' lets CRLF files parse like LF files.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        // Only the preamble counts, so the first section header ends the search with false.
        if (line.front() == '[')
            return false;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        // Key and value are compared in lower case, so "Root = TRUE" counts. The first root key
        // decides; any later one is never read.
        if (asciiLower(key) == "root")
            return asciiLower(trimLeft(line.substr(equals + 1))) == "true";
    }
    return false;
}

} // namespace ZOQ::lsp
