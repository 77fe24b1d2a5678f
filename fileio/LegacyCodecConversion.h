#pragma once

#include <QByteArray>
#include <QTextCodec>

#include <cstddef>
#include <string>
#include <string_view>

// Conversions through Qt's legacy text codecs. The codecs substitute silently,
// so every conversion is checked by converting its result back: the first
// place where the two differ is what cannot be carried over faithfully.
namespace ZOQ::encread::detail {

// Appends the UTF-8 form of `data` to `out`. Returns the offset of the first
// byte that does not decode and encode back the same, or kAllConverted.
std::size_t decodeWithCodec(QTextCodec& codec, const char* data, std::size_t size, std::string& out);

// The pieces decodeWithCodec hands a multi-byte codec: a reader that gives
// pieces of this size to decodePieceWithCodec gets exactly the same text.
inline constexpr std::size_t kCodecPieceBytes = std::size_t(1) << 20;

// Appends the UTF-8 form of one piece of a longer input to `out`, without the
// check of decodeWithCodec; `state` carries a character the piece cut off
// into the next piece.
void decodePieceWithCodec(QTextCodec& codec, QTextCodec::ConverterState& state, const char* data, std::size_t size,
                          std::string& out);

// Appends the encoded form of `text` to `out`. Returns the offset into `text`
// of the first character that does not survive the round trip, or kAllConverted.
std::size_t encodeWithCodec(QTextCodec& codec, std::string_view text, QByteArray& out);

} // namespace ZOQ::encread::detail
