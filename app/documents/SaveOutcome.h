#pragma once

#include <cstdint>
#include <string>

namespace ZOQ {

// The result of a save that may ask the user first.
struct SaveOutcome {
    enum class Status : std::int32_t { Saved = 0, Cancelled = 1, Failed = 2 };
    Status status = Status::Failed;
    std::string message; // UTF-8; why it failed
};

} // namespace ZOQ
