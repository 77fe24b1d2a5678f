#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct CompletionRequest {
    std::uint64_t doc = 0;
    std::string prefix;        // the word part before the caret
    std::int64_t position = 0; // caret byte offset
    std::string languageId;
    bool manual = false; // the user asked explicitly
};

// kind: 1 keyword, 2 word, 3 symbol, 4 snippet, any other value plain.
struct CompletionItem {
    std::string text;
    std::string detail;
    int kind = 0;
};

// Answers synchronously on the GUI thread.
class ICompletionProvider {
public:
    virtual ~ICompletionProvider() = default;
    virtual std::vector<CompletionItem> complete(CompletionRequest const& request) = 0;
};

struct CompletionProviderTokenTag {};
using CompletionProviderToken = BasicToken<CompletionProviderTokenTag>;

class ICompletionRegistry {
public:
    virtual ~ICompletionRegistry() = default;
    // The provider is borrowed and must outlive the token.
    virtual CompletionProviderToken registerProvider(ICompletionProvider& provider) = 0;
};

} // namespace ZOQ::plugin
