#pragma once

#include <cstdint>

namespace ZOQ::lsp {

// The state of one language's server connection, as the manager keeps it and
// the status segment shows it. Stored as an int in settings-free places (signals,
// callbacks), so the values are fixed.
enum class ServerState : std::int32_t {
    Starting = 0,    // launched, `initialize` not answered yet
    Ready = 1,       // answered; documents are opened and kept in step
    Unavailable = 2, // no usable server program; also a document without a connection
    Restarting = 3,  // exited; a restart is scheduled (detail: the attempt, 1 for the first)
    Failed = 4,      // the restart limit was reached (detail: the restarts made)
};

} // namespace ZOQ::lsp
