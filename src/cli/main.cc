// tessevar-convert: the conversion of the Convert button, driven from the
// command line. The slot fields are filled from SLOT=GIF arguments and the
// same run converts them.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/slot_arguments.h"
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

// The folder as given (UTF-8), without separators at its end, since file
// names are joined to it with one. Windows takes "/" as a separator too.
std::filesystem::path ExportFolderArgument(std::string folder) {
  auto is_separator = [](char c) {
    return c == platform::kPathDelimiter || c == '/';
  };
  while (folder.size() > 1 && is_separator(folder.back())) folder.pop_back();
  return std::filesystem::path(std::u8string(folder.begin(), folder.end()));
}

int Usage(const std::string& message) {
  std::cerr << "tessevar-convert: " << message << "\nRun with --help for more information.\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Messages carry paths in UTF-8.
  const platform::Utf8Console console;
  CLI::App app("Converts animated GIFs into cropped 32-bit BMP frames and liste.txt.",
               "tessevar-convert");
  std::vector<std::string> slot_arguments;
  std::string export_folder;
  bool no_clamp = false;
  bool quiet = false;
  app.add_option("SLOT=GIF", slot_arguments, SlotHelp());
  app.add_option("-o,--export", export_folder,
                 "export folder (default: the folder Export beside the program)");
  app.add_flag("--no-clamp", no_clamp, "run without the clamp pass (default: with it)");
  app.add_flag("-q,--quiet", quiet, "no progress output");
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

  std::array<std::u16string, engine::kSlotCount> texts;
  try {
    texts = cli::SlotTexts(slot_arguments);
  } catch (const cli::UsageError& e) {
    return Usage(e.what());
  }
  if (app.count("--export") > 0 && export_folder.empty())
    return Usage("the export folder is empty");

  using Progress = cli::ConsoleHost::Progress;
  const Progress progress = quiet                     ? Progress::None
                            : ::isatty(STDERR_FILENO) ? Progress::Bar
                                                      : Progress::Lines;
  cli::ConsoleHost host(std::move(texts), !no_clamp, progress, std::cerr);

  std::filesystem::path folder;
  try {
    folder = export_folder.empty() ? engine::ExportFolder(platform::ExeName())
                                   : ExportFolderArgument(export_folder);
    engine::RunConversion(host, folder);
  } catch (const platform::Exception& e) {
    host.FinishOutput();
    std::cerr << platform::DisplayText(e) << '\n';
    return kExitConversionFailed;
  } catch (const std::exception& e) {
    host.FinishOutput();
    std::cerr << platform::DisplayText(e.what()) << '\n';
    return kExitConversionFailed;
  }
  host.FinishOutput();

  std::cout << "Converted " << host.ConvertedSlots()
            << (host.ConvertedSlots() == 1 ? " slot, " : " slots, ") << host.WrittenFrames()
            << (host.WrittenFrames() == 1 ? " frame" : " frames") << " into \""
            << platform::DisplayPath(folder) << "\"\n";
  // A script that reads the summary from a file on a full disk must not be
  // told that all went well when the line never arrived.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tessevar-convert: cannot write the summary to standard output\n";
    return kExitConversionFailed;
  }
  return 0;
}
