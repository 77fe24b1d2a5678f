/*
 * Fills a caller-owned tm with gmtime_r, then adds 1900 to tm_year and 1 to the zero-based tm_mon.
 */
#include "pluginhost/UtcDate.h"

#include <cstdio>

namespace ZOQ::plugin_host::detail {

std::string utcDate(std::time_t moment)
{
    std::tm parts{};
    gmtime_r(&moment, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

} // namespace ZOQ::plugin_host::detail
