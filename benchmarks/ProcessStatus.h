#pragma once

// A figure in kB from a /proc/<pid>/status file (VmHWM:, VmRSS:, ...), -1 where missing.
#include <fstream>
#include <string>

namespace ZOQ::bench {

inline long statusKb(const std::string& statusFile, const char* key)
{
    std::ifstream status(statusFile);
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

} // namespace ZOQ::bench
