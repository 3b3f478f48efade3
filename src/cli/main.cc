// tessevar-convert: the conversion of the Convert button, driven from the
// command line. The slot fields are filled from SLOT=GIF arguments and the
// same run converts them, watched by the report that tells the artist what
// came out (and, with --check, writes nothing).
#include <unistd.h>  // before the test below: it brings glibc's __GLIBC__
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/background_export.h"
#include "cli/console_host.h"
#include "cli/contact_sheet.h"
#include "cli/export_folder.h"
#include "cli/slot_arguments.h"
#include "cli/sheet_file.h"
#include "cli/slot_report.h"
#include "engine/conversion_run.h"
#include "engine/convert_animation.h"
#include "engine/export_names.h"
#include "engine/slot_table.h"
#include "platform/display_text.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace {

constexpr int kExitConversionFailed = 1;
constexpr int kExitUsage = 2;

std::string SlotHelp() {
  std::string names;
  for (const char* name : cli::kSlotNames) names += std::string(names.empty() ? "" : " ") + name;
  return "SLOT=GIF: SLOT is 1 to 13 or the action's name (" + names +
         "); GIF is the animation for that slot. Slots not given are skipped.";
}

std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The folder as given (UTF-8), without separators at its end, since file
// names are joined to it with one. Windows takes "/" as a separator too.
std::filesystem::path ExportFolderArgument(std::string folder) {
  auto is_separator = [](char c) {
    return c == platform::kPathDelimiter || c == '/';
  };
  while (folder.size() > 1 && is_separator(folder.back())) folder.pop_back();
  return Utf8Path(folder);
}

int Usage(const std::string& message) {
  std::cerr << "tessevar-convert: " << message << "\nRun with --help for more information.\n";
  return kExitUsage;
}

// The message as the window shows it, with the slot and its GIF named
// before it. A message that already names the GIF (a file that cannot be
// opened) names it once.
std::string FailureLine(const cli::Failure& failure, const std::string& gif) {
  std::string line = "tessevar-convert: ";
  if (failure.slot > 0) {
    if (failure.message.find("\"" + gif + "\"") != std::string::npos)
      line += cli::SlotName(failure.slot) + ": ";
    else
      line += cli::SlotLabel(failure.slot, gif) + ": ";
  }
  return line + failure.message;
}

// The frame files the new liste.txt lists: those this run wrote.
std::set<engine::FrameFileNumbers> ListedFrameFiles(const std::vector<cli::WrittenFrame>& frames) {
  std::set<engine::FrameFileNumbers> numbers;
  for (const cli::WrittenFrame& f : frames) numbers.insert({f.group, f.frame_number});
  return numbers;
}

// The slots given on the command line, with their GIFs as paths.
struct GivenSlot {
  int slot = 0;
  std::filesystem::path gif;
};

std::vector<GivenSlot> GivenSlots(const std::array<std::u16string, engine::kSlotCount>& texts) {
  std::vector<GivenSlot> given;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    const std::u16string& text = texts[static_cast<std::size_t>(slot - 1)];
    if (text == engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]) continue;
    const std::optional<std::filesystem::path> path = platform::PathFromText(text);
    given.push_back(GivenSlot{slot, path.value_or(std::filesystem::path())});
  }
  return given;
}

