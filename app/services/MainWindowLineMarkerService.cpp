/*
 * Lets plug-ins register marker kinds and place markers on documents' editor views. Kinds compete
 * for nine shared marker numbers. Each registration re-runs shareNumbers over all kinds;
 * applyAssignment then moves markers whose numbers changed and redefines slot styles on every live
 * view. Markers are kept as handles in the first live view of their document and are renumbered
 * through that view's handles-replaced callback. Kinds and margin-click claims are issued as
 * tokens through a shared TokenSink; releasing a token drops the claim, or clears the kind and its
 * markers.
 */
#include "services/MainWindowLineMarkerService.h"

#include <algorithm>
#include <iterator>

#include "plugin/ILogger.h"
#include "plugin/IThemePalette.h"

namespace ZOQ {

namespace linemarkers {

// Example: A (zOrder 0, tint and glyph) and B (zOrder 1, glyph only) get A tint 0, A glyph 2 and B
// glyph 3. If ten numbers are wanted in total, there is no result, and the caller changes nothing.
std::optional<std::map<std::uint64_t, SlotAssignment>> shareNumbers(std::vector<SlotRequest> kinds)
{
    // The sequence tiebreak makes the order, and so the numbers, depend only on z-order and
    // registration order, not on kind ids.
    std::stable_sort(kinds.begin(), kinds.end(), [](const SlotRequest& a, const SlotRequest& b) {
        if (a.zOrder != b.zOrder)
            return a.zOrder < b.zOrder;
        return a.sequence < b.sequence;
    });
    std::map<std::uint64_t, SlotAssignment> sharing;
    std::size_t next = 0;
    const std::size_t available = std::size(kSharedNumbers);
    for (const SlotRequest& kind : kinds) {
        SlotAssignment assignment;
        if (kind.hasTint) {
            if (next >= available)
                return std::nullopt;
            assignment.tint = kSharedNumbers[next++];
        }
        if (kind.hasGlyph) {
            if (next >= available)
                return std::nullopt;
            assignment.glyph = kSharedNumbers[next++];
        }
        sharing[kind.kind] = assignment;
    }
    return sharing;
}

} // namespace linemarkers

void MainWindowLineMarkerService::TokenSink::releaseToken(std::uint64_t id)
{
    auto found = live.find(id);
    if (found == live.end())
        return;
    // Our own reference keeps the sink alive until this call ends.
    std::shared_ptr<TokenSink> self = std::move(found->second);
    live.erase(found);
    // After detach the service is gone, so a release only drops the sink's own record.
    if (service)
        service->onTokenReleased(id);
}

MainWindowLineMarkerService::MainWindowLineMarkerService(plugin::ILogger& log)
    : logger(log)
    , tokenSink(std::make_shared<TokenSink>(this))
{
}

MainWindowLineMarkerService::~MainWindowLineMarkerService()
{
    // Live views hold callbacks that capture this; clearing them stops calls into a destroyed
    // service. Detaching the sink turns later token releases into no-ops.
    for (auto& [doc, list] : views) {
        for (IEditorView* view : list) {
            if (!isAlive(view))
                continue;
            view->setOnMarkerHandlesReplaced({});
            view->setOnDestroyed({});
        }
    }
    tokenSink->detach();
}

plugin::LineMarkerKindToken MainWindowLineMarkerService::registerKind(plugin::LineMarkerKind kind)
{
    const auto glyph = static_cast<std::int32_t>(kind.glyph);
    // A kind must show something, so glyph 0 with no tint is refused with an empty token.
    if (glyph == 0 && kind.lineTint.empty()) {
        logger.log(plugin::LogLevel::Error,
                   "ILineMarkerService::registerKind: a kind needs a glyph or a line tint; refused.");
        return {};
    }
    // Kind ids share a counter with margin-click claims, so a released id names exactly one of
    // them.
    const std::uint64_t id = nextId++;
    const std::uint64_t sequence = nextSequence++;

    // Sharing is recomputed for every kind, because a new kind with a low z-order can push
    // existing kinds onto other numbers.
    std::vector<linemarkers::SlotRequest> requests;
    for (const auto& [kindId, existing] : kinds)
        requests.push_back(
            {kindId, existing.zOrder, existing.sequence, existing.glyph != 0, !existing.lineTint.empty()});
    requests.push_back({id, kind.zOrder, sequence, glyph != 0, !kind.lineTint.empty()});
    const auto sharing = linemarkers::shareNumbers(std::move(requests));
    if (!sharing) {
        logger.log(plugin::LogLevel::Error,
                   "ILineMarkerService::registerKind: no free marker slot left (the editor has "
                       + std::to_string(std::size(linemarkers::kSharedNumbers))
                       + " for all plugins together); refused.");
        return {};
    }
    // The kind is stored with numbers -1, and applyAssignment fills them in. Nothing is stored
    // when sharing fails.
    kinds[id] = Kind{glyph, std::move(kind.glyphColor), std::move(kind.lineTint), kind.zOrder, sequence, -1, -1};
    applyAssignment(*sharing);
    tokenSink->record(id);
    return plugin::LineMarkerKindToken(tokenSink.get(), id);
}

void MainWindowLineMarkerService::applyAssignment(const std::map<std::uint64_t, linemarkers::SlotAssignment>& sharing)
{
    // Lines are read from each document's handles before any handle is dropped and set to -1,
    // since lineIn cannot find a line afterwards.
    std::map<std::uint64_t, HandleLines> linesByDoc;
    std::vector<std::pair<std::uint64_t, std::int64_t>> moved;
    for (auto& [markerId, marker] : markerTable) {
        const auto assignment = sharing.find(marker.kind);
        const auto kind = kinds.find(marker.kind);
        if (assignment == sharing.end() || kind == kinds.end())
            continue;
        // Markers whose kind keeps both numbers stay as they are.
        if (kind->second.glyphNumber == assignment->second.glyph && kind->second.tintNumber == assignment->second.tint)
            continue;
        auto lines = linesByDoc.find(marker.doc);
        if (lines == linesByDoc.end())
            lines = linesByDoc.emplace(marker.doc, handleLines(marker.doc)).first;
        moved.emplace_back(markerId, lineIn(lines->second, marker));
        dropHandles(marker);
        marker.glyphHandle = -1;
        marker.tintHandle = -1;
    }
    for (const auto& [kindId, assignment] : sharing) {
        auto kind = kinds.find(kindId);
        if (kind == kinds.end())
            continue;
        kind->second.glyphNumber = assignment.glyph;
        kind->second.tintNumber = assignment.tint;
    }
    // Slots are redefined before re-placing so the new handles use the new styles. A marker whose
    // line was lost has line -1 and gets no handles.
    defineSlotsEverywhere();
    for (const auto& [markerId, line] : moved)
        placeHandles(markerTable[markerId], line);
}

void MainWindowLineMarkerService::placeHandles(Marker& marker, std::int64_t line)
{
    // Handles are reset first so a missing view or kind leaves none stale. A kind number of -1
    // means the kind has no such part.
    marker.glyphHandle = -1;
    marker.tintHandle = -1;
    IEditorView* view = placementView(marker.doc);
    const auto kind = kinds.find(marker.kind);
    if (line < 0 || !view || kind == kinds.end())
        return;
    if (kind->second.glyphNumber >= 0)
        marker.glyphHandle = view->addMarker(kind->second.glyphNumber, line);
    if (kind->second.tintNumber >= 0)
        marker.tintHandle = view->addMarker(kind->second.tintNumber, line);
}

void MainWindowLineMarkerService::dropHandles(const Marker& marker)
{
    IEditorView* view = placementView(marker.doc);
    if (!view)
        return;
    if (marker.glyphHandle >= 0)
        view->deleteMarker(marker.glyphHandle);
    if (marker.tintHandle >= 0)
        view->deleteMarker(marker.tintHandle);
}

MainWindowLineMarkerService::HandleLines MainWindowLineMarkerService::handleLines(std::uint64_t doc) const
{
    IEditorView* view = placementView(doc);
    return view ? view->markerLines() : HandleLines{};
}

std::int64_t MainWindowLineMarkerService::lineIn(const HandleLines& lines, const Marker& marker)
{
    // The glyph handle is preferred; placeHandles put both handles on the same line.
    const std::int64_t handle = marker.glyphHandle >= 0 ? marker.glyphHandle : marker.tintHandle;
    const auto found = lines.find(handle);
    return found == lines.end() ? -1 : found->second;
}

IEditorView* MainWindowLineMarkerService::placementView(std::uint64_t doc) const
{
    const auto found = views.find(doc);
    if (found == views.end())
        return nullptr;
    // The first live view in attach order holds the document's handles.
    for (IEditorView* view : found->second) {
        if (isAlive(view))
            return view;
    }
    return nullptr;
}

bool MainWindowLineMarkerService::isAlive(IEditorView* view) const
{
    const auto found = hosts.find(view);
    // A view is dead if it is not attached or its widget's QPointer has gone null.
    return found != hosts.end() && !found->second.isNull();
}

IEditorView::MarkerSlotStyle MainWindowLineMarkerService::glyphStyle(const Kind& kind) const
{
    // Glyph values outside 1 to 5 become symbol 0. Without a palette, the colour is 0.
    const std::int32_t symbol = kind.glyph >= 1 && kind.glyph <= 5 ? kind.glyph : 0;
    return {symbol, palette ? palette->resolveColor(kind.glyphColour) : 0u};
}

IEditorView::MarkerSlotStyle MainWindowLineMarkerService::tintStyle(const Kind& kind) const
{
    return {6, palette ? palette->resolveColor(kind.lineTint) : 0u};
}

void MainWindowLineMarkerService::defineAllSlots(IEditorView& view) const
{
    std::map<std::int32_t, IEditorView::MarkerSlotStyle> styles;
    for (const auto& [id, kind] : kinds) {
        if (kind.glyphNumber >= 0)
            styles[kind.glyphNumber] = glyphStyle(kind);
        if (kind.tintNumber >= 0)
            styles[kind.tintNumber] = tintStyle(kind);
    }
    for (const std::int32_t number : linemarkers::kSharedNumbers) {
        const auto found = styles.find(number);
        // All nine numbers are defined each time. A number no kind holds is reset to {0, 0}, so a
        // freed number shows nothing.
        view.defineMarkerSlot(number, found == styles.end() ? IEditorView::MarkerSlotStyle{0, 0} : found->second);
    }
}

void MainWindowLineMarkerService::defineSlotsEverywhere() const
{
    for (const auto& [doc, list] : views) {
        for (IEditorView* view : list) {
            if (isAlive(view))
                defineAllSlots(*view);
        }
    }
}

std::uint64_t MainWindowLineMarkerService::addMarker(std::uint64_t kind, std::uint64_t doc, std::int64_t line)
{
    IEditorView* view = placementView(doc);
    // Zero signals failure; marker ids start at 1, so no marker gets it.
    if (kinds.find(kind) == kinds.end() || !view || line < 0 || line >= view->lineCount())
        return 0;
    Marker marker{kind, doc, -1, -1};
    placeHandles(marker, line);
    // If no handle was placed, no marker is recorded.
    if (marker.glyphHandle < 0 && marker.tintHandle < 0)
        return 0;
    const std::uint64_t id = nextMarkerId++;
    markerTable[id] = marker;
    return id;
}

void MainWindowLineMarkerService::removeMarker(std::uint64_t marker)
{
    const auto found = markerTable.find(marker);
    if (found == markerTable.end())
        return;
    dropHandles(found->second);
    markerTable.erase(found);
}

std::int64_t MainWindowLineMarkerService::lineOf(std::uint64_t marker) const
{
    const auto found = markerTable.find(marker);
    if (found == markerTable.end())
        return -1;
    const IEditorView* view = placementView(found->second.doc);
    if (!view)
        return -1;
    const Marker& m = found->second;
    return view->markerLine(m.glyphHandle >= 0 ? m.glyphHandle : m.tintHandle);
}

std::vector<std::uint64_t> MainWindowLineMarkerService::markers(std::uint64_t kind, std::uint64_t doc) const
{
    std::vector<std::pair<std::int64_t, std::uint64_t>> found;
    // Handle lines are fetched once, and only if some marker matches.
    std::optional<HandleLines> lines;
    for (const auto& [id, marker] : markerTable) {
        if (marker.kind != kind || marker.doc != doc)
            continue;
        if (!lines)
            lines = handleLines(doc);
        const std::int64_t line = lineIn(*lines, marker);
        if (line >= 0)
            found.emplace_back(line, id);
    }
    // Sorting (line, id) pairs orders by line, then by id.
    std::sort(found.begin(), found.end());
    std::vector<std::uint64_t> result;
    result.reserve(found.size());
    for (const auto& entry : found)
        result.push_back(entry.second);
    return result;
}

void MainWindowLineMarkerService::clearMarkers(std::uint64_t kind, std::uint64_t doc)
{
    for (auto it = markerTable.begin(); it != markerTable.end();) {
        // doc 0 clears the kind in every document.
        if (it->second.kind == kind && (doc == 0 || it->second.doc == doc)) {
            dropHandles(it->second);
            it = markerTable.erase(it);
        } else {
            ++it;
        }
    }
}

plugin::MarginClickToken MainWindowLineMarkerService::claimMarginClick()
{
    const std::uint64_t id = nextId++;
    claims.insert(id);
    tokenSink->record(id);
    return plugin::MarginClickToken(tokenSink.get(), id);
}

void MainWindowLineMarkerService::onTokenReleased(std::uint64_t id)
{
    // Only one set holds a given id, so whichever holds it decides what is released.
    if (claims.erase(id) > 0)
        return;
    if (kinds.find(id) == kinds.end())
        return;
    clearMarkers(id, 0);
    kinds.erase(id);
    // The removed kind's numbers are blanked in every view. The remaining kinds keep their numbers
    // until the next registerKind reshares them all.
    defineSlotsEverywhere();
}

void MainWindowLineMarkerService::setThemePalette(const plugin::IThemePalette* themePalette)
{
    // The palette is only referenced, not owned; colours are resolved again in every view.
    palette = themePalette;
    defineSlotsEverywhere();
}

void MainWindowLineMarkerService::refreshColours()
{
    defineSlotsEverywhere();
}

void MainWindowLineMarkerService::attachView(std::uint64_t doc, IEditorView& view)
{
    // Document 0 is ignored, and attaching the same view twice changes nothing.
    if (doc == 0)
        return;
    std::vector<IEditorView*>& list = views[doc];
    if (std::find(list.begin(), list.end(), &view) != list.end())
        return;
    list.push_back(&view);
    // The host widget lets isAlive notice the view's death even if its destroyed callback is
    // replaced.
    hosts[&view] = view.nativeHost();
    defineAllSlots(view);
    IEditorView* target = &view;
    view.setOnMarkerHandlesReplaced(
        [this, doc](const std::vector<std::pair<std::int64_t, std::int64_t>>& pairs) { remapHandles(doc, pairs); });
    // The captured view pointer lets the destroyed callback forget the view without touching it.
    view.setOnDestroyed([this, doc, target] { forgetView(doc, target); });
}

void MainWindowLineMarkerService::detachView(std::uint64_t doc, IEditorView& view)
{
    const auto found = views.find(doc);
    if (found == views.end() || std::find(found->second.begin(), found->second.end(), &view) == found->second.end())
        return;
    // Callbacks are cleared before forgetting, so the view no longer reaches the service.
    view.setOnMarkerHandlesReplaced({});
    view.setOnDestroyed({});
    forgetView(doc, &view);
}

void MainWindowLineMarkerService::forgetView(std::uint64_t doc, IEditorView* view)
{
    const auto found = views.find(doc);
    if (found == views.end())
        return;
    std::vector<IEditorView*>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
    // The host entry stays while the same view is still attached under another document.
    if (std::none_of(views.begin(), views.end(), [view](const auto& entry) {
            return std::find(entry.second.begin(), entry.second.end(), view) != entry.second.end();
        }))
        hosts.erase(view);
    if (!list.empty())
        return;
    // When a document's last view goes, all its markers leave the table, since their handles lived
    // in that view.
    views.erase(found);
    for (auto it = markerTable.begin(); it != markerTable.end();)
        it = it->second.doc == doc ? markerTable.erase(it) : std::next(it);
}

void MainWindowLineMarkerService::remapHandles(std::uint64_t doc,
                                               const std::vector<std::pair<std::int64_t, std::int64_t>>& pairs)
{
    // Handles missing from pairs keep their value; for example, pairs {(4, 9)} turn handle 4 into
    // 9.
    const auto remap = [&pairs](std::int64_t& handle) {
        if (handle < 0)
            return;
        for (const auto& [oldHandle, newHandle] : pairs) {
            if (oldHandle == handle) {
                handle = newHandle;
                return;
            }
        }
    };
    for (auto it = markerTable.begin(); it != markerTable.end();) {
        Marker& marker = it->second;
        if (marker.doc != doc) {
            ++it;
            continue;
        }
        remap(marker.glyphHandle);
        remap(marker.tintHandle);
        // A marker with no handle left is erased.
        it = marker.glyphHandle < 0 && marker.tintHandle < 0 ? markerTable.erase(it) : std::next(it);
    }
}

linemarkers::SlotAssignment MainWindowLineMarkerService::assignmentOf(std::uint64_t kind) const
{
    const auto found = kinds.find(kind);
    // An unknown kind reports {-1, -1}.
    if (found == kinds.end())
        return {};
    return {found->second.glyphNumber, found->second.tintNumber};
}

} // namespace ZOQ
