#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZOQ {

// The caret as a view reports it; setCaretPosition ignores offset.
struct EditorPosition {
    std::int64_t line = 0;
    std::int64_t column = 0; // bytes from the start of the line
    std::int64_t offset = 0; // byte position in the document

    friend bool operator==(const EditorPosition&, const EditorPosition&) = default;
};

// A run of equal style numbers.
struct StyleSpan {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int32_t style = 0;

    friend bool operator==(const StyleSpan&, const StyleSpan&) = default;
};

// The theme's decoration colours (0xRRGGBB); unset ones take the view's defaults.
struct EditorDecorationColors {
    std::optional<std::uint32_t> braceMatchFore;
    std::optional<std::uint32_t> braceBadFore;
    std::optional<std::uint32_t> smartHighlightBack;
    std::optional<std::uint32_t> markBack;
    std::optional<std::uint32_t> urlFore;
    std::optional<std::uint32_t> bookmarkFore;
    std::optional<std::uint32_t> bookmarkBack;
    std::optional<std::uint32_t> pairMatchBack;
    std::optional<std::uint32_t> diagnosticErrorFore;
    std::optional<std::uint32_t> diagnosticWarningFore;
    std::optional<std::uint32_t> diagnosticInfoFore;
    std::optional<std::uint32_t> diagnosticHintFore;
    std::optional<std::uint32_t> diffAddedBack;
    std::optional<std::uint32_t> diffRemovedBack;
    std::optional<std::uint32_t> diffChangedBack;
    std::optional<std::uint32_t> diffMovedBack;
    std::optional<std::uint32_t> diffIntraLineBack;
    bool dark = false;

    friend bool operator==(const EditorDecorationColors&, const EditorDecorationColors&) = default;
};

struct PrintOptions {
    std::uint32_t colourMode = 0; // 0 screen, 1 black on white, 2 colour on white, 3 inverted light
    bool lineNumbers = false;
    bool wrap = false;
    std::int32_t magnification = 0;
};

// Device pixels of the print surface.
struct PrintRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Opaque drawing target of renderRange: a QPaintDevice (a page or a preview);
// when a QPainter is active on it, rendering draws through that painter.
class PaintSurface;

namespace editor {

// One edit at one caret, applied with the edits at the other carets.
struct CaretEdit {
    std::int64_t position = 0;
    std::int64_t removeLength = 0;
    std::string text;
    std::int64_t caretOffset = 0; // caret position in the text after this and the earlier edits
};

// The lines the current-line or paragraph highlight covers; none when
// firstLine is negative or lastLine is below firstLine.
struct ParagraphMarkerPlan {
    std::int32_t mode = 0; // IEditorView::HighlightMode
    std::int64_t firstLine = -1;
    std::int64_t lastLine = -1;

    bool hasLines() const { return firstLine >= 0 && lastLine >= firstLine; }
};

} // namespace editor
} // namespace ZOQ
