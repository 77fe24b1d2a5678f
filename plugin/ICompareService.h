#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ZOQ::plugin {

// One side of a compare: the content is used when present, else the file is
// read as UTF-8; a side with neither is invalid.
struct CompareSource {
    std::string title;
    std::optional<std::filesystem::path> path;
    std::optional<std::string> content;
};

struct CompareOptions {
    bool ignoreWhitespace = false;
    bool ignoreCase = false;
    bool ignoreEol = false;
};

class ICompareService {
public:
    virtual ~ICompareService() = default;
    // False when a side is invalid or its file cannot be read.
    virtual bool openCompare(CompareSource const& left, CompareSource const& right, CompareOptions const& options) = 0;
};

} // namespace ZOQ::plugin
