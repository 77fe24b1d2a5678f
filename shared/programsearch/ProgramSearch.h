#pragma once

#include <string>

namespace ZOQ::aiagent {

// The search path that the user's login shell reports: "$SHELL -l -c
// 'printenv PATH'", its trimmed standard output. Empty when SHELL is unset or
// empty, or the shell does not start within 1.5 s, does not finish within 3 s
// (it is then killed), crashes or exits with a non-zero code. Runs
// synchronously on the calling thread every time it is called.
std::string loginShellPath();

} // namespace ZOQ::aiagent
