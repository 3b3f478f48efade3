/*
 * Asks the kernel to begin writing finished files to disk from one worker thread, so that a caller
 * never waits on the device. Start queues a path, Run opens each queued file and submits its dirty
 * pages, and Drain waits until the queue is worked off. One mutex guards the queue and the flags,
 * but no file is opened or submitted under it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "platform/folder_handle_posix.h"
#include "platform/write_back.h"

namespace platform {

WriteBackStarter::~WriteBackStarter() {
  {
    // Set under the lock so that Run cannot miss it between testing its condition and sleeping.
    // Paths still queued are dropped.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WriteBackStarter::Start(const std::filesystem::path& file) {
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (no_thread_) return;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        // Remembered, so later calls return at once instead of retrying.
        no_thread_ = true;
        return;
      }
    }
    queue_.push_back(file);
    // An idle worker is woken only for a batch; smaller remainders may sit until Drain.
    wake = idle_ && queue_.size() >= kWakeFiles;
  }
  if (wake) work_.notify_one();
}

void WriteBackStarter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (idle_ && !queue_.empty()) work_.notify_one();
  // Waits for submission, not for the data to reach the disk.
  drained_.wait(lock, [this] { return stopping_ || (queue_.empty() && !busy_); });
}

void WriteBackStarter::Run() {
  std::filesystem::path file;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      busy_ = false;
      if (queue_.empty()) drained_.notify_all();
      idle_ = true;
      // Does not sleep while paths remain, so one wake-up empties the whole queue.
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      idle_ = false;
      if (stopping_) return;
      file = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    // Submitting the writes may wait for the disk's queue: that wait is this
    // thread's, not the writer's.
    const int fd = OpenAt(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      ::close(fd);
    }
  }
}

}  // namespace platform
