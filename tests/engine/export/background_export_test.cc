// The frame files written behind the run: the same files as a run in one
// thread, and a failure that looks the same from outside: the first failing
// file's error, in the slot being converted, before anything is told of a
// later group or slot; the files before it kept and none after it created.
#include "engine/export/background_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <stdexcept>

#include "engine/conversion_run.h"
#include "engine/fake_window.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "support/animation_gif.h"
#include "support/lock_holder.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;

class BackgroundExportTest : public ::testing::Test {
 protected:
  BackgroundExportTest() {
    // 16 frames: two a block, ten frame files a slot.
    std::vector<testing_support::Picture> frames;
    for (int i = 0; i < 16; ++i) frames.push_back(testing_support::MarkedFrame(i));
    testing_support::WriteAnimation(gif, frames);
    window.SetPath(1, gif);
    window.SetPath(2, gif);
  }

  // Every file in the folder with its bytes.
  static std::map<std::string, std::vector<std::uint8_t>> Files(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
      files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
  }

  // The message the run ends with, written behind a queue of queue_bytes.
  std::string FailingRun(std::size_t queue_bytes = BackgroundExport::kDefaultQueueBytes,
                         CatchUpAt catch_up = CatchUpAt::EveryGroup,
                         engine::ConversionObserver* observer = nullptr) {
    BackgroundExport writer(queue_bytes);
    engine::RunHooks hooks;
    hooks.observers = observer;
    try {
      writer.RunConversion(window, folder, hooks, catch_up);
    } catch (const platform::Exception& e) {
      return e.Message();
    }
    ADD_FAILURE() << "the run did not fail";
    return "";
  }

  testing_support::TempDir dir;
  fs::path gif = dir / "walk.gif";
  fs::path folder = dir / "Export";
  engine::FakeWindow window;
};

TEST_F(BackgroundExportTest, WritesWhatTheRunInOneThreadWrites) {
  const fs::path alone = dir / "alone";
  engine::FakeWindow one_thread;
  one_thread.texts = window.texts;
  engine::RunConversion(one_thread, alone);
  // A queue of one byte takes one file at a time: the run waits for each.
  // Caught up at every slot only, the writer may still be behind when a
  // group ends, never when a slot does.
  for (const auto catch_up : {CatchUpAt::EveryGroup, CatchUpAt::EverySlot}) {
    for (const std::size_t queue_bytes : {std::size_t{1}, BackgroundExport::kDefaultQueueBytes}) {
      SCOPED_TRACE(queue_bytes);
      fs::remove_all(folder);
      engine::FakeWindow behind;
      behind.texts = window.texts;
      BackgroundExport writer(queue_bytes);
      writer.RunConversion(behind, folder, engine::RunHooks{}, catch_up);
      EXPECT_EQ(Files(folder), Files(alone));
      EXPECT_EQ(Files(folder).size(), 21u);
      EXPECT_EQ(behind.log, one_thread.log);
    }
  }
}

// 0_1.bmp, the second file of slot 1, is held by another program. The run
// fails with its error before the window hears of the first group's end,
// and no file after it is created, the liste included.
TEST_F(BackgroundExportTest, TheFirstFailingFileStopsTheRunInItsSlot) {
  fs::create_directories(folder);
  testing_support::WriteBytes(folder / "0_1.bmp", {'o', 'l', 'd'});
  testing_support::LockHolder other(folder / "0_1.bmp");
  for (const std::size_t queue_bytes : {std::size_t{1}, BackgroundExport::kDefaultQueueBytes}) {
    SCOPED_TRACE(queue_bytes);
    fs::remove(folder / "0_0.bmp");
    window.log.clear();
    EXPECT_EQ(FailingRun(queue_bytes), "Cannot create file \"" + testing_support::Utf8(folder / "0_1.bmp") +
                                           "\". " +
                                           platform::SystemErrorText(testing_support::kSharingViolation));
    // Names only: on Windows the holder keeps even readers out.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0_0.bmp", "0_1.bmp"}));
    EXPECT_TRUE(window.Log("progress").empty());
    EXPECT_EQ(window.Log("color"), (std::vector<std::string>{"color 1 yellow"}));
  }
}

// Caught up at every slot only, a failing file still fails its own slot:
// the writer is woken for batches of files, so the failure may come after
// the slot's last frame is handed over, and must come before the slot is
// told finished. Nothing after it is created.
class FinishedSlots : public engine::ConversionObserver {
 public:
  void AnimationLoaded(std::uint8_t, const formats::TGIFImage&) override {}
  void FrameConverted(const engine::FrameObservation&) override {}
  void SlotFinished(int slot) override { finished.push_back(slot); }
  std::vector<int> finished;
};

TEST_F(BackgroundExportTest, CaughtUpAtEverySlotTheFailingFileStillFailsItsSlot) {
  fs::create_directories(folder);
  testing_support::WriteBytes(folder / "2_1.bmp", {'o', 'l', 'd'});
  testing_support::LockHolder other(folder / "2_1.bmp");
  for (const std::size_t queue_bytes : {std::size_t{1}, BackgroundExport::kDefaultQueueBytes}) {
    SCOPED_TRACE(queue_bytes);
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename() != "2_1.bmp") fs::remove(entry.path());
    window.log.clear();
    FinishedSlots observer;
    EXPECT_EQ(FailingRun(queue_bytes, CatchUpAt::EverySlot, &observer),
              "Cannot create file \"" + testing_support::Utf8(folder / "2_1.bmp") + "\". " +
                  platform::SystemErrorText(testing_support::kSharingViolation));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0_0.bmp", "0_1.bmp", "1_0.bmp", "1_1.bmp", "2_0.bmp", "2_1.bmp"}));
    EXPECT_EQ(window.Log("color"), (std::vector<std::string>{"color 1 yellow"}));
    EXPECT_TRUE(observer.finished.empty());
    EXPECT_TRUE(observer.finished.empty());
  }
}

// The run itself fails (here in the window, at the third frame) while the
// second frame's file still waits for the writer: that file is written
// first, and when it fails, its error is the run's, since it came first.
TEST_F(BackgroundExportTest, AnEarlierFilesFailureWinsOverALaterErrorOfTheRun) {
  fs::create_directories(folder);
  window.on_messages = [](engine::FakeWindow& w) {
    if (w.message_calls == 3) throw std::runtime_error("the run's own error");
  };
  {
    BackgroundExport writer;
    EXPECT_THROW(writer.RunConversion(window, folder, engine::RunHooks{}), std::runtime_error);
  }
  // Both files before the run's error are there.
  EXPECT_EQ(Files(folder).size(), 2u);

  fs::remove_all(folder);
  fs::create_directories(folder);
  testing_support::WriteBytes(folder / "0_1.bmp", {'o', 'l', 'd'});
  {
    testing_support::LockHolder other(folder / "0_1.bmp");
    EXPECT_NE(FailingRun().find("0_1.bmp"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(folder / "0_1.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace engine
