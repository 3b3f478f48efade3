#include "engine/export/export_transaction.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "engine/export/export_folder.h"
#include "engine/slot_table.h"
#include "platform/errors.h"
#include "platform/file_remover.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stop_request.h"
#include "platform/system.h"

namespace engine {
namespace {

// In a staging folder: written once every staged file is complete, right
// before the swap begins. A staging folder without it was never swapped.
constexpr const char* kCompleteMark = ".complete";

std::string Quoted(const std::filesystem::path& path) {
  std::string text(1, '"');
  text += platform::DisplayPath(path);
  text += '"';
  return text;
}

bool Exists(const std::filesystem::path& path) { return platform::EntryExists(path); }

// The staged files in the order they move in: the frame files, then
// liste.txt last. Temporary files of a write that never finished and the
// mark are no part of the export.
std::vector<std::string> StagedNames(const std::filesystem::path& staging) {
  std::vector<std::string> frames;
  bool liste = false;
  for (const platform::FolderEntry& entry : platform::ListFolder(staging)) {
    const std::string& name = entry.name;
    if (name == kFrameListName)
      liste = true;
    else if (ParseFrameFileName(name))
      frames.push_back(name);
  }
  std::sort(frames.begin(), frames.end());
  if (liste) frames.emplace_back(kFrameListName);
  return frames;
}

// The names that something stands at in the folder, as its system compares
// them: one listing, where asking each name would cost a call apiece (and
// under Wine, for a free name, a search of the whole folder in every case of
// its letters).
std::set<std::string> TakenNames(const std::filesystem::path& folder) {
  std::set<std::string> taken;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder))
    taken.insert(FolderNameKey(entry.name));
  return taken;
}

// The second name an older file gets in the staging folder while the swap
// replaces it: never the name of a staged file, and removed with the folder.
std::string AsideName(const std::string& name) { return ".replaced-" + name; }

}  // namespace

void MoveStagedIn(const std::filesystem::path& staging, const std::filesystem::path& folder, KeptFiles* kept) {
  // On Linux an older file at a name first gets a second name in the
  // staging folder, so that the rename lets go of a name and not of the
  // file, which is then removed on other threads while the renames go on.
  // Freed by the rename itself, the older files would go one after another,
  // and on a disk told of every freed block (ext4 with discard) each of them
  // waits for the disk. Where no second name can be had (a file system
  // without hard links, say) the rename frees the file itself; a second
  // name left by a run that was stopped is taken again.
#ifndef _WIN32
  const std::set<std::string> taken = TakenNames(folder);
#endif
  platform::FileRemover older_files;
  for (const std::string& name : StagedNames(staging)) {
    const std::filesystem::path target = PathInFolder(folder, name);
    const std::filesystem::path aside = PathInFolder(staging, AsideName(name));
    bool linked = false;
#ifndef _WIN32
    if (taken.count(FolderNameKey(name)) > 0) {
      linked = platform::LinkAside(target, aside) == 0;
      if (!linked && platform::EntryExists(aside)) {
        platform::RemoveFile(aside);
        linked = platform::LinkAside(target, aside) == 0;
      }
    }
#endif
    // Through the staged file's own handle where one is kept.
    platform::KeptFile handle;
    if (kept != nullptr) {
      if (const auto found = kept->find(name); found != kept->end()) handle = std::move(found->second);
    }
    // The rename replaces the older file in one step, and ext4 writes the
    // new file's data before such a rename reaches its journal.
    if (const int error = platform::RenameReplacing(std::move(handle), PathInFolder(staging, name), target);
        error != 0)
      throw platform::EFCreateError(target, error);
    if (linked) older_files.Remove(aside);
  }
  older_files.Finish();
}

void RemoveStagingFolder(const std::filesystem::path& staging) {
  // A staging folder holds files of this program alone, no folder.
  std::vector<std::filesystem::path> files;
  for (const platform::FolderEntry& entry : platform::ListFolder(staging))
    files.push_back(PathInFolder(staging, entry.name));
  platform::RemoveFiles(files);
  platform::RemoveEmptyFolder(staging);
}

namespace {

// A number of a record's first line, decimal digits alone, or -1.
int Number(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(text);
}

std::optional<FrameFileNumbers> RecordNumbers(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const int group = Number(line.substr(0, colon));
  const int frame = Number(line.substr(colon + 1));
  if (group < 0 || group > kLastGroupNumber || frame < 0) return std::nullopt;
  return FrameFileNumbers{group, frame};
}

}  // namespace

