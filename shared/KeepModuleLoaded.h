#pragma once

namespace ZOQ::platform {

// Keeps the shared library holding `addressInModule` mapped until the process
// ends, whoever unloads it later. A plug-in calls this before it leaves a
// thread of its own running past its shutdown (a worker stuck in a read of a
// hung mount): unloading would unmap code that thread still executes. True
// when the library is pinned; false where the address is in no library or the
// platform cannot pin it (the caller then logs and carries on).
bool keepModuleLoaded(const void* addressInModule);

} // namespace ZOQ::platform
