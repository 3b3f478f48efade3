#include "platform/bitmap32.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/errors.h"

namespace platform {

bool TBitmap32::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return false;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxPixels) throw AllocationError();
  try {
    // A fresh block rather than a resize: the old contents mean nothing at the
    // new size, and a shrink gives its memory back.
    bits_ = pixels == 0 ? nullptr : std::make_unique_for_overwrite<TColor32[]>(static_cast<std::size_t>(pixels));
  } catch (const std::bad_alloc&) {
    throw AllocationError();
  }
  pixel_count_ = static_cast<std::size_t>(pixels);
  width_ = width;
  height_ = height;
  return true;
}

void TBitmap32::SetSize(int width, int height) {
  if (!Resize(width, height)) return;
  std::fill(bits_.get(), bits_.get() + pixel_count_, 0u);
  Changed();
}

void TBitmap32::SetSizeForOverwrite(int width, int height) {
  if (Resize(width, height)) Changed();
}

void TBitmap32::Clear(TColor32 color) {
  if (Empty()) return;
  std::fill(bits_.get(), bits_.get() + pixel_count_, color);
  Changed();
}

void TBitmap32::CopyRect(const Rect& destination, const TBitmap32& source, const Rect& source_rect) {
  if (Empty()) throw EInvalidOperation(kCanvasDoesNotAllowDrawing);
  if (destination.Width() != source_rect.Width() || destination.Height() != source_rect.Height())
    throw std::invalid_argument("CopyRect: rectangles of different sizes");
  if (destination.Width() <= 0 || destination.Height() <= 0) return;

  // Clip the pair of rectangles against both rasters, moving both together.
  int dx = destination.left, dy = destination.top;
  int sx = source_rect.left, sy = source_rect.top;
  int w = destination.Width(), h = destination.Height();
  auto clip_start = [&](int& d, int& s, int& extent) {
    const int shift = std::max({0, -d, -s});
    d += shift;
    s += shift;
    extent -= shift;
  };
  clip_start(dx, sx, w);
  clip_start(dy, sy, h);
  w = std::min({w, width_ - dx, source.width_ - sx});
  h = std::min({h, height_ - dy, source.height_ - sy});
  if (w > 0 && h > 0) {
    for (int row = 0; row < h; ++row)
      std::memcpy(ScanLine(dy + row) + dx, source.ScanLine(sy + row) + sx,
                  static_cast<std::size_t>(w) * sizeof(TColor32));
  }
  Changed();
}

std::unique_ptr<TColor32[]> TBitmap32::TakePixels() {
  std::unique_ptr<TColor32[]> pixels = std::move(bits_);
  pixel_count_ = 0;
  width_ = 0;
  height_ = 0;
  Changed();
  return pixels;
}

void TBitmap32::Assign(const TBitmap32& other) {
  if (&other == this) return;
  SetSize(other.width_, other.height_);
  std::copy(other.bits_.get(), other.bits_.get() + other.pixel_count_, bits_.get());
  Changed();
}

}  // namespace platform
