// A run as one transaction on its export folder, the converter's and the
// window's alike. The frame files and liste.txt of the run are staged in a
// hidden folder of the run's own inside the export folder (the same file
// system, so that each file moves in by a rename) and swapped in only once
// every slot has converted:
//
// - a run that fails for any reason leaves the export folder as it was and
//   removes its staging folder;
// - the swap first marks the staging folder as complete, then removes the
//   old liste.txt, renames every staged frame file over its name and
//   liste.txt last, so that at every moment the folder holds the old export,
//   the new one, or no liste.txt at all: never a list beside frame files of
//   another run;
// - a run that was killed leaves its staging folder; the next run, window
//   or converter, finishes a swap that was under way (marked complete, no
//   liste.txt in the folder) or discards the staging folder (never marked,
//   or the folder has moved on: a liste.txt written since);
// - one run per export folder at a time: the run holds the folder's lock
//   from the moment the folder exists until it ends, and no run ever
//   removes an export folder, so that every run started into a missing
//   folder meets the same lock.
//
// The window's run (WindowExport) goes through it too, which departs from
// the window's first rules in three places: it renames its own staged files
// into place and removes its own staging folder (still nothing else: frame
// files of earlier runs that the new liste.txt does not list stay), it
// takes the folder's lock, and a failed run leaves the folder as it was
// instead of keeping the frame files written before the failure.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/export_names.h"
#include "engine/slot_table.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/errors.h"
#include "platform/string_list.h"
#include "platform/write_back.h"

namespace engine {

// Staged files' handles kept for the swap, by the file's name.
using KeptFiles = std::map<std::string, platform::KeptFile>;

// The name of a run's staging folder in the export folder, and whether a
// name is one.
inline constexpr const char* kStagingPrefix = ".tessevar-staging-";
bool IsStagingFolderName(const std::string& name);

// The records of the folder's liste.txt that a run converting `slots`
// keeps: those of every other slot whose frame file is there and ours, in
// the list's order, by slot (index 0 for slot 1). A liste.txt that cannot
// be read as a frame list this program wrote keeps none (not_a_list); one
// that cannot be read at all raises platform::Exception with the sentence
// to tell. No liste.txt keeps none.
struct KeptRecords {
  std::vector<std::vector<std::string>> lines = std::vector<std::vector<std::string>>(kSlotCount);
  std::set<FrameFileNumbers> frames;
  bool not_a_list = false;
};
KeptRecords ReadKeptRecords(const std::filesystem::path& folder, const std::set<int>& slots);

class ExportTransaction {
 public:
  struct Options {
    bool wait = false;         // --wait: wait for another run's lock
    bool keep_others = false;  // keep the records of the slots not converted
    std::set<int> slots;       // the slots the run converts
    // A lock kept across transactions (a watch's, held from its first
    // export to its end): taken into it when it holds none, and left there
    // when the transaction ends. Null: the transaction's own lock.
    std::optional<platform::FolderLock>* kept_lock = nullptr;
    // With `wait`, told once, before the run waits for another run's lock,
    // the line that says which folder it waits for.
    std::function<void(const std::string&)> waiting;
  };

  // What Begin raises when the export folder itself cannot be had: it
  // cannot be created, locked at all, or given a staging folder. `code` is
  // the system's error code where one is known, else 0.
  class FolderError : public platform::Exception {
   public:
    FolderError(std::string message, int code) : Exception(std::move(message)), code_(code) {}
    int Code() const { return code_; }

   private:
    int code_;
  };

  ExportTransaction(std::filesystem::path folder, Options options);
  // A transaction never committed is abandoned.
  ~ExportTransaction();
  ExportTransaction(const ExportTransaction&) = delete;
  ExportTransaction& operator=(const ExportTransaction&) = delete;

  // Before the first slot: creates the export folder when it is missing,
  // takes its lock, settles what a killed run left (the lines to tell are
  // returned), removes stale temporary files, reads the records kept by
  // keep_others (a liste.txt it cannot read as a frame list keeps none:
  // ListNotKept) and makes the staging folder. Raises platform::Exception
  // with the whole sentence to tell when the run may not go on (FolderError
  // where the folder itself cannot be had); nothing in the folder was
  // changed then (but for the settling of a killed run's staging folder,
  // which is told).
  std::vector<std::string> Begin();

  // Whether something stood at the name of `path` (a file of the export
  // folder) when the run began.
  bool TakenAtBegin(const std::filesystem::path& path) const;

