#pragma once

#include <string>
#include <vector>

namespace ZOQ::lsp {

// A server's output for the log: each run of a repeated line, or of a repeated
// block of two to four lines, written once with the count appended
// ("  (repeated 3x)" on the line, "  (block repeated 2x)" after the block).
// Lines are compared byte for byte; single-line runs are found before blocks.
std::vector<std::string> collapseRepeats(const std::vector<std::string>& lines);

} // namespace ZOQ::lsp
