#include "engine/export/background_export.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "engine/export/export_transaction.h"
#include "engine/conversion_run.h"
#include "platform/files.h"
#include "platform/system.h"

namespace engine {
BackgroundExport::BackgroundExport(std::size_t queue_bytes) : queue_bytes_(queue_bytes) {}

BackgroundExport::~BackgroundExport() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_.notify_all();
  done_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void BackgroundExport::PrepareFolder(const std::filesystem::path& folder) {
  CatchUp();
  DiskExport().PrepareFolder(folder);
}

void BackgroundExport::RaiseFailureLocked() {
  if (failure_) std::rethrow_exception(failure_);
}

BackgroundExport::File BackgroundExport::NextFile(const platform::TBitmap32& frame,
                                                  const std::filesystem::path& path) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    RaiseFailureLocked();
  }
  // In the run's thread: a raster too large for the format is refused as it
  // would be by a write.
  File file;
  file.pixel_bytes = formats::BitmapFilePixelBytes(frame);
  file.header = formats::BitmapFileHeader(frame.Width(), frame.Height());
  file.path = path;
  return file;
}

void BackgroundExport::Write(const File& file) {
  const std::initializer_list<platform::ConstBytes> pieces = {
      platform::ConstBytes{file.header.data(), file.header.size()},
      platform::ConstBytes{file.pixels.get(), file.pixel_bytes}};
  if (staging_ != nullptr)
    staging_->WriteStaged(file.path, pieces);
  else
    platform::WriteWholeFile(file.path, pieces);
}

void BackgroundExport::WriteFrame(const platform::TBitmap32& frame, const std::filesystem::path& path) {
  File file = NextFile(frame, path);
  // Every byte is copied below: no zero fill first.
  file.pixels = std::make_unique_for_overwrite<platform::TColor32[]>(frame.PixelCount());
  if (file.pixel_bytes > 0) std::memcpy(file.pixels.get(), frame.Bits(), file.pixel_bytes);
  Queue(std::move(file));
}

void BackgroundExport::WriteFrameTaking(platform::TBitmap32& frame, const std::filesystem::path& path) {
  File file = NextFile(frame, path);
  // Nobody needs the frame after this: its memory goes to the file as it is.
  // Freed by the writer, it comes back to the run's next frame through the
  // allocator, already mapped and written once.
  file.pixels = frame.TakePixels();
  Queue(std::move(file));
}

void BackgroundExport::Queue(File file) {
  const std::size_t size = file.Size();
  if (!writer_.joinable() && !in_line_) {
    try {
      writer_ = std::thread([this] { WriteFiles(); });
    } catch (const std::system_error&) {
      // No thread to be had (a process at its limit): the files are
      // written here, in the run's thread, as the window writes them.
      in_line_ = true;
    }
  }
  if (in_line_) {
    Write(file);
    return;
  }
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!failure_ && queued_bytes_ != 0 && queued_bytes_ + size > queue_bytes_) {
      WakeIdleWriterLocked();
      ++run_waiting_;
      done_.wait(lock);
      --run_waiting_;
    }
    RaiseFailureLocked();
    queue_.push_back(std::move(file));
    queued_bytes_ += size;
    // An idle writer is woken for a batch of files, not for each one: it
    // keeps up with the run easily, so it would otherwise sleep and be woken
    // again for every file, two system calls a file on each side.
    wake = writer_idle_ && (queue_.size() >= kWakeFiles || 2 * queued_bytes_ >= queue_bytes_);
  }
  if (wake) work_.notify_one();
}

void BackgroundExport::WakeIdleWriterLocked() {
  if (writer_idle_ && !queue_.empty()) work_.notify_one();
}

void BackgroundExport::WriteFrameList(const platform::TStringList& list, const std::filesystem::path& path) {
  CatchUp();
  if (staging_ != nullptr)
    staging_->WriteFrameList(list);
  else
    list.SaveToFile(path);
}

void BackgroundExport::CatchUp() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!failure_ && (!queue_.empty() || writing_)) {
    WakeIdleWriterLocked();
    ++run_waiting_;
    done_.wait(lock);
    --run_waiting_;
  }
  RaiseFailureLocked();
}

void BackgroundExport::WriteFiles() {
  for (;;) {
    File file;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!stopping_ && queue_.empty()) {
        writer_idle_ = true;
        work_.wait(lock);
        writer_idle_ = false;
      }
      if (stopping_) return;
      file = std::move(queue_.front());
      queue_.pop_front();
      writing_ = true;
    }
    std::exception_ptr failure;
    try {
      Write(file);
    } catch (...) {
      failure = std::current_exception();
    }
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      writing_ = false;
      queued_bytes_ -= file.Size();
      if (failure) {
        // The first failure stops the writing: no later file is created.
        failure_ = failure;
        queue_.clear();
        queued_bytes_ = 0;
        stopping_ = true;
      }
      wake = run_waiting_ > 0;
    }
    if (wake) done_.notify_all();
    if (failure) return;
  }
}

void BackgroundExport::RunConversion(WindowOperations& window,
                                     const std::filesystem::path& export_folder, RunHooks hooks,
                                     CatchUpAt catch_up) {
  hooks.sink = this;
  hooks.catch_up = catch_up;
  try {
    ::engine::RunConversion(window, export_folder, hooks);
  } catch (...) {
    // The files handed over before the error are written first, as a run in
    // one thread would have written them; a failure among them came first.
    CatchUp();
    throw;
  }
  CatchUp();
}

}  // namespace engine
