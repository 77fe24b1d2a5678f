#pragma once

#include <string>
#include <vector>

#include "plugins/Orvanthe/engine/SnippetFiles.h"

namespace ZOQ::snippets {

struct UserFileSave {
    enum class Outcome { Saved, OpenFailed, WriteFailed };
    Outcome outcome = Outcome::Saved;
    std::string reason;   // the system's words when not saved
    std::string keptCopy; // where an unreadable earlier user.json was kept, if anywhere
};

// Writes the snippets whole into user.json of the folder (made when missing),
// atomically: the old file stays as it was unless the new one is complete. A
// user.json that is not a snippet document (a hand edit gone wrong) is first
// copied aside, so the rewrite never drops what the user typed there.
UserFileSave saveUserFile(const std::string& dir, const std::vector<Snippet>& snippets);

} // namespace ZOQ::snippets
