// Our reader against giflib on every public test GIF: where giflib reads a
// file without an error, every frame's size and every pixel must equal
// giflib's raw frame mapped through the same colour table.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "formats/gif_image.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace formats {
namespace {

using platform::TBitmap32;
using platform::TColor32;

// The walk goes into subfolders and folds the extension to lower case, so a file named X.GIF is
// found as well. Directory iteration has no specified order; sorting the paths gives both tests
// below the same order on every run.
std::vector<std::filesystem::path> AllGifs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (entry.is_regular_file() && extension == ".gif") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// unique_ptr runs a deleter only for a non-null pointer, so a failed open never reaches
// DGifCloseFile. The call frees the saved images together with the file record, so nothing taken
// from SavedImages may outlive the GiflibFile. Its error code is required by the signature and
// dropped here.
struct GifFileCloser {
  void operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};
using GiflibFile = std::unique_ptr<GifFileType, GifFileCloser>;

// The whole file through DGifSlurp; null when giflib reports any error.
GiflibFile SlurpWithGiflib(const std::filesystem::path& path) {
  int error = 0;
  GiflibFile file(DGifOpenFileName(path.c_str(), &error));
  // The null test has to come first, because DGifSlurp reads through the pointer. Returning null
  // on a failed slurp also destroys `file`, which drops the images giflib had decoded before the
  // error: a file it reads in part is not compared at all.
  if (!file || DGifSlurp(file.get()) != GIF_OK) return nullptr;
  return file;
}

bool AnyFrameBeyondRasterLimit(const TGIFImage& gif) {
  for (int i = 0; i < gif.Images().Count(); ++i) {
    const TGIFFrame& frame = gif.Images().Frames(i);
    // One factor is widened before the multiplication: 65535 x 65535 is 4294836225, which does not
    // fit a 32-bit int.
    if (static_cast<std::uint64_t>(frame.Width()) * frame.Height() > TBitmap32::kMaxPixels) return true;
  }
  return false;
}

// giflib's colour for one raw index, by our rule: local table, else global,
// else the first frame's local; an index beyond it shows the damage colour.
TColor32 GiflibColour(const GifFileType& file, int frame, int index) {
  // The raw index says nothing without its table, so the three candidates are tried in a fixed
  // order. The last step reads SavedImages[0], so the caller must pass a file with at least one
  // image and a `frame` below ImageCount.
  const ColorMapObject* table = file.SavedImages[frame].ImageDesc.ColorMap;
  if (table == nullptr) table = file.SColorMap;
  if (table == nullptr) table = file.SavedImages[0].ImageDesc.ColorMap;
  // The test is >= because a table of 4 entries has indices 0 to 3; index 4 already gives the
  // damage colour instead of a read past Colors.
  if (table == nullptr || index >= table->ColorCount) return kDamagedPixelColor;
  const GifColorType& c = table->Colors[index];
  // Packs alpha, red, green and blue from the highest byte down: 0x10, 0x20, 0x30 becomes
  // 0xFF102030. That is the layout PixelS returns, so the two can be compared as plain numbers.
  return 0xFF000000u | (TColor32{c.Red} << 16) | (TColor32{c.Green} << 8) | TColor32{c.Blue};
}

// Loads each file with both readers and compares them pixel by pixel. A file drops out of the
// comparison when our reader refuses it, when a frame is beyond the raster limit or when giflib
// reports an error, so the count at the end is needed to show that the comparison really took
// place.
TEST(GifImageAgainstGiflib, EveryFileGiflibReadsGivesTheSameFramesAndPixels) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  int compared = 0;
  for (const std::filesystem::path& path : AllGifs(folder)) {
    SCOPED_TRACE(path.filename().string());
    // A fresh image for each file, so that no frame of the previous file can take part. Only
    // GIFException is caught around the load; another exception type leaves the test body and
    // fails it.
    TGIFImage gif;
    try {
      gif.LoadFromFile(path);
    } catch (const platform::GIFException& error) {
      // Only files giflib refuses too may fail to load, and those with an
      // extension label we do not know: giflib skips any label, we refuse it.
      if (error.Message() != kUnknownExtensionType) {
        // A refusal is accepted only if giflib refuses the file too. Being an EXPECT, a
        // disagreement is reported and the loop still goes on to the next file.
        EXPECT_EQ(SlurpWithGiflib(path), nullptr) << "we refuse it: " << error.Message();
      }
      continue;
    }
    // Has to stand before the slurp and before AssignTo: DGifSlurp allocates the raster of an
    // image in full, and our assign raises the allocation error for such a frame.
    if (AnyFrameBeyondRasterLimit(gif)) continue;  // the hostile-size test covers these
    const GiflibFile reference = SlurpWithGiflib(path);
    // Not a failure: our reader keeps what it could decode of a damaged file, where giflib gives
    // an error and so offers nothing to compare with.
    if (!reference) continue;
    ++compared;

    int images = 0;
    // Count() includes a trailing run of extensions as an item of its own, which giflib does not
    // count as an image. Three images and a closing comment are four items here but ImageCount 3,
    // hence the filter by HasImage().
    for (int i = 0; i < gif.Images().Count(); ++i) images += gif.Images().Frames(i).HasImage() ? 1 : 0;
    ASSERT_EQ(images, reference->ImageCount);
    // The same index is used on both sides. That holds while no item without an image stands
    // before frame i, which the HasImage assertion below checks.
    for (int i = 0; i < reference->ImageCount; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const TGIFFrame& frame = gif.Images().Frames(i);
      const SavedImage& raw = reference->SavedImages[i];
      ASSERT_TRUE(frame.HasImage());
      // The sizes are fatal assertions because the pixel loop indexes giflib's raster with our
      // width; a wrong width would read the wrong pixels or run past the end of RasterBits.
      ASSERT_EQ(frame.Width(), raw.ImageDesc.Width);
      ASSERT_EQ(frame.Height(), raw.ImageDesc.Height);
      TBitmap32 raster;
      // The same three places GiflibColour looks in. Keep the two in step, otherwise a frame
      // without a table would be compared against damage colours instead of being expected to
      // raise.
      const bool has_table = raw.ImageDesc.ColorMap != nullptr || reference->SColorMap != nullptr ||
                             reference->SavedImages[0].ImageDesc.ColorMap != nullptr;
      // giflib still delivers raw indices for such a frame, but there are no colours to map them
      // to, so the check is that our assign raises; the pixel loop is then skipped.
      if (!has_table) {
        EXPECT_THROW(frame.AssignTo(raster), platform::GIFException);
        continue;
      }
      frame.AssignTo(raster);
      ASSERT_EQ(raster.Width(), frame.Width());
      ASSERT_EQ(raster.Height(), frame.Height());
      // Counted per frame and tested in both loop conditions, so a frame that is wrong throughout
      // reports five pixels and stops instead of printing each one.
      int mismatches = 0;
      for (int y = 0; y < raster.Height() && mismatches < 5; ++y) {
        for (int x = 0; x < raster.Width() && mismatches < 5; ++x) {
          // RasterBits holds one byte per pixel, row after row from the top: in a frame 13 wide,
          // pixel (2, 1) is entry 15. DGifSlurp has already put interlaced rows in their display
          // places, so the same formula serves both kinds of image.
          const TColor32 expected =
              GiflibColour(*reference, i, raw.RasterBits[static_cast<std::size_t>(y) * raster.Width() + x]);
          if (raster.PixelS(x, y) != expected) {
            ++mismatches;
            // std::hex is inserted after the coordinates, which therefore print in decimal, and it
            // stays in force for giflib's colour further on.
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << std::hex << raster.PixelS(x, y)
                          << ", giflib " << expected;
          }
        }
      }
    }
  }
  // Without this bound the test would pass when each file is skipped by one of the `continue`
  // statements above.
  EXPECT_GT(compared, 50) << "fewer files than expected were compared";
  std::printf("compared %d files with giflib\n", compared);
}

