#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "editor/IEditorView.h"
#include "plugin/ILineMarkerService.h"
#include "plugin/ITokenSink.h"

namespace ZOQ {

namespace plugin {
class ILogger;
class IThemePalette;
} // namespace plugin

namespace linemarkers {

// The marker numbers one kind holds; -1 for none.
struct SlotAssignment {
    std::int32_t glyph = -1;
    std::int32_t tint = -1;
};

// One kind as the sharing sees it.
struct SlotRequest {
    std::uint64_t kind = 0;
    std::int32_t zOrder = 0;
    std::uint64_t sequence = 0;
    bool hasGlyph = false;
    bool hasTint = false;
};

// The nine numbers the editor offers plug-ins (1 belongs to bookmarks).
inline constexpr std::int32_t kSharedNumbers[] = {0, 2, 3, 4, 5, 6, 7, 8, 9};

// Shares the numbers out by z-order, then registration order: a kind's tint
// gets the lower number, its glyph the next. No value when they run out.
std::optional<std::map<std::uint64_t, SlotAssignment>> shareNumbers(std::vector<SlotRequest> kinds);

} // namespace linemarkers

// Plug-ins' line markers on the editor views: kinds share the view's nine
// marker numbers, markers follow the text through the view's handles.
class MainWindowLineMarkerService final : public plugin::ILineMarkerService {
public:
    explicit MainWindowLineMarkerService(plugin::ILogger& logger);
    ~MainWindowLineMarkerService() override;

    plugin::LineMarkerKindToken registerKind(plugin::LineMarkerKind kind) override;
    std::uint64_t addMarker(std::uint64_t kind, std::uint64_t doc, std::int64_t line) override;
    void removeMarker(std::uint64_t marker) override;
    std::int64_t lineOf(std::uint64_t marker) const override;
    // Sorted by line, then by marker id; markers whose line is lost are left out.
    std::vector<std::uint64_t> markers(std::uint64_t kind, std::uint64_t doc) const override;
    void clearMarkers(std::uint64_t kind, std::uint64_t doc) override;
    plugin::MarginClickToken claimMarginClick() override;

    void setThemePalette(const plugin::IThemePalette* palette);
    void refreshColours();
    void attachView(std::uint64_t doc, IEditorView& view);
    void detachView(std::uint64_t doc, IEditorView& view);
    bool hasMarginClickClaim() const { return !claims.empty(); }
    // The numbers a kind holds now (for the window's tests and diagnostics).
    linemarkers::SlotAssignment assignmentOf(std::uint64_t kind) const;

    class TokenSink;

private:
    struct Kind {
        std::int32_t glyph = 0;
        std::string glyphColour;
        std::string lineTint;
        std::int32_t zOrder = 0;
        std::uint64_t sequence = 0;
        std::int32_t glyphNumber = -1;
        std::int32_t tintNumber = -1;
    };

    struct Marker {
        std::uint64_t kind = 0;
        std::uint64_t doc = 0;
        std::int64_t glyphHandle = -1;
        std::int64_t tintHandle = -1;
    };

    using HandleLines = std::map<std::int64_t, std::int64_t>;

    void defineAllSlots(IEditorView& view) const;
    void defineSlotsEverywhere() const;
    IEditorView::MarkerSlotStyle glyphStyle(const Kind& kind) const;
    IEditorView::MarkerSlotStyle tintStyle(const Kind& kind) const;
    void applyAssignment(const std::map<std::uint64_t, linemarkers::SlotAssignment>& sharing);
    void placeHandles(Marker& marker, std::int64_t line);
    void dropHandles(const Marker& marker);
    HandleLines handleLines(std::uint64_t doc) const;
    static std::int64_t lineIn(const HandleLines& lines, const Marker& marker);
    IEditorView* placementView(std::uint64_t doc) const;
    bool isAlive(IEditorView* view) const;
    void forgetView(std::uint64_t doc, IEditorView* view);
    void remapHandles(std::uint64_t doc, const std::vector<std::pair<std::int64_t, std::int64_t>>& pairs);
    void onTokenReleased(std::uint64_t id);

    friend class TokenSink;

    plugin::ILogger& logger;
    std::shared_ptr<TokenSink> tokenSink;
    const plugin::IThemePalette* palette = nullptr;
    std::uint64_t nextId = 1;
    std::uint64_t nextMarkerId = 1;
    std::uint64_t nextSequence = 1;
    std::map<std::uint64_t, Kind> kinds;
    std::map<std::uint64_t, Marker> markerTable;
    std::map<std::uint64_t, std::vector<IEditorView*>> views;
    // Each attached view's widget: a view whose destroyed callback was taken
    // over by someone else is still known to be gone.
    std::map<IEditorView*, QPointer<QWidget>> hosts;
    std::set<std::uint64_t> claims;
};

// Issues the service's tokens; it outlives the service while tokens exist, so
// a token released late finds a sink that simply does nothing.
class MainWindowLineMarkerService::TokenSink final : public plugin::detail::ITokenSink,
                                                     public std::enable_shared_from_this<TokenSink> {
public:
    explicit TokenSink(MainWindowLineMarkerService* owner)
        : service(owner)
    {
    }
    void releaseToken(std::uint64_t id) override;
    void record(std::uint64_t id) { live[id] = shared_from_this(); }
    void detach() { service = nullptr; }

private:
    MainWindowLineMarkerService* service;
    std::map<std::uint64_t, std::shared_ptr<TokenSink>> live;
};

} // namespace ZOQ
