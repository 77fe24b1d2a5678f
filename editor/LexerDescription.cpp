/*
 * Builds a LexerDescription by creating the named Lexilla lexer and collecting its style numbers
 * by name, falling back to the built-in style table when the lexer names none. It then adds
 * shorter alias names and numbers the newline-separated keyword-set descriptions. The lexer is
 * held by a unique_ptr whose deleter calls Release, so it is freed on every return path.
 */
#include "editor/LexerDescription.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// ILexer.h must come before Lexilla.h, which only forward-declares ILexer5.
#include "ILexer.h"
#include "Lexilla.h"

#include "editor/BuiltinLexerStyles.h"

namespace ZOQ {
namespace {

struct LexerReleaser {
    void operator()(Scintilla::ILexer5* lexer) const
    {
        if (lexer)
            lexer->Release();
    }
};

// Iterates a snapshot because emplace inserts into the map being read; emplace never overwrites,
// so an existing name always beats an alias. Example: SCE_C_COMMENT gains C_COMMENT and, if no
// other style shares it, COMMENT.
void addAliases(std::map<std::string, std::int32_t>& styles)
{
    const std::vector<std::pair<std::string, std::int32_t>> snapshot(styles.begin(), styles.end());
    auto longAlias = [](const std::string& name) { return name.rfind("SCE_", 0) == 0 ? name.substr(4) : name; };
    auto shortAlias = [](const std::string& longName) {
        const auto underscore = longName.find('_');
        return underscore == std::string::npos ? std::string() : longName.substr(underscore + 1);
    };
    // Short aliases are counted first, so a short name that two styles would produce, such as
    // COMMENT from both C_COMMENT and CSS_COMMENT, is added for neither.
    std::unordered_map<std::string, int> shortCount;
    for (const auto& [name, number] : snapshot) {
        const auto alias = shortAlias(longAlias(name));
        if (!alias.empty())
            ++shortCount[alias];
    }
    for (const auto& [name, number] : snapshot) {
        const auto longName = longAlias(name);
        styles.emplace(longName, number);
        const auto alias = shortAlias(longName);
        if (!alias.empty() && shortCount[alias] == 1)
            styles.emplace(alias, number);
    }
}

} // namespace

std::optional<LexerDescription> describeLexer(std::string_view lexerName)
{
    const std::string name(lexerName);
    std::unique_ptr<Scintilla::ILexer5, LexerReleaser> lexer(CreateLexer(name.c_str()));
    if (!lexer)
        return std::nullopt;

    LexerDescription description;
    description.lexer = name;
    auto& styles = description.styleMap.styles;
    const int named = lexer->NamedStyles();
    // Unnamed styles (null or empty names) are skipped, so their numbers get no entry.
    for (int i = 0; i < named; ++i) {
        const char* styleName = lexer->NameOfStyle(i);
        if (styleName && *styleName)
            styles.emplace(styleName, i);
    }
    // Most lexers of this Lexilla release name no styles: describe them from
    // the style constants of the public header, so definitions can use names.
    if (styles.empty()) {
        for (const auto& builtin : editor::builtinLexerStyles(lexer->GetIdentifier()))
            styles.emplace(std::string(builtin.name), builtin.style);
    }
    addAliases(styles);

    // The index advances for every piece, including empty ones, so each set keeps its position:
    // "a\n\nb" gives a = 0 and b = 2.
    if (const char* sets = lexer->DescribeWordListSets()) {
        const std::string_view text(sets);
        std::int32_t index = 0;
        std::size_t begin = 0;
        while (true) {
            const auto end = text.find('\n', begin);
            const auto piece = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
            if (!piece.empty())
                description.styleMap.keywordSets.emplace(std::string(piece), index);
            if (end == std::string_view::npos)
                break;
            begin = end + 1;
            ++index;
        }
    }
    return description;
}

} // namespace ZOQ
