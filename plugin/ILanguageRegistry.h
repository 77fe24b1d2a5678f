/*
 * Declares how plug-ins see and add syntax-colouring languages: availableLanguages lists each
 * language's id and display name, languageFor and setLanguageFor read and set a document's
 * language by id, autoDetectFor requests detection for a document, and registerLanguage adds a
 * LanguageDefinition and returns a token.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct LanguageSummary {
    std::string id;
    std::string name;
};

struct KeywordGroup {
    std::string group;
    std::string words;
};

struct LanguageDefinition {
    std::string id; // required
    std::string name;
    std::string lexer; // Lexilla lexer name; required
    std::vector<std::string> extensions;
    std::vector<std::string> filenames;
    std::vector<std::string> firstLine; // patterns matched against a file's first line
    // Each group pairs a keyword-set name with its words held in one string.
    std::vector<KeywordGroup> keywords;
    std::map<std::string, std::string> styles; // lexer style name to category name
};

// The tag gives LanguageToken its own type, apart from the other BasicToken types.
struct LanguageTokenTag {};
using LanguageToken = BasicToken<LanguageTokenTag>;

class ILanguageRegistry {
public:
    virtual ~ILanguageRegistry() = default;
    virtual std::vector<LanguageSummary> availableLanguages() const = 0;
    virtual std::string languageFor(std::uint64_t doc) const = 0;
    virtual bool setLanguageFor(std::uint64_t doc, std::string_view languageId) = 0;
    virtual bool autoDetectFor(std::uint64_t doc) = 0;
    virtual LanguageToken registerLanguage(LanguageDefinition const& definition) = 0;
};

} // namespace ZOQ::plugin
