// The report as one JSON object (docs/report-json.md, docs/report.schema.json).
#pragma once

#include <string>
#include <vector>

#include "cli/report/report_collector.h"
#include "cli/report/run_outcome.h"

namespace cli {

// The version of the JSON report's keys: raised only when a key changes its
// meaning or goes; new keys may come within one.
// 2: halo_pixels counts the fringe as engine/findings/fringe.h finds it
// (before, only pixels within 8 of the gray), and halo_mended is new.
inline constexpr int kReportFormat = 3;

// The report as one JSON object (indented, ending in a line end).
std::string ReportJson(const std::vector<SlotReport>& slots, const RunSummary& run);

// Why a run never started, as the one object --json prints then: a usage
// error or a refusal ("usage" or "refused"), and the message as shown.
std::string ErrorJson(const std::string& kind, const std::string& message);

}  // namespace cli
