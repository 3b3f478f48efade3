// The writing to disk of finished files started early, on a thread of its
// own, so that it overlaps the work still to come instead of waiting at the
// end. For files that will be renamed over older ones: ext4 writes a file's
// data before such a rename reaches its journal (so that a power failure
// cannot leave an empty file where the old one was), and starts that writing
// in the rename itself when nothing has started it before. A hint alone:
// nothing waits for the writing, and a file that is gone or cannot be opened
// is passed over. Windows has no such delay, and the class does nothing there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace platform {

class WriteBackStarter {
 public:
  WriteBackStarter() = default;
  // Files not reached yet are left to the system.
  ~WriteBackStarter();
  WriteBackStarter(const WriteBackStarter&) = delete;
  WriteBackStarter& operator=(const WriteBackStarter&) = delete;

  // Whether Start does anything on this system.
#ifdef _WIN32
  static constexpr bool kStarts = false;
#else
  static constexpr bool kStarts = true;
#endif

  // Queues the file, a whole file closed by its writer. An idle thread is
  // woken for a batch of kWakeFiles files, not for each one: it keeps up
  // with any writer easily, so it would otherwise sleep and be woken again
  // for every file, a system call a file on each side and a switch between
  // threads. The files of a batch not yet full when the writer is done are
  // left to the system, as files not reached are.
  void Start(const std::filesystem::path& file);
  static constexpr std::size_t kWakeFiles = 8;
  // Waits until the writing of every file queued so far has been started.
  void Drain();

 private:
#ifndef _WIN32
  void Run();
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable drained_;
  bool busy_ = false;  // the thread has a file in its hands
  bool idle_ = false;  // the thread waits for files
  std::deque<std::filesystem::path> queue_;
  bool stopping_ = false;
  bool no_thread_ = false;  // none could be started: the system does it all
  std::thread thread_;      // started with the first file
#endif
};

}  // namespace platform
