#pragma once

#include <string>
#include <string_view>

namespace ZOQ::plugin_host::detail {

// Host messages quote ids and paths in single quotes, verbatim.
inline std::string singleQuoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result.append(1, '\'').append(text).append(1, '\'');
    return result;
}

} // namespace ZOQ::plugin_host::detail