  // Where the run's file for `path` (a file of the export folder) is written.
  std::filesystem::path StagedPath(const std::filesystem::path& path) const;

  // Keeps the handle of a staged file the writer has finished (`staged`, a
  // path StagedPath gave), for the swap to move the file through it; safe
  // from the writer's thread. Past kMaxKeptFiles the handle is closed and
  // the file moves by its path, as a killed run's files do.
  void Keep(const std::filesystem::path& staged, platform::KeptFile file);
  static constexpr std::size_t kMaxKeptFiles = 4096;

  // The writer of both hosts: the run's file for `path` (a file of the
  // export folder) written whole into the staging folder, its handle kept
  // for the swap, and where it will replace an older file its writing to
  // disk started (the swap's rename over the older file would otherwise
  // start it, one file after another). Errors name `path`. From one thread
  // at a time.
  void WriteStaged(const std::filesystem::path& path, std::initializer_list<platform::ConstBytes> pieces);

  // Stages liste.txt: the run's records, and with --keep-others those of
  // every other slot whose frame files are there, in slot order. Errors name
  // the export folder's liste.txt.
  void WriteFrameList(const platform::TStringList& list);

  // The frame files --keep-others keeps listed.
  const std::set<FrameFileNumbers>& KeptFrames() const { return kept_frames_; }
  // Whether keep_others found a liste.txt that is not a frame list this
  // program wrote: none of its records is kept, and the run replaces it.
  bool ListNotKept() const { return list_not_kept_; }

  // The leftovers that are this run's to tell of and to clean: all of them,
  // or with --keep-others those of the given slots' groups alone.
  std::vector<std::string> OwnLeftovers(std::vector<std::string> leftovers) const;

  // Swaps the staged files in. Every name is checked first (a file held
  // open, read-only, a folder): a refusal raises its EFCreateError with
  // nothing changed; so does a stop asked for by then (platform::Stopped,
  // stop_request.h), and a staging folder that cannot be marked complete.
  // From the mark on, the swap goes through to its end, a stop or not.
  // Raises platform::Exception should the swap itself stop part-way (the
  // next run finishes it).
  void Commit();

  // After a failed or stopped run: removes the staging folder and returns
  // the line to tell: nothing was changed, or that this run changed nothing
  // else after Begin finished an earlier run's swap. Empty when there is
  // nothing to tell: after a swap that stopped part-way (its error says that
  // the next run finishes it), or a Begin that failed before it changed
  // anything. The export folder itself stays, even one this run made.
  std::string Abandon();

 private:
  std::filesystem::path folder_;
  Options options_;
  std::filesystem::path staging_;
  std::optional<platform::FolderLock> lock_;
  bool swap_begun_ = false;
  bool finished_earlier_swap_ = false;  // Begin finished a killed run's swap
  bool done_ = false;
  bool list_not_kept_ = false;
  // Per slot (index 0 for slot 1), the records kept from the old liste.txt.
  std::vector<std::vector<std::string>> kept_lines_ = std::vector<std::vector<std::string>>(kSlotCount);
  std::set<FrameFileNumbers> kept_frames_;
  std::set<std::string> taken_at_begin_;  // names as FolderNameKey gives them
  std::mutex kept_mutex_;
  KeptFiles kept_files_;  // by the staged file's name
  platform::WriteBackStarter write_back_;
};

// The swap's own steps, which a run that was killed finishes too: every
// staged file of `staging` moved into its name in `folder`, liste.txt last
// (on Linux a file at the name first gets a second name in the staging
// folder, removed on other threads while the renames go on); then
// the staging folder removed with all it holds. Raise EFCreateError naming
// the file of `folder` that could not be moved. The staged files whose
// handles are in `kept` (see ExportTransaction::Keep) move through them.
void MoveStagedIn(const std::filesystem::path& staging, const std::filesystem::path& folder,
                  KeptFiles* kept = nullptr);
void RemoveStagingFolder(const std::filesystem::path& staging);

// What a killed run's staging folder in `folder` is made into: finished,
// discarded, or left (nothing to settle); the lines to tell, and in
// `finished` (when given) whether a swap was finished. Raises platform
// errors when a file cannot be moved in.
std::vector<std::string> SettleStoppedRuns(const std::filesystem::path& folder, bool* finished = nullptr);

}  // namespace engine
