#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading of ".editorconfig" files. Standard library only, so that plug-ins
// can compile it in.
namespace zoq::editorconfig {

// One "[glob]" section: the glob as written between the brackets and its pairs
// in file order (keys lower-cased, values as written; a key may repeat).
struct Section {
    std::string glob;
    std::vector<std::pair<std::string, std::string>> properties;
};

// A parsed file: `root` from the preamble and the sections in file order.
struct ConfigFile {
    bool root = false;
    std::vector<Section> sections;
};

// Parses the text of an ".editorconfig" file; unreadable lines are skipped, so
// it never fails.
ConfigFile parse(std::string_view text);

} // namespace zoq::editorconfig
