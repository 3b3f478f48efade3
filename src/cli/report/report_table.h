// The report as a table, for people: a line per slot, then a line per
// failure.
#pragma once

#include <string>
#include <vector>

#include "cli/report/report_collector.h"
#include "cli/report/run_outcome.h"

namespace cli {

// The table with a header line; a line per failure after it.
std::string ReportTable(const std::vector<SlotReport>& slots, const std::vector<Failure>& failures);

}  // namespace cli
