#pragma once

#include <string_view>

#include "plugins/Quillaby/engine/CommentEngine.h"

namespace zoq::comment {

// The comment syntax for a file name or path ('/' or '\' separators, UTF-8):
// well-known file names first, then the extension, else defaultSyntax().
// Only the name counts, never the contents. Safe from any thread.
Syntax syntaxFor(std::string_view name);

} // namespace zoq::comment
