/*
 * Encodes and decodes the length-prefixed JSON messages that a launching process and a running
 * instance exchange over a local socket. An encode function wraps a payload object in an envelope
 * with the protocol version and a type name and serialises it as compact JSON, and frame puts the
 * body's 32-bit big-endian length in front. On receipt, takeFrame peels one body off a buffer that
 * collects socket bytes. decodeEnvelope reads the protocol and type and turns the payload back
 * into compact text, and the matching decode...Payload function builds a struct from that text,
 * filling absent or mistyped fields with defaults. writeFrame and readFrame do the socket work
 * with blocking waits bounded by timeouts.
 */
#include "shell/SingleInstanceProtocol.h"

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace ZOQ::single_instance {

namespace {

// Milliseconds writeFrame waits for queued bytes to leave the device before it falls back to
// checking whether anything is still pending.
constexpr int sendTimeoutMs = 400;

QJsonObject makeEnvelope(const char* typeName, const QJsonObject& payload)
{
    QJsonObject envelope;
    envelope.insert(QStringLiteral("protocol"), protocolVersion);
    envelope.insert(QStringLiteral("type"), QString::fromLatin1(typeName));
    envelope.insert(QStringLiteral("payload"), payload);
    return envelope;
}

QByteArray toCompactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Malformed text and a document that is not an object (an array, say) both come back as an empty
// object, the same result as "{}", which is why payloadObject compares the text as well.
QJsonObject parseObject(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// The payload's object; an empty object counts only when the text is exactly "{}".
std::optional<QJsonObject> payloadObject(const QByteArray& text)
{
    // decodeEnvelope always hands over compact JSON, so an empty payload arrives as exactly "{}";
    // other spellings such as "{ }" are rejected here.
    QJsonObject object = parseObject(text);
    if (object.isEmpty() && text != "{}")
        return std::nullopt;
    return object;
}

QString utf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Names are case-sensitive; any other name, including the empty one that a missing "type" gives,
// maps to Unrecognised.
MessageType typeFromName(const QByteArray& name)
{
    if (name == "Handshake")
        return MessageType::Handshake;
    if (name == "Ack")
        return MessageType::Ack;
    if (name == "Forward")
        return MessageType::Forward;
    if (name == "Activate")
        return MessageType::Activate;
    return MessageType::Unrecognised;
}

} // namespace

namespace detail {

// A JSON number counts only when it is whole and inside the int32 range: 3.0 gives 3, while 3.5 or
// 3e10 give the default. A string is parsed as a base-10 int, so "42" gives 42 and "4x" gives the
// default; any other JSON type also gives the default.
std::int32_t intField(const QJsonObject& object, const char* key, std::int32_t defaultValue)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) != number || number < std::numeric_limits<std::int32_t>::min()
            || number > std::numeric_limits<std::int32_t>::max())
            return defaultValue;
        return static_cast<std::int32_t>(number);
    }
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        return ok ? number : defaultValue;
    }
    return defaultValue;
}

bool boolField(const QJsonObject& object, const char* key, bool defaultValue)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only a real JSON boolean counts; 1 or "true" fall back to the default.
    return value.isBool() ? value.toBool() : defaultValue;
}

QByteArray stringField(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Numbers, null and a missing key all give an empty array, so a caller cannot tell a missing
    // field from an empty string.
    return value.isString() ? value.toString().toUtf8() : QByteArray();
}

} // namespace detail

using detail::boolField;
using detail::intField;
using detail::stringField;

// The length goes out big-endian: a 300-byte body gets the prefix 00 00 01 2C. Nothing here checks
// maxFrameBytes; takeFrame does that on the receiving side.
QByteArray frame(const QByteArray& body)
{
    const auto length = static_cast<std::uint32_t>(body.size());
    QByteArray out;
    out.reserve(body.size() + 4);
    out.append(static_cast<char>((length >> 24) & 0xff));
    out.append(static_cast<char>((length >> 16) & 0xff));
    out.append(static_cast<char>((length >> 8) & 0xff));
    out.append(static_cast<char>(length & 0xff));
    out.append(body);
    return out;
}

