#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/EditorConfigFile.h"

namespace ZOQ::plugin {
class ILogger;
}

namespace zoq::editorconfig {

// One ".editorconfig" file found on the way up from a document: its folder and content.
struct ConfigInChain {
    std::filesystem::path dir;
    bool root = false;
    std::vector<Section> sections;
};

// The properties that apply to one file. Typed fields are set only from valid
// values; `raw` keeps every resolved key with its value as written.
struct Properties {
    std::optional<std::string> indentStyle; // "tab" or "space"
    std::optional<std::int32_t> indentSize; // at least 1
    bool indentSizeIsTab = false;
    std::optional<std::int32_t> tabWidth; // at least 1
    std::optional<std::string> endOfLine; // "lf", "cr" or "crlf"
    std::optional<std::string> charset;   // "utf-8", "utf-8-bom", "latin1", "utf-16le", "utf-16be"
    std::optional<bool> trimTrailingWhitespace;
    std::optional<bool> insertFinalNewline;
    std::map<std::string, std::string> raw;
};

enum class Charset : std::int32_t { Utf8 = 0, Utf8Bom = 1, Latin1 = 2, Utf16Le = 3, Utf16Be = 4 };

struct Indent {
    bool useTabs = false;
    int width = 4;
};

// A ".editorconfig" larger than this is ignored (and logged), not read.
inline constexpr std::uintmax_t kMaxConfigFileBytes = 1024 * 1024;

// Walks from the file's folder (as written, neither absolute nor canonical)
// upwards to the first file whose preamble sets root = true, then resolves.
// Bad section globs are logged through `logger` when given.
Properties resolveForPath(const std::filesystem::path& file, ZOQ::plugin::ILogger* logger = nullptr);

// `chain` is ordered from the file's own folder outwards; nearer files win.
Properties resolveProperties(const std::filesystem::path& file, const std::vector<ConfigInChain>& chain,
                             ZOQ::plugin::ILogger* logger = nullptr);

// The indentation the properties ask for, or nothing when they say nothing about it.
std::optional<Indent> resolveIndent(const Properties& properties);

std::optional<Charset> parseCharset(std::string_view value);

} // namespace zoq::editorconfig
