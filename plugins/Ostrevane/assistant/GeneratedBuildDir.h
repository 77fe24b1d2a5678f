#pragma once

#include <QString>

// The private build folder ".zoq-compile-commands" that compile database
// generation configures into. The assistant only ever deletes a folder it
// made itself, recognised by its marker file, and never goes through a
// symbolic link: a project may ship that name as a link to a folder of its
// user, whose contents must survive.
namespace ZOQ::lsp {

// The file the assistant leaves in a folder it created.
inline constexpr const char* kGeneratedDirMarker = ".zoq-generated-by-tarnwick";

enum class GeneratedDirState {
    Absent = 0,
    Ours = 1,    // a real folder holding our marker as a regular file
    Foreign = 2, // a real folder without the marker (a manual configure, or the project's)
    Link = 3,    // a symbolic link, or something that is not a folder
};

GeneratedDirState inspectGeneratedDir(const QString& dir);

// Creates the folder (parents must exist) and its marker.
bool createGeneratedDir(const QString& dir);

// Removes the folder when it is ours: links inside it are unlinked, never
// followed. False, touching nothing, for any other folder.
bool removeGeneratedDir(const QString& dir);

} // namespace ZOQ::lsp
