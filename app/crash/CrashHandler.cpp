#include "crash/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <link.h>
#endif

namespace ZOQ::crash {
namespace {

constexpr std::size_t kPathCapacity = 1024;
constexpr std::size_t kAltStackSize = 524288;
constexpr std::size_t kPreCrashCapacity = 16384;
constexpr std::size_t kOutputCapacity = 65536;
constexpr int kMaxModules = 512;

CrashRecord g_record;
alignas(16) unsigned char g_altStack[kAltStackSize];
char g_folder[kPathCapacity];
char g_preCrashPath[kPathCapacity];
char g_lastCrashPath[kPathCapacity];
std::int64_t g_startSeconds = 0;
volatile std::sig_atomic_t g_handled = 0;
char g_preCrashText[kPreCrashCapacity];
char g_output[kOutputCapacity];

struct ModuleRange {
    std::uint64_t low;
    std::uint64_t high;
    std::uint64_t base;
    char name[64];
};
// Appended to only, so that the handler may read it while a thread adds to it.
ModuleRange g_modules[kMaxModules];
std::atomic<int> g_moduleCount{0};

constexpr int kHandledSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

// Bounded writer: bytes past the capacity are dropped.
struct Writer {
    char* out;
    std::size_t capacity;
    std::size_t count = 0;

