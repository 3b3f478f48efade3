/*
 * Copies a rectangle of the display into memory and encodes it as a PNG file without a compression
 * library. CaptureScreen has GDI draw the area into a bitmap whose memory it can read, and keeps
 * the pixels as 0x00RRGGBB. WritePng packs those pixels into filtered rows, wraps them in a zlib
 * stream, and frames that through Chunk, which relies on Put32 and Crc. The whole file is built in
 * memory before the path is opened.
 */
#include "tests/ui/win32/screen.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace window_driver {

COLORREF Capture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  const std::uint32_t value = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
  // COLORREF keeps red lowest, so the order is swapped: 0x00C81E3C becomes 0x003C1EC8.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

Capture CaptureScreen(const RECT& area) {
  Capture capture;
  capture.width = area.right - area.left;
  capture.height = area.bottom - area.top;
  // An empty or inverted rectangle yields no pixels, and At then answers CLR_INVALID for every
  // point.
  if (capture.width <= 0 || capture.height <= 0) return capture;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = capture.width;
  // A negative height puts the top row first, which the y * width indexing depends on.
  info.bmiHeader.biHeight = -capture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, capture.width, capture.height, screen, area.left, area.top, SRCCOPY);
  ::GdiFlush();
  const auto* source = static_cast<const std::uint32_t*>(bits);
  // Rows of 32-bit pixels have no padding, so one copy takes them all; it must precede
  // DeleteObject, which frees the bits.
  capture.pixels.assign(source, source + static_cast<std::size_t>(capture.width) * capture.height);
  // BI_RGB leaves the top byte undefined; clearing it lets callers compare whole values.
  for (std::uint32_t& pixel : capture.pixels) pixel &= 0xFFFFFF;
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return capture;
}

namespace {

std::uint32_t Crc(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Bitwise division, lowest bit first: n = 128 shifts down to 1 in seven steps, and the
      // eighth gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* kind, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because a PNG checksum covers the kind and data but not the
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), kind, kind + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(out, start));
}

}  // namespace

void WritePng(const Capture& capture, const std::wstring& path) {
  // Rows with filter byte 0, in a zlib stream of stored blocks.
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < capture.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < capture.width; ++x) {
      const std::uint32_t pixel = capture.pixels[static_cast<std::size_t>(y) * capture.width + x];
      raw.push_back(static_cast<std::uint8_t>(pixel >> 16));
      raw.push_back(static_cast<std::uint8_t>(pixel >> 8));
      raw.push_back(static_cast<std::uint8_t>(pixel));
    }
  }
  std::vector<std::uint8_t> zlib{0x78, 0x01};
  // A stored block holds at most 65535 bytes, so 150000 bytes become blocks of 65535, 65535 and
  // 18930. Empty input still gets one final block.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + length >= raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<std::uint8_t>(length));
    zlib.push_back(static_cast<std::uint8_t>(length >> 8));
    // The length's complement follows it, low byte first: 18930 (0x49F2) gives F2 49 0D B6.
    zlib.push_back(static_cast<std::uint8_t>(~length));
    zlib.push_back(static_cast<std::uint8_t>(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    // Without this, empty input would loop forever, as `at` stays 0.
    if (last) break;
  }
  // Adler-32 of the uncompressed rows, which ends the zlib stream high byte first.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(zlib, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(capture.width));
  Put32(header, static_cast<std::uint32_t>(capture.height));
  // Eight bits per channel, colour type RGB, then default compression and filtering, no
  // interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) throw std::runtime_error("cannot write the screenshot");
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
}

}  // namespace window_driver
