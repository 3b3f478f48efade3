#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

#include "cli/report/report_json.h"
#include "cli/slot_arguments.h"
#include "platform/system.h"
#include "platform/version.h"

namespace cli {
namespace {

std::string SlotHelp() {
  std::string names;
  for (const char* name : engine::kSlotNames) names += std::string(names.empty() ? "" : " ") + name;
  return "SLOT=GIF: SLOT is 1 to 13 or the action's name (" + names +
         "); GIF is the animation for that slot. Slots not given are skipped, and liste.txt lists "
         "the given slots alone (unless --keep-others).";
}

// Whether --json is among the arguments, before a "--" that ends the
// options: a usage error is then told to the script as JSON too, though
// the arguments could not be parsed.
bool AsksForJson(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") return false;
    if (arguments[i] == "--json") return true;
  }
  return false;
}

ParsedCommandLine Usage(const std::string& message, bool json, const std::string& help = {}) {
  std::cerr << "tessevar-convert: " << message;
  if (help.empty())
    std::cerr << "\nRun with --help for more information.\n";
  else
    std::cerr << "\n\n" << help;
  if (json) std::cout << ErrorJson("usage", message) << std::flush;
  return ParsedCommandLine{std::nullopt, kExitUsage};
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  CLI::App app("Converts animated GIFs into cropped 32-bit BMP frames and liste.txt.", "tessevar-convert");
  std::vector<std::string> slot_arguments;
  ConvertOptions options;
  bool no_clamp = false;
  std::string blocks = "even";
  app.add_option("SLOT=GIF", slot_arguments, SlotHelp());
  app.add_option("-o,--export", options.export_folder,
                 "export folder (default: the folder Export beside the program)");
  app.add_flag("--no-clamp", no_clamp, "run without the clamp pass (default: with it)");
  app.add_flag("-q,--quiet", options.quiet, "no progress output (warnings and errors stay)");
  app.add_flag("--check", options.check,
               "load and analyse every GIF as the conversion does, write nothing, print the "
               "report");
  app.add_flag("--report", options.report, "print the report of every slot on standard output");
  app.add_flag("--json", options.json, "the report as one JSON object on standard output");
  app.add_option("--sheet", options.sheet,
                 "after the run, write an HTML contact sheet of every frame file it wrote");
  app.add_flag("--clean", options.clean,
               "after a successful run, remove the frame files of earlier runs that the new "
               "liste.txt does not list (only frame files this program wrote)");
  app.add_flag("--keep-others", options.keep_others,
               "keep the records of liste.txt of every slot not given whose frame files are there, "
               "so that one action is converted again without losing the others (--clean then "
               "removes leftovers of the given slots' groups only)");
  app.add_flag("--wait", options.wait,
               "when another run is writing into the export folder, wait for it to end (default: "
               "exit with 1)");
  app.add_option("--blocks", blocks,
                 "where the kept directions begin: even (block b from b x D, D = N div 8; the "
                 "default) or found (where the pictures show the figure turning, each with its "
                 "own length)")
      ->check(CLI::IsMember({"even", "found"}));
  app.add_flag("--compose", options.compose,
               "convert every image as the GIF shows it when it plays, drawn over the images "
               "before it (for a GIF saved optimised)");
  app.add_flag("--mend-halo", options.mend_halo,
               "mend the gray fringe of figures anti-aliased against the background: the key "
               "black where the figure covers less than half of a pixel, else the figure's colour");
  // A flag, so that the scope comes only after "=" and the next argument is
  // never taken for it; the bare flag's value is "true".
  std::string steady;
  app.add_flag("--steady", steady,
               "crop every frame of a group around one anchor, so that the game shows the figure where "
               "the GIF has it (SCOPE: group, the default; slot, the five groups of each slot; all, "
               "every group of the run)")
      ->option_text("[=SCOPE]");
  app.set_version_flag("--version", "tessevar-convert " + std::string(platform::kVersion));

  // Paths may hold any letters: parse the arguments in UTF-8.
  std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  const bool json = AsksForJson(arguments);
  std::vector<char*> utf8_argv;
  for (std::string& argument : arguments) utf8_argv.push_back(argument.data());
  try {
    app.parse(static_cast<int>(utf8_argv.size()), utf8_argv.data());
  } catch (const CLI::CallForHelp& e) {
    return ParsedCommandLine{std::nullopt, app.exit(e)};
  } catch (const CLI::CallForVersion& e) {
    return ParsedCommandLine{std::nullopt, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    return Usage(e.what(), json);
  }

  // A run without a slot would only replace liste.txt with an empty one.
  if (slot_arguments.empty()) return Usage("no slot given: name at least one SLOT=GIF", json, app.help());
  try {
    options.slot_texts = SlotTexts(slot_arguments);
  } catch (const UsageError& e) {
    return Usage(e.what(), json);
  }
  if (app.count("--export") > 0 && options.export_folder.empty())
    return Usage("the export folder is empty", json);
  if (app.count("--sheet") > 0 && options.sheet.empty()) return Usage("the contact sheet's path is empty", json);
  // --check writes nothing, so it has no frame files to show or to clean.
  if (options.check && !options.sheet.empty())
    return Usage("--sheet shows written frame files; --check writes none", json);
  if (options.check && options.clean) return Usage("--clean removes files; --check changes nothing", json);
  options.clamp = !no_clamp;
  options.blocks_found = blocks == "found";
  if (app.count("--steady") > 0) {
    if (steady == "true" || steady == "group")
      options.steady = engine::SteadyScope::Group;
    else if (steady == "slot")
      options.steady = engine::SteadyScope::Slot;
    else if (steady == "all")
      options.steady = engine::SteadyScope::All;
    else
      return Usage("--steady: the scope is group, slot or all, not \"" + steady + "\"", json);
  }
  return ParsedCommandLine{std::move(options), 0};
}

}  // namespace cli
