#pragma once

#include <cstddef>
#include <cstdint>

// Fatal-signal handler that leaves last-crash.json in the diagnostics folder.
// Everything the handler touches is static storage prepared at installation;
// inside the handler only the clock, backtrace, open, read, write, close and
// raise are called (read also of /proc/self/maps, for the frames' modules).
namespace ZOQ::crash {

inline constexpr int kMaxFrames = 64;

struct CrashFrame {
    std::uint64_t returnAddress;
    std::uint64_t moduleBase;
    char moduleName[64];
};

struct CrashRecord {
    char timeText[24];
    std::int64_t uptime;
    char kind[8];
    char name[32];
    std::int64_t code;
    std::uint64_t address;
    CrashFrame frames[kMaxFrames];
    std::int32_t frameCount;
};

// Installs the handlers for SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGBUS on an
// alternate stack. True when the diagnostics folder and both file paths could
// be prepared; the handlers are installed either way.
bool installCrashHandlers();

// "YYYY-MM-DDTHH:MM:SSZ" (20 characters, no NUL); 0 and nothing written when
// the capacity is below 23. Negative times count as 0.
std::size_t formatUnixTimeIso8601(std::int64_t seconds, char* out, std::size_t capacity);

// True for a text whose first and last characters, white space aside, are an
// opening and a closing brace.
bool isEmbeddableJsonObject(const char* text);

// Writes the JSON text of last-crash.json, cut off at the capacity; returns
// the number of bytes written. No NUL is written.
std::size_t formatCrashArtifact(const CrashRecord& record, const char* preCrashText, char* out, std::size_t capacity);
std::size_t formatCrashArtifact(const CrashRecord& record, char* out, std::size_t capacity);

// The name written for a signal number: SIGILL, SIGABRT, SIGFPE, SIGBUS and
// SIGSEGV by this platform's constants, "SIGNAL" for any other number.
const char* signalName(int signal);

// Remembers the address ranges of the objects loaded into the process (the
// executable, the libraries), so that crash frames carry their file names and
// bases; installCrashHandlers calls it. Never call it from a signal handler.
void noteLoadedModules();

// noteLoadedModules after loading a library (a plug-in, say); false when no
// loaded object has that path or the table is full. The handler also finds
// objects loaded later in the process's memory map.
bool noteLoadedModule(const char* libraryPath);

// Fills the module name and base of a frame from the noted modules; leaves
// both empty when the address lies in none of them. Safe in the handler.
void resolveFrameModule(CrashFrame& frame);

// The diagnostics folder prepared by installCrashHandlers, or "" when none.
const char* preparedDiagnosticsDirectory();

} // namespace ZOQ::crash