    void put(char c)
    {
        if (count < capacity)
            out[count++] = c;
    }
    void raw(const char* text)
    {
        for (; *text; ++text)
            put(*text);
    }
    void escaped(const char* text)
    {
        static const char hex[] = "0123456789abcdef";
        for (; *text; ++text) {
            const auto c = static_cast<unsigned char>(*text);
            if (c == '"' || c == '\\') {
                put('\\');
                put(static_cast<char>(c));
            } else if (c < 0x20) {
                put('\\');
                put('u');
                put('0');
                put('0');
                put(hex[c >> 4]);
                put(hex[c & 0xF]);
            } else {
                put(static_cast<char>(c));
            }
        }
    }
    void string(const char* text)
    {
        put('"');
        escaped(text);
        put('"');
    }
    void key(const char* name)
    {
        put('"');
        raw(name);
        raw("\": ");
    }
    void number(std::int64_t value)
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Work on the magnitude as unsigned so that the smallest value is safe.
        std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            put('-');
        while (n > 0)
            put(digits[--n]);
    }
    void address(std::uint64_t value)
    {
        static const char hex[] = "0123456789abcdef";
        put('"');
        put('0');
        put('x');
        for (int shift = 60; shift >= 0; shift -= 4)
            put(hex[(value >> shift) & 0xF]);
        put('"');
    }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void copyText(char* target, std::size_t capacity, const char* source)
{
    std::size_t i = 0;
    for (; source[i] != '\0' && i + 1 < capacity; ++i)
        target[i] = source[i];
    target[i] = '\0';
}

// Appends text to a path buffer when the result still fits; false otherwise.
bool appendPath(char* buffer, const char* text)
{
    const std::size_t used = std::strlen(buffer);
    const std::size_t add = std::strlen(text);
    if (used + add + 1 > kPathCapacity)
        return false;
    std::memcpy(buffer + used, text, add + 1);
    return true;
}

bool makeFolder(const char* path)
{
    if (::mkdir(path, 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates every missing folder of an absolute path, each with mode 0700.
bool makeFolders(char* path)
{
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        const bool ok = makeFolder(path);
        *p = '/';
        if (!ok)
            return false;
    }
    return makeFolder(path);
}

// The per-user application data folder of this platform, as Qt computes it
// for organisation "Quorvane" and application "Tarnwick", plus "Diagnostics".
bool buildDiagnosticsFolder(char* folder)
{
    std::memset(folder, 0, kPathCapacity);
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        home = "/tmp";
#if defined(__APPLE__)
    if (!appendPath(folder, home) || !appendPath(folder, "/Library/Application Support"))
        return false;
    // The Application Support folder itself is the system's; only our own
    // folders below it are created.
    struct stat info {};
    if (::stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    for (const char* part : {"/Quorvane", "/Tarnwick", "/Diagnostics"}) {
        if (!appendPath(folder, part) || !makeFolder(folder))
            return false;
    }
    return true;
#else
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        if (!appendPath(folder, dataHome))
            return false;
    } else if (!appendPath(folder, home) || !appendPath(folder, "/.local/share")) {
        return false;
    }
    if (folder[0] != '/' || !appendPath(folder, "/Quorvane/Tarnwick/Diagnostics"))
        return false;
    return makeFolders(folder);
#endif
}

std::int64_t nowSeconds()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

// Fills the module of the frames the gathered table does not hold.
void resolveFromMemoryMap(CrashFrame* frames, int count);

// si_addr means a faulting address only for a fault the kernel reports
// (si_code > 0); for a signal sent by a process the same bytes hold its id.
std::uint64_t faultAddressOf(int signal, const siginfo_t* info)
{
    if (info == nullptr || info->si_code <= 0)
        return 0;
    if (signal != SIGSEGV && signal != SIGBUS && signal != SIGILL && signal != SIGFPE)
        return 0;
    return reinterpret_cast<std::uintptr_t>(info->si_addr);
}

void handleFatalSignal(int signal, siginfo_t* info, void* /*context*/)
{
    void* addresses[kMaxFrames];
    const int count = ::backtrace(addresses, kMaxFrames);
    const std::uint64_t faultAddress = faultAddressOf(signal, info);
    const char* name = signalName(signal);

    if (g_handled == 0) {
        g_handled = 1;
        formatUnixTimeIso8601(nowSeconds(), g_record.timeText, sizeof g_record.timeText);
        g_record.uptime = nowSeconds() - g_startSeconds;
        copyText(g_record.kind, sizeof g_record.kind, "POSIX");
        copyText(g_record.name, sizeof g_record.name, name);
        g_record.code = signal;
        g_record.address = faultAddress;
        const int frames = count < 0 ? 0 : (count > kMaxFrames ? kMaxFrames : count);
        for (int i = 0; i < frames; ++i) {
            g_record.frames[i].returnAddress = reinterpret_cast<std::uintptr_t>(addresses[i]);
            resolveFrameModule(g_record.frames[i]);
        }
        g_record.frameCount = frames;
        resolveFromMemoryMap(g_record.frames, frames);

        const char* preCrash = nullptr;
        if (g_preCrashPath[0] != '\0') {
            const int fd = ::open(g_preCrashPath, O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                const ssize_t n = ::read(fd, g_preCrashText, kPreCrashCapacity - 1);
                ::close(fd);
                if (n >= 1 && n <= static_cast<ssize_t>(kPreCrashCapacity - 2)) {
                    g_preCrashText[n] = '\0';
                    preCrash = g_preCrashText;
                }
            }
        }
        if (g_lastCrashPath[0] != '\0') {
            const std::size_t size = formatCrashArtifact(g_record, preCrash, g_output, kOutputCapacity);
            const int fd = ::open(g_lastCrashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                // An existing file keeps its old mode through O_CREAT; make sure it is private.
                ::fchmod(fd, 0600);
                const ssize_t written = ::write(fd, g_output, size);
                (void)written;
                ::close(fd);
            }
        }
    }
    // The action was reset to the default on entry: returning re-delivers the
    // signal and the process ends by it.
    ::raise(signal);
}

} // namespace

const char* signalName(int signal)
{
    switch (signal) {
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGBUS:
        return "SIGBUS";
    case SIGSEGV:
        return "SIGSEGV";
    default:
        return "SIGNAL";
    }
}

std::size_t formatUnixTimeIso8601(std::int64_t seconds, char* out, std::size_t capacity)
{
    if (out == nullptr || capacity < 23)
        return 0;
    if (seconds < 0)
        seconds = 0;
    const std::int64_t days = seconds / 86400;
    const std::int64_t secondsOfDay = seconds % 86400;
    // Civil-from-days: days counted from 0000-03-01 in 400-year eras.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    auto digits = [](char* at, std::int64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    digits(out, year, 4);
    out[4] = '-';
    digits(out + 5, month, 2);
    out[7] = '-';
    digits(out + 8, day, 2);
    out[10] = 'T';
    digits(out + 11, secondsOfDay / 3600, 2);
    out[13] = ':';
    digits(out + 14, (secondsOfDay / 60) % 60, 2);
    out[16] = ':';
    digits(out + 17, secondsOfDay % 60, 2);
    out[19] = 'Z';
    return 20;
}

bool isEmbeddableJsonObject(const char* text)
{
    if (text == nullptr)
        return false;
    const char* first = text;
    while (*first != '\0' && isBlank(*first))
        ++first;
    if (*first != '{')
        return false;
    const char* last = first + std::strlen(first) - 1;
    while (last > first && isBlank(*last))
        --last;
    return *last == '}' && last != first;
}

std::size_t formatCrashArtifact(const CrashRecord& record, const char* preCrashText, char* out, std::size_t capacity)
{
    Writer w{out, capacity};
    w.raw("{\n\t");
    w.key("schema");
    w.number(1);
    w.raw(",\n\t");
    w.key("ts");
    w.string(record.timeText);
    w.raw(",\n\t");
    w.key("uptimeSeconds");
    w.number(record.uptime);
    w.raw(",\n\t");
    w.key("signal");
    w.raw("{ ");
    w.key("kind");
    w.string(record.kind);
    w.raw(", ");
    w.key("code");
    w.number(record.code);
    w.raw(", ");
    w.key("name");
    w.string(record.name);
    w.raw(", ");
    w.key("address");
    w.address(record.address);
    w.raw(" },\n\t");
    w.key("stack");
    w.put('[');
    const int frames = record.frameCount > kMaxFrames ? kMaxFrames : record.frameCount;
    if (frames <= 0) {
        w.put(']');
    } else {
        for (int i = 0; i < frames; ++i) {
            const CrashFrame& frame = record.frames[i];
            w.raw("\n\t\t{ ");
            w.key("address");
            w.address(frame.returnAddress);
            w.raw(", ");
            w.key("module");
            // The name is NUL-terminated by construction; guard against a full buffer anyway.
            char name[sizeof frame.moduleName];
            std::memcpy(name, frame.moduleName, sizeof name);
            name[sizeof name - 1] = '\0';
            w.string(name);
            w.raw(", ");
            w.key("moduleBase");
            w.address(frame.moduleBase);
            w.raw(" }");
            if (i + 1 < frames)
                w.put(',');
        }
        w.raw("\n\t]");
    }
    if (isEmbeddableJsonObject(preCrashText)) {
        w.raw(",\n\t");
        w.key("preCrash");
        w.raw(preCrashText);
    }
    w.raw("\n}\n");
    return w.count;
}

std::size_t formatCrashArtifact(const CrashRecord& record, char* out, std::size_t capacity)
{
    return formatCrashArtifact(record, nullptr, out, capacity);
}

bool installCrashHandlers()
{
    g_startSeconds = nowSeconds();

    // backtrace() loads the unwinder on its first call, which may allocate;
    // doing that here keeps the handler free of allocation.
    void* warmUp[4];
    (void)::backtrace(warmUp, 4);
    noteLoadedModules();

    bool prepared = false;
    char folder[kPathCapacity];
    if (buildDiagnosticsFolder(folder) && std::strlen(folder) < 1007) {
        std::memcpy(g_folder, folder, kPathCapacity);
        std::memcpy(g_preCrashPath, folder, kPathCapacity);
        std::memcpy(g_lastCrashPath, folder, kPathCapacity);
        prepared = appendPath(g_preCrashPath, "/pre-crash.json") && appendPath(g_lastCrashPath, "/last-crash.json");
        if (!prepared) {
            g_folder[0] = g_preCrashPath[0] = g_lastCrashPath[0] = '\0';
        }
    }

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    for (const int signal : kHandledSignals) {
        struct sigaction action {};
        action.sa_sigaction = &handleFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
    return prepared;
}

const char* preparedDiagnosticsDirectory()
{
    return g_folder;
}

void resolveFrameModule(CrashFrame& frame)
{
    frame.moduleBase = 0;
    frame.moduleName[0] = '\0';
    // Newest first: a library loaded where an unloaded one was wins.
    for (int i = g_moduleCount.load(std::memory_order_acquire) - 1; i >= 0; --i) {
        const ModuleRange& module = g_modules[i];
        if (frame.returnAddress >= module.low && frame.returnAddress < module.high) {
            frame.moduleBase = module.base;
            copyText(frame.moduleName, sizeof frame.moduleName, module.name);
            return;
        }
    }
}

#if defined(__linux__)
namespace {

// The address range of a loaded object's segments; its base is where the
// lowest one starts (the load address of a shared object or a PIE executable).
bool loadedRange(const struct dl_phdr_info* info, ModuleRange& range)
{
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        const std::uint64_t start = info->dlpi_addr + header.p_vaddr;
        low = start < low ? start : low;
        high = start + header.p_memsz > high ? start + header.p_memsz : high;
    }
    if (low >= high)
        return false;
    range.low = low;
    range.high = high;
    range.base = low;
    return true;
}

bool knownRange(const ModuleRange& range)
{
    const int count = g_moduleCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (g_modules[i].low == range.low && g_modules[i].high == range.high)
            return true;
    }
    return false;
}

// The file name of a loaded object as the file system has it; the main
// program is listed without a name.
void moduleFileName(const char* listedName, char* out, std::size_t capacity)
{
    char path[PATH_MAX];
    const char* found = nullptr;
    if (listedName == nullptr || listedName[0] == '\0') {
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            found = path;
        }
    } else if (::realpath(listedName, path) != nullptr) {
        found = path;
    } else {
        found = listedName; // linux-vdso.so.1 has no file
    }
    if (found == nullptr) {
        out[0] = '\0';
        return;
    }
    const char* slash = std::strrchr(found, '/');
    copyText(out, capacity, slash != nullptr ? slash + 1 : found);
}

int noteEachModule(struct dl_phdr_info* info, std::size_t /*size*/, void* /*data*/)
{
    ModuleRange range{};
    if (!loadedRange(info, range) || knownRange(range))
        return 0;
    const int count = g_moduleCount.load(std::memory_order_relaxed);
    if (count >= kMaxModules)
        return 1;
    moduleFileName(info->dlpi_name, range.name, sizeof range.name);
    g_modules[count] = range;
    g_moduleCount.store(count + 1, std::memory_order_release);
    return 0;
}

struct ModuleQuery {
    const char* givenPath;
    const char* canonicalPath;
    bool resolve; // compare each module's resolved path, not only its listed one
    bool matched;
    bool found;
};

// The loader lists a library under the path it was opened with, which is
// most often the one asked about; only when no listed path is, each is
// resolved (a realpath per loaded object, well over a hundred of them).
int findModule(struct dl_phdr_info* info, std::size_t /*size*/, void* data)
{
    auto* query = static_cast<ModuleQuery*>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
        return 0;
    if (query->resolve) {
        char canonical[PATH_MAX];
        if (::realpath(info->dlpi_name, canonical) == nullptr || std::strcmp(canonical, query->canonicalPath) != 0)
            return 0;
    } else if (std::strcmp(info->dlpi_name, query->givenPath) != 0
               && std::strcmp(info->dlpi_name, query->canonicalPath) != 0) {
        return 0;
    }
    ModuleRange range{};
    query->matched = true;
    query->found = loadedRange(info, range) && knownRange(range);
    return 1;
}

std::mutex g_noteMutex;
char g_mapsChunk[8192];

bool hexValue(const char*& p, std::uint64_t& value)
{
    const char* begin = p;
    value = 0;
    for (;; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return p != begin;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct MapsLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    const char* path = nullptr;
};

bool parseMapsLine(const char* p, MapsLine& line)
{
    if (!hexValue(p, line.start) || *p++ != '-' || !hexValue(p, line.end) || *p++ != ' ')
        return false;
    while (*p != '\0' && *p != ' ')
        ++p; // permissions
    if (*p++ != ' ' || !hexValue(p, line.offset))
        return false;
    for (int field = 0; field < 2; ++field) { // device, inode
        while (*p == ' ')
            ++p;
        while (*p != '\0' && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    line.path = p;
    return true;
}

// Walks the kernel's list of mappings for the frames no gathered module
// holds (a library loaded since, such as one Qt loads on demand). Only open,
// read and close are called, and only static storage is used.
void resolveFromMemoryMap(CrashFrame* frames, int count)
{
    bool missing = false;
    for (int i = 0; i < count; ++i)
        missing = missing || frames[i].moduleName[0] == '\0';
    if (!missing)
        return;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static char line[PATH_MAX + 128];
    static char object[sizeof CrashFrame::moduleName];
    std::size_t used = 0;
    std::uint64_t objectBase = 0;
    object[0] = '\0';
    for (;;) {
        const ssize_t n = ::read(fd, g_mapsChunk, sizeof g_mapsChunk);
        if (n <= 0)
            break;
        for (ssize_t k = 0; k < n; ++k) {
            const char c = g_mapsChunk[k];
            if (c != '\n') {
                if (used + 1 < sizeof line)
                    line[used++] = c;
                continue;
            }
            line[used] = '\0';
            used = 0;
            MapsLine mapping;
            if (!parseMapsLine(line, mapping) || mapping.path[0] == '\0')
                continue;
            const char* slash = std::strrchr(mapping.path, '/');
            const char* name = slash != nullptr ? slash + 1 : mapping.path;
            // An object's mappings follow one another, the first at file offset 0.
            if (mapping.offset == 0 || std::strncmp(name, object, sizeof object - 1) != 0) {
                copyText(object, sizeof object, name);
                objectBase = mapping.start - mapping.offset;
            }
            for (int i = 0; i < count; ++i) {
                CrashFrame& frame = frames[i];
                if (frame.moduleName[0] == '\0' && frame.returnAddress >= mapping.start
                    && frame.returnAddress < mapping.end) {
                    copyText(frame.moduleName, sizeof frame.moduleName, object);
                    frame.moduleBase = objectBase;
                }
            }
        }
    }
    ::close(fd);
}

} // namespace
#else
namespace {
void resolveFromMemoryMap(CrashFrame*, int) {}
} // namespace
#endif

void noteLoadedModules()
{
#if defined(__linux__)
    const std::lock_guard<std::mutex> lock(g_noteMutex);
    ::dl_iterate_phdr(&noteEachModule, nullptr);
#endif
}

bool noteLoadedModule(const char* libraryPath)
{
    if (libraryPath == nullptr || libraryPath[0] == '\0')
        return false;
    char canonical[PATH_MAX];
    if (::realpath(libraryPath, canonical) == nullptr)
        return false;
#if defined(__linux__)
    noteLoadedModules();
    ModuleQuery query{libraryPath, canonical, false, false, false};
    ::dl_iterate_phdr(&findModule, &query);
    if (!query.matched) {
        query.resolve = true;
        ::dl_iterate_phdr(&findModule, &query);
    }
    return query.found;
#else
    // Elsewhere the extent of a loaded object is not known here.
    return false;
#endif
}

} // namespace ZOQ::crash
