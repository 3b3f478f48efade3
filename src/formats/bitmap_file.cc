/*
 * Turns a raster into a 32-bit BMP and recognises the header of the top-down kind. Saving checks
 * the pixel count first, then builds the header, and only then opens the file; the check also
 * keeps the header's 32-bit size arithmetic from wrapping. Header fields are placed byte by byte,
 * lowest byte first, so neither the host's byte order nor struct padding affects them. No state is
 * kept between calls.
 */
#include "formats/bitmap_file.h"

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace formats {
namespace {

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Does no bounds check: the caller makes sure that at + 3 lies inside the vector. Each byte is
// widened before its shift, since a promoted int shifted by 24 could reach the sign bit.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

std::array<std::uint8_t, kBitmapHeaderSize> Header(int width, int height, bool bottom_up) {
  // For 2 x 3 pixels this is 24, bfSize becomes 78, and the top-down height is stored as
  // 0xFFFFFFFD, which is -3.
  const std::uint32_t image_size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4u;
  // Two's complement of -H; 0 stays 0.
  const std::uint32_t stored_height =
      bottom_up ? static_cast<std::uint32_t>(height) : 0u - static_cast<std::uint32_t>(height);
  std::array<std::uint8_t, kBitmapHeaderSize> header{};
  std::uint8_t* h = header.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(kBitmapHeaderSize) + image_size);  // bfSize
  // bfReserved1, bfReserved2 stay 0.
  Put32(h + 10, static_cast<std::uint32_t>(kBitmapHeaderSize));  // bfOffBits
  Put32(h + 14, 40);                                             // biSize
  Put32(h + 18, static_cast<std::uint32_t>(width));              // biWidth
  Put32(h + 22, stored_height);                                  // biHeight
  Put16(h + 26, 1);                                              // biPlanes
  Put16(h + 28, 32);                                             // biBitCount
  // biCompression 0 = BI_RGB.
  Put32(h + 34, image_size);  // biSizeImage
  // Resolution, colours used and important colours stay 0.
  return header;
}

// The pixel block's length, once the raster is known to fit the format.
std::size_t CheckedPixelBytes(const platform::TBitmap32& bitmap) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  // Widened before multiplying, because the product can exceed an int. The limit is 1073741810
  // pixels, so 32768 x 32768 (1073741824) is refused.
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxBitmapFilePixels)
    throw platform::Exception("Bitmap too large for a BMP file (" + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels)");
  return static_cast<std::size_t>(pixels) * 4;
}

}  // namespace

// Makes no size check of its own: above kMaxBitmapFilePixels the size fields would wrap, so the
// caller has to rule that out first.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapFileHeader(int width, int height) {
  return Header(width, height, false);
}

std::size_t BitmapFilePixelBytes(const platform::TBitmap32& bitmap) { return CheckedPixelBytes(bitmap); }

void SaveToFile(const platform::TBitmap32& bitmap, const std::filesystem::path& path, bool bottom_up) {
  const std::size_t pixel_bytes = CheckedPixelBytes(bitmap);
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const auto header = Header(width, height, bottom_up);
  if (!bottom_up) {
    // Memory order is file order: the headers and the whole pixel block,
    // straight from the raster's memory, in one request.
    platform::WriteWholeFile(path, {platform::ConstBytes{header.data(), header.size()},
                                    platform::ConstBytes{bitmap.Bits(), pixel_bytes}});
    return;
  }
  platform::ExclusiveFile file = platform::ExclusiveFile::Create(path);
  file.Write(header.data(), header.size());
  // Rows need no padding, as four bytes per pixel already meet the format's four-byte row
  // alignment. With height 0 only the header is written.
  for (int y = height - 1; y >= 0; --y)
    file.Write(bitmap.ScanLine(y), static_cast<std::size_t>(width) * 4);
  file.Close();
}

bool IsFrameFileHeader(const std::vector<std::uint8_t>& b) {
  // Guards the fixed offsets read below, the highest being byte 33.
  if (b.size() < kBitmapHeaderSize) return false;
  // The height is tested as a signed value, so bottom-up files and those of height 0 are turned
  // down. Width, the size fields and the actual length of the pixel data are not compared.
  return b[0] == 'B' && b[1] == 'M' && Get32(b, 10) == kBitmapHeaderSize && Get32(b, 14) == 40 && b[26] == 1 &&
         b[27] == 0 && b[28] == 32 && b[29] == 0 && static_cast<std::int32_t>(Get32(b, 22)) < 0 &&
         Get32(b, 30) == 0;
}

}  // namespace formats