FrameStatus takeFrame(QByteArray& buffer, QByteArray& body)
{
    if (buffer.size() < 4)
        return FrameStatus::Incomplete;
    // Each byte goes through unsigned char first so that values above 0x7f are not sign-extended
    // into the high bits of the length.
    const auto byte = [&buffer](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])); };
    const std::uint32_t length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    // Clearing the whole buffer also drops any bytes after the bad header, since no later frame
    // boundary can be located once a length is rejected.
    if (length > maxFrameBytes) {
        buffer.clear();
        return FrameStatus::Oversized;
    }
    // 64-bit arithmetic so that 4 + length cannot wrap.
    if (static_cast<std::uint64_t>(buffer.size()) < 4u + static_cast<std::uint64_t>(length))
        return FrameStatus::Incomplete;
    body = buffer.mid(4, static_cast<qsizetype>(length));
    // Removing exactly the header and the body leaves the next frame's bytes at the front for the
    // following call.
    buffer.remove(0, 4 + static_cast<qsizetype>(length));
    return FrameStatus::Complete;
}

// Incomplete and Oversized both read as false, so a caller of this helper cannot tell a discarded
// oversized frame from a frame still waiting for bytes.
bool tryReadFrame(QByteArray& buffer, QByteArray& body)
{
    return takeFrame(buffer, body) == FrameStatus::Complete;
}

QByteArray encodeHandshake(const Handshake& handshake)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("clientProtocol"), handshake.clientProtocol);
    payload.insert(QStringLiteral("clientVersion"), utf8(handshake.clientVersion));
    payload.insert(QStringLiteral("clientPid"), utf8(handshake.clientPid));
    payload.insert(QStringLiteral("clientLaunchTime"), utf8(handshake.clientLaunchTime));
    return toCompactJson(makeEnvelope("Handshake", payload));
}

QByteArray encodeAck(const Ack& ack)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("serverProtocol"), ack.serverProtocol);
    payload.insert(QStringLiteral("accepted"), ack.accepted);
    // An empty reason is left out; decodeAckPayload reads a missing reason back as empty, so the
    // round trip gives the same Ack.
    if (!ack.reason.isEmpty())
        payload.insert(QStringLiteral("reason"), utf8(ack.reason));
    return toCompactJson(makeEnvelope("Ack", payload));
}

QByteArray encodeForward(const Forward& forward)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("cwd"), utf8(forward.cwd));
    payload.insert(QStringLiteral("raise"), forward.raise);
    payload.insert(QStringLiteral("readOnly"), forward.readOnly);
    QJsonArray argv;
    // Arguments and paths are byte arrays read as UTF-8; bytes that are not valid UTF-8 are
    // replaced during the conversion, so they do not come back unchanged.
    for (const QByteArray& argument : forward.rawArgv)
        argv.append(utf8(argument));
    payload.insert(QStringLiteral("rawArgv"), argv);
    QJsonArray files;
    for (const ForwardedFile& file : forward.files) {
        QJsonObject entry;
        entry.insert(QStringLiteral("filePath"), utf8(file.filePath));
        entry.insert(QStringLiteral("line"), file.line);
        entry.insert(QStringLiteral("column"), file.column);
        files.append(entry);
    }
    payload.insert(QStringLiteral("files"), files);
    return toCompactJson(makeEnvelope("Forward", payload));
}

QByteArray encodeActivate()
{
    return toCompactJson(makeEnvelope("Activate", QJsonObject()));
}

// A missing or non-integer protocol becomes 0, a missing or non-object payload becomes "{}", and
// an unknown type keeps its text in typeName with type Unrecognised. Only unparsable text or a
// document that is not an object gives nullopt.
std::optional<Envelope> decodeEnvelope(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Envelope envelope;
    envelope.protocol = intField(object, "protocol", 0);
    envelope.typeName = stringField(object, "type");
    envelope.type = typeFromName(envelope.typeName);
    const QJsonValue payload = object.value(QStringLiteral("payload"));
    envelope.payload = payload.isObject() ? toCompactJson(payload.toObject()) : QByteArray("{}");
    return envelope;
}

