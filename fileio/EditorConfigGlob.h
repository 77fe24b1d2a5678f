#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZOQ::plugin {
class ILogger;
}

// Section globs of ".editorconfig" files. Matching is done by a hand-written
// automaton whose time and memory grow linearly with the glob and the path and
// that never recurses, since any cloned repository can bring its own patterns.
namespace zoq::editorconfig {

// Globs longer than this are refused (they match nothing).
inline constexpr std::size_t kMaxGlobLength = 4096;

// The ECMAScript regular expression equivalent to `glob`, for display and
// cross-checking. Numeric ranges are written as compact digit classes.
// Empty for a glob that is refused for its length.
std::string globToRegex(std::string_view glob);

// True when the whole of `relativePath` (relative to the folder of the
// ".editorconfig" file, "/" between components) matches `glob`. Case-sensitive;
// "*" also matches names that begin with a dot. A bad glob (too long, or a
// character class with an inverted range such as [z-a]) matches nothing and is
// logged at warning level when a logger is given.
bool matchGlob(std::string_view glob, std::string_view relativePath, ZOQ::plugin::ILogger* logger = nullptr);

} // namespace zoq::editorconfig
