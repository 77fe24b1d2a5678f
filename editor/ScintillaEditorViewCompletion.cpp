// Completion list, plug-in marker slots, font, zoom, scrolling and the
// scroll-width shrink.
#include "editor/ScintillaEditorView.h"

#include <algorithm>
#include <cmath>

#include <QTimer>

#include "ScintillaEditBase.h"
#include "editor/AfterNotification.h"
#include "editor/ScintillaViewConstants.h"

namespace ZOQ {

using namespace editor::view;

namespace {

bool isPluginSlot(std::int32_t slot)
{
    // Slots 0 and 2 to 9 belong to plug-ins, which makes nine in all. Slot 1 and every higher
    // number are refused by the marker calls below.
    return slot == 0 || (slot >= 2 && slot <= 9);
}

// 10 x 10 outline drawn beside snippet candidates.
constexpr const char* kSnippetXpm[] = {
    "10 10 2 1",  ". c None",   "# c #6A9955", "..#....#..", ".#......#.", "#........#", "#........#",
    "#........#", "#........#", "#........#",  "#........#", ".#......#.", "..#....#..",
};

} // namespace

void ScintillaEditorView::showCompletions(const std::vector<CompletionDisplayItem>& items, std::int64_t prefixLength)
{
    // Replacing the list from inside a notification deletes it under the component.
    if (editor::insideNotification()) {
        // The items are copied into the deferred call, so the caller's vector need not outlive the
        // notification.
        afterNotification([this, items, prefixLength] { showCompletions(items, prefixLength); });
        return;
    }
    // An empty list closes any open completion instead of showing nothing.
    if (items.empty()) {
        send(SCI_AUTOCCANCEL);
        return;
    }
    const bool anySnippet = std::any_of(items.begin(), items.end(), [](const auto& item) { return item.kind == 4; });
    // The snippet image is registered once, and only when a snippet first appears.
    if (anySnippet && !completionIconRegistered) {
        send(SCI_REGISTERIMAGE, kSnippetImage, reinterpret_cast<std::intptr_t>(kSnippetXpm));
        completionIconRegistered = true;
    }
    std::string list;
    for (const auto& item : items) {
        if (!list.empty())
            list.push_back('\n');
        list += item.text;
        // Entries are joined with newlines. A snippet, kind 4, gets the type separator and the
        // image number, so "for" becomes "for", the separator, then kSnippetImage's digits.
        if (item.kind == 4) {
            list.push_back(static_cast<char>(kCompletionTypeSeparator));
            list += std::to_string(kSnippetImage);
        }
    }
    // A negative prefix length counts as 0.
    send(SCI_AUTOCSHOW, static_cast<std::uintptr_t>(std::max<std::int64_t>(prefixLength, 0)),
         reinterpret_cast<std::intptr_t>(list.c_str()));
}

void ScintillaEditorView::cancelCompletion()
{
    if (editor::insideNotification()) {
        // Cancelling is deferred for the same reason as replacing the list.
        afterNotification([this] { cancelCompletion(); });
        return;
    }
    send(SCI_AUTOCCANCEL);
}

bool ScintillaEditorView::isCompletionActive() const
{
    return send(SCI_AUTOCACTIVE) != 0;
}

void ScintillaEditorView::setCompletionOptions(bool ignoreCase, bool autoHide, bool chooseSingle,
                                               std::int32_t maxVisibleRows)
{
    send(SCI_AUTOCSETIGNORECASE, ignoreCase ? 1 : 0);
    send(SCI_AUTOCSETAUTOHIDE, autoHide ? 1 : 0);
    send(SCI_AUTOCSETCHOOSESINGLE, chooseSingle ? 1 : 0);
    // At least one row is always shown.
    send(SCI_AUTOCSETMAXHEIGHT, static_cast<std::uintptr_t>(std::max(maxVisibleRows, 1)));
}

void ScintillaEditorView::defineMarkerSlot(std::int32_t slot, const MarkerSlotStyle& style)
{
    if (!isPluginSlot(slot))
        return;
    // Kind 0 removes the slot's style. After the change, the plug-in marker definitions are
    // applied again.
    if (style.kind != 0)
        markerSlotStyles[slot] = style;
    else
        markerSlotStyles.erase(slot);
    applyPluginMarkerDefinitions();
}

std::int64_t ScintillaEditorView::addMarker(std::int32_t slot, std::int64_t line)
{
    // This returns the component's marker handle, or -1 for a refused slot or a line outside the
    // document.
    if (!isPluginSlot(slot) || line < 0 || line >= send(SCI_GETLINECOUNT))
        return -1;
    return send(SCI_MARKERADD, static_cast<std::uintptr_t>(line), slot);
}

void ScintillaEditorView::deleteMarker(std::int64_t handle)
{
    if (handle >= 0)
        send(SCI_MARKERDELETEHANDLE, static_cast<std::uintptr_t>(handle));
}

std::int64_t ScintillaEditorView::markerLine(std::int64_t handle) const
{
    if (handle < 0)
        return -1;
    return send(SCI_MARKERLINEFROMHANDLE, static_cast<std::uintptr_t>(handle));
}

std::map<std::int64_t, std::int64_t> ScintillaEditorView::markerLines() const
{
    std::map<std::int64_t, std::int64_t> lines;
    // Walks only lines that carry a plug-in slot marker. For each line it reads handles by index
    // until -1, keeping those whose marker number is a plug-in slot. Other markers on the same
    // line, such as the paragraph marker, are skipped. The result maps each handle to its line.
    for (auto line = send(SCI_MARKERNEXT, 0, kPluginSlotMask); line >= 0;
         line = send(SCI_MARKERNEXT, static_cast<std::uintptr_t>(line + 1), kPluginSlotMask)) {
        for (std::intptr_t i = 0;; ++i) {
            const auto handle = send(SCI_MARKERHANDLEFROMLINE, static_cast<std::uintptr_t>(line), i);
            if (handle < 0)
                break;
            if (isPluginSlot(
                    static_cast<std::int32_t>(send(SCI_MARKERNUMBERFROMLINE, static_cast<std::uintptr_t>(line), i))))
                lines.emplace(handle, line);
        }
    }
    return lines;
}

void ScintillaEditorView::deleteAllMarkers(std::int32_t slot)
{
    if (isPluginSlot(slot))
        send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(slot));
}

