#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>

class QIODevice;
class QJsonObject;
class QLocalSocket;

namespace ZOQ::single_instance {

// Frames are a 4-byte big-endian body length followed by the UTF-8 JSON envelope
// {"protocol":1,"type":...,"payload":{...}}.
constexpr std::uint32_t maxFrameBytes = 16u * 1024u * 1024u;
constexpr int protocolVersion = 1;

struct Handshake {
    std::int32_t clientProtocol = protocolVersion;
    QByteArray clientVersion;
    QByteArray clientPid;
    QByteArray clientLaunchTime;
};

struct Ack {
    std::int32_t serverProtocol = protocolVersion;
    bool accepted = false;
    QByteArray reason;
};

struct ForwardedFile {
    QByteArray filePath;
    std::int32_t line = -1;
    std::int32_t column = -1;
};

struct Forward {
    QByteArray cwd;
    std::vector<QByteArray> rawArgv;
    std::vector<ForwardedFile> files;
    bool raise = true;
    bool readOnly = false;
};

enum class MessageType { Unrecognised = 0, Handshake = 1, Ack = 2, Forward = 3, Activate = 4 };

struct Envelope {
    MessageType type = MessageType::Unrecognised;
    std::int32_t protocol = 0;
    QByteArray typeName;
    QByteArray payload; // compact JSON text of the payload object
};

enum class FrameStatus { Incomplete, Complete, Oversized };

QByteArray frame(const QByteArray& body);
// Takes one complete frame off the front of the buffer. An announced length above
// maxFrameBytes empties the buffer (Oversized).
FrameStatus takeFrame(QByteArray& buffer, QByteArray& body);
bool tryReadFrame(QByteArray& buffer, QByteArray& body);

QByteArray encodeHandshake(const Handshake& handshake);
QByteArray encodeAck(const Ack& ack);
QByteArray encodeForward(const Forward& forward);
QByteArray encodeActivate();

std::optional<Envelope> decodeEnvelope(const QByteArray& text);
std::optional<Handshake> decodeHandshakePayload(const QByteArray& text);
std::optional<Ack> decodeAckPayload(const QByteArray& text);
std::optional<Forward> decodeForwardPayload(const QByteArray& text);

// Blocking helpers for the launching side, which has no event loop running yet.
bool writeFrame(QIODevice& device, const QByteArray& body);
bool readFrame(QLocalSocket& socket, QByteArray& buffer, QByteArray& body, int timeoutMs);

namespace detail {
std::int32_t intField(const QJsonObject& object, const char* key, std::int32_t defaultValue);
bool boolField(const QJsonObject& object, const char* key, bool defaultValue);
QByteArray stringField(const QJsonObject& object, const char* key);
} // namespace detail

} // namespace ZOQ::single_instance
