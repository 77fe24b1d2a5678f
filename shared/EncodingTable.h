#pragma once

#include <cstdint>
#include <string_view>

// The closed list of text encodings the editor knows. Standard library only:
// plug-ins compile this file into their own deliverables.
namespace ZOQ::encoding {

// Numbered in blocks: 0 to 9 the unset value, ANSI and the Unicode forms,
// 100 ISO 8859, 200 Windows, 300 OEM (DOS), 400 KOI8, 500 Macintosh,
// 600 to 631 Chinese, Japanese and Korean, 700 Thai.
enum class EncodingId : std::int32_t {
    Unknown = 0,
    Ansi = 1, // Windows-1252
    Utf8 = 2,
    Utf8Bom = 3,
    Utf16BeBom = 4,
    Utf16LeBom = 5,
    Utf16Be = 6, // no byte-order mark, written back without one
    Utf16Le = 7,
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

// Canonical name ("utf-8", "windows-1252", ...); "unknown" for a value not in the table.
std::string_view toString(EncodingId id) noexcept;

// The value whose canonical name equals `name` byte for byte; Unknown when none does.
EncodingId fromString(std::string_view name) noexcept;

// Name shown to users ("UTF-8", "Windows-1252", ...); "Unknown" for a value not in the table.
std::string_view displayName(EncodingId id) noexcept;

// Legacy codec names for the value, separated by ";" and tried left to right.
// Empty for the unset value, the Unicode forms and values not in the table.
std::string_view codecAliases(EncodingId id) noexcept;

} // namespace ZOQ::encoding
