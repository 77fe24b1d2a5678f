// What another process of the same user sends the running instance: frames cut
// off a stream, their envelopes and the forward of files to open.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "shell/SingleInstance.h"
#include "shell/SingleInstanceProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZOQ::single_instance;
    QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray body;
    while (takeFrame(buffer, body) == FrameStatus::Complete) {
        if (const auto envelope = decodeEnvelope(body)) {
            decodeHandshakePayload(envelope->payload);
            decodeAckPayload(envelope->payload);
            if (const auto forward = decodeForwardPayload(envelope->payload))
                optionsFromForward(*forward);
        }
    }
    return 0;
}
