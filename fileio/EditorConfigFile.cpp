#include "fileio/EditorConfigFile.h"
#include "shared/AsciiCase.h"

#include "fileio/EditorConfigText.h"

namespace zoq::editorconfig {

ConfigFile parse(std::string_view text)
{
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    ConfigFile config;
    Section* current = nullptr;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);

        line = trimBlanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            config.sections.push_back(Section{std::string(line.substr(1, line.size() - 2)), {}});
            current = &config.sections.back();
            continue;
        }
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
