// Typing aids: closing pairs as they are typed, stepping over closers,
// Backspace on an empty pair and indenting after Enter, each applied at every
// caret as one undo step. The aids for a typed character run once the
// component has returned from its notification, so each caret is checked to
// still stand right after what was typed.
#include "editor/ScintillaEditorView.h"

#include <algorithm>

#include "ScintillaEditBase.h"

namespace ZOQ {

namespace {

// Only ASCII counts; every byte from 128 up is treated as a non-word character.
bool isWordChar(int c)
{
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

// 0 for anything that is not an opening bracket, so callers can test the result as false.
char closerFor(int open)
{
    switch (open) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return 0;
    }
}

} // namespace

// Edits must come in ascending position order. Each caret is shifted by the net length of the
// earlier edits; for example, carets at 5 and 20 that each insert one byte end at 5 and 21. The
// edits are applied from last to first, so earlier positions stay valid. All of it is one undo
// step, and the first caret replaces the selection while the rest are added to it.
void ScintillaEditorView::applyCaretEdits(const std::vector<editor::CaretEdit>& edits)
{
    const bool changes = std::any_of(edits.begin(), edits.end(),
                                     [](const auto& edit) { return edit.removeLength > 0 || !edit.text.empty(); });
    // If no edit changes the text, no undo step is made and the carets are left as they are.
    if (!changes)
        return;

    std::vector<std::int64_t> carets;
    carets.reserve(edits.size());
    std::int64_t shift = 0;
    for (const auto& edit : edits) {
        carets.push_back(edit.caretOffset + shift);
        // A negative removeLength counts as 0 in the shift.
        shift += static_cast<std::int64_t>(edit.text.size()) - std::max<std::int64_t>(edit.removeLength, 0);
    }

    send(SCI_BEGINUNDOACTION);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        if (it->removeLength >= 1)
            send(SCI_DELETERANGE, static_cast<std::uintptr_t>(it->position),
                 static_cast<std::intptr_t>(it->removeLength));
        if (!it->text.empty())
            sendText(SCI_INSERTTEXT, static_cast<std::uintptr_t>(it->position), it->text);
    }
    for (std::size_t i = 0; i < carets.size(); ++i) {
        const auto caret = static_cast<std::uintptr_t>(carets[i]);
        send(i == 0 ? SCI_SETSELECTION : SCI_ADDSELECTION, caret, static_cast<std::intptr_t>(caret));
    }
    send(SCI_ENDUNDOACTION);
}

void ScintillaEditorView::handleAutoClose(std::int32_t character)
{
    // Only ASCII characters are handled, and nothing is done when the feature is off or in minimap
    // mode.
    if (character < 0 || character > 127 || !autoCloseEnabled || minimapMode)
        return;
    const auto carets = zeroWidthCarets();
    if (carets.empty())
        return;
    // Only html and xml pair '<' with '>'.
    const bool markup = colorizerIdValue == "html" || colorizerIdValue == "xml";
    const std::int64_t docLength = length();
    const auto charAt = [this](std::int64_t position) {
        return static_cast<int>(static_cast<unsigned char>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(position))));
    };

    std::vector<editor::CaretEdit> edits;
    edits.reserve(carets.size());
    for (const std::int64_t d : carets) {
        editor::CaretEdit edit{d, 0, {}, d};
        // The typed character must still stand just before the caret; otherwise that caret gets an
        // edit that changes nothing.
        if (d > 0 && charAt(d - 1) == character && !inSuppressedStyleAt(d - 2)) {
            // At either end of the document, 0 stands in for the missing neighbour, and 0 is no
            // word character.
            const int prev = d >= 2 ? charAt(d - 2) : 0;
            const int next = d < docLength ? charAt(d) : 0;
            const auto insert = [&](char c) { edit.text.assign(1, c); };
            // Removes the typed closer, because one already follows. For example, typing ')' in
            // "f(|)" gives "f())", and the edit leaves "f()" with the caret after the closer.
            const auto stepOver = [&]() {
                edit.position = d - 1;
                edit.removeLength = 1;
            };
            switch (character) {
            case '"':
            case '\'':
                // A quote pairs only away from word characters and away from a preceding same
                // quote. The ' in "don't" therefore stays single.
                if (next == character)
                    stepOver();
                else if (prev != character && !isWordChar(prev) && !isWordChar(next))
                    insert(static_cast<char>(character));
                break;
            case '(':
            case '[':
            case '{':
                if (!isWordChar(next))
                    insert(closerFor(character));
                break;
            case '<':
                if (markup && !isWordChar(next))
                    insert('>');
                break;
            case ')':
            case ']':
            case '}':
                if (next == character)
                    stepOver();
                break;
            case '>':
                if (markup && next == '>')
                    stepOver();
                break;
            default:
                break;
            }
        }
        edits.push_back(std::move(edit));
    }
    applyCaretEdits(edits);
}

