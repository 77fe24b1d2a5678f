/*
 * Stores diagnostics per document and per source, replacing a source's whole list on each publish,
 * and pushes the merged list to the document's view after each change. An empty publish removes
 * that source, and removes the document entry once no source remains.
 */
#include "services/MainWindowDiagnosticsService.h"

#include <algorithm>
#include <utility>

#include "editor/IEditorView.h"

namespace ZOQ {

MainWindowDiagnosticsService::MainWindowDiagnosticsService(ViewLookup lookup)
    : viewLookup(std::move(lookup))
{
}

void MainWindowDiagnosticsService::publishDiagnostics(std::uint64_t doc, std::string_view source,
                                                      std::vector<plugin::Diagnostic> const& list)
{
    if (list.empty()) {
        const auto document = diagnostics.find(doc);
        if (document != diagnostics.end()) {
            const auto entry = document->second.find(source);
            if (entry != document->second.end())
                document->second.erase(entry);
            if (document->second.empty())
                diagnostics.erase(document);
        }
    } else {
        diagnostics[doc][std::string(source)] = list;
    }
    render(doc);
}

void MainWindowDiagnosticsService::clearDiagnostics(std::uint64_t doc)
{
    diagnostics.erase(doc);
    render(doc);
}

void MainWindowDiagnosticsService::forgetDocument(std::uint64_t doc)
{
    diagnostics.erase(doc);
}

void MainWindowDiagnosticsService::refresh(std::uint64_t doc)
{
    render(doc);
}

std::vector<plugin::Diagnostic> MainWindowDiagnosticsService::merged(std::uint64_t doc) const
{
    std::vector<plugin::Diagnostic> result;
    const auto document = diagnostics.find(doc);
    if (document != diagnostics.end()) {
        for (const auto& [source, list] : document->second)
            result.insert(result.end(), list.begin(), list.end());
    }
    // The stable sort keeps the sources in map key order when diagnostics share a start and a
    // severity, because the inner map iterates its sources in sorted order.
    std::stable_sort(result.begin(), result.end(), [](const plugin::Diagnostic& a, const plugin::Diagnostic& b) {
        if (a.start != b.start)
            return a.start < b.start;
        // At the same start, the lower severity enum value comes first.
        return static_cast<int>(a.severity) < static_cast<int>(b.severity);
    });
    return result;
}

void MainWindowDiagnosticsService::render(std::uint64_t doc)
{
    // With no lookup function or no view for the document, nothing is shown, but the stored lists
    // stay for a later refresh.
    IEditorView* view = viewLookup ? viewLookup(doc) : nullptr;
    if (!view)
        return;
    view->setDiagnostics(merged(doc));
}

} // namespace ZOQ
