#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

// A tab stop, relative to SnippetInsert::replaceStart.
struct SnippetFieldRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

struct SnippetInsert {
    std::int64_t replaceStart = 0;
    std::int64_t replaceLength = 0; // 0 inserts
    std::string text;
    std::vector<SnippetFieldRange> fields; // in visiting order
    std::int64_t exitOffset = 0;           // caret after the last field, from replaceStart
};

// Implemented by plug-ins: the expansion of the trigger word before the caret.
class ISnippetExpansionProvider {
public:
    virtual ~ISnippetExpansionProvider() = default;
    virtual std::optional<SnippetInsert> expansionAt(std::uint64_t doc) = 0;
};

struct SnippetProviderTokenTag {};
using SnippetProviderToken = BasicToken<SnippetProviderTokenTag>;

class ISnippetSessionService {
public:
    virtual ~ISnippetSessionService() = default;
    // The provider is borrowed and must outlive the token.
    virtual SnippetProviderToken registerExpansionProvider(ISnippetExpansionProvider& provider) = 0;
    virtual bool beginSession(std::uint64_t doc, SnippetInsert const& insert) = 0;
    virtual bool expandAtCaret(std::uint64_t doc) = 0;
    virtual bool sessionActive(std::uint64_t doc) const = 0;
};

} // namespace ZOQ::plugin
