/*
 * Plain value types that describe one language definition: file matching (extensions, file names,
 * first-line patterns), keyword groups, style-to-category mapping, bracket and block pairs, and
 * optional indentation. They carry defaulted equality, so two definitions compare member by
 * member. LoadDiagnostics collects the messages and counts of a loading run.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/EditorTypes.h"

namespace ZOQ::syntax {

// A block construct: an opening word, optional middle words and a closing word.
struct BlockPair {
    std::string open;
    std::vector<std::string> middle;
    std::string close;

    friend bool operator==(const BlockPair&, const BlockPair&) = default;
};

struct IndentSpec {
    enum class Style : std::int32_t { Tabs = 0, Spaces = 1, Auto = 2 };
    Style style = Style::Spaces;
    // Defaults to 4 spaces; the JSON loader clamps width to 1..16.
    std::int32_t width = 4;

    friend bool operator==(const IndentSpec&, const IndentSpec&) = default;
};

// One language definition ("colorizer").
struct ColorizerDefinition {
    std::string id;
    std::string name;
    std::string lexer;
    std::vector<std::string> extensions;
    std::vector<std::string> filenames;
    std::vector<std::string> firstLine;
    // Ordered pairs of group name and its word list as one string, kept in the order read.
    std::vector<std::pair<std::string, std::string>> keywords;
    std::map<std::string, plugin::SyntaxCategory> styles;
    bool tagMatch = false;
    bool pairsCaseSensitive = true;
    std::vector<BlockPair> blockPairs;
    // Empty when the source gave no valid indent block, which is distinct from an explicit
    // default.
    std::optional<IndentSpec> indent;

    friend bool operator==(const ColorizerDefinition&, const ColorizerDefinition&) = default;
};

// The report of one loading run: messages in order, and counts of what loaded.
struct LoadDiagnostics {
    std::vector<std::string> messages;
    std::int32_t colorizers = 0;
    std::int32_t themes = 0;
};

} // namespace ZOQ::syntax
