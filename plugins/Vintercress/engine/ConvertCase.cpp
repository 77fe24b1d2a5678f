/*
 * Implements the case transforms on UTF-16 text. Upper and lower case go to Qt's whole-string
 * mapping. Proper, sentence and random case share one walk that carries a flag saying whether the
 * next letter starts a word or sentence: a callback cases each letter, and a predicate decides
 * what a non-letter does to the flag. Invert case maps each unit on its own. ASCII units are
 * classified by range and others by Qt's Unicode properties.
 */
#include "plugins/Vintercress/engine/ConvertCase.h"

namespace zoq::convertcase {

namespace {

bool isAsciiLetter(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

bool isLetter(QChar c)
{
    // Units below 128 use the range test, so ASCII classification never depends on Qt's tables.
    return c.unicode() < 128 ? isAsciiLetter(c.unicode()) : c.isLetter();
}

bool isNumber(QChar c)
{
    return c.unicode() < 128 ? (c.unicode() >= u'0' && c.unicode() <= u'9') : c.isNumber();
}

// One walk over the units: a letter goes through `letter`, told whether it
// starts a word (or sentence); anything else is copied and may start one.
template <typename Letter, typename Starts>
QString walk(QString const& text, Letter letter, Starts startsNext, bool numbersContinue)
{
    QString result;
    result.reserve(text.size());
    // Starts true so the first letter of the text counts as a start: "abc def" under properCase
    // gives "Abc Def".
    bool atStart = true;
    for (const QChar c : text) {
        if (isLetter(c)) {
            result.append(letter(c, atStart));
            atStart = false;
        } else if (numbersContinue && isNumber(c)) {
            result.append(c);
            atStart = false;
        } else {
            result.append(c);
            // The predicate gets the current flag so a start can survive punctuation and spaces:
            // in "end. next" the flag set by "." is still true at "n".
            atStart = startsNext(c, atStart);
        }
    }
    return result;
}

bool endsSentence(QChar c, bool pending)
{
    // pending keeps an earlier start alive across non-letters; only a letter in walk clears it.
    return c == u'.' || c == u'!' || c == u'?' || pending;
}

QChar upperOrLower(QChar c, bool upper)
{
    return upper ? c.toUpper() : c.toLower();
}

QChar upperOrSame(QChar c, bool upper)
{
    return upper ? c.toUpper() : c;
}

} // namespace

QString toUpper(QString const& text)
{
    return text.toUpper();
}

QString toLower(QString const& text)
{
    return text.toLower();
}

QString properCase(QString const& text)
{
    return walk(
        text, upperOrLower, [](QChar, bool) { return true; }, true);
}

QString properCaseBlend(QString const& text)
{
    return walk(
        text, upperOrSame, [](QChar, bool) { return true; }, true);
}

QString sentenceCase(QString const& text)
{
    // Digits fall to the predicate here and keep a pending start: "2 apples" gives "2 Apples".
    return walk(text, upperOrLower, endsSentence, false);
}

QString sentenceCaseBlend(QString const& text)
{
    return walk(text, upperOrSame, endsSentence, false);
}

QString invertCase(QString const& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // ASCII is swapped by range; other units only by Qt category, so a titlecase letter or any
        // other category is copied as it is.
        if (c.unicode() < 128) {
            if (c.unicode() >= u'A' && c.unicode() <= u'Z')
                result.append(c.toLower());
            else if (c.unicode() >= u'a' && c.unicode() <= u'z')
                result.append(c.toUpper());
            else
                result.append(c);
        } else if (c.category() == QChar::Letter_Uppercase) {
            result.append(c.toLower());
        } else if (c.category() == QChar::Letter_Lowercase) {
            result.append(c.toUpper());
        } else {
            result.append(c);
        }
    }
    return result;
}

QString randomCase(QString const& text, std::mt19937& engine)
{
    std::uniform_int_distribution<int> coin(0, 1);
    // Each letter takes one coin draw in text order, so an engine in the same state gives the same
    // output for the same text; the start flag is ignored.
    return walk(
        text, [&](QChar c, bool) { return upperOrLower(c, coin(engine) == 1); },
        [](QChar, bool pending) { return pending; }, false);
}

} // namespace zoq::convertcase
