// The story of one run of tessevar-convert, in the order it happens: the
// export folder formed and every refusal decided before anything is
// written; the run (again past a failing slot under --check); the
// leftovers of earlier runs, removed with --clean; the contact sheet; the
// report and the summary.
#pragma once

#include "cli/options.h"

namespace cli {

// Runs the command and gives its exit code: 0 when all went well,
// kExitConversionFailed after a failure, kExitUsage for a refused run.
int RunConvertCommand(const ConvertOptions& options);

}  // namespace cli