void ScintillaEditorView::setFont(const std::string& family, std::int32_t size)
{
    fontFamilyValue = family;
    fontSizeValue = size;
    applyFont();
    // The line number margin width is recomputed because digit widths follow the font. The minimap
    // has no such margin.
    if (!minimapMode)
        updateLineNumberMarginWidth();
}

std::string ScintillaEditorView::fontFamily() const
{
    return fontFamilyValue;
}

std::int32_t ScintillaEditorView::fontSize() const
{
    return fontSizeValue;
}

void ScintillaEditorView::zoomIn()
{
    send(SCI_ZOOMIN);
}
void ScintillaEditorView::zoomOut()
{
    send(SCI_ZOOMOUT);
}
void ScintillaEditorView::resetZoom()
{
    // Zoom 0 means no size change.
    send(SCI_SETZOOM, 0);
}

std::int32_t ScintillaEditorView::zoomPercent() const
{
    // Computed as (base + zoom) * 100 / base, rounded. For example, base 10 and zoom 2 give 120. A
    // base below 1 reports 100.
    const auto zoom = send(SCI_GETZOOM);
    const auto base = send(SCI_STYLEGETSIZE, STYLE_DEFAULT);
    if (base < 1)
        return 100;
    return static_cast<std::int32_t>(std::lround(static_cast<double>(base + zoom) * 100.0 / static_cast<double>(base)));
}

std::int64_t ScintillaEditorView::visibleLineCount() const
{
    return send(SCI_LINESONSCREEN);
}

std::int64_t ScintillaEditorView::firstVisibleDisplayLine() const
{
    return send(SCI_GETFIRSTVISIBLELINE);
}

std::int64_t ScintillaEditorView::displayLineForDocLine(std::int64_t line) const
{
    const auto clamped = std::clamp<std::int64_t>(line, 0, std::max<std::int64_t>(send(SCI_GETLINECOUNT) - 1, 0));
    return send(SCI_VISIBLEFROMDOCLINE, static_cast<std::uintptr_t>(clamped));
}

