// The capabilities a language server advertises in its initialize answer, and
// the command gating that reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugins/Ostrevane/status/LspCommands.h"
#include "plugins/Ostrevane/status/ServerCapabilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace lsp = ZOQ::lsp;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lsp::DocumentServerStatus status;
    // The status is marked tracked and Ready so that the server's state holds no command back;
    // only the capabilities parsed from the input change between runs.
    status.tracked = true;
    status.state = lsp::ServerState::Ready;
    status.capabilities = lsp::parseCapabilities(text);
    lsp::ContextMenuFacts facts;
    facts.applicable = true;
    facts.status = status;
    const auto commands = lsp::contextMenuCommands(facts);
    // The context menu may offer at most four commands, whatever the server advertises.
    if (commands.size() > 4)
        std::abort();
    for (const lsp::LspCommand command : commands) {
        // Each command the menu offers must also pass commandEnabled for the same status, so the
        // menu and the gating never disagree.
        if (!lsp::commandEnabled(command, status))
            std::abort();
    }
    return 0;
}
