#pragma once

#include <cstddef>
#include <string_view>

namespace ZOQ::findinfiles {

// A test of one byte: it passes when `byte | fold` is `value` (so a fold of
// 0x20 takes an ASCII letter in either case) or, when `hasExtra`, when it is
// `extra`.
struct ByteClass {
    unsigned char value = 0;
    unsigned char fold = 0;
    unsigned char extra = 0;
    bool hasExtra = false;

    bool passes(unsigned char byte) const { return (byte | fold) == value || (hasExtra && byte == extra); }
};

// A byte test at a fixed offset from where a match would start.
struct ByteProbe {
    std::size_t offset = 0;
    ByteClass test;
};

// The first start p in [from, last] whose byte at p + first.offset passes
// first's test and, when `second` is given, whose byte at p + second->offset
// passes second's; npos for none. Every probed byte of a start up to `last`
// must lie inside `text`. Vectorised (AVX2 where the processor has it).
std::size_t findProbes(std::string_view text, std::size_t from, std::size_t last, ByteProbe const& first,
                       ByteProbe const* second);

// Line feeds in [p, end).
std::size_t countFeeds(const char* p, const char* end);

} // namespace ZOQ::findinfiles
