#pragma once

#include <cstdint>
#include <string>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

// Menu paths name menus from the top down, separated by "/", for example
// "Lo&g Analyzer/Open as Log..."; for an item the last segment is its text.
class IMenuRegistry {
public:
    virtual ~IMenuRegistry() = default;
    // The token's id identifies the new item.
    virtual MenuToken addItem(std::string path, std::string commandId) = 0;
    virtual MenuToken addSeparator(std::string path) = 0;
    virtual void setItemChecked(std::uint64_t entryId, bool checked) = 0;
    virtual void setItemEnabled(std::uint64_t entryId, bool enabled) = 0;
};

} // namespace ZOQ::plugin
