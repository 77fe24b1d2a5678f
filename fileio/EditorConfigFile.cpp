#include "fileio/EditorConfigFile.h"
#include "shared/AsciiCase.h"

#include "fileio/EditorConfigText.h"

#include <optional>

namespace zoq::editorconfig {

namespace {

// The glob of a section header line, as the reference EditorConfig reader
// takes it: up to the last "]" before a comment, where a comment is a "#" or
// ";" after a blank ("[*.py] # python" is the section "*.py"). Nothing when
// the line is no header.
std::optional<std::string_view> headerGlob(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if ((line[i] == '#' || line[i] == ';') && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
            line = line.substr(0, i);
            break;
        }
    }
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return line.substr(1, close - 1);
}

} // namespace

ConfigFile parse(std::string_view text)
{
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    ConfigFile config;
    Section* current = nullptr;
    bool inBrokenHeader = false; // a "[" line without its "]": its pairs belong to no section
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);

        line = trimBlanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (const std::optional<std::string_view> glob = headerGlob(line)) {
            config.sections.push_back(Section{std::string(*glob), {}});
            current = &config.sections.back();
            inBrokenHeader = false;
            continue;
        }
        if (line.front() == '[') {
            current = nullptr;
            inBrokenHeader = true;
            continue;
        }
        if (inBrokenHeader)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string key = ZOQ::asciiLower(trimBlanks(line.substr(0, eq)));
        if (key.empty())
            continue;
        std::string value(trimBlanks(line.substr(eq + 1)));
        if (current) {
            current->properties.emplace_back(std::move(key), std::move(value));
        } else if (key == "root") {
            // Only `root` means anything before the first section; the last one wins.
            config.root = ZOQ::asciiLower(value) == "true";
        }
    }
    return config;
}

} // namespace zoq::editorconfig
