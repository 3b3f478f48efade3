// What a frame file must hold, worked out from the source picture by the
// reference passes, and a reader for frame files to look inside them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/reference_passes.h"
#include "formats/bitmap_file.h"
#include "platform/bitmap32.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace engine::reference {

// The picture as the preview raster holds it after the assign.
inline void ToRaster(const testing_support::Picture& picture, platform::TBitmap32& raster) {
  raster.SetSize(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) raster.SetPixelS(x, y, 0xFF000000u | picture.at(x, y));
}

// The frame raster of one source picture: crop, copy pixel by pixel, passes.
// A picture without figure gives one black pixel.
inline void ConvertPicture(const testing_support::Picture& picture, bool clamp,
                           platform::TBitmap32& frame) {
  platform::TBitmap32 preview;
  ToRaster(picture, preview);
  const platform::Rect box = ScanCropBox(preview, picture.width, picture.height);
  if (picture.width == 0 || picture.height == 0 || box.Empty()) {
    frame.SetSize(1, 1);
    frame.SetPixelS(0, 0, kBlack);
    return;
  }
  frame.SetSize(box.Width(), box.Height());
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixelS(x, y, preview.PixelS(box.left + x, box.top + y));
  RecolorFrame(frame, clamp);
}

inline std::vector<std::uint8_t> FileBytes(const platform::TBitmap32& frame) {
  const auto header = formats::BitmapFileHeader(frame.Width(), frame.Height());
  std::vector<std::uint8_t> bytes(header.size() + frame.PixelCount() * 4);
  std::copy(header.begin(), header.end(), bytes.begin());
  if (frame.PixelCount() > 0)
    std::memcpy(bytes.data() + header.size(), frame.Bits(), frame.PixelCount() * 4);
  return bytes;
}

// The exact bytes of the frame file of the picture.
inline std::vector<std::uint8_t> ExpectedFile(const testing_support::Picture& picture, bool clamp) {
  platform::TBitmap32 frame;
  ConvertPicture(picture, clamp, frame);
  return FileBytes(frame);
}

// A written frame file read back: its size from the header, its pixels.
struct FrameFile {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline FrameFile ReadFrameFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = testing_support::ReadBytes(path);
  FrameFile file;
  if (bytes.size() < formats::kBitmapHeaderSize) return file;
  std::int32_t width, height;
  std::memcpy(&width, bytes.data() + 18, 4);
  std::memcpy(&height, bytes.data() + 22, 4);
  file.width = width;
  file.height = -height;
  file.pixels.resize((bytes.size() - formats::kBitmapHeaderSize) / 4);
  std::memcpy(file.pixels.data(), bytes.data() + formats::kBitmapHeaderSize, file.pixels.size() * 4);
  return file;
}

}  // namespace engine::reference
