#pragma once

#include <cstdint>

namespace ZOQ::plugin::detail {

// Implemented by every object that issues registration tokens.
class ITokenSink {
public:
    virtual ~ITokenSink() = default;
    // Undoes the registration with that id; unknown or released ids are ignored.
    virtual void releaseToken(std::uint64_t id) = 0;
};

} // namespace ZOQ::plugin::detail
