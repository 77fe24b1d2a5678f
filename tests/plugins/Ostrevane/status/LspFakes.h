#pragma once

// What the language server status and provider tests share: an editor service
// that knows which documents are read-only and records completion requests,
// and a language server manager that records what it is asked and answers
// when the test says so.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plugins/Ostrevane/status/LspDocumentActions.h"
#include "support/StubEditorService.h"

namespace lsptest {

using namespace ZOQ::plugin;

class FakeEditorService final : public ZOQ::test::StubEditorService {
public:
    std::set<std::uint64_t> readOnlyDocuments;
    std::vector<std::uint64_t> completionTriggers;

    bool isReadOnly(std::uint64_t doc) const override { return readOnlyDocuments.count(doc) != 0; }
    void triggerCompletion(std::uint64_t doc) override { completionTriggers.push_back(doc); }
};

// Records each action as "goToDefinitionAt 7 42" and answers statuses from a table.
class FakeDocumentActions final : public ZOQ::lsp::ILspDocumentActions {
public:
    std::map<std::uint64_t, ZOQ::lsp::DocumentServerStatus> statuses;
    std::vector<std::string> calls;

    ZOQ::lsp::DocumentServerStatus statusForDocument(std::uint64_t doc) const override
    {
        const auto it = statuses.find(doc);
        return it == statuses.end() ? ZOQ::lsp::DocumentServerStatus{} : it->second;
    }
    void goToDefinitionAt(std::uint64_t doc, std::int64_t offset) override { record("goToDefinitionAt", doc, offset); }
    void findReferencesAt(std::uint64_t doc, std::int64_t offset) override { record("findReferencesAt", doc, offset); }
    void renameAt(std::uint64_t doc, std::int64_t offset) override { record("renameAt", doc, offset); }
    void formatDocument(std::uint64_t doc) override { calls.push_back("formatDocument " + std::to_string(doc)); }

private:
    void record(const char* what, std::uint64_t doc, std::int64_t offset)
    {
        calls.push_back(std::string(what) + ' ' + std::to_string(doc) + ' ' + std::to_string(offset));
    }
};

// A running server that said nothing about its capabilities.
inline ZOQ::lsp::DocumentServerStatus readyStatus()
{
    ZOQ::lsp::DocumentServerStatus status;
    status.tracked = true;
    status.state = ZOQ::lsp::ServerState::Ready;
    return status;
}

} // namespace lsptest
