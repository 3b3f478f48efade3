// TBitmap32: a 32-bit raster. Pixels are packed 0xAARRGGBB and lie in memory
// as rows from the top down, back to back without padding; in bytes each pixel
// is blue, green, red, alpha. That is also the pixel block of a frame file, so
// the writer can hand the memory straight to the file.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rect.h"

namespace platform {

// Frame files take the pixel memory as it is, which holds only where a
// 32-bit value lies in memory low byte first.
static_assert(std::endian::native == std::endian::little, "pixel memory is little-endian");

using TColor32 = std::uint32_t;

inline constexpr TColor32 kBackgroundGray = 0xFFAAAAAA;

class TBitmap32 {
 public:
  // Largest raster we allocate: 2^28 pixels, 1 GiB of pixel memory. Beyond it
  // the allocation error stands for the system's own limits on surfaces.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

  TBitmap32() = default;
  TBitmap32(const TBitmap32&) = delete;
  TBitmap32& operator=(const TBitmap32&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // Sizes below 0 become 0. A size change leaves every pixel 0x00000000 and
  // sends the change notice. More than kMaxPixels raises the allocation error
  // and leaves the raster as it was.
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  void SetSize(int width, int height);
  // The same size change for a caller that then writes every pixel itself:
  // the pixels are left unspecified instead of 0x00000000. Same errors and
  // change notice as SetSize.
  void SetSizeForOverwrite(int width, int height);

  // A raster may hold memory for its top rows only: every row from
  // StoredRows() down holds RestColor() and takes no memory. So a picture
  // of which only a part is known (a GIF image whose data ends early) costs
  // the memory of that part, whatever size it declares. Reads give the rest
  // colour there like any stored value; a write there, or a call for the
  // pixel memory that reaches there (Bits, ScanLine, TakePixels), first
  // stores every row, filled with the rest colour, and may raise the
  // allocation error. Every other raster stores all of its rows.
  int StoredRows() const { return stored_rows_; }
  TColor32 RestColor() const { return rest_color_; }
  // Takes the size with only the top `stored_rows` rows stored (clamped to
  // 0 to the height), their pixels unspecified, the rest of `rest_color`.
  // Same size errors and change notice as SetSize; memory already held for
  // as many rows of this width is used again.
  void SetSizeStoringRows(int width, int height, int stored_rows, TColor32 rest_color);
  // The stored rows' memory, StoredRows() * Width() values, without storing
  // any row more.
  TColor32* StoredBits() { return bits_.get(); }
  const TColor32* StoredBits() const { return bits_.get(); }
  // Drops the stored rows from `rows` down: they hold the rest colour now.
  void KeepStoredRows(int rows);
  // Stores at least the top `rows` rows (clamped to 0 to the height), those
  // newly stored holding the rest colour: a writer of the rows above that
  // line then writes through ScanLine without storing every row. The pixels
  // read the same before and after. May raise the allocation error.
  void StoreRows(int rows) { StoreRowsUpTo(std::clamp(rows, 0, height_)); }

  // Reads outside the raster give OuterColor; writes outside are ignored.
  TColor32 PixelS(int x, int y) const {
    if (!Inside(x, y)) return outer_color_;
    return y < stored_rows_ ? bits_[Index(x, y)] : rest_color_;
  }
  void SetPixelS(int x, int y, TColor32 value) {
    if (!Inside(x, y)) return;
    if (y >= stored_rows_) StoreAllRows();
    bits_[Index(x, y)] = value;
  }
  TColor32 OuterColor() const { return outer_color_; }

  // Every pixel takes the colour; an empty raster stays as it is and sends no
  // change notice. A raster that stores only some of its rows gives their
  // memory up and holds the colour as its rest.
  void Clear(TColor32 color);

  // The canvas copy: the source rectangle of `source` onto the destination
  // rectangle of this raster, one to one, the full 32-bit value of each pixel.
  // Both rectangles must have the same size; parts outside either raster are
  // left out. A raster of width or height 0 has no drawing surface: copying
  // into it raises EInvalidOperation "Canvas does not allow drawing".
  void CopyRect(const Rect& destination, const TBitmap32& source, const Rect& source_rect);

  // Takes the other raster's size and pixels.
  void Assign(const TBitmap32& other);

  // Hands the pixel memory over (Width() * Height() values, null for an
  // empty raster) and leaves the raster empty, 0 x 0, with the change
  // notice: for a writer that keeps the pixels of a frame nobody needs
  // after it, instead of copying them.
  std::unique_ptr<TColor32[]> TakePixels();

  // Pixel memory, top row first; Width() * Height() values. A row beyond
  // the stored ones stores them all first (see StoredRows).
  TColor32* Bits() {
    StoreAllRows();
    return bits_.get();
  }
  const TColor32* Bits() const {
    StoreAllRows();
    return bits_.get();
  }
  TColor32* ScanLine(int y) {
    if (y >= stored_rows_) StoreAllRows();
    return bits_.get() + static_cast<std::size_t>(y) * width_;
  }
  const TColor32* ScanLine(int y) const {
    if (y >= stored_rows_) StoreAllRows();
    return bits_.get() + static_cast<std::size_t>(y) * width_;
  }
  std::size_t PixelCount() const { return pixel_count_; }

  // The change notice: called after a change of size, a clear, a copy or an
  // explicit Changed(). The preview pane hooks it to schedule a repaint.
  void SetOnChange(std::function<void()> on_change) { on_change_ = std::move(on_change); }
  void Changed() {
    if (on_change_) on_change_();
  }

 private:
  bool Inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  TColor32 outer_color_ = 0x00000000;
  // Size changes that leave the pixels unspecified. Returns false when the
  // size stays.
  bool Resize(int width, int height);
  // Stores every row, those beyond the stored ones filled with the rest
  // colour. Logically const: the pixels read the same before and after.
  void StoreAllRows() const {
    if (stored_rows_ < height_) StoreRowsUpTo(height_);
  }
  // Stores the top `rows` rows (at most the height), those beyond the
  // stored ones filled with the rest colour.
  void StoreRowsUpTo(int rows) const;

  // Memory for capacity_rows_ rows of width_; the top stored_rows_ of them
  // hold pixels.
  mutable std::unique_ptr<TColor32[]> bits_;
  mutable int stored_rows_ = 0;
  mutable int capacity_rows_ = 0;
  TColor32 rest_color_ = 0x00000000;
  std::size_t pixel_count_ = 0;
  std::function<void()> on_change_;
};

}  // namespace platform
