// The readers of language server results and the client's handling of any
// message body a server may send, including ranges turned into offsets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "plugins/Ostrevane/wire/LspClient.h"
#include "plugins/Ostrevane/wire/LspTransport.h"
#include "plugins/Ostrevane/wire/Positions.h"
#include "plugins/Ostrevane/wire/ProtocolResults.h"

namespace {

// Drops whatever the client sends and never delivers a payload, so the only server output the
// client sees is the body passed to onIncoming.
class NullTransport final : public ZOQ::lsp::ILspTransport {
public:
    void sendPayload(std::string_view) override {}
    void setOnPayload(std::function<void(std::string)>) override {}
};

// A small document with every kind of line end and multi-byte characters.
constexpr std::string_view kDocument = "int x = ;\r\nconst char* s = \"\xF0\x9F\x98\x80\";\rint \xC3\xA9 = 1;\n";

// Turns a server's range into byte offsets in kDocument and aborts unless the result is ordered
// and ends within the document, whatever line and character numbers the server gave.
void checkRange(const ZOQ::lsp::LspRange& r)
{
    const ZOQ::lsp::LineIndex index(kDocument);
    const auto [start, end] = ZOQ::lsp::byteRangeForLspRange(kDocument, index, r.startLine, r.startCharacter, r.endLine,
                                                             r.endCharacter);
    if (start > end || end > kDocument.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reader; the remaining bytes are the message body.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    namespace lsp = ZOQ::lsp;
    // Remainders 0 to 6 pick one reader each; 7 falls to the client path, e.g. a first byte of
    // 0x0F gives 15 % 8 = 7.
    switch (data[0] % 8) {
    case 0: {
        const lsp::HoverResult hover = lsp::parseHover(text);
        checkRange(hover.range);
        break;
    }
    case 1:
        for (const lsp::Location& location : lsp::parseLocations(text))
            checkRange(location.range);
        break;
    case 2: {
        // The parsed edits are applied to kDocument and the result is discarded; only crashes and
        // sanitizer reports count here.
        const std::string edited = lsp::applyTextEdits(kDocument, lsp::parseFormattingEdits(text));
        (void)edited;
        break;
    }
    case 3:
        for (const lsp::FileEdits& file : lsp::parseWorkspaceEdit(text).files)
            (void)lsp::applyTextEdits(kDocument, file.edits);
        break;
    case 4:
        for (const lsp::CompletionEntry& entry : lsp::parseCompletion(text)) {
            // Every completion entry that is kept must have text to insert.
            if (entry.insertText.empty())
                std::abort();
        }
        break;
    case 5: {
        const lsp::SignatureHelpResult help = lsp::parseSignatureHelp(text);
        // The active parameter must be a non-negative, ordered span inside the label: start 4 and
        // end 9 need a label of at least 9 bytes.
        if (help.activeParameterStart < 0 || help.activeParameterStart > help.activeParameterEnd
            || std::size_t(help.activeParameterEnd) > help.label.size())
            std::abort();
        break;
    }
    case 6:
        for (const lsp::SymbolEntry& symbol : lsp::parseSymbols(text))
            checkRange(symbol.range);
        break;
    default: {
        NullTransport transport;
        lsp::LspClient client(transport);
        // Diagnostics the client publishes from the body get the same range check as the readers'
        // results.
        client.onDiagnostics = [](const std::string&, std::vector<lsp::LspDiagnostic> diagnostics) {
            for (const lsp::LspDiagnostic& d : diagnostics)
                checkRange(d.range);
        };
        client.onServerMessage = [](int, const std::string&) {};
        client.start({}, {});
        // One hover request is made before the body arrives, so a response in the input can meet a
        // pending request as well as unsolicited messages.
        client.hover("file:///a", 0, 0, [](lsp::HoverResult) {});
        client.onIncoming(text);
        // Runs the timeout path over whatever requests the body left unanswered.
        client.expireTimedOutRequests();
        break;
    }
    }
    return 0;
}
