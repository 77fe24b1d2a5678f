/*
 * Writes and reads the last-good plug-in list. encodeLastGood emits an array of id/version objects
 * with diagjson escaping. decodeLastGood scans any text for braces and reads quoted keys with
 * string values inside each one until the closing brace. readString undoes every escape the
 * encoder produces, so ids and versions survive a round trip byte for byte, except that decoding
 * drops entries with an empty id.
 */
#include "crash/LastGoodConfig.h"

#include "crash/DiagnosticsJson.h"

namespace ZOQ::safemode {
namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a string whose opening quote is at text[pos - 1]; leaves pos after
// the closing quote (or at the end of the text).
std::string readString(std::string_view text, std::size_t& pos)
{
    std::string out;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= text.size()) {
            out += '\\'; // a backslash at the very end stays
            return out;
        }
        const char e = text[pos++];
        switch (e) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            if (text.size() - pos < 4) {
                pos = text.size(); // too short: the escape is dropped
                return out;
            }
            int value = 0;
            bool valid = true;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(text[pos + static_cast<std::size_t>(i)]);
                valid = valid && digit >= 0;
                value = value * 16 + (digit < 0 ? 0 : digit);
            }
            pos += 4;
            out += (valid && value < 128) ? static_cast<char>(value) : '?';
            break;
        }
        default:
            out += e;
            break;
        }
    }
    return out;
}

} // namespace

std::string encodeLastGood(const std::vector<LastGoodEntry>& entries)
{
    // Two entries give [{ "id": "a", "version": "1" }, { "id": "b", "version": "2" }], and none
    // gives [].
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "{ ";
        diagjson::appendMember(out, "id", entries[i].id);
        out += ", ";
        diagjson::appendMember(out, "version", entries[i].version);
        out += " }";
    }
    out += ']';
    return out;
}

std::vector<LastGoodEntry> decodeLastGood(std::string_view text)
{
    std::vector<LastGoodEntry> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Everything outside an object is skipped, including the array brackets and the commas
        // between objects.
        if (text[pos++] != '{')
            continue;
        LastGoodEntry entry;
        bool closed = false;
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '}') {
                ++pos;
                closed = true;
                break;
            }
            if (c != '"') {
                ++pos;
                continue;
            }
            ++pos;
            const std::string key = readString(text, pos);
            std::size_t look = pos;
            while (look < text.size() && isWhite(text[look]))
                ++look;
            // A quoted string without a following colon is stray text; pos already points past it,
            // so scanning resumes there.
            if (look >= text.size() || text[look] != ':')
                continue;
            ++look;
            while (look < text.size() && isWhite(text[look]))
                ++look;
            if (look >= text.size() || text[look] != '"') {
                pos = look; // not a string value: its characters are skipped one by one
                continue;
            }
            pos = look + 1;
            std::string value = readString(text, pos);
            // Values of unknown keys are read and dropped, and a repeated key keeps its last
            // value.
            if (key == "id")
                entry.id = std::move(value);
            else if (key == "version")
                entry.version = std::move(value);
        }
        // An object cut off before its closing brace, or one without an id, is left out.
        if (closed && !entry.id.empty())
            result.push_back(std::move(entry));
    }
    return result;
}

} // namespace ZOQ::safemode
