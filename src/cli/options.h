// The command line of tessevar-convert: its options, their help, and the
// checks of how they go together, giving either the plain options of a run
// or the exit of a usage error (or of --help and --version).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/slot_table.h"
#include "engine/steady.h"

namespace cli {

inline constexpr int kExitConversionFailed = 1;
inline constexpr int kExitUsage = 2;

struct ConvertOptions {
  std::array<std::u16string, engine::kSlotCount> slot_texts;  // the fields' texts
  std::string export_folder;  // as given (UTF-8); empty: Export beside the program
  std::string sheet;          // as given (UTF-8); empty: no sheet
  bool clamp = true;
  bool quiet = false;
  bool check = false;
  bool report = false;
  bool json = false;
  // --clean: the leftovers of the given slots' groups; --clean-all: every
  // leftover, those of slots the run did not name too.
  bool clean = false;
  bool clean_all = false;
  // --blocks found: the kept directions each from where the pictures show
  // it begins; otherwise the even split.
  bool blocks_found = false;
  bool compose = false;  // every image as the GIF shows it when it plays
  bool mend_halo = false;  // mend the fringe of anti-aliased figures
  // --only-given: liste.txt lists the given slots alone. By default it
  // keeps the old list's records of the slots not given whose frame files
  // are there.
  bool only_given = false;
  bool wait = false;  // wait for another run writing into the folder
  // Export again on every save of a given GIF, until Ctrl+C (watch_loop.h).
  bool watch = false;
  // The GIFs of a FOLDER argument whose names name no slot, as given.
  std::vector<std::string> skipped_gifs;
  // --steady: every frame of each scope cropped around one anchor.
  engine::SteadyScope steady = engine::SteadyScope::None;
};

// What the command line asks for: a run, or an exit with its code once the
// help, the version or the usage error has been printed.
struct ParsedCommandLine {
  std::optional<ConvertOptions> options;
  int exit_code = 0;
};

// Parses the arguments (argv as main gets it; on Windows they are read again
// from the system in UTF-16). A usage error goes to standard error, and with
// --json among the arguments also as one JSON object to standard output.
ParsedCommandLine ParseCommandLine(int argc, char** argv);

}  // namespace cli
