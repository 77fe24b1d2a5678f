/*
 * Holds three constant tables keyed by EncodingId: canonical names, names shown to users, and
 * codec alias lists. toString, displayName and codecAliases each search one table linearly for the
 * first row with the id and return its text or a fallback. fromString searches the canonical names
 * for an exact match. Every returned view points into a string literal and stays valid for the
 * life of the program.
 */
#include "shared/EncodingTable.h"

namespace ZOQ::encoding {
namespace {

// One row of a table: an encoding and its text.
struct Entry {
    // The key; lookup returns the first row with it, so a repeated id would hide the later rows.
    EncodingId id;
    // A view of a string literal, so returning it copies nothing and never dangles.
    std::string_view text;
};

// Row order is the order of the enumeration; the tables are small enough to
// search linearly.
constexpr Entry kNames[] = {
    {EncodingId::Unknown, "unknown"},
    {EncodingId::Ansi, "ansi"},
    {EncodingId::Utf8, "utf-8"},
    {EncodingId::Utf8Bom, "utf-8-bom"},
    {EncodingId::Utf16BeBom, "utf-16-be-bom"},
    {EncodingId::Utf16LeBom, "utf-16-le-bom"},
    {EncodingId::Utf16Be, "utf-16-be"},
    {EncodingId::Utf16Le, "utf-16-le"},
    {EncodingId::Utf32BeBom, "utf-32-be-bom"},
    {EncodingId::Utf32LeBom, "utf-32-le-bom"},
    {EncodingId::Iso8859_1, "iso-8859-1"},
    {EncodingId::Iso8859_2, "iso-8859-2"},
    {EncodingId::Iso8859_3, "iso-8859-3"},
    {EncodingId::Iso8859_4, "iso-8859-4"},
    {EncodingId::Iso8859_5, "iso-8859-5"},
    {EncodingId::Iso8859_6, "iso-8859-6"},
    {EncodingId::Iso8859_7, "iso-8859-7"},
    {EncodingId::Iso8859_8, "iso-8859-8"},
    {EncodingId::Iso8859_9, "iso-8859-9"},
    {EncodingId::Iso8859_10, "iso-8859-10"},
    {EncodingId::Iso8859_13, "iso-8859-13"},
    {EncodingId::Iso8859_14, "iso-8859-14"},
    {EncodingId::Iso8859_15, "iso-8859-15"},
    {EncodingId::Iso8859_16, "iso-8859-16"},
    {EncodingId::Windows1250, "windows-1250"},
    {EncodingId::Windows1251, "windows-1251"},
    {EncodingId::Windows1252, "windows-1252"},
    {EncodingId::Windows1253, "windows-1253"},
    {EncodingId::Windows1254, "windows-1254"},
    {EncodingId::Windows1255, "windows-1255"},
    {EncodingId::Windows1256, "windows-1256"},
    {EncodingId::Windows1257, "windows-1257"},
    {EncodingId::Windows1258, "windows-1258"},
    {EncodingId::Windows874, "windows-874"},
    {EncodingId::Windows949, "windows-949"},
    {EncodingId::Oem720, "oem-720"},
    {EncodingId::Oem737, "oem-737"},
    {EncodingId::Oem775, "oem-775"},
    {EncodingId::Oem850, "oem-850"},
    {EncodingId::Oem852, "oem-852"},
    {EncodingId::Oem855, "oem-855"},
    {EncodingId::Oem857, "oem-857"},
    {EncodingId::Oem860, "oem-860"},
    {EncodingId::Oem862, "oem-862"},
    {EncodingId::Oem863, "oem-863"},
    {EncodingId::Oem866, "oem-866"},
    {EncodingId::Koi8R, "koi8-r"},
    {EncodingId::Koi8U, "koi8-u"},
    {EncodingId::MacRoman, "mac-roman"},
    {EncodingId::MacCentralEuropean, "mac-central-european"},
    {EncodingId::MacCyrillic, "mac-cyrillic"},
    {EncodingId::MacGreek, "mac-greek"},
    {EncodingId::MacTurkish, "mac-turkish"},
    {EncodingId::Big5, "big5"},
    {EncodingId::Big5Hkscs, "big5-hkscs"},
    {EncodingId::Gb2312, "gb2312"},
    {EncodingId::Gbk, "gbk"},
    {EncodingId::Gb18030, "gb18030"},
    {EncodingId::ShiftJis, "shift_jis"},
    {EncodingId::EucJp, "euc-jp"},
    {EncodingId::Iso2022Jp, "iso-2022-jp"},
    {EncodingId::EucKr, "euc-kr"},
    {EncodingId::Iso2022Kr, "iso-2022-kr"},
    {EncodingId::Tis620, "tis-620"},
};

// Has the same values as kNames in the same order, with the capitalised names users see.
constexpr Entry kDisplayNames[] = {
    {EncodingId::Unknown, "Unknown"},
    {EncodingId::Ansi, "ANSI"},
    {EncodingId::Utf8, "UTF-8"},
    {EncodingId::Utf8Bom, "UTF-8-BOM"},
    {EncodingId::Utf16BeBom, "UTF-16 BE BOM"},
    {EncodingId::Utf16LeBom, "UTF-16 LE BOM"},
    {EncodingId::Utf16Be, "UTF-16 BE"},
    {EncodingId::Utf16Le, "UTF-16 LE"},
    {EncodingId::Utf32BeBom, "UTF-32 BE BOM"},
    {EncodingId::Utf32LeBom, "UTF-32 LE BOM"},
    {EncodingId::Iso8859_1, "ISO 8859-1"},
    {EncodingId::Iso8859_2, "ISO 8859-2"},
    {EncodingId::Iso8859_3, "ISO 8859-3"},
    {EncodingId::Iso8859_4, "ISO 8859-4"},
    {EncodingId::Iso8859_5, "ISO 8859-5"},
    {EncodingId::Iso8859_6, "ISO 8859-6"},
    {EncodingId::Iso8859_7, "ISO 8859-7"},
    {EncodingId::Iso8859_8, "ISO 8859-8"},
    {EncodingId::Iso8859_9, "ISO 8859-9"},
    {EncodingId::Iso8859_10, "ISO 8859-10"},
    {EncodingId::Iso8859_13, "ISO 8859-13"},
    {EncodingId::Iso8859_14, "ISO 8859-14"},
    {EncodingId::Iso8859_15, "ISO 8859-15"},
    {EncodingId::Iso8859_16, "ISO 8859-16"},
    {EncodingId::Windows1250, "Windows-1250"},
    {EncodingId::Windows1251, "Windows-1251"},
    {EncodingId::Windows1252, "Windows-1252"},
    {EncodingId::Windows1253, "Windows-1253"},
    {EncodingId::Windows1254, "Windows-1254"},
    {EncodingId::Windows1255, "Windows-1255"},
    {EncodingId::Windows1256, "Windows-1256"},
    {EncodingId::Windows1257, "Windows-1257"},
    {EncodingId::Windows1258, "Windows-1258"},
    {EncodingId::Windows874, "Windows-874"},
    {EncodingId::Windows949, "Windows-949"},
    {EncodingId::Oem720, "OEM 720"},
    {EncodingId::Oem737, "OEM 737"},
    {EncodingId::Oem775, "OEM 775"},
    {EncodingId::Oem850, "OEM 850"},
    {EncodingId::Oem852, "OEM 852"},
    {EncodingId::Oem855, "OEM 855"},
    {EncodingId::Oem857, "OEM 857"},
    {EncodingId::Oem860, "OEM 860"},
    {EncodingId::Oem862, "OEM 862"},
    {EncodingId::Oem863, "OEM 863"},
    {EncodingId::Oem866, "OEM 866"},
    {EncodingId::Koi8R, "KOI8-R"},
    {EncodingId::Koi8U, "KOI8-U"},
    {EncodingId::MacRoman, "Mac Roman"},
    {EncodingId::MacCentralEuropean, "Mac Central European"},
    {EncodingId::MacCyrillic, "Mac Cyrillic"},
    {EncodingId::MacGreek, "Mac Greek"},
    {EncodingId::MacTurkish, "Mac Turkish"},
    {EncodingId::Big5, "Big5"},
    {EncodingId::Big5Hkscs, "Big5-HKSCS"},
    {EncodingId::Gb2312, "GB2312"},
    {EncodingId::Gbk, "GBK"},
    {EncodingId::Gb18030, "GB18030"},
    {EncodingId::ShiftJis, "Shift_JIS"},
    {EncodingId::EucJp, "EUC-JP"},
    {EncodingId::Iso2022Jp, "ISO-2022-JP"},
    {EncodingId::EucKr, "EUC-KR"},
    {EncodingId::Iso2022Kr, "ISO-2022-KR"},
    {EncodingId::Tis620, "TIS-620"},
};

// Has no rows for Unknown or the Unicode forms, so codecAliases returns the empty fallback for
// them and resolveCodec gives null. Several lists spell one name two ways ("ISO
// 8859-1;ISO-8859-1"), and resolveCodec returns the first spelling the build accepts. Ansi and
// Windows1252 both start with "windows-1252", so both resolve to the same codec when that name is
// known.
constexpr Entry kAliases[] = {
    {EncodingId::Ansi, "windows-1252;CP1252;System"},
    {EncodingId::Iso8859_1, "ISO 8859-1;ISO-8859-1;latin1"},
    {EncodingId::Iso8859_2, "ISO 8859-2;ISO-8859-2"},
    {EncodingId::Iso8859_3, "ISO 8859-3;ISO-8859-3"},
    {EncodingId::Iso8859_4, "ISO 8859-4;ISO-8859-4"},
    {EncodingId::Iso8859_5, "ISO 8859-5;ISO-8859-5"},
    {EncodingId::Iso8859_6, "ISO 8859-6;ISO-8859-6"},
    {EncodingId::Iso8859_7, "ISO 8859-7;ISO-8859-7"},
    {EncodingId::Iso8859_8, "ISO 8859-8;ISO-8859-8"},
    {EncodingId::Iso8859_9, "ISO 8859-9;ISO-8859-9"},
    {EncodingId::Iso8859_10, "ISO 8859-10;ISO-8859-10"},
    {EncodingId::Iso8859_13, "ISO 8859-13;ISO-8859-13"},
    {EncodingId::Iso8859_14, "ISO 8859-14;ISO-8859-14"},
    {EncodingId::Iso8859_15, "ISO 8859-15;ISO-8859-15;latin9"},
    {EncodingId::Iso8859_16, "ISO 8859-16;ISO-8859-16"},
    {EncodingId::Windows1250, "windows-1250;CP1250"},
    {EncodingId::Windows1251, "windows-1251;CP1251"},
    {EncodingId::Windows1252, "windows-1252;CP1252"},
    {EncodingId::Windows1253, "windows-1253;CP1253"},
    {EncodingId::Windows1254, "windows-1254;CP1254"},
    {EncodingId::Windows1255, "windows-1255;CP1255"},
    {EncodingId::Windows1256, "windows-1256;CP1256"},
    {EncodingId::Windows1257, "windows-1257;CP1257"},
    {EncodingId::Windows1258, "windows-1258;CP1258"},
    {EncodingId::Windows874, "windows-874;CP874"},
    {EncodingId::Windows949, "windows-949;CP949;UHC"},
    {EncodingId::Oem720, "IBM 720;IBM720;CP720;OEM720"},
    {EncodingId::Oem737, "IBM 737;IBM737;CP737;OEM737"},
    {EncodingId::Oem775, "IBM 775;IBM775;CP775;OEM775"},
    {EncodingId::Oem850, "IBM 850;IBM850;CP850;OEM850"},
    {EncodingId::Oem852, "IBM 852;IBM852;CP852;OEM852"},
    {EncodingId::Oem855, "IBM 855;IBM855;CP855;OEM855"},
    {EncodingId::Oem857, "IBM 857;IBM857;CP857;OEM857"},
    {EncodingId::Oem860, "IBM 860;IBM860;CP860;OEM860"},
    {EncodingId::Oem862, "IBM 862;IBM862;CP862;OEM862"},
    {EncodingId::Oem863, "IBM 863;IBM863;CP863;OEM863"},
    {EncodingId::Oem866, "IBM 866;IBM866;CP866;OEM866"},
    {EncodingId::Koi8R, "KOI8-R"},
    {EncodingId::Koi8U, "KOI8-U"},
    {EncodingId::MacRoman, "Apple Roman;macintosh;x-mac-roman"},
    {EncodingId::MacCentralEuropean, "Apple Centeuro;macintosh-centraleurroman;x-mac-centraleurroman"},
    {EncodingId::MacCyrillic, "Apple Cyrillic;macintosh-cyrillic;x-mac-cyrillic"},
    {EncodingId::MacGreek, "Apple Greek;macintosh-greek;x-mac-greek"},
    {EncodingId::MacTurkish, "Apple Turkish;macintosh-turkish;x-mac-turkish"},
    {EncodingId::Big5, "Big5"},
    {EncodingId::Big5Hkscs, "Big5-HKSCS"},
    {EncodingId::Gb2312, "GB2312;EUC-CN"},
    {EncodingId::Gbk, "GBK;windows-936;CP936"},
    {EncodingId::Gb18030, "GB18030"},
    {EncodingId::ShiftJis, "Shift_JIS;Shift-JIS;CP932;windows-932"},
    {EncodingId::EucJp, "EUC-JP"},
    {EncodingId::Iso2022Jp, "ISO-2022-JP;ISO 2022-JP"},
    {EncodingId::EucKr, "EUC-KR"},
    {EncodingId::Iso2022Kr, "ISO-2022-KR;ISO 2022-KR"},
    {EncodingId::Tis620, "TIS-620;TIS620;ISO 8859-11"},
};

// Takes the array by reference so its bound is known; one template serves three tables of
// different lengths.
template <std::size_t N>
std::string_view lookup(const Entry (&table)[N], EncodingId id, std::string_view fallback) noexcept
{
    for (const Entry& e : table) {
        // The first matching row wins.
        if (e.id == id)
            return e.text;
    }
    // Reached for a value that has no row, such as an integer cast to EncodingId that names no
    // enumerator.
    return fallback;
}

} // namespace

std::string_view toString(EncodingId id) noexcept
{
    // Unknown has its own row "unknown", so it and the fallback give the same text.
    return lookup(kNames, id, "unknown");
}

// The canonical names are distinct, so fromString(toString(id)) gives id back for every value in
// kNames.
EncodingId fromString(std::string_view name) noexcept
{
    for (const Entry& e : kNames) {
        // The comparison is byte for byte with no trimming or case folding: "utf-8" gives Utf8,
        // but "UTF-8" and " utf-8" give Unknown.
        if (e.text == name)
            return e.id;
    }
    // The same result as the "unknown" row, so a caller cannot tell a bad name from the name
    // "unknown".
    return EncodingId::Unknown;
}

std::string_view displayName(EncodingId id) noexcept
{
    // A value with no row shows as "Unknown", the same text as the Unknown row.
    return lookup(kDisplayNames, id, "Unknown");
}

std::string_view codecAliases(EncodingId id) noexcept
{
    // The empty fallback makes resolveCodec's loop end at once and return null.
    return lookup(kAliases, id, {});
}

} // namespace ZOQ::encoding
