#pragma once

#include <random>

#include <QString>

namespace zoq::convertcase {

// Every transform but upper and lower case maps each UTF-16 unit to one unit,
// so the result has the input's length; a surrogate half is neither a letter
// nor a number and is copied as it is.
QString toUpper(QString const& text); // full mapping: ß becomes SS
QString toLower(QString const& text);
// The first letter of every word upper case, the other letters lower case;
// a word starts after anything but a letter or a number.
QString properCase(QString const& text);
// The same, with the letters after the first left as they are.
QString properCaseBlend(QString const& text);
// The first letter after ".", "!" or "?" (and at the start) upper case.
QString sentenceCase(QString const& text);
QString sentenceCaseBlend(QString const& text);
QString invertCase(QString const& text);
// One fair draw from the engine per letter.
QString randomCase(QString const& text, std::mt19937& engine);

} // namespace zoq::convertcase
