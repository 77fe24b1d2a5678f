#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "plugin/ILogger.h"

// Calls from the registries into plug-in code go through here: an exception a
// plug-in throws must not travel on into Qt, where it would end the program.
namespace ZOQ::plugin_host::detail {

// Logs the exception being handled at error level as
// "<context> threw: <reason>; <consequence>". Call only from a catch block.
void logCaughtException(plugin::ILogger& logger, std::string_view context, std::string_view consequence) noexcept;

// The readable name of a type, e.g. of a provider's dynamic type, so that the
// log names the plug-in class at fault.
std::string readableTypeName(std::type_info const& type);

// "<registry>: provider <token id> (<provider type>)", the context for a
// provider's failure.
std::string describeProvider(std::string_view registry, std::uint64_t tokenId, std::type_info const& type);

// Runs call(); when it throws, logs describe() (the context) with the
// consequence and returns false.
template <typename Call, typename Describe>
bool callPluginCode(plugin::ILogger& logger, Describe&& describe, std::string_view consequence, Call&& call) noexcept
{
    try {
        std::forward<Call>(call)();
        return true;
    } catch (...) {
        try {
            logCaughtException(logger, describe(), consequence);
        } catch (...) {
            logCaughtException(logger, "plug-in code", consequence);
        }
        return false;
    }
}

} // namespace ZOQ::plugin_host::detail
