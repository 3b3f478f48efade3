#include "cli/convert_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/export/background_export.h"
#include "cli/console_host.h"
#include "cli/console_printer.h"
#include "cli/input_check.h"
#include "engine/export/export_folder.h"
#include "engine/export/export_transaction.h"
#include "cli/report/report_collector.h"
#include "cli/report/report_json.h"
#include "cli/report/report_table.h"
#include "cli/report/run_outcome.h"
#include "cli/report/warning_words.h"
#include "cli/sheet/sheet_file.h"
#include "cli/sheet/sheet_html.h"
#include "engine/conversion_run.h"
#include "engine/export_names.h"
#include "engine/slot_table.h"
#include "platform/display_text.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/stop_request.h"
#include "platform/system.h"

namespace cli {
namespace {

// The folder as given (UTF-8), without separators at its end, since file
// names are joined to it with one. Windows takes "/" as a separator too.
std::filesystem::path ExportFolderArgument(std::string folder) {
  auto is_separator = [](char c) { return c == platform::kPathDelimiter || c == '/'; };
  while (folder.size() > 1 && is_separator(folder.back())) folder.pop_back();
  return platform::PathFromUtf8(folder);
}

// The message as the window shows it, with the slot and its GIF named
// before it. A message that already names the GIF (a file that cannot be
// opened) names it once.
std::string FailureLine(const Failure& failure) {
  std::string line = "tessevar-convert: ";
  if (failure.slot > 0) {
    if (failure.message.find("\"" + failure.gif + "\"") != std::string::npos)
      line += SlotName(failure.slot) + ": ";
    else
      line += SlotLabel(failure.slot, failure.gif) + ": ";
  }
  return line + failure.message;
}

// The frame files the new liste.txt lists: those this run wrote.
std::set<engine::FrameFileNumbers> ListedFrameFiles(const std::vector<WrittenFrame>& frames) {
  std::set<engine::FrameFileNumbers> numbers;
  for (const WrittenFrame& f : frames) numbers.insert({f.group, f.frame_number});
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

// Why the run may not start: an input GIF that is a file the run itself may
// write (liste.txt, or a frame file of a given slot's groups), which would
// be lost before or after it is read. Which frame numbers a slot writes is
// known only once its GIF is loaded, so every frame file of its groups
// counts. Empty when none is.
std::string InputRefusal(const std::vector<GivenSlot>& given, const std::filesystem::path& folder) {
  std::set<int> groups;
  for (const GivenSlot& g : given)
    for (int k = 0; k < engine::kGroupsPerSlot; ++k) groups.insert(engine::FirstGroupNumber(g.slot) + k);
  std::vector<std::filesystem::path> gifs;
  std::vector<const GivenSlot*> slots;
  for (const GivenSlot& g : given)
    if (!g.gif.empty()) {
      gifs.push_back(g.gif);
      slots.push_back(&g);
    }
  if (const std::optional<std::size_t> first = engine::FirstExportSetFile(gifs, folder, groups)) {
    const GivenSlot& g = *slots[*first];
    return SlotLabel(g.slot, platform::DisplayPath(g.gif)) +
           ": the GIF is a file that this run may write into the export folder (liste.txt or a "
           "frame file of the given slots' groups); nothing was written";
  }
  return {};
}

// Looks at every frame handed to the writer and at every slot's start
// whether a stop was asked for (Ctrl+C): the conversion then ends there as
// it would at a failure, with what was staged discarded.
class StopCheck : public engine::ConversionObserver {
 public:
  void SlotStarted(int /*slot*/) override { platform::ThrowIfStopRequested(); }
  void FrameWritten(int /*slot*/, int /*group*/, int /*frame_number*/) override {
    platform::ThrowIfStopRequested();
  }
};

std::string Quoted(const std::filesystem::path& path) {
  std::string text(1, '"');
  text.append(platform::DisplayPath(path)).push_back('"');
  return text;
}

// Why the export folder cannot be had where the run would make it: its
// parent missing or no folder (the run creates the export folder, never
// its parents). Empty when it can.
std::string FolderRefusal(const std::filesystem::path& folder) {
  if (platform::FolderExists(folder) || platform::EntryExists(folder)) return {};
  const std::filesystem::path parent = platform::AbsolutePath(folder).parent_path();
  if (platform::FolderExists(parent)) return {};
  return "the export folder's parent " + Quoted(parent) +
         (platform::EntryExists(parent) ? " is not a folder" : " does not exist") +
         " (the export folder itself is created, its parents are not); nothing was written";
}

// Where a real run would fail on the export folder, for --check, which
// makes and writes nothing: a file at its name, no right to create it or
// to write into it. Empty when the run could go on.
std::string FolderProblem(const std::filesystem::path& folder) {
  if (!platform::FolderExists(folder)) {
    if (platform::EntryExists(folder))
      return "cannot create the export folder " + Quoted(folder) + ": something that is not a folder stands at its name";
#ifndef _WIN32
    const std::filesystem::path parent = platform::AbsolutePath(folder).parent_path();
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
      return "cannot create the export folder " + Quoted(folder) + ": " + platform::SystemErrorText(errno);
#endif
    return {};
  }
#ifndef _WIN32
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write into the export folder " + Quoted(folder) + ": " + platform::SystemErrorText(errno);
#endif
  return {};
}

// The names of the slots, "run, idle, eat".
std::string SlotNameList(const std::set<int>& slots) {
  std::string names;
  for (const int slot : slots)
    names += std::string(names.empty() ? "" : ", ") + engine::kSlotNames[static_cast<std::size_t>(slot - 1)];
  return names;
}

ConsolePrinter::Progress ProgressOf(const ConvertOptions& options, const WatchExport* watch) {
  if (options.quiet || (watch != nullptr && watch->re_export)) return ConsolePrinter::Progress::None;
  return ::isatty(STDERR_FILENO) ? ConsolePrinter::Progress::Bar : ConsolePrinter::Progress::Lines;
}

// One run of the command: what it is given, who watches the conversion, and
// what it came to, each step of the story a method of its own.
class ConvertCommand {
 public:
  ConvertCommand(const ConvertOptions& options, WatchExport* watch)
      : options_(options),
        watch_(watch),
        tells_(watch == nullptr || !watch->re_export),
        given_(GivenSlots(options.slot_texts)),
        progress_(ProgressOf(options, watch)),
        collector_(options.slot_texts),
        printer_(progress_, static_cast<int>(given_.size()), std::cerr, tells_ ? &collector_ : nullptr),
        host_(options.slot_texts, options.clamp) {
    // The report first: the printer tells its findings when a slot ends.
    hooks_.observers.Add(&collector_);
    hooks_.observers.Add(&printer_);
    hooks_.observers.Add(&stop_check_);
    if (options.check) hooks_.sink = &no_export_;
    // The report tells where the directions begin and which frames are drawn
    // over frames; the options take them into the conversion.
    hooks_.find_in_pictures = true;
    hooks_.blocks_found = options.blocks_found;
    hooks_.compose = options.compose;
    hooks_.mend_halo = options.mend_halo;
    hooks_.steady = options.steady;
    run_.mend_halo = options.mend_halo;
    run_.steady = options.steady;
  }

  int Run() {
    FormExportFolder();
    if (const std::string refusal = Refusal(); !refusal.empty()) {
      std::cerr << "tessevar-convert: " << refusal << '\n';
      if (options_.json) std::cout << ErrorJson("refused", refusal) << std::flush;
      return kExitUsage;
    }
    TellSkippedGifs();
    CheckFolder();
    CheckInputs();
    Stage();
    Convert();
    Swap();
    TellKept();
    const bool clean_failed = TellLeftovers();
    WriteSheet();
    const int exit_code = Summary(clean_failed);
    if (watch_ != nullptr) {
      watch_->slots = collector_.Slots();
      watch_->frames = collector_.Frames();
      watch_->failures = run_.failures;
      watch_->frames_written = printer_.WrittenFrames();
      watch_->liste_written = run_.liste_written;
      watch_->export_folder = run_.export_folder;
    }
    return exit_code;
  }

 private:
  void ReportFailure(Failure failure) {
    printer_.FinishOutput();
    // Its numbers stop where the failure stopped them.
    collector_.Drop(failure.slot);
    if (failure.slot > 0) {
      const std::optional<std::filesystem::path> gif =
          platform::PathFromText(options_.slot_texts[static_cast<std::size_t>(failure.slot - 1)]);
      failure.gif = gif ? platform::DisplayPath(*gif) : std::string();
    }
    if (tells_)
      std::cerr << FailureLine(failure) << '\n';
    else
      watch_->failure_lines.push_back(FailureLine(failure));
    run_.failures.push_back(std::move(failure));
  }

  void FormExportFolder() {
    try {
      run_.export_folder = options_.export_folder.empty() ? engine::ExportFolder(platform::ExeName())
                                                          : ExportFolderArgument(options_.export_folder);
    } catch (const platform::Exception& e) {
      ReportFailure(Failure{0, platform::DisplayText(e), {}});
    }
  }

  // Everything that could cost the user a file is decided here, before the
  // run writes anything: the converter writes only the files of its export
  // set and the sheet it was asked for, never an input or a file of the
  // user's. Empty when the run may go on.
  std::string Refusal() const {
    if (!run_.failures.empty()) return {};
    if (std::string refusal = FolderRefusal(run_.export_folder); !refusal.empty()) return refusal;
    if (options_.check) return {};
    std::string refusal = InputRefusal(given_, run_.export_folder);
    if (refusal.empty() && !options_.sheet.empty()) {
      std::vector<std::filesystem::path> inputs;
      for (const GivenSlot& g : given_) inputs.push_back(g.gif);
      const std::filesystem::path sheet = platform::PathFromUtf8(options_.sheet);
      refusal = SheetRefusal(sheet, run_.export_folder, inputs);
      if (refusal.empty() && watch_ != nullptr && watch_->sheet != nullptr)
        refusal = SheetRefusal(SheetNewsPath(sheet), run_.export_folder, inputs, "the contact sheet's news file",
                               "a news file", IsSheetNewsScript);
      if (!refusal.empty()) refusal += "; nothing was written";
    }
    return refusal;
  }

  // The GIFs of a folder given whose names name no slot: the user did not
  // name them one by one, so they are skipped with one line.
  void TellSkippedGifs() const {
    if (options_.skipped_gifs.empty() || !tells_) return;
    std::string names;
    for (const std::string& gif : options_.skipped_gifs)
      names.append(names.empty() ? "" : ", ").append(Quoted(platform::PathFromUtf8(gif)));
    std::cerr << "tessevar-convert: warning: skipped "
              << Counted(static_cast<long long>(options_.skipped_gifs.size()), "GIF", "GIFs")
              << " whose names name no slot: " << names << '\n';
  }

  // --check fails where the real run would fail on the export folder.
  void CheckFolder() {
    if (!run_.failures.empty() || !options_.check) return;
    if (const std::string problem = FolderProblem(run_.export_folder); !problem.empty())
      ReportFailure(Failure{0, problem, {}});
  }

  // Every given GIF read through before the first frame, so that every one
  // that fails is named at once; a real run then changes nothing, --check
  // goes on with the others.
  void CheckInputs() {
    if (!run_.failures.empty() && !options_.check) return;
    bool failed = false;
    for (const GivenSlot& g : given_) {
      std::string problem = GifProblem(g.gif);
      if (problem.empty()) continue;
      ReportFailure(Failure{g.slot, std::move(problem), {}});
      host_.Skip(g.slot);
      failed = true;
    }
    if (!failed || options_.check) return;
    // A watch's re-export tells the failure as what the watch does next.
    if (tells_) std::cerr << "tessevar-convert: nothing in " << Quoted(run_.export_folder) << " was changed\n";
    for (const GivenSlot& g : given_)
      if (std::none_of(run_.failures.begin(), run_.failures.end(), [&](const Failure& f) { return f.slot == g.slot; }))
        run_.not_reached.push_back(g.slot);
  }

  // The run is one transaction on the export folder: staged, swapped in
  // once every slot has converted, one run per folder at a time.
  void Stage() {
    if (!run_.failures.empty()) return;
    if (platform::StopRequested()) {
      stopped_ = true;
      return;
    }
    if (options_.check) return;
    std::set<int> slots;
    for (const GivenSlot& g : given_) slots.insert(g.slot);
    engine::ExportTransaction::Options transaction;
    transaction.wait = options_.wait;
    transaction.keep_others = !options_.only_given;
    transaction.slots = slots;
    if (watch_ != nullptr) transaction.kept_lock = watch_->lock;
    if (!options_.quiet && tells_)
      transaction.waiting = [](const std::string& line) { std::cerr << "tessevar-convert: " << line << std::endl; };
    transaction_.emplace(run_.export_folder, std::move(transaction));
    try {
      for (const std::string& line : transaction_->Begin()) std::cerr << "tessevar-convert: " << line << '\n';
      background_.StageInto(&*transaction_);
      staged_ = true;
      // An earlier run's swap that Begin finished is done; nothing of this
      // run's own has been written yet.
      stopped_ = platform::StopRequested();
    } catch (const platform::Stopped&) {
      // While it waited for another run's lock.
      stopped_ = true;
    } catch (const platform::Exception& e) {
      ReportFailure(Failure{0, platform::DisplayText(e), {}});
      // What Begin did before it failed (an earlier run's swap finished).
      if (const std::string line = transaction_->Abandon(); !line.empty())
        std::cerr << "tessevar-convert: " << line << '\n';
    }
  }

  // A normal run stops at its first failing slot, as the window's does;
  // --check writes nothing, so it goes on with the slots after it.
  void Convert() {
    // A failure before the run (a GIF, the folder) lets only --check go on.
    if (!run_.failures.empty() && !options_.check) return;
    // Past the failures found before it, --check goes on after each
    // failing slot, never again after a failure outside any slot.
    for (bool first = true;
         !stopped_ && (first || run_.failures.empty() || (options_.check && run_.failures.back().slot > 0));
         first = false) {
      std::optional<Failure> failure;
      try {
        // --check writes nothing; a real run's frame files go to the writer
        // thread, behind the decoding of the next frames.
        if (options_.check)
          engine::RunConversion(host_, run_.export_folder, hooks_);
        else
          // Only the bar tells of every finished group; the lines and a
          // quiet run tell of slots alone.
          background_.RunConversion(host_, run_.export_folder, hooks_,
                                    progress_ == ConsolePrinter::Progress::Bar ? engine::CatchUpAt::EveryGroup
                                                                               : engine::CatchUpAt::EverySlot);
      } catch (const platform::Stopped&) {
        stopped_ = true;
        break;
      } catch (const platform::EWriteError& e) {
        // The window shows the fixed text; here the file and the reason too.
        failure = Failure{printer_.ConvertingSlot(), platform::DisplayText(e.Detail()), {}};
      } catch (const platform::Exception& e) {
        failure = Failure{printer_.ConvertingSlot(), platform::DisplayText(e), {}};
      } catch (const std::bad_alloc&) {
        // Storage for a frame, however it was asked for, as the window says it.
        failure = Failure{printer_.ConvertingSlot(), platform::DisplayText(platform::kCantAllocateDIBHandle), {}};
      } catch (const std::exception& e) {
        failure = Failure{printer_.ConvertingSlot(), platform::DisplayText(e.what()), {}};
      }
      if (!failure) break;
      host_.SkipThrough(failure->slot);
      ReportFailure(std::move(*failure));
    }
    printer_.FinishOutput();
  }

  // Every slot converted: the staged export swapped in; otherwise the
  // staging folder discarded and the folder left as it was.
  void Swap() {
    if (staged_) {
      if (run_.failures.empty() && !stopped_) {
        try {
          transaction_->Commit();
        } catch (const platform::Stopped&) {
          stopped_ = true;
        } catch (const platform::Exception& e) {
          ReportFailure(Failure{0, platform::DisplayText(e), {}});
        }
      }
      if (!run_.failures.empty()) {
        if (const std::string line = transaction_->Abandon(); !line.empty() && tells_)
          std::cerr << "tessevar-convert: " << line << '\n';
      } else if (stopped_) {
        // Told as the stop's own line, at the end.
        stopped_line_ = transaction_->Abandon();
      }
    }
    run_.liste_written = run_.failures.empty() && !stopped_ && !options_.check;
    if (!run_.failures.empty() && !options_.check && run_.not_reached.empty())
      for (const GivenSlot& g : given_)
        if (run_.failures.front().slot > 0 && g.slot > run_.failures.front().slot)
          run_.not_reached.push_back(g.slot);
  }

  // After the swap: which slots' records the new liste.txt kept from the
  // old one, or that the old one was no frame list and was replaced.
  void TellKept() {
    if (options_.check) return TellWouldKeep();
    if (!run_.liste_written || options_.only_given) return;
    const std::filesystem::path liste = engine::PathInFolder(run_.export_folder, engine::kFrameListName);
    if (transaction_->ListNotKept()) {
      run_.list_not_kept = true;
      std::cerr << "tessevar-convert: " << Quoted(liste)
                << " was not a frame list this program wrote: none of its records were kept, and it was "
                   "replaced\n";
      return;
    }
    std::set<int> slots;
    for (const engine::FrameFileNumbers& f : transaction_->KeptFrames()) slots.insert(engine::SlotOfGroup(f.group));
    if (slots.empty()) return;
    run_.kept_slots.assign(slots.begin(), slots.end());
    run_.kept_frame_files = static_cast<long long>(transaction_->KeptFrames().size());
    // A watch's re-export keeps the other slots every time: not told.
    if (!tells_) return;
    std::cerr << "tessevar-convert: kept the records of " << SlotNameList(slots) << " ("
              << Counted(static_cast<long long>(slots.size()), "slot", "slots") << ", "
              << Counted(run_.kept_frame_files, "frame file", "frame files")
              << ") from the earlier liste.txt; --only-given lists the given slots alone\n";
  }

  // --check, where every slot would convert: what the real run would keep
  // of the folder's liste.txt, read as the real run reads it (and failing
  // where its reading would fail the run). The JSON report's "kept" stays
  // what a run kept: empty here.
  void TellWouldKeep() {
    if (!run_.failures.empty() || stopped_ || options_.only_given || !tells_) return;
    std::set<int> given;
    for (const GivenSlot& g : given_) given.insert(g.slot);
    engine::KeptRecords kept;
    try {
      kept = engine::ReadKeptRecords(run_.export_folder, given);
    } catch (const platform::Exception& e) {
      ReportFailure(Failure{0, platform::DisplayText(e), {}});
      return;
    }
    const std::filesystem::path liste = engine::PathInFolder(run_.export_folder, engine::kFrameListName);
    if (kept.not_a_list) {
      std::cerr << "tessevar-convert: " << Quoted(liste)
                << " is not a frame list this program wrote: none of its records would be kept, and it would "
                   "be replaced\n";
      return;
    }
    std::set<int> slots;
    for (const engine::FrameFileNumbers& f : kept.frames) slots.insert(engine::SlotOfGroup(f.group));
    if (slots.empty()) return;
    std::cerr << "tessevar-convert: would keep the records of " << SlotNameList(slots) << " ("
              << Counted(static_cast<long long>(slots.size()), "slot", "slots") << ", "
              << Counted(static_cast<long long>(kept.frames.size()), "frame file", "frame files")
              << ") from the current liste.txt; --only-given would list the given slots alone\n";
  }

  // Leftovers are told, and with --clean or --clean-all removed, only after
  // a run that wrote every slot and liste.txt: a failed run removes
  // nothing. --clean removes those of the given slots' groups alone; no
  // line proposes to remove the frame files of a slot the run did not
  // name. Whether a leftover could not be removed.
  bool TellLeftovers() {
    if (!run_.liste_written) return false;
    // After the swap a stop skips what is left: --clean, the sheet.
    if (platform::StopRequested()) {
      stopped_ = true;
      return false;
    }
    const std::filesystem::path& folder = run_.export_folder;
    std::vector<platform::FileIdentity> inputs;
    for (const GivenSlot& g : given_)
      if (const auto identity = platform::IdentityOf(g.gif)) inputs.push_back(*identity);
    std::set<engine::FrameFileNumbers> listed = ListedFrameFiles(collector_.Frames());
    listed.insert(transaction_->KeptFrames().begin(), transaction_->KeptFrames().end());
    std::set<int> given_slots;
    for (const GivenSlot& g : given_) given_slots.insert(g.slot);
    std::vector<std::string> own;
    std::vector<std::string> others;
    std::set<int> other_slots;
    for (std::string& name : engine::Leftovers(folder, listed, inputs)) {
      const int slot = engine::SlotOfGroup(engine::ParseFrameFileName(name)->group);
      if (given_slots.count(slot) > 0) {
        own.push_back(std::move(name));
      } else {
        other_slots.insert(slot);
        others.push_back(std::move(name));
      }
    }
    // A watch's re-export leaves the leftovers to the watch's own lines: the
    // first export has told them, and each save would tell them again.
    const std::string shown = Quoted(folder);
    if (tells_ && !options_.clean && !options_.clean_all && !own.empty())
      std::cerr << "tessevar-convert: warning: " << shown << " holds "
                << Counted(static_cast<long long>(own.size()), "frame file", "frame files")
                << " of the given slots' groups from earlier runs that liste.txt does not list (--clean removes "
                   "them)\n";
    if (tells_ && !options_.clean_all && !others.empty())
      std::cerr << "tessevar-convert: warning: " << shown << " holds "
                << Counted(static_cast<long long>(others.size()), "frame file", "frame files") << " of "
                << SlotNameList(other_slots) << ", not given to this run, that liste.txt does not list; they stay"
                << (options_.only_given ? " (without --only-given, liste.txt keeps their records)" : "") << '\n';
    if (!options_.clean && !options_.clean_all) {
      run_.leftovers = own;
      run_.leftovers.insert(run_.leftovers.end(), others.begin(), others.end());
      std::sort(run_.leftovers.begin(), run_.leftovers.end());
      return false;
    }
    std::vector<std::string> removing = own;
    if (options_.clean_all) removing.insert(removing.end(), others.begin(), others.end());
    std::sort(removing.begin(), removing.end());
    const engine::Removal removal = engine::RemoveFiles(folder, removing);
    // Files removed are always told, by a re-export too when it removed any.
    if (tells_ || !removal.removed.empty())
      std::cerr << "tessevar-convert: removed "
              << Counted(static_cast<long long>(removal.removed.size()), "leftover frame file", "leftover frame files")
              << (options_.clean_all ? "" : " of the given slots' groups") << " from " << shown << '\n';
    for (const auto& [name, reason] : removal.not_removed)
      std::cerr << "tessevar-convert: cannot remove \"" << platform::DisplayPath(engine::PathInFolder(folder, name))
                << "\": " << reason << '\n';
    run_.clean = CleanOutcome{removal.removed, removal.not_removed, options_.clean_all};
    // What is left: the files it could not remove, and with --clean those
    // of slots not given.
    run_.leftovers.clear();
    for (const auto& [name, reason] : removal.not_removed) run_.leftovers.push_back(name);
    if (!options_.clean_all) run_.leftovers.insert(run_.leftovers.end(), others.begin(), others.end());
    std::sort(run_.leftovers.begin(), run_.leftovers.end());
    return !removal.not_removed.empty();
  }

  void WriteSheet() {
    if (!run_.failures.empty() || stopped_ || options_.sheet.empty()) return;
    if (platform::StopRequested()) {
      stopped_ = true;
      return;
    }
    const std::filesystem::path sheet = platform::PathFromUtf8(options_.sheet);
    SheetFollow* const follow = watch_ != nullptr ? watch_->sheet : nullptr;
    if (follow != nullptr) follow->Exported(collector_.Slots(), collector_.Frames());
    try {
      if (follow != nullptr)
        WriteContactSheet(sheet, run_.export_folder, follow->Slots(), follow->Frames(), &follow->News());
      else
        WriteContactSheet(sheet, run_.export_folder, collector_.Slots(), collector_.Frames());
      // The page's absolute path, as the report's other paths are.
      run_.sheet = std::filesystem::absolute(sheet);
    } catch (const platform::Stopped&) {
      // Before its rename: the temporary file is gone, an older sheet whole.
      stopped_ = true;
    } catch (const platform::EWriteError& e) {
      ReportFailure(Failure{0, SheetFailure(platform::DisplayText(e.Detail())), {}});
    } catch (const platform::Exception& e) {
      ReportFailure(Failure{0, SheetFailure(platform::DisplayText(e)), {}});
    }
  }

  // What the summary adds under --steady: the bytes the padding to the
  // steady boxes added to the frame files (4 a pixel).
  std::string SteadyBytes(const char* verb) const {
    if (options_.steady == engine::SteadyScope::None) return {};
    long long pixels = 0;
    for (const SlotReport& r : collector_.Slots()) pixels += r.steady_added_pixels;
    return "; --steady=" + std::string(engine::SteadyScopeName(options_.steady)) + ": the padding" + verb +
           Counted(4 * pixels, "byte", "bytes");
  }

  // The sheet is written after the swap: its failure leaves the new export
  // in place, and says so.
  std::string SheetFailure(std::string reason) const {
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "the contact sheet was not written: " + reason + "; the export itself is in place in \"" +
           platform::DisplayPath(run_.export_folder) + "\"";
  }

  // The report and the summary on standard output; the exit code.
  // A stopped run's line, its JSON error object on standard output with
  // --json, and nothing else: it ends as stopped by the signal (main).
  int TellStopped() {
    std::string line;
    if (run_.liste_written) {
      line = "stopped after the new export was in place";
      if (options_.clean && !run_.clean) line += "; --clean removed nothing";
      if (!options_.sheet.empty() && !run_.sheet) line += "; the contact sheet was not written";
    } else if (!stopped_line_.empty()) {
      line = "stopped: " + stopped_line_;
    } else {
      line = "stopped: nothing in \"" + platform::DisplayPath(run_.export_folder) + "\" was changed";
    }
    printer_.FinishOutput();
    std::cerr << "tessevar-convert: " << line << '\n';
    if (options_.json) std::cout << ErrorJson("stopped", line);
    std::cout.flush();
    return kExitConversionFailed;
  }

  int Summary(bool clean_failed) {
    // The last point at which a stop is looked at.
    stopped_ = stopped_ || platform::StopRequested();
    if (stopped_ && run_.failures.empty()) return TellStopped();
    const std::filesystem::path& folder = run_.export_folder;
    const std::string folder_text = folder.empty() ? std::string() : platform::DisplayPath(folder);
    if (options_.json && watch_ != nullptr) {
      watch_->json = ReportJson(collector_.Slots(), run_);
    } else if (options_.json) {
      std::cout << ReportJson(collector_.Slots(), run_);
    } else if (tells_) {
      if (options_.check || options_.report) std::cout << ReportTable(collector_.Slots(), run_.failures);
      if (run_.failures.empty()) {
        const int frames = printer_.WrittenFrames();
        if (options_.check)
          std::cout << "Checked " << Counted(printer_.ConvertedSlots(), "slot", "slots") << ": "
                    << Counted(frames, "frame", "frames") << " would be written into \"" << folder_text << "\""
                    << SteadyBytes(" would add ") << "\n";
        else
          std::cout << "Converted " << Counted(printer_.ConvertedSlots(), "slot", "slots") << ", "
                    << Counted(frames, "frame", "frames") << " into \"" << folder_text << "\""
                    << SteadyBytes(" added ") << "\n";
      }
    }
    // A script that reads the summary from a file on a full disk must not be
    // told that all went well when the line never arrived.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "tessevar-convert: cannot write the summary to standard output\n";
      return kExitConversionFailed;
    }
    return run_.failures.empty() && !clean_failed ? 0 : kExitConversionFailed;
  }

  const ConvertOptions& options_;
  WatchExport* const watch_;  // null: a plain run
  const bool tells_;          // tells as a plain run: not a watch's re-export
  const std::vector<GivenSlot> given_;
  const ConsolePrinter::Progress progress_;
  ReportCollector collector_;
  ConsolePrinter printer_;
  StopCheck stop_check_;
  ConsoleHost host_;
  engine::NoExport no_export_;
  // The frame files are written on a thread of their own, behind the run.
  engine::BackgroundExport background_;
  engine::RunHooks hooks_;
  RunSummary run_;
  std::optional<engine::ExportTransaction> transaction_;
  bool staged_ = false;  // the files go to the transaction's staging folder
  bool stopped_ = false;  // a stop was asked for and the run stopped
  std::string stopped_line_;  // what the transaction says of the stopped run
};

}  // namespace

int RunConvertCommand(const ConvertOptions& options, WatchExport* watch) {
  return ConvertCommand(options, watch).Run();
}

}  // namespace cli
