#pragma once

// Root passes every permission check, so tests of unwritable files and
// folders would pass by accident when run as root (as CI does). This drops
// the capabilities that let it, for the calling thread and what it starts.

#include <unistd.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace ZOQ::test {

// True when permission bits now bind this process.
inline bool enforceFilePermissions()
{
    if (::geteuid() != 0)
        return true;
#if defined(__linux__)
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
#else
    return false;
#endif
}

} // namespace ZOQ::test
