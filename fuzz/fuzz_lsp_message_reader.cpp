// The language server message reader over arbitrary server output. The
// first byte picks the chunk size the bytes arrive in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugins/Ostrevane/wire/MessageFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = std::size_t(data[0] % 64) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ZOQ::lsp::MessageReader reader;
    std::size_t delivered = 0;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        reader.feed(bytes.substr(at, chunk));
        while (auto body = reader.next()) {
            delivered += body->size();
            if (body->size() > ZOQ::lsp::MessageReader::kMaxBody)
                std::abort();
        }
        // What is held never exceeds what came in, and a fault holds nothing.
        if (reader.pendingBytes() + delivered > bytes.size()
            || (reader.fault() != ZOQ::lsp::MessageReader::Fault::None && reader.pendingBytes() != 0))
            std::abort();
    }
    return 0;
}
