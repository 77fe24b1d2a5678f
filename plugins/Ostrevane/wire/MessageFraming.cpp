/*
 * Writes and reads the Content-Length framing declared in MessageFraming.h. frameHeader builds the
 * header text, and frameMessage puts it in front of a body. The reader keeps one growing buffer.
 * feed appends to it. next asks acceptHeader for a header block and its declared length, then cuts
 * the body out once enough bytes are held, moving readPos_ forward instead of erasing. Consumed
 * bytes are dropped at the next feed or when all is consumed. A breach of either limit calls
 * failWith, which empties the buffer and leaves the reader faulted.
 */
#include "plugins/Ostrevane/wire/MessageFraming.h"

#include <algorithm>
#include <limits>

#include "shared/AsciiCase.h"

namespace ZOQ::lsp {

namespace {

// The blank line that closes a header block. Its length also sets how far back a resumed search
// starts.
constexpr std::string_view kTerminator = "\r\n\r\n";
// Compared against a lowered copy of each byte of a header name, so it must stay lower case.
constexpr std::string_view kContentLength = "content-length";
// A buffer this much larger than what it holds is given back once empty.
constexpr std::size_t kKeepCapacity = 1024 * 1024;

inline bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Strips ASCII white space at both ends, so padding around the name or the value of a header line
// does not matter.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isContentLengthName(std::string_view name)
{
    if (name.size() != kContentLength.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i]) != kContentLength[i])
            return false;
    }
    return true;
}

// The declared length of one header line, or nothing when the line is not a
// usable Content-Length. Too many digits saturate at the largest count.
std::optional<std::uint64_t> contentLengthOf(std::string_view line)
{
    // The name is everything before the first colon. An empty name, or one other than
    // Content-Length in any letter case, gives nothing.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isContentLengthName(trimmed(line.substr(0, colon))))
        return std::nullopt;
    const std::string_view value = trimmed(line.substr(colon + 1));
    // The value must start with a digit, so a sign or an empty value is rejected. Digits stop at
    // the first non-digit, so "12abc" reads as 12.
    if (value.empty() || value.front() < '0' || value.front() > '9')
        return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            break;
        const auto digit = std::uint64_t(c - '0');
        // Once length * 10 + digit would pass the maximum, length stays at the maximum for every
        // further digit, and kMaxBody later rejects it as too large.
        length = length > (kMax - digit) / 10 ? kMax : length * 10 + digit;
    }
    return length;
}

} // namespace

std::string frameHeader(std::size_t length)
{
    std::string header = "Content-Length: ";
    header += std::to_string(length);
    header += kTerminator;
    return header;
}

std::string frameMessage(std::string_view payload)
{
    std::string framed = frameHeader(payload.size());
    // Reserving first lets the payload be appended without a second allocation.
    framed.reserve(framed.size() + payload.size());
    framed += payload;
    return framed;
}

void MessageReader::feed(std::string_view bytes)
{
    // After a fault, input is ignored and the buffer stays empty.
    if (fault_ != Fault::None || bytes.empty())
        return;
    // Drops what next already consumed before appending. scanFrom_ shifts down by the same amount
    // so the terminator search keeps its place.
    if (readPos_ > 0) {
        buffer_.erase(0, readPos_);
        scanFrom_ -= std::min(scanFrom_, readPos_);
        readPos_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<std::string> MessageReader::next()
{
    if (fault_ != Fault::None)
        return std::nullopt;
    // A header accepted by an earlier call is kept while its body is incomplete, so it is not
    // parsed again.
    if (!haveHeader_ && !acceptHeader())
        return std::nullopt;
    const std::uint64_t available = buffer_.size() - readPos_;
    // Checked in two steps instead of adding bodyStart_ and contentLength_. Example: readPos_ 0
    // and an 18-byte header block give bodyStart_ 22; with length 5, the body comes out once 27
    // bytes are held.
    if (available < bodyStart_ || available - bodyStart_ < contentLength_)
        return std::nullopt;

    std::string body = buffer_.substr(readPos_ + std::size_t(bodyStart_), std::size_t(contentLength_));
    readPos_ += std::size_t(bodyStart_ + contentLength_);
    scanFrom_ = readPos_;
    haveHeader_ = false;
    bodyStart_ = 0;
    contentLength_ = 0;
    // Once everything is consumed the buffer is reset in place. A buffer that grew past
    // kKeepCapacity for one large body is released rather than kept.
    if (readPos_ == buffer_.size()) {
        readPos_ = scanFrom_ = 0;
        if (buffer_.capacity() > kKeepCapacity)
            std::string().swap(buffer_);
        else
            buffer_.clear();
    }
    return body;
}

bool MessageReader::acceptHeader()
{
    const std::string_view all(buffer_);
    while (true) {
        // The search never starts before the unconsumed bytes.
        const std::size_t from = std::max(scanFrom_, readPos_);
        const std::size_t end = all.find(kTerminator, from);
        if (end == std::string_view::npos) {
            const std::size_t pending = buffer_.size() - readPos_;
            // No terminator yet: with more bytes pending than the longest allowed block plus its
            // terminator, any terminator still to come would end a block over the limit, so the
            // stream is refused now.
            if (pending >= kMaxHeaderBlock + kTerminator.size()) {
                failWith(Fault::HeaderTooLong);
                return false;
            }
            // The terminator may straddle this chunk and the next.
            scanFrom_ = std::max(readPos_, buffer_.size() - std::min(buffer_.size(), kTerminator.size() - 1));
            return false;
        }
        const std::size_t blockLength = end - readPos_;
        if (blockLength > kMaxHeaderBlock) {
            failWith(Fault::HeaderTooLong);
            return false;
        }
        const std::string_view block = all.substr(readPos_, blockLength);
        // Lines are split at CR LF, and the first usable Content-Length line wins; later lines are
        // not read. The blockLength check skips the loop for an empty block.
        for (std::size_t lineStart = 0; blockLength > 0 && lineStart < blockLength;) {
            const std::size_t crlf = block.find("\r\n", lineStart);
            const std::size_t lineEnd = crlf == std::string_view::npos ? blockLength : crlf;
            if (const auto length = contentLengthOf(block.substr(lineStart, lineEnd - lineStart))) {
                if (*length > kMaxBody) {
                    failWith(Fault::BodyTooLarge);
                    return false;
                }
                contentLength_ = *length;
                // bodyStart_ counts from readPos_, which stays at the block's start until next
                // cuts the body out.
                bodyStart_ = blockLength + kTerminator.size();
                haveHeader_ = true;
                return true;
            }
            // Skips the CR LF; a start past the block's end ends the loop.
            lineStart = lineEnd + 2;
        }
        // An empty block or one without a usable length goes with its terminator.
        readPos_ += blockLength + kTerminator.size();
        scanFrom_ = readPos_;
    }
}

void MessageReader::failWith(Fault fault)
{
    fault_ = fault;
    // Swapping with an empty string frees the buffer's memory, which clear would keep.
    // pendingBytes then reports 0.
    std::string().swap(buffer_);
    readPos_ = scanFrom_ = 0;
    haveHeader_ = false;
    bodyStart_ = contentLength_ = 0;
}

std::string MessageReader::faultDescription() const
{
    switch (fault_) {
    case Fault::None:
        return {};
    case Fault::HeaderTooLong:
        return "a header block longer than " + std::to_string(kMaxHeaderBlock)
               + " bytes (the output is not a Content-Length message stream)";
    case Fault::BodyTooLarge:
        return "a declared message length above " + std::to_string(kMaxBody) + " bytes";
    }
    return {};
}

} // namespace ZOQ::lsp
