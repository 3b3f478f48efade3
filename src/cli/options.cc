/*
 * Turns the raw arguments into a ConvertOptions, or into an exit code once a message, the help or
 * the version has been printed. ParseCommandLine declares the options on a CLI11 app, lets
 * CommandLineMistake walk the UTF-8 arguments against those declarations, and then has the app
 * parse the same strings. Values that CLI11 is not told to restrict, and options that contradict
 * each other, are checked afterwards. Usage errors leave through Usage, which keeps the text on
 * standard error and the JSON on standard output. The first mistake found ends the work, so the
 * order of the checks decides which message is shown.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>

#include "cli/help_text.h"
#include "cli/report/report_json.h"
#include "cli/slot_arguments.h"
#include "platform/system.h"
#include "platform/version.h"

namespace cli {
namespace {

constexpr const char* kSlotHelp =
    "SLOT=GIF converts GIF into the slot SLOT: its number or its action's name (below), in any letter case. "
    "A GIF given without SLOT= goes to the slot its file name names (walk.gif, 3.gif), and a FOLDER gives "
    "every GIF in it named so. Slots not given are skipped; liste.txt keeps the records of the slots not "
    "given whose frame files are there (unless --only-given).";

// The statuses are typed in by hand: 1 and 2 have to stay equal to kExitConversionFailed and
// kExitUsage in options.h.
constexpr const char* kFooter =
    "Exit status:\n"
    "  0  converted (warnings included)\n"
    "  1  a slot or a file failed, and nothing in the export folder was changed;\n"
    "     another run was writing into it; or the export changed and then a step\n"
    "     failed: the contact sheet, --clean, or a swap that the next run finishes\n"
    "     (the message says which)\n"
    "  2  bad usage, or a path refused before anything was written\n"
    "\n"
    "Example: convert the walk again into out, keeping the other actions:\n"
    "  tessevar-convert -o out walk=walk.gif\n";

// Whether --json is among the arguments, before a "--" that ends the
// options: a usage error is then told to the script as JSON too, though
// the arguments could not be parsed.
bool AsksForJson(const std::vector<std::string>& arguments) {
  // Index 0 is the program's name. The match is exact, so --json=1 does not count here;
  // CommandLineMistake refuses that spelling as a flag given a value.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") return false;
    if (arguments[i] == "--json") return true;
  }
  return false;
}

// Prints the message and returns the exit for it, so a check can end the parse with a single
// return. With `help` given, the full help follows the message in place of the hint to run --help.
ParsedCommandLine Usage(const std::string& message, bool json, const std::string& help = {}) {
  std::cerr << "tessevar-convert: " << message;
  if (help.empty())
    std::cerr << "\nRun with --help for more information.\n";
  else
    std::cerr << "\n\n" << help;
  // Standard output gets nothing but the JSON object, so a script can parse it whole while the
  // readable text goes to standard error.
  if (json) std::cout << ErrorJson("usage", message) << std::flush;
  return ParsedCommandLine{std::nullopt, kExitUsage};
}

// Whether the option takes a value after it (a flag takes none).
bool TakesValue(const CLI::Option* option) { return option->get_items_expected() > 0; }

// CLI11 keeps option names without their dashes, so `name` is "export" or "o", never "--export".
// The positional SLOT=GIF has neither long nor short names and is therefore never found. Null
// means that no declared option has the name.
const CLI::Option* FindOption(const CLI::App& app, const std::string& name, bool long_name) {
  for (const CLI::Option* option : app.get_options()) {
    const auto& names = long_name ? option->get_lnames() : option->get_snames();
    if (std::find(names.begin(), names.end(), name) != names.end()) return option;
  }
  return nullptr;
}

// The mistakes of the command line said in this program's words, before
// the parser reads it: an unknown option, an option whose value is
// missing, an option with a value given twice. Empty when there is none.
std::string CommandLineMistake(const CLI::App& app, const std::vector<std::string>& arguments) {
  // The key is the option and not its spelling, so -o and --export count as the same one.
  std::map<const CLI::Option*, std::string> given;  // the spelling of each option's first use
  // Records an option that takes a value and returns the message when it was already there. For
  // "-o a --export b" the second use finds "-o" stored and gives "--export is given twice (as -o
  // and --export)". Flags are not recorded, so repeating -q is no mistake.
  auto use = [&](const CLI::Option* option, const std::string& spelling) -> std::string {
    if (!TakesValue(option)) return {};
    // emplace leaves an existing entry alone, so `at` still holds the first spelling when `first`
    // is false.
    const auto [at, first] = given.emplace(option, spelling);
    if (first) return {};
    if (at->second == spelling) return spelling + " is given twice";
    return spelling + " is given twice (as " + at->second + " and " + spelling + ")";
  };
  // The body also advances `i` to step over an option's value, so one turn may consume two
  // arguments.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") break;
    // Slot arguments are passed over, and so are an empty argument and a lone "-".
    if (argument.size() < 2 || argument[0] != '-') continue;
    if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      // Without "=" `equals` is npos and substr takes the whole argument; "--export=out" gives
      // "--export".
      const std::string spelling = argument.substr(0, equals);
      const CLI::Option* option = FindOption(app, spelling.substr(2), true);
      if (option == nullptr) return "unknown option " + spelling;
      // A flag whose value is optional takes it after "=" (--steady=slot).
      if (!TakesValue(option) && equals != std::string::npos && option->get_option_text().empty())
        return spelling + " takes no value";
      // The increment runs only when the value is not joined by "=". It steps over the value, so
      // in "--sheet -x.html" the second argument is not looked up as an option. When --sheet comes
      // last, the incremented index reaches the size and the value is missing.
      if (TakesValue(option) && equals == std::string::npos && ++i >= arguments.size())
        return spelling + " needs a " + option->get_type_name() + " after it";
      if (std::string mistake = use(option, spelling); !mistake.empty()) return mistake;
      continue;
    }
    // Short options, several flags in one argument ("-q") and a value
    // joined to its option ("-oout") included.
    for (std::size_t j = 1; j < argument.size(); ++j) {
      // Each letter is looked up by itself until one takes a value. In "-qoout" q is a flag, then
      // o takes the rest, "out", and the loop ends before those letters are taken for options.
      const std::string spelling = "-" + argument.substr(j, 1);
      const CLI::Option* option = FindOption(app, argument.substr(j, 1), false);
      if (option == nullptr) return "unknown option " + spelling;
      if (std::string mistake = use(option, spelling); !mistake.empty()) return mistake;
      if (TakesValue(option)) {
        // The value is in the next argument only when the option is the last letter, as in "-qo
        // out"; the increment then steps over it.
        if (j + 1 == argument.size() && ++i >= arguments.size())
          return spelling + " needs a " + option->get_type_name() + " after it";
        break;
      }
    }
  }
  return {};
}

}  // namespace

// Options are declared first because CommandLineMistake looks them up in the app. Most are bound
// straight to fields of `options`, which the parse fills; the locals hold those that need
// translating or checking before they can be stored.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  CLI::App app("Converts animated GIFs of a creature's actions into cropped 32-bit BMP frame files and "
               "their liste.txt, as the Tessevar window does.",
               "tessevar-convert");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "print this help and exit");
  app.footer(kFooter);
  std::vector<std::string> slot_arguments;
  ConvertOptions options;
  // These locals outlive the parse, as CLI11 writes through references to them. `keep_others` asks
  // for what already is the default, so it never reaches `options` and serves only to refuse
  // --only-given beside it.
  bool no_clamp = false;
  bool keep_others = false;
  std::string blocks = "even";
  app.add_option("SLOT=GIF", slot_arguments, kSlotHelp);
  app.add_option("-o,--export", options.export_folder,
                 "the export folder (default: the folder Export beside the program); it is created when "
                 "missing, its parents are not")
      ->type_name("FOLDER");
  app.add_flag("--no-clamp", no_clamp, "run without the clamp pass (default: with it)");
  app.add_flag("-q,--quiet", options.quiet, "no progress output (warnings and errors stay)");
  app.add_flag("--check", options.check,
               "load and analyse every GIF as the conversion does, write nothing, print the report");
  app.add_flag("--report", options.report, "print the report of every slot on standard output");
  app.add_flag("--json", options.json, "the report as one JSON object on standard output");
  app.add_option("--sheet", options.sheet,
                 "after the run, write an HTML contact sheet of every frame file it wrote into FILE (under "
                 "--watch after every export, and an open sheet follows the export)")
      ->type_name("FILE");
  app.add_flag("--only-given", options.only_given,
               "liste.txt lists the given slots alone; the records of the other slots are not kept "
               "(their frame files stay)");
  app.add_flag("--keep-others", keep_others,
               "keep the records of liste.txt of every slot not given whose frame files are there, so that "
               "one action is converted again without losing the others (the default)");
  app.add_flag("--clean", options.clean,
               "after a successful run, remove the frame files of the given slots' groups that the new "
               "liste.txt does not list (only frame files this program wrote)");
  app.add_flag("--clean-all", options.clean_all,
               "after a successful run, remove every frame file that the new liste.txt does not list, those "
               "of slots not given too (only frame files this program wrote)");
  app.add_flag("--wait", options.wait,
               "when another run is writing into the export folder, wait for it to end (default: exit "
               "with 1)");
  app.add_flag("--watch", options.watch,
               "after the export, export again each slot whose GIF is saved, until Ctrl+C: a save counts "
               "once its file has not changed for 200 ms, and every other slot's frame files stay");
  app.add_option("--blocks", blocks,
                 "where the kept directions begin, WHICH being even (block b from b x D, D = N div 8; the "
                 "default) or found (where the pictures show the figure turning, each with its own length)")
      ->type_name("WHICH");
  app.add_flag("--compose", options.compose,
               "convert every image as the GIF shows it when it plays, drawn over the images before it (for "
               "a GIF saved optimised)");
  app.add_flag("--mend-halo", options.mend_halo,
               "mend the gray fringe of figures anti-aliased against the background: the key black where the "
               "figure covers less than half of a pixel, else the figure's colour");
  // A flag, so that the scope comes only after "=" and the next argument is
  // never taken for it; the bare flag's value is "true".
  std::string steady;
  // The option text set here has a second use: CommandLineMistake lets a flag carry "=" only when
  // this text is not empty, so --steady=slot passes while --check=1 is refused. Removing it would
  // make every --steady=SCOPE a usage error.
  app.add_flag("--steady", steady,
               "crop every frame of a group around one anchor, so that the game shows the figure where "
               "the GIF has it (SCOPE: group, the default; slot, the five groups of each slot; all, "
               "every group of the run)")
      ->option_text("[=SCOPE]");
  app.set_version_flag("--version", "tessevar-convert " + std::string(platform::kVersion),
                       "print the program's name and version and exit");

  // Paths may hold any letters: parse the arguments in UTF-8.
  std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  // Read from the raw arguments because options.json is not set until the parse, and mistakes are
  // reported before that.
  const bool json = AsksForJson(arguments);
  if (const std::string mistake = CommandLineMistake(app, arguments); !mistake.empty())
    return Usage(mistake, json);
  // The pointers lead into the strings of `arguments`, which must be neither resized nor changed
  // until the parse is over. The program's name stays first, as CLI11 expects of an argv.
  std::vector<char*> utf8_argv;
  for (std::string& argument : arguments) utf8_argv.push_back(argument.data());
  try {
    app.parse(static_cast<int>(utf8_argv.size()), utf8_argv.data());
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help and gives the exit code. CallForHelp and CallForVersion derive from
    // ParseError, so their handlers must stand before that one, or --help would end as a usage
    // error.
    return ParsedCommandLine{std::nullopt, app.exit(e)};
  } catch (const CLI::CallForVersion& e) {
    return ParsedCommandLine{std::nullopt, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    return Usage(e.what(), json);
  }

  // A run without a slot would only replace liste.txt with an empty one.
  if (slot_arguments.empty()) return Usage("no slot given: name at least one SLOT=GIF", json, app.help());
  // The comparison is exact, unlike slot names: "Even" is refused.
  if (blocks != "even" && blocks != "found")
    return Usage("--blocks takes even or found, not \"" + blocks + "\"", json);
  try {
    // Also fills skipped_gifs with the files of a folder that name no slot; these do not stop the
    // run by themselves.
    options.slot_texts = SlotTexts(slot_arguments, &options.skipped_gifs);
  } catch (const UsageError& e) {
    return Usage(e.what(), json);
  }
  // Folders given whose GIFs name no slot.
  bool any_slot = false;
  // Slots count from 1 and the arrays from 0. A slot counts as given when its text differs from
  // the default text of its field.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    any_slot = any_slot || options.slot_texts[static_cast<std::size_t>(slot - 1)] !=
                               engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)];
  if (!any_slot) return Usage("no slot given: no GIF in the folders given is named after a slot", json);
  // An empty folder in the options means the default one, so only the count can tell -o "" from no
  // -o at all. Without this check the run would quietly export into the default folder.
  if (app.count("--export") > 0 && options.export_folder.empty())
    return Usage("the export folder is empty", json);
  if (app.count("--sheet") > 0 && options.sheet.empty()) return Usage("the contact sheet's path is empty", json);
  if (options.only_given && keep_others)
    return Usage("--only-given and --keep-others ask for opposite lists; give one", json);
  if (options.clean && options.clean_all)
    return Usage("--clean-all removes what --clean removes and more; give one", json);
  // --check writes nothing, so it has no frame files to show or to clean.
  if (options.check && !options.sheet.empty())
    return Usage("--sheet shows written frame files; --check writes none", json);
  // At most one of the two is set here, since giving both was refused above, so the message names
  // the one that was typed.
  if (options.check && (options.clean || options.clean_all))
    return Usage(std::string(options.clean ? "--clean" : "--clean-all") + " removes files; --check changes nothing",
                 json);
  if (options.check && options.watch) return Usage("--watch exports on every save; --check writes nothing", json);
  options.clamp = !no_clamp;
  options.blocks_found = blocks == "found";
  // The count tells an absent --steady, which leaves SteadyScope::None, from a bare one, whose
  // value "true" means the same as "group".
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
  // Options being present is what tells main to run; it reads the exit code only when they are
  // absent.
  return ParsedCommandLine{std::move(options), 0};
}

}  // namespace cli
