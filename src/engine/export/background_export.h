// The headless converter's frame files, written on a thread of their own:
// the run serialises each frame file in its own thread and hands the bytes
// over, and one writer thread writes them in the order given, so that the
// decoding and cropping of the next frames overlap the writing of the last.
// The window keeps writing in its one thread (WindowExport), through the
// same transaction.
//
// What the user sees stays what a run in one thread shows:
// - the files are written in the run's order, the same bytes through the
//   same exclusive file writing;
// - the first file that fails stops the run with its own error, raised in
//   the run's thread at the next frame handed over or at the latest when
//   the slot ends; the files before it stay and no file after it is
//   created;
// - the writer has caught up (CatchUp, which the run calls) before the run's
//   observers hear that a slot has ended (or, where the host shows them,
//   that an output group is done), so nothing is told about a later slot
//   (or group) before an earlier file's failure, and the failing slot is
//   the one being converted when the error arrives;
// - liste.txt is written only after every frame file, in the run's thread;
// - an error of the run itself that comes while files are still queued
//   waits for them, and a failure among them wins: it came first.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/run_hooks.h"
#include "engine/window_operations.h"
#include "formats/bitmap_file.h"

namespace engine {

class ExportTransaction;

class BackgroundExport : public ExportSink {
 public:
  // The bytes that may wait for the writer (the file in its hands
  // included); a file larger than that is still taken when nothing waits.
  static constexpr std::size_t kDefaultQueueBytes = std::size_t{4} << 20;
  // Files queued before an idle writer is woken, unless the queue is half
  // full first or the run waits for the writer.
  static constexpr std::size_t kWakeFiles = 8;

  explicit BackgroundExport(std::size_t queue_bytes = kDefaultQueueBytes);
  // Stops the writer; files still waiting (only after an error of the run)
  // are not written.
  ~BackgroundExport() override;
  BackgroundExport(const BackgroundExport&) = delete;
  BackgroundExport& operator=(const BackgroundExport&) = delete;

  void PrepareFolder(const std::filesystem::path& folder) override;
  // Raises the writer's failure of an earlier file, if any; otherwise
  // queues the file, waiting while the queue is full. WriteFrame copies the
  // frame's pixels; WriteFrameTaking takes them, which is what the run does.
  void WriteFrame(const platform::TBitmap32& frame, const std::filesystem::path& path) override;
  void WriteFrameTaking(platform::TBitmap32& frame, const std::filesystem::path& path) override;
  // After every frame file is written, in the calling thread.
  void WriteFrameList(const platform::TStringList& list, const std::filesystem::path& path) override;

  // From now on the files go to the transaction's staging folder, and
  // liste.txt through it; messages still name the export folder's files.
  void StageInto(ExportTransaction* transaction) { staging_ = transaction; }

  // Waits until every file handed over is written, or until the writer
  // stopped at its first failure, and raises that failure. The run calls it
  // before anybody hears that a slot (or a group) has ended.
  void CatchUp() override;

  // RunConversion with this sink for its files, caught up where
  // `catch_up` says; an error of the run gives way to an earlier file's
  // failure.
  void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder,
                     RunHooks hooks, CatchUpAt catch_up = CatchUpAt::EveryGroup);

 private:
  // A frame file as it goes to disk: its header, then its pixels, in one
  // gathered write.
  struct File {
    std::filesystem::path path;  // the export folder's file (staged by the transaction)
    std::array<std::uint8_t, formats::kBitmapHeaderSize> header{};
    std::unique_ptr<platform::TColor32[]> pixels;
    std::size_t pixel_bytes = 0;
    std::size_t Size() const { return header.size() + pixel_bytes; }
  };
  // The file of a frame of the given size, its header filled in, its pixels
  // still to come. Raises the writer's failure of an earlier file, if any,
  // then the format's error for a raster too large for it.
  File NextFile(const platform::TBitmap32& frame, const std::filesystem::path& path);
  void Write(const File& file);
  void Queue(File file);
  void WriteFiles();
  void RaiseFailureLocked();
  // Whenever the run is about to wait for the writer: an idle writer may be
  // waiting for a batch to fill.
  void WakeIdleWriterLocked();

  const std::size_t queue_bytes_;
  // Each side is woken only when it waits, the writer for a batch of files:
  // a wake-up costs a system call.
  std::mutex mutex_;
  std::condition_variable work_;  // the writer waits for a file here
  std::condition_variable done_;  // the run waits for room or for the writer here
  bool writer_idle_ = false;
  int run_waiting_ = 0;
  std::deque<File> queue_;
  std::size_t queued_bytes_ = 0;  // the queue's and the file being written
  bool writing_ = false;          // the writer has a file in its hands
  bool stopping_ = false;
  std::exception_ptr failure_;    // the writer's first failure; it then stops
  std::thread writer_;            // started with the first frame file
  bool in_line_ = false;          // no writer thread could be started
  ExportTransaction* staging_ = nullptr;
};

}  // namespace engine
