#include "plugins/Calvenrook/engine/Jsonc.h"

namespace ZOQ::themeimport {
namespace {

// Copies the string literal that starts at in[at] (a double quote) and
// returns the index after it; an unterminated literal runs to the end.
qsizetype copyString(const QByteArray& in, qsizetype at, QByteArray& out)
{
    // A backslash copies the next character as is, so an escaped quote does not end the literal.
    out.append(in[at++]);
    while (at < in.size()) {
        const char c = in[at++];
        out.append(c);
        if (c == '\\' && at < in.size()) {
            out.append(in[at++]);
        } else if (c == '"') {
            break;
        }
    }
    return at;
}

QByteArray withoutComments(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    qsizetype at = in.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < in.size()) {
        const char c = in[at];
        if (c == '"') {
            at = copyString(in, at, out);
        } else if (c == '/' && at + 1 < in.size() && in[at + 1] == '*') {
            const qsizetype end = in.indexOf("*/", at + 2);
            if (end < 0)
                break;
            out.append(' ');
            at = end + 2;
        } else if (c == '/' && at + 1 < in.size() && in[at + 1] == '/') {
            const qsizetype end = in.indexOf('\n', at + 2);
            if (end < 0)
                break;
            // Resumes at the newline itself, so the line break survives. A line comment that runs
            // to the end of the input simply ends the output.
            at = end;
        } else {
            out.append(c);
            ++at;
        }
    }
    return out;
}

bool closesAfterBlanks(const QByteArray& in, qsizetype at)
{
    while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r'))
        ++at;
    return at < in.size() && (in[at] == ']' || in[at] == '}');
}

QByteArray withoutTrailingCommas(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    qsizetype at = 0;
    while (at < in.size()) {
        const char c = in[at];
        if (c == '"') {
            at = copyString(in, at, out);
            continue;
        }
        // "[1, 2,\n]" becomes "[1, 2\n]": the comma is dropped and the blanks after it are kept.
        if (c != ',' || !closesAfterBlanks(in, at + 1))
            out.append(c);
        ++at;
    }
    return out;
}

} // namespace

QByteArray jsoncToJson(const QByteArray& bytes)
{
    // Comments go first, so in "1, // note\n]" the comma is seen as trailing once the comment is
    // gone.
    return withoutTrailingCommas(withoutComments(bytes));
}

} // namespace ZOQ::themeimport
