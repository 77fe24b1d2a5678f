#pragma once

// Runs a command as a child process with its standard output in a file and
// measures it from outside: wall time, CPU time and the child's own peak
// resident size. Benchmarks compare us with peers this way.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0; // user and system: steadier than wall time on a shared machine
    double peakMegabytes = 0;
    bool ok = false;
    int exitCode = -1; // -1 when it did not start or did not exit by itself
};

// `ok` when the command exited normally with a status of at most `okUpTo`.
inline Measured runMeasured(std::vector<std::string> const& command, std::filesystem::path const& output,
                            int okUpTo = 0)
{
    std::vector<char*> argv;
    for (std::string const& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Measured m;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return m;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                   + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.ok = m.exitCode >= 0 && m.exitCode <= okUpTo;
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

} // namespace bench