void ScintillaEditorView::scrollToDisplayLine(std::int64_t displayLine)
{
    send(SCI_SETFIRSTVISIBLELINE, static_cast<std::uintptr_t>(std::max<std::int64_t>(displayLine, 0)));
}

void ScintillaEditorView::scrollToDocLine(std::int64_t line)
{
    send(SCI_SETFIRSTVISIBLELINE, static_cast<std::uintptr_t>(displayLineForDocLine(line)));
}

std::int64_t ScintillaEditorView::docLineAtViewportY(std::int32_t y) const
{
    // X 0 and the nearest position are used, so a y below the text gives the last line.
    const auto position = send(SCI_POSITIONFROMPOINT, 0, y);
    return send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
}

std::int64_t ScintillaEditorView::firstVisibleDocLine() const
{
    return send(SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(send(SCI_GETFIRSTVISIBLELINE)));
}

std::int64_t ScintillaEditorView::lastVisibleDocLine() const
{
    // At least one line counts as on screen. The result is clamped, since the display line past
    // the end can map beyond the last line.
    const auto last = send(SCI_GETFIRSTVISIBLELINE) + std::max<std::intptr_t>(send(SCI_LINESONSCREEN), 1) - 1;
    const auto line = send(SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(last));
    return std::clamp<std::int64_t>(line, 0, std::max<std::int64_t>(send(SCI_GETLINECOUNT) - 1, 0));
}

std::int32_t ScintillaEditorView::lineHeightPixels() const
{
    return static_cast<std::int32_t>(send(SCI_TEXTHEIGHT, 0));
}

void ScintillaEditorView::scheduleScrollWidthShrink()
{
    if (minimapMode)
        return;
    // The single-shot timer is created on first use as a child of the edit widget, which ends it
    // with the widget. Restarting it on each call collapses a burst of calls into one shrink after
    // the delay.
    if (!scrollWidthTimer) {
        scrollWidthTimer = new QTimer(edit.get());
        scrollWidthTimer->setSingleShot(true);
        scrollWidthTimer->setInterval(kScrollWidthShrinkDelayMs);
        QObject::connect(scrollWidthTimer, &QTimer::timeout, edit.get(),
                         [this]() { shrinkScrollWidthToVisibleLines(); });
    }
    scrollWidthTimer->start();
}

void ScintillaEditorView::shrinkScrollWidthToVisibleLines()
{
    // Shrinking applies only to unwrapped editors outside the minimap.
    if (minimapMode || send(SCI_GETWRAPMODE) != 0)
        return;
    const auto first = send(SCI_GETFIRSTVISIBLELINE);
    const auto lines = send(SCI_GETLINECOUNT);
    const auto firstDocLine = send(SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(first));
    if (firstDocLine >= lines)
        return;
    const auto origin = send(SCI_POINTXFROMPOSITION, 0,
                             send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(firstDocLine)));
    // This is the room from the first visible line's start to the right margin, allowing for
    // horizontal scroll. A scroll width that already fits is left alone.
    const auto available = static_cast<std::intptr_t>(edit->viewport()->width()) - send(SCI_GETXOFFSET)
                           - send(SCI_GETMARGINRIGHT) - origin;
    if (send(SCI_GETSCROLLWIDTH) <= available)
        return;
    std::intptr_t width = 1;
    const auto onScreen = send(SCI_LINESONSCREEN);
    // The loop includes first + onScreen, one line past the full screen, so a partly shown bottom
    // line counts. The width never falls below 1.
    for (auto display = first; display <= first + onScreen; ++display) {
        const auto docLine = send(SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(display));
        if (docLine >= lines)
            break;
        // Such a line is as wide as the width it gave, which stays.
        if (send(SCI_LINELENGTH, static_cast<std::uintptr_t>(docLine)) > kLongLineBytes)
            return;
        const auto end = send(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(docLine));
        width = std::max(width, send(SCI_POINTXFROMPOSITION, 0, end) - origin);
    }
    send(SCI_SETSCROLLWIDTH, static_cast<std::uintptr_t>(width));
}

} // namespace ZOQ
