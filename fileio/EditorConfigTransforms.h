#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/EditorConfigResolve.h"

// Line endings and the text rewrites applied on save. Pure functions on bytes.
namespace zoq::editorconfig {

enum class Eol : std::int32_t { Lf = 0, Cr = 1, Crlf = 2 };

std::optional<Eol> parseEol(std::string_view value);
std::string_view eolString(Eol eol);

// The kind of the first line break; Lf when there is none.
Eol detectEol(std::string_view text);

// Every "\r\n", lone "\r" and "\n" becomes `eol`.
std::string convertEol(std::string_view text, Eol eol);

// Removes spaces and tabs before every line break and at the end of the text.
std::string trimTrailingWhitespace(std::string_view text);

// insert: ends a non-empty text with one line break unless it ends with one;
// otherwise: removes every line-break byte at the end.
std::string applyFinalNewline(std::string_view text, bool insert, Eol eol);

// Trimming, then the line ending, then the final newline, as far as the
// properties ask for them. Charset and indentation are not applied here.
std::string applyOnSave(std::string_view text, const Properties& properties);

// Whether applyOnSave can change any text under these properties; when not,
// a save need not copy the text to find out.
bool changesOnSave(const Properties& properties);

} // namespace zoq::editorconfig
