// TGIFImage: our GIF87a/GIF89a reader. It gives each frame as its own raw
// picture: no compositing, no disposal, no transparency, no dithering.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/bitmap32.h"

namespace formats {

class TGIFFrame {
 public:
  // Size from the frame's image descriptor (unsigned 16-bit values).
  int Width() const;
  int Height() const;
  // False for the item formed by extension blocks after the last image.
  bool HasImage() const;

  // Assigns the frame's picture to a raster: the raster takes Width x Height
  // and each pixel the frame's colour-table colour with alpha 255, rows in
  // natural order; the raster's change notice is sent. Raises GIFException
  // "No global or local color table defined" when the frame has no table to
  // use, and the allocation error for a frame beyond the raster limit.
  void AssignTo(platform::TBitmap32& raster) const;

  // (internals are the reader's own)
};

class TGIFImages {
 public:
  int Count() const;
  const TGIFFrame& Frames(int index) const;
};

class TGIFImage {
 public:
  // Opens the file for reading only (others may read, not write), reads it
  // whole, parses every block and closes it before returning. Raises
  // EFOpenError or GIFException.
  void LoadFromFile(const std::filesystem::path& path);
  // The same from bytes in memory.
  void LoadFromBytes(std::vector<std::uint8_t> bytes);

  const TGIFImages& Images() const;
};

}  // namespace formats
