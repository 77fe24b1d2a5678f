#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file types the association page offers, grouped into categories and
// languages, and the canonical form of an extension (a "." and lower case).
// Titles, names and descriptions are source texts of the translation context
// "ZOQ::fileassoc::Catalog"; extensions are never translated.
namespace ZOQ::fileassoc {

struct CatalogExtension {
    std::string extension;
    std::string description;
};

struct CatalogLanguage {
    std::string id;
    std::string name;
    std::vector<CatalogExtension> extensions;
};

struct CatalogCategory {
    std::string id;
    std::string title;
    std::vector<CatalogLanguage> languages;
};

// A fresh copy on every call, in display order.
std::vector<CatalogCategory> builtinCatalog();

// Trims C white space, drops one leading dot, accepts ASCII letters, digits
// and "+-_~", and lower-cases; nothing for anything else.
std::optional<std::string> normalizeExtension(std::string_view text);

} // namespace ZOQ::fileassoc
