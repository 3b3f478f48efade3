// A host that shows no preview lets the run work on each frame's indices
// instead of assigning it to the preview raster. Whatever the GIF, the run
// must give the same frame files, the same frame list, the same error and
// the same observations as the window's road through the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/convert_animation.h"
#include "engine/expected_frames.h"
#include "engine/fake_window.h"
#include "engine/reference_passes.h"
#include "engine/run_observer.h"
#include "platform/errors.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::GifBuilder;
using testing_support::GifImage;
using testing_support::Picture;

// What an observer can see of one frame, the source's colours included.
struct Seen {
  int group, frame_number, width, height;
  platform::Rect box;
  bool has_figure;
  bool ended_early;
  std::size_t beyond_table;
  std::vector<TColor32> source;
  std::vector<std::uint8_t> file;
  bool operator==(const Seen&) const = default;
};

class Recorder : public ConversionObserver {
 public:
  void AnimationLoaded(std::uint8_t, const formats::TGIFImage&) override {}
  void FrameConverted(const FrameObservation& f) override {
    std::vector<TColor32> source;
    if (const platform::TBitmap32* raster = f.source.Raster()) {
      source.assign(raster->Bits(), raster->Bits() + raster->PixelCount());
    } else {
      const formats::IndexedPixels& indexed = *f.source.Indexed();
      for (int y = 0; y < indexed.height; ++y)
        for (int x = 0; x < indexed.width; ++x) source.push_back(indexed.Colour(x, y));
    }
    frames.push_back(Seen{f.group, f.frame_number, f.source.Width(), f.source.Height(), f.box, f.has_figure,
                          f.damage.data_ended_early, f.damage.pixels_beyond_table, std::move(source),
                          reference::FileBytes(f.written)});
    if (f.source.Indexed() != nullptr) ++indexed_frames;
  }
  std::vector<Seen> frames;
  int indexed_frames = 0;
};

struct Outcome {
  std::string error;
  std::string list;
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<Seen> frames;
  int indexed_frames = 0;
};

Outcome Convert(const fs::path& gif, const fs::path& folder, bool shows_preview, bool clamp) {
  FakeWindow window;
  window.shows_preview = shows_preview;
  window.clamp = clamp;
  fs::create_directories(folder);
  platform::TStringList list;
  Recorder recorder;
  RunHooks hooks;
  hooks.observers = &recorder;
  Outcome outcome;
  try {
    ConvertAnimation(window, 10, gif.u16string(), folder, list, hooks);
  } catch (const platform::Exception& error) {
    outcome.error = error.Message();
  }
  outcome.list = list.Text();
  for (const auto& entry : fs::directory_iterator(folder))
    outcome.files[entry.path().filename().string()] = testing_support::ReadBytes(entry.path());
  outcome.frames = std::move(recorder.frames);
  outcome.indexed_frames = recorder.indexed_frames;
  return outcome;
}

// Converts the GIF both ways, with and without the clamp, and compares;
// returns how many frames went by the indices.
int ExpectTheSameRun(const fs::path& gif, const fs::path& work) {
  int indexed = 0;
  for (const bool clamp : {true, false}) {
    fs::remove_all(work);
    const Outcome shown = Convert(gif, work / "shown", true, clamp);
    const Outcome hidden = Convert(gif, work / "hidden", false, clamp);
    EXPECT_EQ(shown.indexed_frames, 0);
    EXPECT_EQ(hidden.error, shown.error) << gif;
    EXPECT_EQ(hidden.list, shown.list) << gif;
    EXPECT_TRUE(hidden.files == shown.files) << gif;
    EXPECT_EQ(hidden.frames.size(), shown.frames.size()) << gif;
    for (std::size_t i = 0; i < std::min(hidden.frames.size(), shown.frames.size()); ++i)
      EXPECT_TRUE(hidden.frames[i] == shown.frames[i]) << gif << ", observation " << i;
    indexed += hidden.indexed_frames;
  }
  return indexed;
}

