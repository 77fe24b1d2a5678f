#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::plugin {

enum class DiagnosticSeverity : std::int32_t {
    Error = 0,
    Warning = 1,
    Information = 2,
    Hint = 3,
};

struct Diagnostic {
    std::int64_t start = 0; // byte positions
    std::int64_t end = 0;
    DiagnosticSeverity severity = DiagnosticSeverity::Error;
    std::string code; // may be empty
    std::string message;
};

class IDiagnosticsSink {
public:
    virtual ~IDiagnosticsSink() = default;
    // Replaces what this source reported for the document; an empty list clears it.
    virtual void publishDiagnostics(std::uint64_t doc, std::string_view source,
                                    std::vector<Diagnostic> const& diagnostics) = 0;
    // Drops the diagnostics of every source for the document.
    virtual void clearDiagnostics(std::uint64_t doc) = 0;
};

} // namespace ZOQ::plugin