namespace {

// What a run that waits for the folder's lock says: the folder, and the
// other run's process where its staging folder names one that runs (the
// lock itself cannot tell who holds it).
std::string WaitingLine(const std::filesystem::path& folder) {
  std::string line = "waiting for another run writing into " + Quoted(folder);
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    if (!entry.folder || !IsStagingFolderName(entry.name)) continue;
    const std::string digits = entry.name.substr(std::string(kStagingPrefix).size());
    if (digits.size() > 9) continue;
    const unsigned long process = std::stoul(digits);
    if (platform::ProcessRunning(process)) {
      line += " (process " + std::to_string(process) + ")";
      break;
    }
  }
  return line + " to end";
}

}  // namespace

bool IsStagingFolderName(const std::string& name) {
  const std::string prefix = kStagingPrefix;
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::vector<std::string> SettleStoppedRuns(const std::filesystem::path& folder, bool* finished) {
  std::vector<std::string> told;
  std::vector<std::filesystem::path> stagings;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder))
    if (entry.folder && IsStagingFolderName(entry.name)) stagings.push_back(PathInFolder(folder, entry.name));
  std::sort(stagings.begin(), stagings.end());
  const std::filesystem::path liste = PathInFolder(folder, kFrameListName);
  for (const std::filesystem::path& staging : stagings) {
    const bool complete = Exists(PathInFolder(staging, kCompleteMark));
    const bool staged_liste = Exists(PathInFolder(staging, kFrameListName));
    if (complete && !Exists(liste)) {
      // The swap was under way: the old liste.txt is gone, so finishing it
      // is the only way to a folder whose list matches its frame files.
      MoveStagedIn(staging, folder);
      told.push_back("finished the swap of an earlier run that was stopped in " + Quoted(folder));
      if (finished != nullptr) *finished = true;
    } else if (complete && !staged_liste) {
      // Everything had moved in; only the staging folder was left.
      told.push_back("finished the swap of an earlier run that was stopped in " + Quoted(folder));
      if (finished != nullptr) *finished = true;
    } else if (complete) {
      told.push_back("discarded the staged export of an earlier run that was stopped in " + Quoted(folder) +
                     ": liste.txt was written since");
    } else {
      told.push_back("discarded the staged export of an earlier run that was stopped before its swap in " +
                     Quoted(folder));
    }
    RemoveStagingFolder(staging);
  }
  return told;
}

ExportTransaction::ExportTransaction(std::filesystem::path folder, Options options)
    : folder_(std::move(folder)), options_(std::move(options)) {}

ExportTransaction::~ExportTransaction() {
  if (!done_) Abandon();
}

std::vector<std::string> ExportTransaction::Begin() {
  // The folder first, then its lock: a folder made by another run at the
  // same moment is taken as it is, and nobody ever removes an export folder
  // (a run that made one and failed leaves it empty), so the folder a run
  // locks is the one its rivals lock too. Should the path name another
  // folder once the lock is had (the one locked was removed or renamed
  // meanwhile, by hand say), the lock is of no use: it is taken again, of
  // the folder at the path now.
  //
  // A lock kept across transactions (a watch's) is used as long as it is of
  // the folder at the path; taken here into it otherwise, and left there.
  std::optional<platform::FolderLock>& lock = options_.kept_lock != nullptr ? *options_.kept_lock : lock_;
  if (lock && !lock->Names(folder_)) lock.reset();
  bool told_waiting = false;
  while (!lock) {
    if (const std::error_code error = platform::MakeFolderPath(folder_))
      throw FolderError("cannot create the export folder " + Quoted(folder_) + ": " +
                            platform::TrimSystemText(error.message()) + "; nothing was written",
                        error.value());
    // A folder that cannot be locked at all (no access) is one the run
    // cannot have; one that another run holds is told apart below, and
    // waited for with `wait`, once told.
    auto take = [&](bool wait) {
      try {
        return platform::FolderLock::Take(folder_, wait);
      } catch (const platform::Stopped&) {
        throw;
      } catch (const platform::Exception& e) {
        throw FolderError(e.Message(), 0);
      }
    };
    std::optional<platform::FolderLock> taken = [&]() -> std::optional<platform::FolderLock> {
      if (std::optional<platform::FolderLock> free = take(false)) return free;
      if (!options_.wait) return std::nullopt;
      if (options_.waiting && !told_waiting) options_.waiting(WaitingLine(folder_));
      told_waiting = true;
      return take(true);
    }();
    if (!taken) throw platform::Exception("another run is writing into " + Quoted(folder_) + "; nothing was written");
    if (taken->Names(folder_)) lock.emplace(std::move(*taken));
  }
  std::vector<std::string> told = SettleStoppedRuns(folder_, &finished_earlier_swap_);
  platform::RemoveStaleTemporaryFiles(folder_);
  taken_at_begin_ = TakenNames(folder_);

  if (options_.keep_others) {
    KeptRecords kept = ReadKeptRecords(folder_, options_.slots);
    kept_lines_ = std::move(kept.lines);
    kept_frames_ = std::move(kept.frames);
    list_not_kept_ = kept.not_a_list;
  }

  staging_ = PathInFolder(folder_, kStagingPrefix + std::to_string(platform::CurrentProcessId()));
  const std::string reason = platform::CreateHiddenFolder(staging_);
  if (!reason.empty()) {
    staging_.clear();
    throw FolderError("cannot create a staging folder in " + Quoted(folder_) + ": " + reason +
                          "; nothing was written",
                      0);
  }
  return told;
}

