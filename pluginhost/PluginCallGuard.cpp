/*
 * Logging helpers for plug-in code that throws. logCaughtException turns the exception in flight
 * into one error-level log line. describeProvider builds that line's context from a registry name,
 * a token id and the demangled dynamic type that readableTypeName supplies.
 */
#include "pluginhost/PluginCallGuard.h"

#include <cstdlib>
#include <exception>
#include <memory>

#if defined(__GNUG__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace ZOQ::plugin_host::detail {

void logCaughtException(plugin::ILogger& logger, std::string_view context, std::string_view consequence) noexcept
{
    try {
        std::string reason;
        try {
            // Rethrowing the current exception is how its type is inspected; with no exception in
            // flight this calls std::terminate.
            throw;
        } catch (std::exception const& e) {
            reason = e.what();
        } catch (...) {
            reason = "an exception of unknown type";
        }
        std::string message;
        // The extra 12 bytes cover the 8 of " threw: " and the 2 of "; ".
        message.reserve(context.size() + reason.size() + consequence.size() + 12);
        message.append(context).append(" threw: ").append(reason);
        if (!consequence.empty())
            message.append("; ").append(consequence);
        logger.log(plugin::LogLevel::Error, message);
    } catch (...) {
        // Out of memory or a throwing logger: nothing more can be reported.
    }
}

std::string readableTypeName(std::type_info const& type)
{
#if defined(__GNUG__) || defined(__clang__)
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free. On any failure the mangled name is
    // returned instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    if (status == 0 && demangled)
        return demangled.get();
#endif
    return type.name();
}

std::string describeProvider(std::string_view registry, std::uint64_t tokenId, std::type_info const& type)
{
    std::string result(registry);
    result.append(": provider ")
        .append(std::to_string(tokenId))
        .append(" (")
        .append(readableTypeName(type))
        .append(")");
    return result;
}

} // namespace ZOQ::plugin_host::detail
