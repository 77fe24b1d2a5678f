#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plugins/Ostrevane/providers/LspProviderRequests.h"

namespace lsptest {

// Keeps every request with its callback, as a manager waiting for its
// server would; the test answers them, or drops them as a stopped server does.
class FakeProviderManager final : public ZOQ::lsp::ILspProviderRequests {
public:
    struct Completion {
        std::uint64_t doc = 0;
        std::int64_t offset = 0;
        std::function<void(std::vector<ZOQ::lsp::CompletionEntry>)> reply;
    };

    std::vector<std::string> calls;
    std::vector<std::function<void(std::string)>> hovers;
    std::vector<std::function<void(ZOQ::lsp::SignatureHelpResult)>> signatures;
    std::vector<std::function<void(std::vector<ZOQ::plugin::SymbolInfo>)>> symbols;
    std::vector<Completion> completions;
    // Answers completion requests before returning, with these entries.
    bool answerAtOnce = false;
    std::vector<ZOQ::lsp::CompletionEntry> immediateEntries;

    void requestHover(std::uint64_t doc, std::int64_t offset, std::function<void(std::string)> reply) override
    {
        calls.push_back("hover " + std::to_string(doc) + ' ' + std::to_string(offset));
        hovers.push_back(std::move(reply));
    }
    void requestSignatureHelp(std::uint64_t doc, std::int64_t offset,
                              std::function<void(ZOQ::lsp::SignatureHelpResult)> reply) override
    {
        calls.push_back("signature " + std::to_string(doc) + ' ' + std::to_string(offset));
        signatures.push_back(std::move(reply));
    }
    void requestDocumentSymbols(std::uint64_t doc,
                                std::function<void(std::vector<ZOQ::plugin::SymbolInfo>)> reply) override
    {
        calls.push_back("documentSymbols " + std::to_string(doc));
        symbols.push_back(std::move(reply));
    }
    void requestWorkspaceSymbols(const std::string& query,
                                 std::function<void(std::vector<ZOQ::plugin::SymbolInfo>)> reply) override
    {
        calls.push_back("workspaceSymbols " + query);
        symbols.push_back(std::move(reply));
    }
    void requestCompletion(std::uint64_t doc, std::int64_t offset,
                           std::function<void(std::vector<ZOQ::lsp::CompletionEntry>)> reply) override
    {
        calls.push_back("completion " + std::to_string(doc) + ' ' + std::to_string(offset));
        if (answerAtOnce) {
            reply(immediateEntries);
            return;
        }
        completions.push_back({doc, offset, std::move(reply)});
    }

    // The oldest outstanding completion request answers and is gone.
    void answerCompletion(std::vector<ZOQ::lsp::CompletionEntry> entries)
    {
        Completion first = std::move(completions.front());
        completions.erase(completions.begin());
        first.reply(std::move(entries));
    }
    // The server went away: its requests are dropped without an answer.
    void dropCompletions() { completions.clear(); }
};

inline ZOQ::lsp::CompletionEntry entry(std::string label, std::string insertText, std::string detail = {})
{
    ZOQ::lsp::CompletionEntry e;
    e.label = std::move(label);
    e.insertText = std::move(insertText);
    e.detail = std::move(detail);
    e.kind = 6; // the server's own kind, which the host does not use
    return e;
}

} // namespace lsptest
