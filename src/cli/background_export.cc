#include "cli/background_export.h"

#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "cli/export_transaction.h"
#include "engine/conversion_run.h"
#include "platform/files.h"

namespace cli {
namespace {

// The window operations of another host, with the writer caught up before
// the host hears that a slot has ended (lime) or an output group is done:
// what it prints then is true of the files on disk. Everything else goes
// straight through.
class CaughtUpWindow : public engine::WindowOperations {
 public:
  CaughtUpWindow(engine::WindowOperations& window, BackgroundExport& writer, bool every_group)
      : window_(window), writer_(writer), every_group_(every_group) {}

  std::u16string SlotText(int slot) override { return window_.SlotText(slot); }
  void SetSlotColor(int slot, engine::SlotColor color) override {
    if (color == engine::SlotColor::Lime) writer_.CatchUp();
    window_.SetSlotColor(slot, color);
  }
  void SetConvertEnabled(bool enabled) override { window_.SetConvertEnabled(enabled); }
  int ProgressMax() override { return window_.ProgressMax(); }
  void SetProgressPosition(int position) override {
    if (every_group_) writer_.CatchUp();
    window_.SetProgressPosition(position);
  }
  bool ClampChecked() override { return window_.ClampChecked(); }
  platform::TBitmap32& PreviewRaster() override { return window_.PreviewRaster(); }
  bool ShowsPreview() override { return window_.ShowsPreview(); }
  void ProcessMessages() override { window_.ProcessMessages(); }
  std::filesystem::path ExeName() override { return window_.ExeName(); }

 private:
  engine::WindowOperations& window_;
  BackgroundExport& writer_;
  bool every_group_;
};

// The run's observer, told that a slot is finished only once the writer has
// caught up: a file of the slot that failed fails the slot, not the run
// after it.
class CaughtUpObserver : public engine::ConversionObserver {
 public:
  CaughtUpObserver(engine::ConversionObserver& observer, BackgroundExport& writer)
      : observer_(observer), writer_(writer) {}

  void SlotStarted(int slot) override { observer_.SlotStarted(slot); }
  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) override {
    observer_.AnimationLoaded(first_group_number, gif);
  }
  void FrameConverted(const engine::FrameObservation& frame) override { observer_.FrameConverted(frame); }
  void FrameWritten(int slot, int group, int frame_number) override {
    observer_.FrameWritten(slot, group, frame_number);
  }
  void SlotFinished(int slot) override {
    writer_.CatchUp();
    observer_.SlotFinished(slot);
  }

 private:
  engine::ConversionObserver& observer_;
  BackgroundExport& writer_;
};

}  // namespace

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
  engine::DiskExport().PrepareFolder(folder);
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
  file.path = staging_ != nullptr ? staging_->StagedPath(path) : path;
  file.shown = path;
  return file;
}

void BackgroundExport::Write(const File& file) {
  const std::initializer_list<platform::ConstBytes> pieces = {
      platform::ConstBytes{file.header.data(), file.header.size()},
      platform::ConstBytes{file.pixels.get(), file.pixel_bytes}};
  // A staged file goes to a folder of the run's own, under a name nothing
  // has yet: it is written there directly.
  if (file.path != file.shown)
    platform::WriteNewFile(file.path, pieces, file.shown);
  else
    platform::WriteWholeFile(file.path, pieces, file.shown);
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
      // written here, as the window writes them.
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

void BackgroundExport::RunConversion(engine::WindowOperations& window,
                                     const std::filesystem::path& export_folder, engine::RunHooks hooks,
                                     CatchUpAt catch_up) {
  CaughtUpWindow caught_up(window, *this, catch_up == CatchUpAt::EveryGroup);
  std::optional<CaughtUpObserver> observer;
  if (hooks.observer != nullptr) hooks.observer = &observer.emplace(*hooks.observer, *this);
  hooks.sink = this;
  try {
    engine::RunConversion(caught_up, export_folder, hooks);
  } catch (...) {
    // The files handed over before the error are written first, as a run in
    // one thread would have written them; a failure among them came first.
    CatchUp();
    throw;
  }
  CatchUp();
}

}  // namespace cli
