#pragma once

#include "shared/EncodingTable.h"

class QTextCodec;

namespace ZOQ::encoding {

// The legacy codec for an encoding: its codec aliases, trimmed, looked up left
// to right in this Qt build; null when the list is empty or no name is known.
QTextCodec* resolveCodec(EncodingId id);

} // namespace ZOQ::encoding
