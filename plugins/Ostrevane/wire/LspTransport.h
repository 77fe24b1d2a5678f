#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZOQ::lsp {

// How to start one language server.
struct ServerLaunch {
    std::string program;           // a path or a bare name
    std::vector<std::string> args; // passed as they are, without a shell
    std::string workingDirectory;  // empty: the current directory
    // Empty: the child inherits our environment; otherwise it is the
    // child's whole environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

// The message stream the JSON-RPC client talks through.
class ILspTransport {
public:
    virtual ~ILspTransport() = default;
    // One unframed message body.
    virtual void sendPayload(std::string_view payload) = 0;
    // The same for a body the transport may keep instead of copying it (a
    // message that carries a whole document).
    virtual void sendOwnedPayload(std::string payload) { sendPayload(payload); }
    // Receives every complete incoming message body.
    virtual void setOnPayload(std::function<void(std::string)> onPayload) = 0;
};

// The server process behind the stream, as its owner sees it.
class ILspServerTransport : public ILspTransport {
public:
    virtual bool start(const ServerLaunch& launch) = 0;
    // Stops the server; afterwards no closed notification is delivered.
    virtual void stop() = 0;
    // Called once, through the event loop, when the server ends by itself.
    virtual void setOnClosed(std::function<void(bool crashed, std::int32_t exitCode)> onClosed) = 0;
    // Receives the server's standard-error lines.
    virtual void setOnStderr(std::function<void(std::string)> onStderr) = 0;
};

} // namespace ZOQ::lsp
