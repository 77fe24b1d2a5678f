#pragma once

#include <string>

#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

// How names pair on the disks that hold the two roots: Insensitive only when
// either disk folds case (the default on macOS). Linux disks keep case.
PathCase pathCaseFor(std::string const& leftRoot, std::string const& rightRoot);

} // namespace ZOQ::foldercompare
