/*
 * Walks a pair tree depth-first in children order and visits only file nodes, so folder statuses
 * and counts are ignored. summarize recounts every file from scratch, and collectReportEntries
 * lists them. A File root is visited itself.
 */
#include "plugins/Gannetholm/engine/ReportWalkers.h"

namespace ZOQ::foldercompare {

namespace {

template <typename Visit>
void forEachFile(PairNode const& node, Visit const& visit)
{
    if (node.kind == NodeKind::File) {
        visit(node);
        return;
    }
    for (PairNode const& child : node.children)
        forEachFile(child, visit);
}

} // namespace

ReportSummary summarize(PairNode const& root)
{
    ChildCounts counts;
    forEachFile(root, [&](PairNode const& file) { tally(counts, file.status); });
    // Copied by position, which holds because both structs list the counters in the same order.
    return {counts.different, counts.leftOnly, counts.rightOnly, counts.identical, counts.notCompared};
}

std::vector<ReportEntry> collectReportEntries(PairNode const& root, bool includeIdentical)
{
    std::vector<ReportEntry> entries;
    forEachFile(root, [&](PairNode const& file) {
        if (includeIdentical || file.status != PairStatus::Identical)
            entries.push_back({file.relativePath, file.status});
    });
    return entries;
}

} // namespace ZOQ::foldercompare
