#pragma once

#include <ctime>
#include <string>

namespace ZOQ::plugin_host::detail {

// The UTC calendar date of a moment as "YYYY-MM-DD", whatever the local zone.
std::string utcDate(std::time_t moment);

} // namespace ZOQ::plugin_host::detail
