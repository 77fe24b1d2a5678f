#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace ZOQ::platform {

std::uint32_t currentUserId();

// The user id of the process at the other end of a connected local socket, as the
// kernel reports it (SO_PEERCRED on Linux, getpeereid on macOS); none when unknown.
std::optional<std::uint32_t> peerUserId(qintptr socketDescriptor);

// A folder for the current user's sockets that no other user can enter:
// XDG_RUNTIME_DIR when it is a real folder of this user with no access for others,
// else <temp>/zoq-<uid>, created with mode 0700. Empty, with the reason in *error,
// when no such folder can be had.
QString privateRuntimeFolder(QString* error = nullptr);

} // namespace ZOQ::platform
