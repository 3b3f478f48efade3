/*
 * Sizes, fills, copies and hands over a raster's pixel block, while letting the top rows alone
 * take memory. One block has room for capacity_rows_ rows, the top stored_rows_ of which hold
 * pixels; lower rows read as rest_color_ until StoreRowsUpTo writes them out. stored_rows_ must
 * stay at or below both capacity_rows_ and height_, and a row beyond it must be stored before its
 * memory is touched. New blocks are allocated before any size field changes, so a failed
 * allocation leaves the raster as it was.
 */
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
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and slip past the
  // limit.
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
  stored_rows_ = height;
  capacity_rows_ = height;
  return true;
}

void TBitmap32::SetSizeStoringRows(int width, int height, int stored_rows, TColor32 rest_color) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  stored_rows = std::clamp(stored_rows, 0, height);
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxPixels) throw AllocationError();
  const bool size_changes = width != width_ || height != height_;
  // capacity_rows_ counts rows of the old width, so a new width needs a new block. At the same
  // width, a capacity of 50 serves a request for 40 stored rows without allocating, and stays 50
  // even if the height falls below it.
  if (width != width_ || stored_rows > capacity_rows_) {
    const std::size_t stored = static_cast<std::size_t>(width) * static_cast<std::size_t>(stored_rows);
    try {
      bits_ = stored == 0 ? nullptr : std::make_unique_for_overwrite<TColor32[]>(stored);
    } catch (const std::bad_alloc&) {
      throw AllocationError();
    }
    capacity_rows_ = stored_rows;
  }
  pixel_count_ = static_cast<std::size_t>(pixels);
  width_ = width;
  height_ = height;
  stored_rows_ = stored_rows;
  rest_color_ = rest_color;
  if (size_changes) Changed();
}

// Can only lower the count. The block and its capacity stay, so storing those rows again needs no
// allocation.
void TBitmap32::KeepStoredRows(int rows) { stored_rows_ = std::clamp(rows, 0, stored_rows_); }

// Const callers reach this too, through the mutable fields. When the block is replaced, pointers
// taken earlier from StoredBits or ScanLine no longer hold.
void TBitmap32::StoreRowsUpTo(int rows) const {
  if (rows <= stored_rows_) return;
  const std::size_t row = static_cast<std::size_t>(width_);
  // With height 1000 and capacity 10, storing 12 rows makes room for 20, while storing all 1000
  // takes exactly 1000.
  if (capacity_rows_ < rows) {
    // Room for twice the rows stored, up to the height, so that rows stored
    // a few at a time are copied a few times in all, not once each.
    const int capacity = rows == height_ ? height_ : std::min(height_, std::max(rows, 2 * capacity_rows_));
    std::unique_ptr<TColor32[]> more;
    try {
      const std::size_t values = static_cast<std::size_t>(capacity) * row;
      more = values == 0 ? nullptr : std::make_unique_for_overwrite<TColor32[]>(values);
    } catch (const std::bad_alloc&) {
      throw AllocationError();
    }
    if (stored_rows_ > 0) std::copy_n(bits_.get(), static_cast<std::size_t>(stored_rows_) * row, more.get());
    bits_ = std::move(more);
    capacity_rows_ = capacity;
  }
  std::fill(bits_.get() + static_cast<std::size_t>(stored_rows_) * row, bits_.get() + static_cast<std::size_t>(rows) * row,
            rest_color_);
  stored_rows_ = rows;
}

void TBitmap32::SetSize(int width, int height) {
  // An unchanged size returns here, with the pixels kept and no notice sent.
  if (!Resize(width, height)) return;
  std::fill(bits_.get(), bits_.get() + pixel_count_, 0u);
  Changed();
}

void TBitmap32::SetSizeForOverwrite(int width, int height) {
  if (Resize(width, height)) Changed();
}

void TBitmap32::Clear(TColor32 color) {
  if (Empty()) return;
  if (stored_rows_ < height_) {
    bits_.reset();
    capacity_rows_ = 0;
    stored_rows_ = 0;
    rest_color_ = color;
  } else {
    std::fill(bits_.get(), bits_.get() + pixel_count_, color);
  }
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
  // Moves both starts by the larger overhang: d = -3, s = 2 and extent 10 become 0, 5 and 7. The
  // far edges are clipped afterwards because their limits depend on the shifted starts.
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
    // This may replace the block, so it comes before any row pointer is taken. The source is read
    // through its stored rows and rest colour, and so gains no memory.
    StoreAllRows();
    // The source's rows beyond its stored ones are its rest colour.
    for (int row = 0; row < h; ++row) {
      TColor32* out = bits_.get() + static_cast<std::size_t>(dy + row) * static_cast<std::size_t>(width_) + dx;
      if (sy + row < source.stored_rows_)
        std::memcpy(out, source.bits_.get() + static_cast<std::size_t>(sy + row) * static_cast<std::size_t>(source.width_) + sx,
                    static_cast<std::size_t>(w) * sizeof(TColor32));
      else
        std::fill_n(out, w, source.rest_color_);
    }
  }
  Changed();
}

std::unique_ptr<TColor32[]> TBitmap32::TakePixels() {
  // The receiver gets a plain block that knows nothing of a rest colour, so every row is written
  // out first.
  StoreAllRows();
  std::unique_ptr<TColor32[]> pixels = std::move(bits_);
  stored_rows_ = 0;
  capacity_rows_ = 0;
  pixel_count_ = 0;
  width_ = 0;
  height_ = 0;
  Changed();
  return pixels;
}

void TBitmap32::Assign(const TBitmap32& other) {
  if (&other == this) return;
  // Every stored pixel is written below; the rest stays the other's rest.
  SetSizeStoringRows(other.width_, other.height_, other.stored_rows_, other.rest_color_);
  std::copy_n(other.bits_.get(), static_cast<std::size_t>(other.stored_rows_) * static_cast<std::size_t>(other.width_),
              bits_.get());
  Changed();
}

}  // namespace platform
