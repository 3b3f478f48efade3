// tessevar-convert: the conversion of the Convert button, driven from the
// command line. The slot fields are filled from SLOT=GIF arguments and the
// same run converts them, watched by the report that tells the artist what
// came out (and, with --check, writes nothing).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/contact_sheet.h"
#include "cli/export_folder.h"
#include "cli/slot_arguments.h"
#include "cli/slot_report.h"
#include "engine/conversion_run.h"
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
std::set<std::string> ListedFrameFiles(const std::vector<cli::WrittenFrame>& frames) {
  std::set<std::string> names;
  for (const cli::WrittenFrame& f : frames) names.insert(cli::FrameFileName(f));
  return names;
}

// The slots given on the command line that the run never came to: neither
// reported nor the one it failed in.
std::vector<int> NotReached(const std::array<std::u16string, engine::kSlotCount>& texts,
                            const cli::ReportCollector& collector, int failed_slot) {
  std::vector<int> slots;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    const auto i = static_cast<std::size_t>(slot - 1);
    if (texts[i] != engine::SlotDefaultTexts[i] && slot != failed_slot &&
        collector.Find(slot) == nullptr)
      slots.push_back(slot);
  }
  return slots;
}

}  // namespace

int main(int argc, char** argv) {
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
               "before the run, remove the frame files (<number>_<number>.bmp) and liste.txt "
               "from the export folder");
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
  engine::RunHooks hooks;
  hooks.observer = &collector;
  if (check) hooks.sink = &no_export;

  std::filesystem::path folder;
  std::optional<cli::Failure> failure;
  cli::RunFacts facts;
  try {
    folder = export_folder.empty() ? engine::ExportFolder(platform::ExeName())
                                   : ExportFolderArgument(export_folder);
    if (clean) {
      const cli::CleanResult removed = cli::CleanExportFolder(folder);
      std::cerr << "tessevar-convert: removed " << cli::Counted(removed.frame_files, "frame file", "frame files")
                << (removed.liste ? " and liste.txt" : "") << " from \""
                << platform::DisplayPath(folder) << "\"\n";
    }
    engine::RunConversion(host, folder, hooks);
    // liste.txt is the run's last file.
    facts.liste_written = !check;
  } catch (const platform::Exception& e) {
    failure = cli::Failure{host.ConvertingSlot(), platform::DisplayText(e)};
  } catch (const std::filesystem::filesystem_error& e) {
    // Only --clean removes files.
    failure = cli::Failure{0, "cannot remove \"" + platform::DisplayPath(e.path1()) + "\": " +
                                  platform::DisplayText(e.code().message())};
  } catch (const std::exception& e) {
    failure = cli::Failure{host.ConvertingSlot(), platform::DisplayText(e.what())};
  }
  host.FinishOutput();

  if (failure) {
    // Its numbers stop where the failure stopped them.
    collector.Drop(failure->slot);
    const std::string gif =
        failure->slot > 0
            ? platform::DisplayPath(std::filesystem::path(texts[static_cast<std::size_t>(failure->slot - 1)]))
            : std::string();
    std::cerr << FailureLine(*failure, gif) << '\n';
    facts.not_reached = NotReached(texts, collector, failure->slot);
  } else if (!check) {
    const int leftovers =
        cli::CountUnlistedFrameFiles(folder, ListedFrameFiles(collector.Frames()));
    if (leftovers > 0)
      std::cerr << "tessevar-convert: warning: \"" << platform::DisplayPath(folder) << "\" holds "
                << cli::Counted(leftovers, "frame file", "frame files")
                << " from earlier runs that liste.txt does not list (--clean removes them)\n";
  }

  if (!failure && !sheet.empty()) {
    try {
      cli::WriteContactSheet(Utf8Path(sheet), folder, collector.Slots(),
                             collector.Frames());
      facts.sheet = platform::DisplayPath(std::filesystem::absolute(Utf8Path(sheet)));
    } catch (const platform::Exception& e) {
      failure = cli::Failure{0, platform::DisplayText(e)};
      std::cerr << FailureLine(*failure, "") << '\n';
    }
  }

  const std::string folder_text = folder.empty() ? std::string() : platform::DisplayPath(folder);
  if (json) {
    std::cout << cli::ReportJson(folder_text, collector.Slots(), failure, facts);
  } else {
    if (check || report) std::cout << cli::ReportTable(collector.Slots(), failure);
    if (!failure) {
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
  return failure ? kExitConversionFailed : 0;
}
