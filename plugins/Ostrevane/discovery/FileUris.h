#pragma once

#include <string>
#include <string_view>

// Servers name documents by file URIs, the editor by paths. Every function
// here is pure and never fails: unusable input gives an empty string or false.
namespace ZOQ::lsp {

// "file://" and the path with everything but letters, digits and
// "/-._~!$&'()*+,;=:@" percent-encoded as UTF-8. Empty for an empty path.
std::string pathToFileUri(std::string_view path);

// The decoded local path of a file URI (//host/path when it names a host);
// empty for any other scheme or a text that is no URI.
std::string fileUriToPath(std::string_view uri);

// The key an open document is filed under: the decoded path, or the trimmed
// URI when it names no local file, with '/' separators and no trailing '/'.
// Letter case is kept.
std::string documentKeyForUri(std::string_view uri);

// Backslashes become '/', trailing '/' go while at least two characters
// remain. Nothing else is resolved.
std::string normalizePath(std::string_view path);

// The folder before the last '/' ("/" for "/a" and "/"); empty without '/'.
std::string parentDirectoryOf(std::string_view path);

// Whether path is directory or lies below it, compared by bytes after
// normalising (ASCII case folded when asked).
bool pathIsWithin(std::string_view path, std::string_view directory, bool caseInsensitive);

} // namespace ZOQ::lsp
