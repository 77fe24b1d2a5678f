#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Content-Length framing of the language server protocol: a header block
// ended by CR LF CR LF, then exactly as many body bytes as it declares. The
// body is opaque bytes here.
namespace ZOQ::lsp {

// "Content-Length: <n>\r\n\r\n" followed by the payload.
std::string frameMessage(std::string_view payload);
// The header block alone, for a payload of `length` bytes written after it.
std::string frameHeader(std::size_t length);

// Cuts complete bodies out of bytes that arrive in chunks of any size. Only
// the Content-Length header is read (its name in any letter case); a header
// block without one is dropped. A peer's output is not trusted: a header
// block or a body beyond the limits below puts the reader in a fault state,
// in which it holds nothing and yields nothing more.
class MessageReader {
public:
    // Longest header block accepted, without its terminator.
    static constexpr std::size_t kMaxHeaderBlock = 8 * 1024;
    // Largest body accepted; a length too large for 64 bits counts as larger.
    static constexpr std::uint64_t kMaxBody = std::uint64_t(256) * 1024 * 1024;

    enum class Fault { None, HeaderTooLong, BodyTooLarge };

    // Appends the bytes; parses nothing.
    void feed(std::string_view bytes);
    // The next complete body, or nothing when more bytes are needed. Call it
    // until it returns nothing after each feed.
    std::optional<std::string> next();

    Fault fault() const { return fault_; }
    // A sentence for the log, empty without a fault.
    std::string faultDescription() const;
    // Bytes held and not yet consumed.
    std::size_t pendingBytes() const { return buffer_.size() - readPos_; }

private:
    bool acceptHeader();
    void failWith(Fault fault);

    std::string buffer_;
    std::uint64_t contentLength_ = 0;
    bool haveHeader_ = false;
    std::uint64_t bodyStart_ = 0; // from readPos_: the header block and its terminator
    // Bytes before readPos_ are consumed; they are dropped on the next feed,
    // so many messages in one read are cut out without moving the rest each time.
    std::size_t readPos_ = 0;
    // Where the search for the header terminator resumes.
    std::size_t scanFrom_ = 0;
    Fault fault_ = Fault::None;
};

} // namespace ZOQ::lsp
