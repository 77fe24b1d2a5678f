// What a later launch (or any local program of the same user) sends the
// running instance over its socket: frames as they arrive in chunks, then
// every message decoder over each complete body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "shell/SingleInstance.h"
#include "shell/SingleInstanceProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZOQ::single_instance;
    if (size == 0)
        return 0;
    const qsizetype chunk = qsizetype(data[0] % 32) + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QByteArray buffer;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        buffer.append(bytes.mid(at, chunk));
        QByteArray body;
        FrameStatus status;
        while ((status = takeFrame(buffer, body)) == FrameStatus::Complete) {
            if (const auto envelope = decodeEnvelope(body)) {
                decodeHandshakePayload(envelope->payload);
                decodeAckPayload(envelope->payload);
                if (const auto forward = decodeForwardPayload(envelope->payload))
                    optionsFromForward(*forward);
            }
        }
        if (status == FrameStatus::Oversized && !buffer.isEmpty())
            std::abort();
    }
    return 0;
}
