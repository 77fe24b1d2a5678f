#include "KeepModuleLoaded.h"

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#endif

namespace ZOQ::platform {

bool keepModuleLoaded(const void* addressInModule)
{
#if defined(__unix__) || defined(__APPLE__)
    Dl_info info{};
    if (addressInModule == nullptr || dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr)
        return false;
    // A second reference that is never released, marked so that no later
    // dlclose of the last other reference unmaps the library either.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#else
    (void)addressInModule;
    return false;
#endif
}

} // namespace ZOQ::platform
