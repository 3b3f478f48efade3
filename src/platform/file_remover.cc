#include "platform/file_remover.h"

#include <system_error>
#include <utility>

#include "platform/system.h"

namespace platform {
namespace {

// Four removals in flight take most of what the disk gives (780 frame files
// freed with discard: about 200 ms one by one, 110 ms four at a time).
constexpr std::size_t kThreads = 4;

}  // namespace

FileRemover::~FileRemover() { Finish(); }

void FileRemover::Remove(std::filesystem::path path) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(path));
    if (!started_) {
      started_ = true;
      for (std::size_t n = 0; n < kThreads; ++n) {
        try {
          threads_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
          break;  // no more threads to be had: Finish does the rest
        }
      }
    }
  }
  work_.notify_one();
}

bool FileRemover::RemoveNext() {
  std::filesystem::path path;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    path = std::move(queue_.front());
    queue_.pop_front();
  }
  RemoveFile(path);
  return true;
}

void FileRemover::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // finishing, nothing left
    }
    RemoveNext();
  }
}

void FileRemover::Finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  work_.notify_all();
  while (RemoveNext()) {
  }
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  const std::lock_guard<std::mutex> lock(mutex_);
  finishing_ = false;
  started_ = false;
}

void RemoveFiles(const std::vector<std::filesystem::path>& paths) {
  // A few files are not worth the threads.
  constexpr std::size_t kFewest = 32;
  if (paths.size() < kFewest) {
    for (const std::filesystem::path& path : paths) RemoveFile(path);
    return;
  }
  FileRemover remover;
  for (const std::filesystem::path& path : paths) remover.Remove(path);
  remover.Finish();
}

}  // namespace platform
