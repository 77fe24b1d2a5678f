/*
 * Resolves the EditorConfig properties for one file. resolveForPath climbs from the file's folder,
 * reading each ".editorconfig" it finds until one marks itself root, and hands that chain to
 * resolveProperties. resolveProperties applies the chain from the outermost folder inwards, so
 * values from nearer matching sections overwrite earlier ones, and "unset" removes a key. The
 * merged map is then checked key by key into typed fields, while raw keeps every value.
 * resolveIndent turns those fields into a tab-or-space choice and a width.
 */
#include "fileio/EditorConfigResolve.h"
#include "shared/AsciiCase.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>

#include "fileio/EditorConfigGlob.h"
#include "fileio/EditorConfigText.h"
#include "fileio/EditorConfigTransforms.h"
#include "plugin/ILogger.h"

namespace zoq::editorconfig {

namespace fs = std::filesystem;

namespace {

// An optional sign and decimal digits worth at least 1. Values beyond the
// 32-bit range are rejected like any other invalid value.
std::optional<std::int32_t> parsePositiveInt(std::string_view s)
{
    // parseClampedInteger saturates huge inputs, so "99999999999" arrives above the 32-bit maximum
    // and is refused rather than wrapped; "0" and "-3" fail the lower bound.
    const auto value = parseClampedInteger(s);
    if (!value || *value < 1 || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Expects an already lower-cased value; anything but exactly "true" or "false" leaves the property
// empty.
std::optional<bool> parseFlag(std::string_view lower)
{
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    return std::nullopt;
}

std::optional<ConfigFile> readConfig(const fs::path& file, ZOQ::plugin::ILogger* logger)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    // Settings files are small; a huge one is not read into memory at every save.
    const std::uintmax_t size = fs::file_size(file, ec);
    // A failed size query ends the read without logging; only a readable file over the limit is
    // reported.
    if (ec || size > kMaxConfigFileBytes) {
        if (logger && !ec)
            logger->log(ZOQ::plugin::LogLevel::Warning, "EditorConfig: ignoring '" + file.string()
                                                            + "': it is larger than "
                                                            + std::to_string(kMaxConfigFileBytes) + " bytes.");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The buffer is sized from file_size and then shrunk to the bytes actually read, in case the
    // file became shorter in between.
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // A short read sets eof and fail but is kept; only a stream error discards the file.
    if (in.bad())
        return std::nullopt;
    return parse(text);
}

} // namespace

Properties resolveForPath(const fs::path& file, ZOQ::plugin::ILogger* logger)
{
    if (file.empty())
        return {};
    std::vector<ConfigInChain> chain;
    fs::path dir = file.parent_path();
    // For a relative path such as "src/a.cpp" the walk stops once parent_path becomes empty, so
    // folders above the path as written are never read.
    while (!dir.empty()) {
        if (auto config = readConfig(dir / ".editorconfig", logger)) {
            const bool root = config->root;
            chain.push_back(ConfigInChain{dir, root, std::move(config->sections)});
            // A root file is still added to the chain, but nothing above it is read.
            if (root)
                break;
        }
        fs::path parent = dir.parent_path();
        // A filesystem root is its own parent, so without this check the walk would never end.
        if (parent == dir)
            break;
        dir = std::move(parent);
    }
    return resolveProperties(file, chain, logger);
}

Properties resolveProperties(const fs::path& file, const std::vector<ConfigInChain>& chain,
                             ZOQ::plugin::ILogger* logger)
{
    std::map<std::string, std::string> values;
    // Outermost first, so the assignments of nearer files are applied last and win.
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
        const fs::path relative = file.lexically_relative(entry->dir);
        // Skips configs whose folder does not lexically contain the file, such as when the
        // relative path starts with "..".
        if (relative.empty() || *relative.begin() == "..")
            continue;
        const std::string rel = relative.generic_string();
        for (const Section& section : entry->sections) {
            if (!matchGlob(section.glob, rel, logger))
                continue;
            for (const auto& [key, value] : section.properties) {
                // "unset" in any letter case drops an outer value; a nearer file can still assign
                // the key again.
                if (ZOQ::asciiLower(value) == "unset")
                    values.erase(key);
                else
                    values[key] = value;
            }
        }
    }

    Properties p;
    // Invalid values leave the typed field empty but remain in raw. An indent_size of "tab" sets
    // the flag and leaves indentSize empty.
    for (const auto& [key, value] : values) {
        const std::string lower = ZOQ::asciiLower(value);
        if (key == "indent_style") {
            if (lower == "tab" || lower == "space")
                p.indentStyle = lower;
        } else if (key == "indent_size") {
            if (lower == "tab")
                p.indentSizeIsTab = true;
            else
                p.indentSize = parsePositiveInt(lower);
        } else if (key == "tab_width") {
            p.tabWidth = parsePositiveInt(lower);
        } else if (key == "end_of_line") {
            if (parseEol(lower))
                p.endOfLine = lower;
        } else if (key == "charset") {
            if (parseCharset(lower))
                p.charset = lower;
        } else if (key == "trim_trailing_whitespace") {
            p.trimTrailingWhitespace = parseFlag(lower);
        } else if (key == "insert_final_newline") {
            p.insertFinalNewline = parseFlag(lower);
        }
    }
    p.raw = std::move(values);
    return p;
}

std::optional<Indent> resolveIndent(const Properties& p)
{
    Indent indent;
    if (p.indentStyle == "tab") {
        indent.useTabs = true;
        // With tabs the width prefers tab_width, then indent_size, then 4, so indent_size=2 alone
        // gives a width of 2.
        indent.width = p.tabWidth.value_or(p.indentSize.value_or(4));
    } else if (p.indentStyle == "space" || p.indentSize || p.indentSizeIsTab || p.tabWidth) {
        indent.width = p.indentSize.value_or(p.tabWidth.value_or(4));
    } else {
        return std::nullopt;
    }
    if (indent.width < 1)
        indent.width = 4;
    return indent;
}

std::optional<Charset> parseCharset(std::string_view value)
{
    // Lower-cases the value itself, so callers may pass it as written.
    const std::string lower = ZOQ::asciiLower(value);
    if (lower == "utf-8")
        return Charset::Utf8;
    if (lower == "utf-8-bom")
        return Charset::Utf8Bom;
    if (lower == "latin1")
        return Charset::Latin1;
    if (lower == "utf-16le")
        return Charset::Utf16Le;
    if (lower == "utf-16be")
        return Charset::Utf16Be;
    return std::nullopt;
}

} // namespace zoq::editorconfig