KeptRecords ReadKeptRecords(const std::filesystem::path& folder, const std::set<int>& slots) {
  KeptRecords kept;
  const std::filesystem::path liste = PathInFolder(folder, kFrameListName);
  if (!Exists(liste)) return kept;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadFileShared(liste);
  } catch (const platform::Exception& e) {
    // Its records cannot be kept, nor may it be replaced unread.
    throw platform::Exception(e.Message() + "; nothing was written");
  }
  std::string text(bytes.begin(), bytes.end());
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> lines;
  bool whole = text.empty() || text.ends_with("\r\n");
  for (std::size_t at = 0; whole && at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  whole = whole && lines.size() % 3 == 0;
  for (std::size_t i = 0; whole && i < lines.size(); i += 3) {
    const std::optional<FrameFileNumbers> numbers = RecordNumbers(lines[i]);
    if (!numbers || !lines[i + 1].starts_with("CenterX:") || lines[i + 2] != "CenterY:0") {
      whole = false;
      break;
    }
    const int slot = SlotOfGroup(numbers->group);
    if (slots.count(slot) > 0) continue;
    // A record is kept only where its frame file is there and ours.
    if (!IsFrameFileOfOurs(PathInFolder(folder, FrameFileName(numbers->group, numbers->frame)))) continue;
    auto& records = kept.lines[static_cast<std::size_t>(slot - 1)];
    records.insert(records.end(), lines.begin() + static_cast<std::ptrdiff_t>(i),
                   lines.begin() + static_cast<std::ptrdiff_t>(i + 3));
    kept.frames.insert(*numbers);
  }
  // Keeping part of a list we cannot read would mix it with ours: none of
  // it is kept, and the run's list replaces it, as without keep_others.
  if (!whole) {
    KeptRecords none;
    none.not_a_list = true;
    return none;
  }
  return kept;
}

bool ExportTransaction::TakenAtBegin(const std::filesystem::path& path) const {
  return taken_at_begin_.count(FolderNameKey(FileNameOf(path))) > 0;
}

std::filesystem::path ExportTransaction::StagedPath(const std::filesystem::path& path) const {
  return staging_ / path.filename();
}

void ExportTransaction::Keep(const std::filesystem::path& staged, platform::KeptFile file) {
  if (!file.Holds()) return;
  const std::string name = FileNameOf(staged);
  const std::lock_guard<std::mutex> lock(kept_mutex_);
  if (kept_files_.size() < kMaxKeptFiles) kept_files_[name] = std::move(file);
}

void ExportTransaction::WriteStaged(const std::filesystem::path& path,
                                    std::initializer_list<platform::ConstBytes> pieces) {
  // The staging folder is the run's own, and the name is free there: the
  // file is written at it directly.
  const std::filesystem::path staged = StagedPath(path);
  Keep(staged, platform::WriteNewFileKept(staged, pieces, path));
  // Only a file that will replace an older one: one that moves into a free
  // name has nothing to lose, and its writing can wait for the system.
  if (platform::WriteBackStarter::kStarts && TakenAtBegin(path)) write_back_.Start(staged);
}