// What every public test file gives: its frame count and each frame's size
// ("WxH", in order), every frame assigned without an error, or the fixed
// message its loading raises. Nothing crashes or throws anything else, and
// a file added to the folder must be added here.
struct TestFileCase {
  // Written with forward slashes, because it is compared with generic_string() of the path
  // relative to the folder.
  const char* file;  // below the test data folder
  // The number of items in Images(), so a trailing run of extensions counts although it has no
  // picture.
  int frames;
  // Must match the string built in the test character for character: one space between sizes, none
  // at the end, and empty for a file with no items.
  const char* sizes;
  const char* message;  // the error of LoadFromFile; empty: it loads
};

// Works in two steps: the table and the folder must name the same set of files, then each listed
// file is loaded and its frames are assigned one after the other.
TEST(GifImageAgainstGiflib, NoTestFileCrashesTheReader) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  static const TestFileCase cases[] = {
      {"gif-real/animated-red-blue.gif", 4, "64x48 37x9 49x40 49x40", ""},
      {"gif-real/artificial-background-color.gif", 2, "2x1 1x1", ""},
      {"gif-real/artificial-empty-palette.gif", 2, "1x1 1x1", ""},
      {"gif-real/artificial-frame-out-of-bounds.gif", 4, "3x1 2x2 1x1 4x3", ""},
      {"gif-real/artificial-metadata-empty.gif", 1, "1x1", ""},
      {"gif-real/artificial-metadata-full.gif", 1, "1x1", ""},
      {"gif-real/artificial-multiple-graphic-controls.gif", 1, "1x1", ""},
      {"gif-real/artificial-multiple-loop-counts.gif", 5, "1x1 1x1 1x1 1x1 0x0", ""},
      {"gif-real/artificial-no-frames.gif", 0, "", ""},
      {"gif-real/artificial-pixel-data-none.gif", 1, "2x2", ""},
      {"gif-real/artificial-pixel-data-not-enough.gif", 1, "2x2", ""},
      {"gif-real/artificial-pixel-data-too-much-bad-lzw.gif", 1, "2x2", ""},
      {"gif-real/artificial-pixel-data-too-much-good-lzw.gif", 1, "2x2", ""},
      {"gif-real/artificial-small-frame-interlaced.gif", 1, "1x1", ""},
      {"gif-real/artificial-transparent-index.gif", 2, "4x2 3x1", ""},
      {"gif-real/artificial-zero-width-frame.gif", 1, "0x0", ""},
      {"gif-real/bricks-dither.gif", 1, "160x120", ""},
      {"gif-real/hippopotamus.interlaced.gif", 1, "36x28", ""},
      {"gif-real/hippopotamus.interlaced.truncated.gif", 1, "36x28", ""},
      {"gif-real/hippopotamus.regular.gif", 1, "36x28", ""},
      {"gif-real/muybridge.gif", 15, "30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20 30x20", ""},
      {"gif-suite/255-codes.gif", 1, "100x100", ""},
      {"gif-suite/4095-codes-clear.gif", 1, "100x100", ""},
      {"gif-suite/4095-codes.gif", 1, "100x100", ""},
      {"gif-suite/all-blues.gif", 1, "16x16", ""},
      {"gif-suite/all-greens.gif", 1, "16x16", ""},
      {"gif-suite/all-reds.gif", 1, "16x16", ""},
      {"gif-suite/animation-multi-image-explicit-zero-delay.gif", 7, "2x2 1x1 1x1 1x1 1x1 1x1 1x1", ""},
      {"gif-suite/animation-multi-image.gif", 7, "2x2 1x1 1x1 1x1 1x1 1x1 1x1", ""},
      {"gif-suite/animation-no-delays.gif", 4, "2x2 2x2 2x2 2x2", ""},
      {"gif-suite/animation-speed.gif", 4, "2x2 2x2 2x2 2x2", ""},
      {"gif-suite/animation-zero-delays.gif", 4, "2x2 2x2 2x2 2x2", ""},
      {"gif-suite/animation.gif", 4, "2x2 2x2 2x2 2x2", ""},
      {"gif-suite/comment.gif", 1, "1x1", ""},
      {"gif-suite/depth1.gif", 1, "1x1", ""},
      {"gif-suite/depth2.gif", 1, "1x1", ""},
      {"gif-suite/depth3.gif", 1, "1x1", ""},
      {"gif-suite/depth4.gif", 1, "1x1", ""},
      {"gif-suite/depth5.gif", 1, "1x1", ""},
      {"gif-suite/depth6.gif", 1, "1x1", ""},
      {"gif-suite/depth7.gif", 1, "1x1", ""},
      {"gif-suite/depth8.gif", 1, "1x1", ""},
      {"gif-suite/disabled-transparent.gif", 1, "2x2", ""},
      {"gif-suite/dispose-keep.gif", 4, "2x2 1x1 1x1 1x1", ""},
      {"gif-suite/dispose-none.gif", 4, "2x2 1x1 1x1 1x1", ""},
      {"gif-suite/dispose-restore-background.gif", 4, "1x1 1x1 1x1 1x1", ""},
      {"gif-suite/dispose-restore-previous.gif", 5, "2x2 1x1 1x1 1x1 1x1", ""},
      {"gif-suite/double-clears.gif", 1, "8x8", ""},
      {"gif-suite/extra-data.gif", 1, "1x1", ""},
      {"gif-suite/extra-pixels.gif", 1, "1x1", ""},
      {"gif-suite/four-colors.gif", 1, "2x2", ""},
      {"gif-suite/gif87a-animation.gif", 4, "2x2 2x2 2x2 2x2", ""},
      {"gif-suite/gif87a.gif", 1, "1x1", ""},
      {"gif-suite/high-color.gif", 4, "16x16 16x16 16x16 16x16", ""},
      {"gif-suite/icc-color-profile-empty.gif", 1, "1x1", ""},
      {"gif-suite/icc-color-profile.gif", 1, "1x1", ""},
      {"gif-suite/image-inside-bg.gif", 1, "1x1", ""},
      {"gif-suite/image-outside-bg.gif", 1, "2x2", ""},
      {"gif-suite/image-overlap-bg.gif", 1, "2x2", ""},
      {"gif-suite/image-zero-height.gif", 0, "", "Premature end of data"},
      {"gif-suite/image-zero-size.gif", 0, "", "Premature end of data"},
      {"gif-suite/image-zero-width.gif", 1, "0x1", ""},
      {"gif-suite/images-combine.gif", 4, "1x1 1x1 1x1 1x1", ""},
      {"gif-suite/images-overlap.gif", 2, "1x1 1x1", ""},
      {"gif-suite/interlace.gif", 1, "16x16", ""},
      {"gif-suite/invalid-ascii-comment.gif", 1, "1x1", ""},
      {"gif-suite/invalid-background.gif", 1, "1x1", ""},
      {"gif-suite/invalid-code.gif", 1, "2x2", ""},
      {"gif-suite/invalid-colors.gif", 1, "1x1", ""},
      {"gif-suite/invalid-transparent.gif", 1, "2x2", ""},
      {"gif-suite/invalid-utf8-comment.gif", 1, "1x1", ""},
      {"gif-suite/large-codes.gif", 1, "100x100", ""},
      {"gif-suite/large-comment.gif", 1, "1x1", ""},
      {"gif-suite/local-color-table.gif", 1, "1x1", ""},
      {"gif-suite/loop-animexts.gif", 1, "1x1", ""},
      {"gif-suite/loop-buffer.gif", 1, "1x1", ""},
      {"gif-suite/loop-buffer_max.gif", 1, "1x1", ""},
      {"gif-suite/loop-infinite.gif", 1, "1x1", ""},
      {"gif-suite/loop-max.gif", 1, "1x1", ""},
      {"gif-suite/loop-once.gif", 1, "1x1", ""},
      {"gif-suite/many-clears.gif", 1, "8x8", ""},
      {"gif-suite/max-codes.gif", 1, "100x100", ""},
      {"gif-suite/max-height.gif", 1, "1x65535", ""},
      {"gif-suite/max-size.gif", 0, "", ""},
      {"gif-suite/max-width.gif", 1, "65535x1", ""},
      {"gif-suite/missing-pixels.gif", 1, "1x1", ""},
      {"gif-suite/no-clear-and-eoi.gif", 1, "2x1", ""},
      {"gif-suite/no-clear.gif", 1, "1x1", ""},
      {"gif-suite/no-data.gif", 0, "", ""},
      {"gif-suite/no-eoi.gif", 1, "1x1", ""},
      {"gif-suite/no-global-color-table.gif", 1, "1x1", ""},
      {"gif-suite/nul-application-extension.gif", 1, "1x1", ""},
      {"gif-suite/nul-comment.gif", 1, "1x1", ""},
      {"gif-suite/overflow-codes-max.gif", 1, "2x2", ""},
      {"gif-suite/overflow-codes.gif", 1, "2x2", ""},
      {"gif-suite/plain-text.gif", 1, "40x8", ""},
      {"gif-suite/transparent.gif", 1, "2x2", ""},
      {"gif-suite/unknown-application-extension.gif", 1, "1x1", ""},
      {"gif-suite/unknown-extension.gif", 0, "", "Unknown extension type"},
      {"gif-suite/unset-transparent.gif", 1, "1x1", ""},
      {"gif-suite/xmp-data-empty.gif", 1, "1x1", ""},
      {"gif-suite/xmp-data.gif", 1, "1x1", ""},
      {"gif-suite/zero-height.gif", 0, "", ""},
      {"gif-suite/zero-size.gif", 0, "", ""},
      {"gif-suite/zero-width.gif", 0, "", ""},
  };
  // Both sides become sets, so the order of the rows in the table does not matter.
  std::set<std::string> listed;
  for (const TestFileCase& c : cases) listed.insert(c.file);
  std::set<std::string> present;
  for (const std::filesystem::path& path : AllGifs(folder))
    present.insert(path.lexically_relative(folder).generic_string());
  // Fails in both directions, for a file the table lacks and for a row whose file is gone. It is
  // not fatal, so the listed files are still checked after a mismatch.
  EXPECT_EQ(present, listed);

  for (const TestFileCase& c : cases) {
    SCOPED_TRACE(c.file);
    TGIFImage gif;
    std::string message;
    // Only platform::Exception and what derives from it are turned into a message; anything else
    // escapes and fails the test.
    try {
      gif.LoadFromFile(folder / c.file);
    } catch (const platform::Exception& e) {
      message = e.Message();
    }
    // `message` stays empty when the load succeeds, so this one comparison also catches a file
    // that should have been refused but loads.
    EXPECT_EQ(message, c.message);
    // Decided by what happened, not by the expected message: after a failed load there are no
    // frames worth checking.
    if (!message.empty()) continue;
    ASSERT_EQ(gif.Images().Count(), c.frames);
    std::string sizes;
    for (int i = 0; i < gif.Images().Count(); ++i) {
      const TGIFFrame& frame = gif.Images().Frames(i);
      if (i > 0) sizes += ' ';
      sizes.append(std::to_string(frame.Width())).append("x").append(std::to_string(frame.Height()));
      // Each frame gets an empty raster of its own, so its assign cannot lean on the size or
      // pixels of the frame before. Frames of size 0x0 and frames with cut data must be assigned
      // without an error as well.
      TBitmap32 raster;
      EXPECT_NO_THROW(frame.AssignTo(raster)) << "frame " << i;
    }
    EXPECT_EQ(sizes, c.sizes);
  }
}

}  // namespace
}  // namespace formats
