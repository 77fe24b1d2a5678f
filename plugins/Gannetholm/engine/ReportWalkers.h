#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

struct ReportEntry {
    std::string relativePath;
    PairStatus status = PairStatus::NotCompared;
};

// Files of the whole tree by status, in the order of ChildCounts.
struct ReportSummary {
    std::int32_t different = 0;
    std::int32_t leftOnly = 0;
    std::int32_t rightOnly = 0;
    std::int32_t identical = 0;
    std::int32_t notCompared = 0;
};

ReportSummary summarize(PairNode const& root);
// Every file node depth-first in children order; Identical ones only when asked.
std::vector<ReportEntry> collectReportEntries(PairNode const& root, bool includeIdentical);

} // namespace ZOQ::foldercompare