// This is all or nothing. If any caret is not between a pair, the method returns false and edits
// nothing. Otherwise both characters at each caret are removed, and the caret ends where the
// opener was.
bool ScintillaEditorView::handleBackspacePair()
{
    if (!autoCloseEnabled || minimapMode)
        return false;
    const auto carets = zeroWidthCarets();
    if (carets.empty())
        return false;
    const bool markup = colorizerIdValue == "html" || colorizerIdValue == "xml";
    const std::int64_t docLength = length();

    std::vector<editor::CaretEdit> edits;
    edits.reserve(carets.size());
    for (const std::int64_t d : carets) {
        // A caret at the very start or end of the document cannot sit between a pair.
        if (d <= 0 || d >= docLength || inSuppressedStyleAt(d - 1))
            return false;
        const auto before = static_cast<char>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(d - 1)));
        const auto after = static_cast<char>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(d)));
        const bool pair = (before == '"' && after == '"') || (before == '\'' && after == '\'')
                          || (before == '(' && after == ')') || (before == '[' && after == ']')
                          || (before == '{' && after == '}') || (markup && before == '<' && after == '>');
        if (!pair)
            return false;
        edits.push_back({d - 1, 2, {}, d - 1});
    }
    applyCaretEdits(edits);
    return true;
}

void ScintillaEditorView::handleAutoIndent(std::int32_t character)
{
    const auto eolMode = send(SCI_GETEOLMODE);
    // In CRLF mode the trigger is '\n', the last character of the break.
    const std::int32_t lineEndChar = eolMode == SC_EOL_CR ? '\r' : '\n';
    if (character != lineEndChar || !autoIndentEnabled || autoIndentDone || minimapMode)
        return;
    // The flag is set before any other check, so later calls are ignored until it is cleared.
    autoIndentDone = true;
    const auto carets = zeroWidthCarets();
    if (carets.empty())
        return;
    const std::string eol = eolMode == SC_EOL_CRLF ? "\r\n" : eolMode == SC_EOL_CR ? "\r" : "\n";
    // The unit is one tab, or indentWidthValue spaces with at least 1.
    const std::string unit = useTabs ? std::string("\t")
                                     : std::string(static_cast<std::size_t>(std::max(indentWidthValue, 1)), ' ');

    std::vector<editor::CaretEdit> edits;
    edits.reserve(carets.size());
    for (const std::int64_t d : carets) {
        editor::CaretEdit edit{d, 0, {}, d};
        const std::int64_t line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(d));
        // Only a caret at the very start of a line, just after the break, is indented. It copies
        // the previous line's indentation.
        if (line > 0 && d == send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line))
            && !inSuppressedStyleAt(d - 2)) {
            const auto previous = static_cast<std::uintptr_t>(line - 1);
            const std::int64_t lineStart = send(SCI_POSITIONFROMLINE, previous);
            const std::int64_t indentEnd = send(SCI_GETLINEINDENTPOSITION, previous);
            const std::string indent = textInRange(lineStart, indentEnd);

            int last = 0;
            // Scans back from the previous line's end to find its last non-blank character.
            for (std::int64_t p = send(SCI_GETLINEENDPOSITION, previous) - 1; p >= indentEnd; --p) {
                const int c = static_cast<unsigned char>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(p)));
                if (!isBlank(c)) {
                    last = c;
                    break;
                }
            }
            int first = 0;
            const std::int64_t caretLineEnd = send(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
            // Finds the first non-blank character after the caret on its own line.
            for (std::int64_t p = d; p < caretLineEnd; ++p) {
                const int c = static_cast<unsigned char>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(p)));
                if (!isBlank(c)) {
                    first = c;
                    break;
                }
            }

            std::string newIndent = indent;
            bool split = false;
            // When the previous line ends with an opener, one unit is added. If the caret line
            // starts with the matching closer, the closer moves to a new line with the old indent.
            // For example, with indent "  " and a 4-space unit, Enter in "{|}" inserts six spaces,
            // a line break and two spaces.
            if (const char closer = closerFor(last)) {
                newIndent += unit;
                split = first == closer;
            }
            edit.text = newIndent;
            if (split)
                edit.text += eol + indent;
            // The caret goes after the new indent, before any split line break.
            edit.caretOffset = d + static_cast<std::int64_t>(newIndent.size());
        }
        edits.push_back(std::move(edit));
    }
    applyCaretEdits(edits);
}

} // namespace ZOQ
