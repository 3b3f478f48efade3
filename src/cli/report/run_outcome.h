// What a run of the converter came to, besides the slots' reports: the
// failures, the slots a failure kept the run from, liste.txt, the sheet,
// the leftovers and what --clean did. The command fills it in as the run
// goes; the table and the JSON report print it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/steady.h"

namespace cli {

// A failed run: the slot being converted (0 when the failure came outside
// any slot: the export folder, liste.txt, the sheet) and the message as
// shown.
struct Failure {
  int slot = 0;
  std::string message;
  std::string gif;  // the slot's GIF as shown, empty for slot 0
};

// What --clean did: the names removed, and those it could not remove with
// the system's reason.
struct CleanOutcome {
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> not_removed;
  bool all = false;  // --clean-all: every leftover, not only the given slots' groups
};

struct RunSummary {
  std::filesystem::path export_folder;  // empty when it was never formed
  std::vector<Failure> failures;        // the first is "failed"
  std::vector<int> not_reached;         // given slots a failure kept the run from
  bool liste_written = false;
  std::optional<std::filesystem::path> sheet;
  std::vector<std::string> leftovers;  // after --clean, those it could not remove
  std::optional<CleanOutcome> clean;
  bool mend_halo = false;  // --mend-halo
  // The slots whose records the new liste.txt kept from the old one, and
  // their frame files; whether the old one could not be read as a frame
  // list (then nothing was kept, and it was replaced).
  std::vector<int> kept_slots;
  long long kept_frame_files = 0;
  bool list_not_kept = false;
  engine::SteadyScope steady = engine::SteadyScope::None;  // --steady
};

}  // namespace cli