// Eight blocks of two frames, each frame of its own kind.
void WriteMixedAnimation(const fs::path& path) {
  GifBuilder builder;
  builder.Screen(40, 20).GlobalTable({testing_support::kGifGray, 0x102030, testing_support::kGifGray173,
                                      0xFFFFFF, 0x000000, 0x070707, 0xF8F8F8, testing_support::kGifGray});
  for (int i = 0; i < 16; ++i) {
    GifImage image;
    image.width = 20 + i;
    image.height = 9 + i % 5;
    image.indices.assign(static_cast<std::size_t>(image.width * image.height), i % 4 == 3 ? 7 : 0);
    // A figure somewhere, in the global table's colours; frame 5 has none.
    if (i != 5)
      for (int y = 1 + i % 3; y < image.height - 1; ++y)
        for (int x = i % 7; x < image.width - i % 4; x += 1 + i % 3)
          image.indices[static_cast<std::size_t>(y * image.width + x)] = static_cast<std::uint8_t>(1 + (x + y) % 6);
    image.interlaced = i % 2 == 1;
    if (i == 9) image.min_code_size = 9;       // indices that need more than a byte
    if (i == 12) image.local_table = {0x445566, testing_support::kGifGray};  // a short local table
    if (i == 12)
      for (std::uint8_t& index : image.indices) index = index == 0 ? 1 : (index > 1 ? 3 : 0);
    builder.Image(image);
  }
  builder.Trailer().WriteTo(path);
}

class HiddenPreviewTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
};

TEST_F(HiddenPreviewTest, MixedFramesGiveTheSameRun) {
  WriteMixedAnimation(dir / "mixed.gif");
  EXPECT_GT(ExpectTheSameRun(dir / "mixed.gif", dir / "out"), 0);
}

// Damaged data, a table missing, a file cut short: the same pixels, the same
// damage told and the same error.
TEST_F(HiddenPreviewTest, DamagedAndFailingGifsGiveTheSameRun) {
  std::vector<Picture> frames;
  for (int i = 0; i < 16; ++i) frames.push_back(testing_support::MarkedFrame(i));
  testing_support::GifBytes whole = testing_support::AnimationGif(frames);
  testing_support::GifBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
  testing_support::WriteBytes(dir / "cut.gif", cut);
  ExpectTheSameRun(dir / "cut.gif", dir / "out");

  GifImage no_table;
  no_table.width = 4;
  no_table.height = 3;
  no_table.indices.assign(12, 1);
  GifBuilder builder;
  for (int i = 0; i < 8; ++i) builder.Image(no_table);
  builder.Trailer().WriteTo(dir / "no-table.gif");
  ExpectTheSameRun(dir / "no-table.gif", dir / "out");
}

// The public test files hold few animations of eight frames or more, so
// each of their frames is taken through both roads one by one: the box, the
// cut-out through both passes.
TEST_F(HiddenPreviewTest, EveryTestFileFrameGivesTheSameBoxAndCutOut) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  int indexed = 0;
  formats::IndexedPixels pixels;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".gif") continue;
    formats::TGIFImage gif;
    try {
      gif.LoadFromFile(entry.path());
    } catch (const platform::Exception&) {
      continue;
    }
    for (int i = 0; i < gif.Images().Count(); ++i) {
      const formats::TGIFFrame& frame = gif.Images().Frames(i);
      formats::FrameDamage damage;
      try {
        if (!frame.DecodeIndices(pixels, damage)) continue;
      } catch (const platform::Exception&) {
        continue;
      }
      ++indexed;
      const std::string what = entry.path().filename().string() + " frame " + std::to_string(i);
      platform::TBitmap32 preview;
      frame.AssignTo(preview);
      const platform::Rect box = ScanCropBox(pixels);
      ASSERT_EQ(box, ScanCropBox(preview, frame.Width(), frame.Height())) << what;
      if (box.Empty()) continue;
      for (const bool clamp : {true, false}) {
        platform::TBitmap32 fast, plain;
        CutOutIndices(fast, pixels, box, clamp);
        reference::CutOut(plain, preview, box, clamp);
        EXPECT_EQ(reference::FileBytes(fast), reference::FileBytes(plain)) << what << " clamp " << clamp;
      }
    }
  }
  EXPECT_GT(indexed, 100);
}

}  // namespace
}  // namespace engine