// Why the run may not start: an input GIF that is a file the run itself
// would write (liste.txt, or a frame file of a given slot's groups), which
// would be lost before or after it is read. Empty when none is.
std::string InputRefusal(const std::vector<GivenSlot>& given, const std::filesystem::path& folder) {
  std::set<int> groups;
  for (const GivenSlot& g : given)
    for (int k = 0; k < 5; ++k) groups.insert(engine::FirstGroupNumber(g.slot) + k);
  std::vector<std::filesystem::path> gifs;
  std::vector<const GivenSlot*> slots;
  for (const GivenSlot& g : given)
    if (!g.gif.empty()) {
      gifs.push_back(g.gif);
      slots.push_back(&g);
    }
  if (const std::optional<std::size_t> first = cli::FirstExportSetFile(gifs, folder, groups)) {
    const GivenSlot& g = *slots[*first];
    return cli::SlotLabel(g.slot, platform::DisplayPath(g.gif)) +
           ": the GIF is a file that this run writes into the export folder (liste.txt or a "
           "frame file of the given slots); nothing was written";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Memory given back is kept for the next GIF, frame and file instead of
  // being returned to the system and asked for again: fresh pages cost a
  // fault each, and on a virtual machine the kernel's first copy from or to
  // each of them costs several microseconds more. The process stays at its
  // peak of a few tens of MiB.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
  // Messages carry paths in UTF-8.
  const platform::Utf8Console console;
  CLI::App app("Converts animated GIFs into cropped 32-bit BMP frames and liste.txt.",
               "tessevar-convert");
  std::vector<std::string> slot_arguments;
  std::string export_folder;
  std::string sheet;
  bool no_clamp = false;
  bool quiet = false;
  bool check = false;
  bool report = false;
  bool json = false;
  bool clean = false;
  bool mend_halo = false;
  app.add_option("SLOT=GIF", slot_arguments, SlotHelp());
  app.add_option("-o,--export", export_folder,
                 "export folder (default: the folder Export beside the program)");
  app.add_flag("--no-clamp", no_clamp, "run without the clamp pass (default: with it)");
  app.add_flag("-q,--quiet", quiet, "no progress output (warnings and errors stay)");
  app.add_flag("--check", check,
               "load and analyse every GIF as the conversion does, write nothing, print the "
               "report");
  app.add_flag("--report", report, "print the report of every slot on standard output");
  app.add_flag("--json", json, "the report as one JSON object on standard output");
  app.add_option("--sheet", sheet,
                 "after the run, write an HTML contact sheet of every frame file it wrote");
  app.add_flag("--clean", clean,
               "after a successful run, remove the frame files of earlier runs that the new "
               "liste.txt does not list (only frame files this program wrote)");
  app.add_flag("--mend-halo", mend_halo,
               "mend the gray fringe of figures anti-aliased against the background: the key "
               "black where the figure covers less than half of a pixel, else the figure's colour");
  app.set_version_flag("--version", "Tessevar 1.3.0");

  // Paths may hold any letters: parse the arguments in UTF-8.
  std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<char*> utf8_argv;
  for (std::string& argument : arguments) utf8_argv.push_back(argument.data());
  try {
    app.parse(static_cast<int>(utf8_argv.size()), utf8_argv.data());
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Usage(e.what());
  }

  // A run without a slot would only replace liste.txt with an empty one.
  if (slot_arguments.empty()) {
    std::cerr << "tessevar-convert: no slot given: name at least one SLOT=GIF\n\n" << app.help();
    return kExitUsage;
  }
  std::array<std::u16string, engine::kSlotCount> texts;
  try {
    texts = cli::SlotTexts(slot_arguments);
  } catch (const cli::UsageError& e) {
    return Usage(e.what());
  }
  if (app.count("--export") > 0 && export_folder.empty())
    return Usage("the export folder is empty");
  if (app.count("--sheet") > 0 && sheet.empty()) return Usage("the contact sheet's path is empty");
  // --check writes nothing, so it has no frame files to show or to clean.
  if (check && !sheet.empty()) return Usage("--sheet shows written frame files; --check writes none");
  if (check && clean) return Usage("--clean removes files; --check changes nothing");

  using Progress = cli::ConsoleHost::Progress;
  const Progress progress = quiet                     ? Progress::None
                            : ::isatty(STDERR_FILENO) ? Progress::Bar
                                                      : Progress::Lines;
  cli::ReportCollector collector(texts);
  cli::ConsoleHost host(texts, !no_clamp, progress, std::cerr, &collector);
  engine::NoExport no_export;
  // The frame files are written on a thread of their own, behind the run.
  cli::BackgroundExport background;
  engine::RunHooks hooks;
  hooks.observer = &host;
  hooks.mend_halo = mend_halo;
  if (check) hooks.sink = &no_export;

  const std::vector<GivenSlot> given = GivenSlots(texts);
  cli::RunSummary run;
  run.mend_halo = mend_halo;
  std::filesystem::path& folder = run.export_folder;
  auto report_failure = [&](cli::Failure failure) {
    host.FinishOutput();
    // Its numbers stop where the failure stopped them.
    collector.Drop(failure.slot);
    if (failure.slot > 0) {
      const std::optional<std::filesystem::path> gif =
          platform::PathFromText(texts[static_cast<std::size_t>(failure.slot - 1)]);
      failure.gif = gif ? platform::DisplayPath(*gif) : std::string();
    }
    std::cerr << FailureLine(failure, failure.gif) << '\n';
    run.failures.push_back(std::move(failure));
  };

  try {
    folder = export_folder.empty() ? engine::ExportFolder(platform::ExeName())
                                   : ExportFolderArgument(export_folder);
  } catch (const platform::Exception& e) {
    report_failure(cli::Failure{0, platform::DisplayText(e), {}});
  }

  // Everything that could cost the user a file is decided here, before the
  // run writes anything: the converter writes only the files of its export
  // set and the sheet it was asked for, never an input or a file of the
  // user's.
  if (run.failures.empty() && !check) {
    std::string refusal = InputRefusal(given, folder);
    if (refusal.empty() && !sheet.empty()) {
      std::vector<std::filesystem::path> inputs;
      for (const GivenSlot& g : given) inputs.push_back(g.gif);
      refusal = cli::SheetRefusal(Utf8Path(sheet), folder, inputs);
      if (!refusal.empty()) refusal += "; nothing was written";
    }
    if (!refusal.empty()) {
      std::cerr << "tessevar-convert: " << refusal << '\n';
      return kExitUsage;
    }
  }

  // A normal run stops at its first failing slot, as the window's does;
  // --check writes nothing, so it goes on with the slots after it.
  while (run.failures.empty() || (check && run.failures.back().slot > 0)) {
    std::optional<cli::Failure> failure;
    try {
      // --check writes nothing; a real run's frame files go to the writer
      // thread, behind the decoding of the next frames.
      if (check)
        engine::RunConversion(host, folder, hooks);
      else
        // Only the bar tells of every finished group; the lines and a quiet
        // run tell of slots alone.
        background.RunConversion(host, folder, hooks,
                                 progress == Progress::Bar ? cli::BackgroundExport::CatchUpAt::EveryGroup
                                                           : cli::BackgroundExport::CatchUpAt::EverySlot);
    } catch (const platform::Exception& e) {
      failure = cli::Failure{host.ConvertingSlot(), platform::DisplayText(e), {}};
    } catch (const std::exception& e) {
      failure = cli::Failure{host.ConvertingSlot(), platform::DisplayText(e.what()), {}};
    }
    if (!failure) break;
    host.SkipThrough(failure->slot);
    report_failure(std::move(*failure));
  }
  host.FinishOutput();
  run.liste_written = run.failures.empty() && !check;
  if (!run.failures.empty() && !check)
    for (const GivenSlot& g : given)
      if (run.failures.front().slot > 0 && g.slot > run.failures.front().slot)
        run.not_reached.push_back(g.slot);

  // Leftovers are told, and with --clean removed, only after a run that
  // wrote every slot and liste.txt: a failed run removes nothing.
  bool clean_failed = false;
  if (run.liste_written) {
    std::vector<platform::FileIdentity> inputs;
    for (const GivenSlot& g : given)
      if (const auto identity = platform::IdentityOf(g.gif)) inputs.push_back(*identity);
    run.leftovers = cli::Leftovers(folder, ListedFrameFiles(collector.Frames()), inputs);
    const std::string folder_shown = "\"" + platform::DisplayPath(folder) + "\"";
    if (clean) {
      const cli::Removal removal = cli::RemoveFiles(folder, run.leftovers);
      std::cerr << "tessevar-convert: removed "
                << cli::Counted(static_cast<long long>(removal.removed.size()),
                                "leftover frame file", "leftover frame files")
                << " from " << folder_shown << '\n';
      for (const auto& [name, reason] : removal.not_removed)
        std::cerr << "tessevar-convert: cannot remove \""
                  << platform::DisplayPath(engine::PathInFolder(folder, name)) << "\": " << reason
                  << '\n';
      clean_failed = !removal.not_removed.empty();
      run.clean = cli::CleanOutcome{removal.removed, removal.not_removed};
    } else if (!run.leftovers.empty()) {
      std::cerr << "tessevar-convert: warning: " << folder_shown << " holds "
                << cli::Counted(static_cast<long long>(run.leftovers.size()), "frame file",
                                "frame files")
                << " from earlier runs that liste.txt does not list (--clean removes them)\n";
    }
  }

  if (run.failures.empty() && !sheet.empty()) {
    try {
      cli::WriteContactSheet(Utf8Path(sheet), folder, collector.Slots(), collector.Frames());
      // The page's absolute path, as the report's other paths are.
      run.sheet = std::filesystem::absolute(Utf8Path(sheet));
    } catch (const platform::Exception& e) {
      report_failure(cli::Failure{0, platform::DisplayText(e), {}});
    }
  }

  const std::string folder_text = folder.empty() ? std::string() : platform::DisplayPath(folder);
  if (json) {
    std::cout << cli::ReportJson(collector.Slots(), run);
  } else {
    if (check || report) std::cout << cli::ReportTable(collector.Slots(), run.failures);
    if (run.failures.empty()) {
      const int frames = host.WrittenFrames();
      if (check)
        std::cout << "Checked " << cli::Counted(host.ConvertedSlots(), "slot", "slots") << ": "
                  << cli::Counted(frames, "frame", "frames") << " would be written into \""
                  << folder_text << "\"\n";
      else
        std::cout << "Converted " << cli::Counted(host.ConvertedSlots(), "slot", "slots") << ", "
                  << cli::Counted(frames, "frame", "frames") << " into \"" << folder_text << "\"\n";
    }
  }
  // A script that reads the summary from a file on a full disk must not be
  // told that all went well when the line never arrived.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tessevar-convert: cannot write the summary to standard output\n";
    return kExitConversionFailed;
  }
  return run.failures.empty() && !clean_failed ? 0 : kExitConversionFailed;
}
