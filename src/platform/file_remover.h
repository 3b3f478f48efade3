// Files removed on threads of their own while the caller goes on, several at
// once. Removing a file frees its blocks, and where the disk is told of
// freed blocks as they go (ext4 mounted with discard) each removal waits for
// the disk: a few removals in flight wait about as long as one, and none of
// them holds up the caller. Each file is removed as RemoveFile removes it (a
// link itself, never what it points to); a file that cannot be removed
// stays.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class FileRemover {
 public:
  FileRemover() = default;
  // Finishes.
  ~FileRemover();
  FileRemover(const FileRemover&) = delete;
  FileRemover& operator=(const FileRemover&) = delete;

  // Queues the file for removal.
  void Remove(std::filesystem::path path);
  // Helps with the files still queued and returns once every file queued is
  // removed (or could not be).
  void Finish();

 private:
  bool RemoveNext();
  void Run();
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::filesystem::path> queue_;
  bool finishing_ = false;
  bool started_ = false;
  std::vector<std::thread> threads_;
};

// Removes the files, several at once, and returns when done.
void RemoveFiles(const std::vector<std::filesystem::path>& paths);

}  // namespace platform
