// The frame file: a Windows BMP of one fixed variant. 14-byte file header,
// 40-byte BITMAPINFOHEADER, no colour table, no masks, BI_RGB, 32 bits per
// pixel, rows top-down (negative height), pixels blue, green, red, alpha.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/bitmap32.h"

namespace formats {

inline constexpr std::size_t kBitmapHeaderSize = 54;

// The bfSize and biSizeImage fields are 32 bits: 54 + 4 * W * H must fit.
inline constexpr std::uint64_t kMaxBitmapFilePixels = (0xFFFFFFFFull - kBitmapHeaderSize) / 4;

// The 54 header bytes of a top-down frame file of the given size.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapFileHeader(int width, int height);

// Whether the bytes begin with a frame file's header as SaveToFile writes
// it: "BM", pixels at 54, a 40-byte info header, 1 plane, 32 bits per pixel,
// top-down (a negative height), uncompressed.
bool IsFrameFileHeader(const std::vector<std::uint8_t>& first_bytes);

// The length of the raster's pixel block in its frame file. Raises
// platform::Exception when the raster is too large for the format, as
// SaveToFile does before touching any file.
std::size_t BitmapFilePixelBytes(const platform::TBitmap32& bitmap);

// Writes the raster to `path`, replacing any file of that name. With
// bottom_up false (what every frame file uses) the file is written top-down
// in one write request that gathers the headers and the pixel block
// straight from the raster's memory. With bottom_up true the height is stored positive and the
// rows go out bottom row first, one request per row.
// Raises EFCreateError when the file cannot be created (nothing is changed
// then), EWriteError when a write fails (the bytes before stay), and
// platform::Exception before touching any file when the raster is too large
// for the format.
void SaveToFile(const platform::TBitmap32& bitmap, const std::filesystem::path& path,
                bool bottom_up = false);

}  // namespace formats
