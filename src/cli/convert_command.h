// The story of one run of tessevar-convert, in the order it happens: the
// export folder formed and every refusal decided before anything is
// written; the run (again past a failing slot under --check); the
// leftovers of earlier runs, removed with --clean; the contact sheet; the
// report and the summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/report/report_collector.h"
#include "cli/report/run_outcome.h"
#include "cli/sheet/sheet_follow.h"
#include "platform/folder_lock.h"

namespace cli {

// One export of a watch (watch_loop.h): what it brings to the run and what
// it takes back from it to tell.
struct WatchExport {
  // The watch's lock of the export folder, taken by its first export and
  // held until the watch ends.
  std::optional<platform::FolderLock>* lock = nullptr;
  // A re-export tells nothing itself, neither progress nor warnings nor
  // failures nor a summary: the watch tells what changed. The first export
  // tells what a plain run tells, but for the JSON report.
  bool re_export = false;
  // With --sheet: what the watch's sheet shows. An export that is swapped
  // in is taken into it, and the sheet written from it shows every slot the
  // watch exported, with its news file beside it.
  SheetFollow* sheet = nullptr;

  // What the export came to.
  std::vector<SlotReport> slots;
  std::vector<WrittenFrame> frames;
  std::vector<Failure> failures;
  std::vector<std::string> failure_lines;  // each as a plain run prints it
  int frames_written = 0;
  bool liste_written = false;
  std::string json;  // the report, as --json prints it
  std::filesystem::path export_folder;
};

// Runs the command and gives its exit code: 0 when all went well,
// kExitConversionFailed after a failure, kExitUsage for a refused run.
int RunConvertCommand(const ConvertOptions& options, WatchExport* watch = nullptr);

}  // namespace cli
