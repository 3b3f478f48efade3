// The run with its hooks: an export sink that writes nothing still goes
// through every step of the run, and the observer sees each kept frame as
// the run has it, just before its file.
#include "engine/run_hooks.h"

#include <gtest/gtest.h>

#include "engine/conversion_run.h"
#include "engine/expected_frames.h"
#include "engine/export_names.h"
#include "platform/errors.h"
#include "engine/fake_window.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

using testing_support::MarkedFrame;
using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::TempDir;

// One FrameConverted call, kept for the checks after the run. The source sizes are those of the
// whole source frame, while file holds the frame that was cut out of it.
struct Seen {
  int group;
  int frame_number;
  int source_width;
  int source_height;
  platform::Rect box;
  bool has_figure;
  bool damaged;
  std::vector<std::uint8_t> file;  // the written frame as its file's bytes
};

// Keeps what the run reports in the order it comes, so that two runs can be compared entry by
// entry. Hooks it does not override, such as SlotStarted, fall to the base class.
class RecordingObserver : public ConversionObserver {
 public:
  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) override {
    loaded.emplace_back(first_group_number, gif.Images().Count());
  }
  void FrameConverted(const FrameObservation& f) override {
    // The file's bytes are built inside the call, so the later comparison with the disk does not
    // depend on the run still holding the frame.
    frames.push_back(Seen{f.group, f.frame_number, f.source.Width(), f.source.Height(), f.box,
                          f.has_figure, f.damage.Any(), reference::FileBytes(f.written)});
  }
  std::vector<std::pair<int, int>> loaded;  // first group, frame count
  std::vector<Seen> frames;
};

class RunHooksTest : public ::testing::Test {
 protected:
  RunHooksTest() : window(dir / "bin" / "tessevar") {
    std::vector<Picture> frames;
    // Seventeen frames make eight blocks of 17 div 8 = 2, block b holding frames 2b and 2b + 1;
    // frame 16 is left over and lands in no group.
    for (int i = 0; i < 17; ++i) frames.push_back(MarkedFrame(i));
    frames[2] = Picture(6, 4);                                   // only gray: block 1, kept
    // With no gray left in it, the frame's crop box must be its whole area.
    frames[8] = Picture(10, 5).Fill(0, 0, 10, 5, 0x303030);      // all figure: block 4
    testing_support::WriteAnimation(gif, frames);
    // The same GIF in two slots: the first groups are 5 * (2 - 1) = 5 and 5 * (7 - 1) = 30, with
    // ten kept frames each.
    window.SetPath(2, gif);
    window.SetPath(7, gif);
  }

  // Declared first because the members below build their paths from it and are initialised in this
  // order; it is also destroyed last.
  TempDir dir;
  FakeWindow window;
  std::filesystem::path gif = dir / "walk.gif";
  std::filesystem::path export_folder = dir / "bin" / "Export";
};

TEST_F(RunHooksTest, WithoutExportTheRunTakesEveryStepAndWritesNothing) {
  RecordingObserver checked;
  NoExport nothing;
  RunConversion(window, export_folder, RunHooks{&nothing, &checked});
  // This has to be looked at before the second run, which writes into the same folder.
  EXPECT_FALSE(std::filesystem::exists(export_folder)) << "not even the folder";
  const std::vector<std::string> checked_log = window.log;

  // A second window with the same folder and paths, since the first one's log already holds the
  // first run.
  FakeWindow converting(dir / "bin" / "tessevar");
  converting.SetPath(2, gif);
  converting.SetPath(7, gif);
  RecordingObserver converted;
  RunConversion(converting, export_folder, RunHooks{&DiskExport(), &converted});
  EXPECT_EQ(checked_log, converting.log);

  // Both counts must hold before the loop, which reads the two lists with one index: 2 slots x 5
  // groups x 2 frames = 20.
  ASSERT_EQ(checked.frames.size(), 20u);
  ASSERT_EQ(converted.frames.size(), 20u);
  for (std::size_t i = 0; i < converted.frames.size(); ++i) {
    const Seen& c = checked.frames[i];
    const Seen& f = converted.frames[i];
    const std::string name = std::to_string(f.group) + "_" + std::to_string(f.frame_number) + ".bmp";
    SCOPED_TRACE(name);
    EXPECT_EQ(c.file, f.file);
    EXPECT_EQ(ReadBytes(export_folder / name), f.file) << "what is watched is what is written";
  }
  // 17 counts all the GIF's images, the left-over one too, not the ten that are kept.
  EXPECT_EQ(checked.loaded, (std::vector<std::pair<int, int>>{{5, 17}, {30, 17}}));
  EXPECT_EQ(checked.loaded, converted.loaded);
}

