// Converts the line ends of a generated file (500 MB by default) with the
// line-ending engine of the EOL Conversion plug-in, beside dos2unix and
// unix2dos on the same file in the same run. Each side runs as a child
// process that reads the file, converts it and writes the result, measured
// from outside (wall and CPU time, peak); ours streams the file through the
// engine in chunks as the peers do. Prints the times and the ratios.
//   bench_eol_conversion [megabytes, default 500]
//   bench_eol_conversion --convert <in> <out> <lf|crlf>   (the measured child)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "MeasuredRun.h"
#include "plugins/Wrenfallow/engine/Eol.h"

namespace {

namespace fs = std::filesystem;

// Streams the file through the engine in chunks of 4 MB, as the peers
// stream theirs; a CR at the end of a chunk waits for the next one, so a
// CR LF split between two chunks stays one break.
int convertFile(const char* in, const char* out, const char* target)
{
    const zoq::eol::Target to = std::strcmp(target, "crlf") == 0 ? zoq::eol::Target::Windows : zoq::eol::Target::Linux;
    std::FILE* input = std::fopen(in, "rb");
    std::FILE* output = std::fopen(out, "wb");
    if (!input || !output)
        return 2;
    constexpr std::size_t kChunk = 4u << 20;
    std::string chunk(kChunk + 1, '\0');
    std::size_t carried = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data() + carried, 1, kChunk, input);
        std::size_t size = carried + got;
        if (size == 0)
            break;
        carried = 0;
        if (got != 0 && chunk[size - 1] == '\r') {
            carried = 1;
            --size;
        }
        const std::string converted = zoq::eol::convert(std::string_view(chunk.data(), size), to);
        if (std::fwrite(converted.data(), 1, converted.size(), output) != converted.size())
            return 3;
        if (carried)
            chunk[0] = '\r';
        if (got == 0)
            break;
    }
    std::fclose(input);
    return std::fclose(output) == 0 ? 0 : 3;
}

// Lines of 20 to 120 printable bytes, each ending in CR LF.
void writeCrlfFile(const fs::path& path, std::size_t megabytes)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> length(20, 120);
    std::uniform_int_distribution<int> letter(32, 126);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string chunk;
    std::size_t written = 0;
    const std::size_t total = megabytes * 1024 * 1024;
    while (written < total) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            const int n = length(random);
            for (int i = 0; i < n; ++i)
                chunk.push_back(char(letter(random)));
            chunk += "\r\n";
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += chunk.size();
    }
}

bool sameFiles(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

void report(const char* what, const bench::Measured& ours, const bench::Measured& peer, const char* peerName)
{
    std::printf("%-14s ours %6.2f s wall %6.2f s CPU %7.0f MB | %-9s %6.2f s wall %6.2f s CPU %7.0f MB | "
                "ratio wall %.2f, CPU %.2f\n",
                what, ours.seconds, ours.cpuSeconds, ours.peakMegabytes, peerName, peer.seconds, peer.cpuSeconds,
                peer.peakMegabytes, ours.seconds / peer.seconds, ours.cpuSeconds / peer.cpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--convert") == 0)
        return convertFile(argv[2], argv[3], argv[4]);
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
    const fs::path folder = fs::temp_directory_path() / ("bench_eol_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path crlf = folder / "crlf.txt";
    writeCrlfFile(crlf, megabytes);
    std::printf("%zu MB file of CR LF lines; the machine is shared, so CPU time is the steadier figure.\n", megabytes);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path sink = folder / "stdout";

    const fs::path oursLf = folder / "ours_lf.txt";
    const fs::path peerLf = folder / "peer_lf.txt";
    const bench::Measured toLf = bench::runMeasured({self, "--convert", crlf.string(), oursLf.string(), "lf"}, sink);
    const bench::Measured dos2unix = bench::runMeasured({"dos2unix", "-q", "-n", crlf.string(), peerLf.string()}, sink);
    if (!toLf.ok || !dos2unix.ok) {
        std::fprintf(stderr, "a run failed (ours %d, dos2unix %d)\n", toLf.exitCode, dos2unix.exitCode);
        return 1;
    }
    report("CR LF to LF", toLf, dos2unix, "dos2unix");
    std::printf("  same output: %s\n", sameFiles(oursLf, peerLf) ? "yes" : "NO");

    const fs::path oursCrlf = folder / "ours_crlf.txt";
    const fs::path peerCrlf = folder / "peer_crlf.txt";
    const bench::Measured toCrlf = bench::runMeasured({self, "--convert", peerLf.string(), oursCrlf.string(), "crlf"},
                                                      sink);
    const bench::Measured unix2dos = bench::runMeasured({"unix2dos", "-q", "-n", peerLf.string(), peerCrlf.string()},
                                                        sink);
    if (!toCrlf.ok || !unix2dos.ok) {
        std::fprintf(stderr, "a run failed (ours %d, unix2dos %d)\n", toCrlf.exitCode, unix2dos.exitCode);
        return 1;
    }
    report("LF to CR LF", toCrlf, unix2dos, "unix2dos");
    std::printf("  same output: %s\n", sameFiles(oursCrlf, peerCrlf) ? "yes" : "NO");
    fs::remove_all(folder);
    return 0;
}
