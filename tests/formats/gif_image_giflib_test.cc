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
  if (!file || DGifSlurp(file.get()) != GIF_OK) return nullptr;
  return file;
}

bool AnyFrameBeyondRasterLimit(const TGIFImage& gif) {
  for (int i = 0; i < gif.Images().Count(); ++i) {
    const TGIFFrame& frame = gif.Images().Frames(i);
    if (static_cast<std::uint64_t>(frame.Width()) * frame.Height() > TBitmap32::kMaxPixels) return true;
  }
  return false;
}

// giflib's colour for one raw index, by our rule: local table, else global,
// else the first frame's local; an index beyond it shows the damage colour.
TColor32 GiflibColour(const GifFileType& file, int frame, int index) {
  const ColorMapObject* table = file.SavedImages[frame].ImageDesc.ColorMap;
  if (table == nullptr) table = file.SColorMap;
  if (table == nullptr) table = file.SavedImages[0].ImageDesc.ColorMap;
  if (table == nullptr || index >= table->ColorCount) return kDamagedPixelColor;
  const GifColorType& c = table->Colors[index];
  return 0xFF000000u | (TColor32{c.Red} << 16) | (TColor32{c.Green} << 8) | TColor32{c.Blue};
}

TEST(GifImageAgainstGiflib, EveryFileGiflibReadsGivesTheSameFramesAndPixels) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  int compared = 0;
  for (const std::filesystem::path& path : AllGifs(folder)) {
    SCOPED_TRACE(path.filename().string());
    TGIFImage gif;
    try {
      gif.LoadFromFile(path);
    } catch (const platform::GIFException& error) {
      // Only files giflib refuses too may fail to load, and those with an
      // extension label we do not know: giflib skips any label, we refuse it.
      if (error.Message() != kUnknownExtensionType) {
        EXPECT_EQ(SlurpWithGiflib(path), nullptr) << "we refuse it: " << error.Message();
      }
      continue;
    }
    if (AnyFrameBeyondRasterLimit(gif)) continue;  // the hostile-size test covers these
    const GiflibFile reference = SlurpWithGiflib(path);
    if (!reference) continue;
    ++compared;

    int images = 0;
    for (int i = 0; i < gif.Images().Count(); ++i) images += gif.Images().Frames(i).HasImage() ? 1 : 0;
    ASSERT_EQ(images, reference->ImageCount);
    for (int i = 0; i < reference->ImageCount; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const TGIFFrame& frame = gif.Images().Frames(i);
      const SavedImage& raw = reference->SavedImages[i];
      ASSERT_TRUE(frame.HasImage());
      ASSERT_EQ(frame.Width(), raw.ImageDesc.Width);
      ASSERT_EQ(frame.Height(), raw.ImageDesc.Height);
      TBitmap32 raster;
      const bool has_table = raw.ImageDesc.ColorMap != nullptr || reference->SColorMap != nullptr ||
                             reference->SavedImages[0].ImageDesc.ColorMap != nullptr;
      if (!has_table) {
        EXPECT_THROW(frame.AssignTo(raster), platform::GIFException);
        continue;
      }
      frame.AssignTo(raster);
      ASSERT_EQ(raster.Width(), frame.Width());
      ASSERT_EQ(raster.Height(), frame.Height());
      int mismatches = 0;
      for (int y = 0; y < raster.Height() && mismatches < 5; ++y) {
        for (int x = 0; x < raster.Width() && mismatches < 5; ++x) {
          const TColor32 expected =
              GiflibColour(*reference, i, raw.RasterBits[static_cast<std::size_t>(y) * raster.Width() + x]);
          if (raster.PixelS(x, y) != expected) {
            ++mismatches;
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << std::hex << raster.PixelS(x, y)
                          << ", giflib " << expected;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 50) << "fewer files than expected were compared";
  std::printf("compared %d files with giflib\n", compared);
}

// Whatever a file holds, loading and assigning every frame either works or
// raises one of the program's own errors; it never crashes or throws
// anything else.
TEST(GifImageAgainstGiflib, NoTestFileCrashesTheReader) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  for (const std::filesystem::path& path : AllGifs(folder)) {
    SCOPED_TRACE(path.filename().string());
    try {
      TGIFImage gif;
      gif.LoadFromFile(path);
      for (int i = 0; i < gif.Images().Count(); ++i) {
        TBitmap32 raster;
        try {
          gif.Images().Frames(i).AssignTo(raster);
        } catch (const platform::Exception&) {
        }
      }
    } catch (const platform::Exception&) {
    }
  }
}

}  // namespace
}  // namespace formats
