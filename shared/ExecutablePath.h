#pragma once

#include <QString>

namespace ZOQ::platform {

// The absolute path of the running executable as the operating system reports it,
// usable before any Qt application object exists. Empty when it cannot be obtained.
// Linux reads /proc/self/exe; a macOS build fills this from _NSGetExecutablePath.
QString executablePath();

} // namespace ZOQ::platform
