// The system's own notification of changes in folders: inotify on Linux,
// ReadDirectoryChangesW on Windows. Nothing is polled: while nothing
// changes, a wait sleeps in the system and costs no processor time, until a
// change comes, its time is up or the handle it was given to watch besides
// (StopWaitHandle's, platform/stop_request.h) is signalled.
//
// It tells of entries of the watched folders, by name: a file written and
// closed, changed, created, removed, or renamed into or out of the folder
// (so a save by a new file renamed over the old shows as its name moved
// in). What the change was is not told: a watcher looks at the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <chrono>

namespace platform {

class FileWatch {
 public:
  // A change in a watched folder: the folder as WatchFolder numbered it,
  // and the entry's name in it. An empty name stands for every entry: the
  // system lost track of what changed (its queue overflowed).
  struct Change {
    int folder = 0;
    std::filesystem::path name;
  };

  // `wake`: a handle whose signal ends a Wait as well (StopWaitHandle(),
  // platform/stop_request.h), or -1 for none. Raises an Exception when the system gives
  // no notification at all (inotify's limit of instances).
  explicit FileWatch(std::intptr_t wake = -1);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches the folder and returns its number; one folder reached by two
  // paths (a link, on Windows another letter case) gets one number. Raises
  // an Exception that names the folder and says why: it does not exist, or
  // the system refuses more watches (inotify's limit of watches, with the
  // setting that raises it).
  int WatchFolder(const std::filesystem::path& folder);

  // Waits until changes come, `timeout` has passed (none: without end) or
  // the wake handle is signalled, and returns the changes that came; empty
  // when none did. A watched folder that was removed or moved away raises
  // an Exception naming it.
  std::vector<Change> Wait(std::optional<std::chrono::milliseconds> timeout);

 private:
  struct System;
  std::unique_ptr<System> system_;
};

}  // namespace platform
