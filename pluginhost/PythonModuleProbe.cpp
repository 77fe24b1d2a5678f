/*
 * Decides whether a Python source file declares a top-level register function: it reads the whole
 * file into memory and tests each line in turn with declaresRegister until one matches.
 */
#include "pluginhost/PythonModuleProbe.h"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace ZOQ::plugin_host::detail {
namespace {

constexpr std::uintmax_t kMaxModuleSize = 4194304;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Matches only from the first column, so an indented def is not counted; "def  register (self):"
// matches, "define register(" fails because the character after "def" is not a blank, and "def
// registered(" fails because only blanks may come between "register" and "(".
bool declaresRegister(std::string_view line)
{
    constexpr std::string_view def = "def";
    constexpr std::string_view word = "register";
    if (!line.starts_with(def))
        return false;
    std::size_t i = def.size();
    if (i >= line.size() || !isBlank(line[i]))
        return false;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (line.substr(i, word.size()) != word)
        return false;
    i += word.size();
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return i < line.size() && line[i] == '(';
}

} // namespace

std::optional<LibraryProbe> probePythonModule(std::filesystem::path const& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::uintmax_t const size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxModuleSize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || (size > 0 && !in.read(text.data(), static_cast<std::streamsize>(size))))
        return std::nullopt;

    LibraryProbe probe;
    std::string_view rest(text);
    // Stops at the first matching line; a last line with no newline is still tested, because find
    // gives npos and substr then takes the rest.
    while (!probe.valid) {
        std::size_t const end = rest.find('\n');
        probe.valid = declaresRegister(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return probe;
}

} // namespace ZOQ::plugin_host::detail