std::optional<Handshake> decodeHandshakePayload(const QByteArray& text)
{
    const auto object = payloadObject(text);
    if (!object)
        return std::nullopt;
    Handshake handshake;
    // A missing clientProtocol counts as 1, whereas a missing envelope protocol counts as 0.
    handshake.clientProtocol = intField(*object, "clientProtocol", 1);
    handshake.clientVersion = stringField(*object, "clientVersion");
    handshake.clientPid = stringField(*object, "clientPid");
    handshake.clientLaunchTime = stringField(*object, "clientLaunchTime");
    return handshake;
}

std::optional<Ack> decodeAckPayload(const QByteArray& text)
{
    const auto object = payloadObject(text);
    if (!object)
        return std::nullopt;
    Ack ack;
    ack.serverProtocol = intField(*object, "serverProtocol", 1);
    ack.accepted = boolField(*object, "accepted", false);
    ack.reason = stringField(*object, "reason");
    return ack;
}

std::optional<Forward> decodeForwardPayload(const QByteArray& text)
{
    const auto object = payloadObject(text);
    if (!object)
        return std::nullopt;
    Forward forward;
    forward.cwd = stringField(*object, "cwd");
    // The defaults match those of the Forward struct, so a payload without these keys decodes like
    // a default-constructed Forward.
    forward.raise = boolField(*object, "raise", true);
    forward.readOnly = boolField(*object, "readOnly", false);
    // A missing or non-array rawArgv gives an empty array, and non-string entries are dropped
    // without notice.
    for (const QJsonValue& argument : object->value(QStringLiteral("rawArgv")).toArray()) {
        if (argument.isString())
            forward.rawArgv.push_back(argument.toString().toUtf8());
    }
    for (const QJsonValue& element : object->value(QStringLiteral("files")).toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        ForwardedFile file;
        file.filePath = stringField(entry, "filePath");
        // An entry without a non-empty filePath is skipped, so a list of N objects can decode to
        // fewer files; missing line or column become -1.
        if (file.filePath.isEmpty())
            continue;
        file.line = intField(entry, "line", -1);
        file.column = intField(entry, "column", -1);
        forward.files.push_back(std::move(file));
    }
    return forward;
}

// A write may take only part of the data, so the loop goes on until the whole frame is handed to
// the device and fails on a return of zero or less. It succeeds when the bytes are flushed within
// the timeout, or when nothing is left pending even though the wait reported false.
bool writeFrame(QIODevice& device, const QByteArray& body)
{
    const QByteArray bytes = frame(body);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return false;
        written += static_cast<qsizetype>(n);
    }
    return device.waitForBytesWritten(sendTimeoutMs) || device.bytesToWrite() == 0;
}

// Each round first tries a frame already in the buffer, then drains bytes that are ready, then
// waits up to timeoutMs for more while connected. Every wait gets the full timeout, so the total
// can exceed timeoutMs when data arrives in several pieces. After a disconnect the remaining bytes
// are read once, and an empty read ends with false. An oversized frame empties the buffer and
// counts as incomplete, so the loop keeps reading until a timeout or disconnect.
bool readFrame(QLocalSocket& socket, QByteArray& buffer, QByteArray& body, int timeoutMs)
{
    for (;;) {
        if (tryReadFrame(buffer, body))
            return true;
        if (socket.bytesAvailable() > 0) {
            buffer.append(socket.readAll());
            continue;
        }
        if (socket.state() == QLocalSocket::ConnectedState) {
            if (!socket.waitForReadyRead(timeoutMs))
                return false;
            buffer.append(socket.readAll());
        } else {
            const QByteArray rest = socket.readAll();
            if (rest.isEmpty())
                return false;
            buffer.append(rest);
        }
    }
}

} // namespace ZOQ::single_instance
