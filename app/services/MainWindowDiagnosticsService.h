#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/IDiagnosticsSink.h"

namespace ZOQ {

class IEditorView;

// Keeps every source's latest diagnostics per document and shows their
// merge, ordered by position and then severity, in the document's view.
class MainWindowDiagnosticsService final : public plugin::IDiagnosticsSink {
public:
    using ViewLookup = std::function<IEditorView*(std::uint64_t doc)>;

    explicit MainWindowDiagnosticsService(ViewLookup lookup);

    void publishDiagnostics(std::uint64_t doc, std::string_view source,
                            std::vector<plugin::Diagnostic> const& diagnostics) override;
    void clearDiagnostics(std::uint64_t doc) override;

    // The document is closing: drop its lists without touching a view.
    void forgetDocument(std::uint64_t doc);
    void refresh(std::uint64_t doc);
    void render(std::uint64_t doc);
    // The merged, ordered list that `render` hands to the view.
    std::vector<plugin::Diagnostic> merged(std::uint64_t doc) const;

private:
    std::map<std::uint64_t, std::map<std::string, std::vector<plugin::Diagnostic>, std::less<>>> diagnostics;
    ViewLookup viewLookup;
};

} // namespace ZOQ
