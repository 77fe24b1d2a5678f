#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::lsp {

// One kind of file that marks a project's root folder.
struct ProjectRootMarker {
    enum class Kind : std::int32_t {
        FileName = 0,         // an entry of exactly this name (file or folder)
        Extension = 1,        // a file whose name ends with name (".sln")
        EditorConfigRoot = 2, // an .editorconfig that declares the root
    };
    enum class Match : std::int32_t {
        Nearest = 0,   // the nearest folder that has it
        Outermost = 1, // the farthest folder up the tree that has it
    };

    std::string name;
    Kind kind = Kind::FileName;
    Match match = Match::Nearest;
};

// The file tests of the root search; an empty test fails every marker of its kind.
struct ProjectProbe {
    std::function<bool(const std::string& path)> exists;
    std::function<bool(const std::string& directory, std::string_view ending)> hasFileWithExtension;
    std::function<bool(const std::string& editorConfigPath)> isEditorConfigRoot;
};

// The seventeen markers in priority order, from compilation databases to
// ".git" and a root .editorconfig. Built once, never changed.
const std::vector<ProjectRootMarker>& defaultProjectRootMarkers();

// The project root for a folder: the markers are taken in list order, and
// the first one found anywhere up the tree decides (its nearest or outermost
// folder). Empty when none is found or the folder is empty.
std::string findProjectRootForDir(std::string_view directory, const std::vector<ProjectRootMarker>& markers,
                                  const ProjectProbe& probe);
std::string findProjectRootForDir(std::string_view directory, const ProjectProbe& probe);

// Whether an EditorConfig text says "root = true" before its first section.
bool editorConfigDeclaresRoot(std::string_view text);

} // namespace ZOQ::lsp
