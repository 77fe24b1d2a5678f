#pragma once

#include <cstdint>

namespace ZOQ::plugin {

// A document's line-ending style as the plug-in interface sees it.
enum class LineEnding : std::int32_t {
    None = 0,      // no document
    Unix = 1,      // LF
    Windows = 2,   // CR LF
    Macintosh = 3, // CR
};

// A document's encoding. The values are the numbers of the encoding table
// (ZOQ::encoding::EncodingId), so the two convert one-to-one by value.
enum class DocumentEncoding : std::int32_t {
    Unknown = 0,
    Ansi = 1, // Windows-1252
    Utf8 = 2,
    Utf8Bom = 3,
    Utf16BeBom = 4,
    Utf16LeBom = 5,
    Utf16Be = 6, // no byte-order mark
    Utf16Le = 7, // no byte-order mark
    Utf32BeBom = 8,
    Utf32LeBom = 9,
    Iso8859_1 = 100,
    Iso8859_2 = 101,
    Iso8859_3 = 102,
    Iso8859_4 = 103,
    Iso8859_5 = 104,
    Iso8859_6 = 105,
    Iso8859_7 = 106,
    Iso8859_8 = 107,
    Iso8859_9 = 108,
    Iso8859_10 = 109,
    Iso8859_13 = 110,
    Iso8859_14 = 111,
    Iso8859_15 = 112,
    Iso8859_16 = 113,
    Windows1250 = 200,
    Windows1251 = 201,
    Windows1252 = 202,
    Windows1253 = 203,
    Windows1254 = 204,
    Windows1255 = 205,
    Windows1256 = 206,
    Windows1257 = 207,
    Windows1258 = 208,
    Windows874 = 209,
    Windows949 = 210,
    Oem720 = 300,
    Oem737 = 301,
    Oem775 = 302,
    Oem850 = 303,
    Oem852 = 304,
    Oem855 = 305,
    Oem857 = 306,
    Oem860 = 307,
    Oem862 = 308,
    Oem863 = 309,
    Oem866 = 310,
    Koi8R = 400,
    Koi8U = 401,
    MacRoman = 500,
    MacCentralEuropean = 501,
    MacCyrillic = 502,
    MacGreek = 503,
    MacTurkish = 504,
    Big5 = 600,
    Big5Hkscs = 601,
    Gb2312 = 610,
    Gbk = 611,
    Gb18030 = 612,
    ShiftJis = 620,
    EucJp = 621,
    Iso2022Jp = 622,
    EucKr = 630,
    Iso2022Kr = 631,
    Tis620 = 700,
};

} // namespace ZOQ::plugin