TEST_F(RunHooksTest, EachKeptFrameIsSeenWithItsSourceBoxAndFigure) {
  RecordingObserver seen;
  RunConversion(window, export_folder, RunHooks{&DiskExport(), &seen});
  ASSERT_EQ(seen.frames.size(), 20u);
  // Slot 2: groups 5 to 9 from blocks 4, 0, 5, 1, 6 of two frames each.
  const int sources[] = {8, 9, 0, 1, 10, 11, 2, 3, 12, 13};
  // Only slot 2's ten frames are walked. For example k = 3 is group 5 + 3 / 2 = 6, frame 3 % 2 =
  // 1, from source frame 1.
  for (int k = 0; k < 10; ++k) {
    const Seen& f = seen.frames[static_cast<std::size_t>(k)];
    const int source = sources[k];
    SCOPED_TRACE(source);
    EXPECT_EQ(f.group, 5 + k / 2);
    EXPECT_EQ(f.frame_number, k % 2);
    EXPECT_FALSE(f.damaged);
    if (source == 8) {
      EXPECT_EQ(f.source_width, 10);
      EXPECT_EQ(f.box, (platform::Rect{0, 0, 10, 5}));
      EXPECT_TRUE(f.has_figure);
    } else if (source == 2) {
      EXPECT_EQ(f.source_width, 6);
      // The box of a scan that met no figure: left and top stay at the frame's width and height,
      // right and bottom at 0.
      EXPECT_EQ(f.box, (platform::Rect{6, 4, 0, 0}));
      EXPECT_FALSE(f.has_figure);
      // The empty box still gives a file of one black pixel, neither the 6 x 4 source nor an empty
      // raster.
      EXPECT_EQ(f.file, reference::ExpectedFile(Picture(1, 1, 0x000000), false));
    } else {
      EXPECT_EQ(f.source_width, 64);
      EXPECT_EQ(f.source_height, 8);
      // The marked figure widens with its frame number, so the box tells which source was taken:
      // frame 9 gives {1, 1, 11, 3}.
      EXPECT_EQ(f.box, (platform::Rect{1, 1, source + 2, 3}));
      EXPECT_TRUE(f.has_figure);
    }
  }
}

TEST_F(RunHooksTest, ADamagedKeptFrameIsSeenAsDamaged) {
  // Source frame 4, the first kept one, uses index 3 of a table of two
  // colours.
  testing_support::GifBuilder builder;
  builder.Screen(64, 8);
  // Eight frames make blocks of one, so each group gets a single frame; block 4 comes first, which
  // puts source frame 4 into group 0.
  for (int i = 0; i < 8; ++i) {
    if (i != 4) {
      testing_support::AddPicture(builder, MarkedFrame(i));
      continue;
    }
    testing_support::GifImage image;
    image.width = 4;
    image.height = 2;
    image.indices = {0, 1, 3, 0, 0, 0, 0, 0};
    image.local_table = {testing_support::kGifGray, 0x102030};
    builder.Image(image);
  }
  builder.Trailer().WriteTo(gif);
  // Drops the fixture's slots 2 and 7, so that slot 1 alone gives the five frames expected below.
  window.Reset();
  window.SetPath(1, gif);
  RecordingObserver seen;
  RunConversion(window, export_folder, RunHooks{&DiskExport(), &seen});
  ASSERT_EQ(seen.frames.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(seen.frames[k].damaged, k == 0) << k;
  // Columns 1 and 2 of the top row hold indices 1 and 3. The pixel without a colour in the table
  // counts as figure too, otherwise right would be 2.
  EXPECT_EQ(seen.frames[0].box, (platform::Rect{1, 0, 3, 1}));
}

// The events a watcher gets, in the order they come, and that a frame is
// "written" only once its file is there.
class EventLog : public ConversionObserver {
 public:
  explicit EventLog(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void SlotStarted(int slot) override { events.push_back("started " + std::to_string(slot)); }
  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage&) override {
    events.push_back("loaded " + std::to_string(first_group_number));
  }
  // No expected event carries the "(there)" suffix, so a file that exists too early breaks the
  // final comparison.
  void FrameConverted(const FrameObservation& f) override {
    const std::string name = FrameFileName(f.group, f.frame_number);
    events.push_back("converted " + name + (std::filesystem::exists(folder_ / name) ? " (there)" : ""));
  }
  void FrameWritten(int slot, int group, int frame_number) override {
    const std::string name = FrameFileName(group, frame_number);
    events.push_back("written " + std::to_string(slot) + " " + name +
                     (std::filesystem::exists(folder_ / name) ? "" : " (missing)"));
  }
  void SlotFinished(int slot) override { events.push_back("finished " + std::to_string(slot)); }
  std::vector<std::string> events;

 private:
  std::filesystem::path folder_;
};

TEST_F(RunHooksTest, EventsAreNamedForWhatHappensWithTheSlotNumber) {
  std::vector<Picture> frames;
  for (int i = 0; i < 8; ++i) frames.push_back(MarkedFrame(i));
  testing_support::WriteAnimation(gif, frames);
  window.Reset();
  window.SetPath(3, gif);
  // This file is never made, so opening it ends the run between two slots that have a good GIF.
  window.SetPath(5, dir / "missing.gif");
  window.SetPath(9, gif);
  EventLog log(export_folder);
  // The log lives outside the run, so it keeps the events up to the exception.
  EXPECT_THROW(RunConversion(window, export_folder, RunHooks{&DiskExport(), &log}), platform::EFOpenError);
  std::vector<std::string> expected = {"started 3", "loaded 10"};
  // Slot 3 starts at group 5 * (3 - 1) = 10 and has one frame per group; each is written before
  // the next is converted.
  for (int group = 10; group < 15; ++group) {
    expected.push_back("converted " + FrameFileName(group, 0));
    expected.push_back("written 3 " + FrameFileName(group, 0));
  }
  // The failing slot starts and never finishes; slot 9 is never reached.
  expected.insert(expected.end(), {"finished 3", "started 5"});
  EXPECT_EQ(log.events, expected);
}

}  // namespace
}  // namespace engine
