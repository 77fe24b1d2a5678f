#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "plugins/Gannetholm/engine/ReportWalkers.h"

// The difference report of a comparison, as text or HTML. Identical files are
// never listed.
namespace ZOQ::foldercompare {

enum class ReportFormat : std::int32_t { Html = 0, Text = 1 };

QString htmlReportFilter();
QString textReportFilter();
// A ".txt" suffix (any case) gives text and ".html" or ".htm" HTML; other
// names follow the chosen filter, HTML without one.
ReportFormat reportFormatFor(QString const& selectedFilter, QString const& path);

QString textReport(QString const& leftRoot, QString const& rightRoot, PairNode const& root);
QString htmlReport(QString const& leftRoot, QString const& rightRoot, PairNode const& root);

} // namespace ZOQ::foldercompare
