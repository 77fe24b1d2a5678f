#pragma once

namespace ZOQ {

// The application identity; the names scope the settings store and the instance socket.
inline constexpr const char* organizationName = "Quorvane";
inline constexpr const char* organizationDomain = "quorvane.org";
inline constexpr const char* applicationName = "Tarnwick";
inline constexpr const char* applicationVersion = "1.0.1";

} // namespace ZOQ
