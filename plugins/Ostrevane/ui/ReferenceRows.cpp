/*
 * Turns server reference locations into rows for the references panel and derives the panel header
 * and the log line from them. buildReferenceRows converts each URI to a path and reads each
 * document through the callback. It then finds the start line with LineIndex and
 * byteOffsetForPosition and cuts that line out. displayPath shortens each path against the
 * workspace root.
 */
#include "plugins/Ostrevane/ui/ReferenceRows.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include <QCoreApplication>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/wire/Positions.h"

namespace ZOQ::lsp {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

struct IndexedText {
    std::string text;
    LineIndex index;
};

} // namespace

std::string displayPath(std::string_view path, std::string_view workspaceRoot)
{
    // Trailing separators are dropped but at least one character is kept, so "/w/" becomes "/w"
    // while "/" stays "/".
    while (workspaceRoot.size() > 1 && isSeparator(workspaceRoot.back()))
        workspaceRoot.remove_suffix(1);
    // The path must be strictly longer than the root, so a path equal to the root is kept whole.
    if (workspaceRoot.empty() || path.size() <= workspaceRoot.size() || !path.starts_with(workspaceRoot))
        return std::string(path);
    std::size_t rest = workspaceRoot.size();
    // A root of "/" ends in its own separator.
    if (!isSeparator(workspaceRoot.back()) && !isSeparator(path[rest]))
        return std::string(path);
    // Repeated separators after the root are skipped, so root "/w" with "/w//a.cpp" gives "a.cpp".
    while (rest < path.size() && isSeparator(path[rest]))
        ++rest;
    // A path made of the root plus only separators is kept whole.
    if (rest == path.size())
        return std::string(path);
    return std::string(path.substr(rest));
}

std::vector<ReferenceRow> buildReferenceRows(const std::vector<Location>& locations, std::string_view workspaceRoot,
                                             const TextForUri& textForUri)
{
    std::vector<ReferenceRow> rows;
    // Keyed by URI, so a document shared by many references is fetched and indexed only once.
    std::unordered_map<std::string, IndexedText> texts;
    for (const Location& location : locations) {
        std::string path = fileUriToPath(location.uri);
        if (path.empty())
            continue;
        auto found = texts.find(location.uri);
        if (found == texts.end()) {
            IndexedText indexed;
            if (textForUri)
                indexed.text = textForUri(location.uri);
            indexed.index = LineIndex(indexed.text);
            found = texts.emplace(location.uri, std::move(indexed)).first;
        }
        const std::string& text = found->second.text;
        const LineIndex& index = found->second.index;
        // The offset of character 0 on the start line is where the line begins. The column is the
        // distance in bytes from there to the reference start.
        const std::uint64_t lineStart = byteOffsetForPosition(text, index, location.range.startLine, 0);
        const std::uint64_t start = byteOffsetForPosition(text, index, location.range.startLine,
                                                          location.range.startCharacter);
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        // The carriage return of a CRLF line ending is left out of lineText.
        if (lineEnd > lineStart && text[lineEnd - 1] == '\r')
            --lineEnd;

        ReferenceRow row;
        row.displayPath = displayPath(path, workspaceRoot);
        row.path = std::move(path);
        row.line = std::max(location.range.startLine, 0);
        row.column = static_cast<std::int32_t>(start - lineStart);
        row.lineText = text.substr(lineStart, lineEnd - lineStart);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::int32_t distinctFileCount(const std::vector<ReferenceRow>& rows)
{
    std::set<std::string> paths;
    for (const ReferenceRow& row : rows)
        paths.insert(row.path);
    return static_cast<std::int32_t>(paths.size());
}

QString referencesHeader(const std::vector<ReferenceRow>& rows)
{
    if (rows.empty())
        return QCoreApplication::translate("Ostrevane", "No references found");
    // rows.size() counts every reference, including several in one file.
    return QCoreApplication::translate("Ostrevane", "Found %1 reference(s)").arg(rows.size());
}

std::string referencesLogLine(const std::vector<ReferenceRow>& rows)
{
    if (rows.empty())
        return "LSP: no references found.";
    return "LSP: " + std::to_string(rows.size()) + " references across " + std::to_string(distinctFileCount(rows))
           + " file(s).";
}

} // namespace ZOQ::lsp
