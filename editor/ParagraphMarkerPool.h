#pragma once

#include <cstdint>
#include <vector>

namespace ZOQ::editor {

// The paragraph-highlight marker numbers still free among the views of one
// document; every view of the document holds the same pool.
struct ParagraphMarkerPool {
    std::vector<std::int32_t> free;
};

} // namespace ZOQ::editor
