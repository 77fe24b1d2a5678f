#pragma once

// Markdown to an HTML fragment, with no HTML engine and no outside library.
// Pure functions of the text: no state between calls, no input or output,
// no failure result; arbitrary bytes give some HTML. Raw HTML never passes
// through: every '<' that opens no autolink is written as "&lt;".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::mdpreview {

struct RenderOptions {
    // An empty named anchor "zoq-src-N" in front of each top-level block.
    bool sourceAnchors = false;
    // Each code block inside a framed one-cell table of class "zoq-codebox".
    bool codeBoxes = false;
};

struct RenderResult {
    std::string html;
    // The source line of every top-level block in output order, ascending;
    // filled whether or not the anchors are written.
    std::vector<std::int32_t> sourceLines;
};

std::string renderMarkdownToHtml(std::string_view text, const RenderOptions& options);
RenderResult renderMarkdownDocument(std::string_view text, const RenderOptions& options);

} // namespace ZOQ::mdpreview