void ExportTransaction::WriteFrameList(const platform::TStringList& list) {
  const std::filesystem::path liste = PathInFolder(folder_, kFrameListName);
  if (!options_.keep_others) {
    list.SaveToFile(StagedPath(liste), liste);
    return;
  }
  std::vector<std::vector<std::string>> by_slot(kSlotCount);
  const std::vector<std::string>& lines = list.Lines();
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
    const std::optional<FrameFileNumbers> numbers = RecordNumbers(lines[i]);
    const int slot = numbers ? SlotOfGroup(numbers->group) : 1;
    auto& records = by_slot[static_cast<std::size_t>(slot - 1)];
    records.insert(records.end(), lines.begin() + static_cast<std::ptrdiff_t>(i),
                   lines.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  platform::TStringList merged;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const auto& records = options_.slots.count(slot) > 0 ? by_slot[static_cast<std::size_t>(slot - 1)]
                                                         : kept_lines_[static_cast<std::size_t>(slot - 1)];
    for (const std::string& line : records) merged.Add(line);
  }
  merged.SaveToFile(StagedPath(liste), liste);
}

std::vector<std::string> ExportTransaction::OwnLeftovers(std::vector<std::string> leftovers) const {
  if (!options_.keep_others) return leftovers;
  std::erase_if(leftovers, [&](const std::string& name) {
    const std::optional<FrameFileNumbers> numbers = ParseFrameFileName(name);
    return !numbers || options_.slots.count(SlotOfGroup(numbers->group)) == 0;
  });
  return leftovers;
}

void ExportTransaction::Commit() {
  const std::vector<std::string> names = StagedNames(staging_);
  // Everything that could refuse the swap is asked before anything moves,
  // of every name that something stands at.
  const std::set<std::string> taken = TakenNames(folder_);
  for (const std::string& name : names)
    if (taken.count(FolderNameKey(name)) > 0) platform::CheckReplaceable(PathInFolder(folder_, name));
  // The last moment at which a stop leaves the folder as it was; once the
  // mark is there, the swap is finished whatever comes.
  platform::ThrowIfStopRequested();
  try {
    platform::WriteWholeFile(PathInFolder(staging_, kCompleteMark), {});
  } catch (const platform::EFCreateError& e) {
    // The mark is the staging folder's own file: the user knows the export
    // folder. Its creation is what fails (a full disk or inode table).
    throw platform::Exception("cannot begin the swap into " + Quoted(folder_) + ": " + e.Reason());
  } catch (const platform::EWriteError& e) {
    throw platform::Exception("cannot begin the swap into " + Quoted(folder_) + ": " + e.Message());
  }
  swap_begun_ = true;
  try {
    // The old list goes first: from here on the folder holds no liste.txt
    // until the new one arrives, so no list ever stands beside frame files
    // of another run.
    const std::filesystem::path liste = PathInFolder(folder_, kFrameListName);
    if (Exists(liste)) {
      if (const std::string reason = platform::RemoveFile(liste); !reason.empty())
        throw platform::Exception("Cannot remove " + Quoted(liste) + ". " + reason);
    }
    // The writer is done with the files; whatever the swap leaves of their
    // handles is closed on the way out, before the staging folder goes.
    KeptFiles kept;
    {
      const std::lock_guard<std::mutex> lock(kept_mutex_);
      kept.swap(kept_files_);
    }
    MoveStagedIn(staging_, folder_, &kept);
  } catch (const platform::Exception& e) {
    throw platform::Exception(e.Message() + "; the swap into " + Quoted(folder_) +
                              " stopped part-way, and the next run into the folder finishes it");
  }
  RemoveStagingFolder(staging_);
  done_ = true;
}

std::string ExportTransaction::Abandon() {
  if (done_) return {};
  done_ = true;
  // A file open without sharing could not be removed with the folder.
  {
    const std::lock_guard<std::mutex> lock(kept_mutex_);
    kept_files_.clear();
  }
  // After a begun swap the staging folder is what the next run finishes.
  if (swap_begun_) return {};
  // The export folder stays, even one this run made: another run may have
  // found it and be waiting for its lock.
  if (!staging_.empty()) RemoveStagingFolder(staging_);
  // The swap of an earlier run that this one finished changed the folder,
  // and was told.
  if (finished_earlier_swap_) return "this run changed nothing else in " + Quoted(folder_);
  if (staging_.empty()) return {};
  return "nothing in " + Quoted(folder_) + " was changed";
}

}  // namespace engine
