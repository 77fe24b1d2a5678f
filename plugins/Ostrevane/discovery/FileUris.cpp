/*
 * Converts between local paths and file URIs through QUrl, and builds the normalised strings used
 * to compare paths: document keys, parent folders and containment tests. documentKeyForUri builds
 * on fileUriToPath and falls back to the URI text itself. parentDirectoryOf and pathIsWithin both
 * pass their input through normalizePath first, so all of these functions agree on '/' separators
 * and dropped trailing slashes.
 */
#include "plugins/Ostrevane/discovery/FileUris.h"

#include <cctype>

#include <QString>
#include <QUrl>

#include "shared/AsciiCase.h"

namespace ZOQ::lsp {

std::string pathToFileUri(std::string_view path)
{
    if (path.empty())
        return {};
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(path.data(), qsizetype(path.size())));
    // FullyEncoded gives the percent-encoded text, so spaces and non-ASCII characters never appear
    // raw in the URI.
    QString uri = url.toString(QUrl::FullyEncoded);
    // Qt 6.4 leaves brackets as they are, which a URI path does not allow;
    // escape them as later versions of Qt do.
    uri.replace(QLatin1Char('['), QLatin1String("%5B")).replace(QLatin1Char(']'), QLatin1String("%5D"));
    return uri.toStdString();
}

std::string fileUriToPath(std::string_view uri)
{
    const QUrl url(QString::fromUtf8(uri.data(), qsizetype(uri.size())), QUrl::TolerantMode);
    // A relative reference, another scheme or an unparsable text all fail here. documentKeyForUri
    // then falls back to the trimmed text.
    if (!url.isValid() || !url.isLocalFile())
        return {};
    return url.toLocalFile().toStdString();
}

std::string documentKeyForUri(std::string_view uri)
{
    std::string key = fileUriToPath(uri);
    // Example: " untitled:1 " names no local file, so its key is "untitled:1".
    if (key.empty()) {
        const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        std::size_t begin = 0;
        std::size_t end = uri.size();
        while (begin < end && blank(uri[begin]))
            ++begin;
        while (end > begin && blank(uri[end - 1]))
            --end;
        key.assign(uri.substr(begin, end - begin));
    }
    for (char& c : key) {
        if (c == '\\')
            c = '/';
    }
    // size > 1 keeps a lone "/", so the root folder's key is never empty.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

std::string normalizePath(std::string_view path)
{
    std::string normal(path);
    for (char& c : normal) {
        if (c == '\\')
            c = '/';
    }
    while (normal.size() >= 2 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string parentDirectoryOf(std::string_view path)
{
    const std::string normal = normalizePath(path);
    const std::size_t slash = normal.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return normal.substr(0, slash);
}

bool pathIsWithin(std::string_view path, std::string_view directory, bool caseInsensitive)
{
    if (directory.empty())
        return false;
    std::string p = normalizePath(path);
    std::string d = normalizePath(directory);
    if (caseInsensitive) {
        p = asciiLower(p);
        d = asciiLower(d);
    }
    if (p == d)
        return true;
    // Equal strings returned above, so a directory no shorter than the path cannot contain it.
    if (d.size() >= p.size())
        return false;
    if (p.compare(0, d.size(), d) != 0)
        return false;
    // After normalising, only "/" can still end in '/', and every absolute path starting with it
    // lies inside.
    if (d.back() == '/')
        return true;
    // The next character must be a separator: "/a/b" is within "/a", but "/ab" is not.
    return p[d.size()] == '/';
}

} // namespace ZOQ::lsp
