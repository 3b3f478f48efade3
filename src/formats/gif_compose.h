// GifComposer: the pictures a GIF shows when it plays, drawn as a browser
// draws them, beside the reader's images alone. Each image is drawn at its
// place on the logical screen; its transparent pixels leave what lies below;
// before the next image, the disposal of this one is applied: unspecified
// and leave keep it, background clears its rectangle, previous puts its
// rectangle back as it was before it was drawn.
//
// The screen starts in background gray and is cleared to background gray,
// not to the file's background colour: the animations are drawn on that
// gray, and a player that cleared to another colour would show a frame of it.
// An image that reaches beyond the logical screen widens the screen to hold
// it whole (players differ there; cutting would lose figure without a word).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/gif_image.h"
#include "platform/bitmap32.h"
#include "platform/rect.h"

namespace formats {

class GifComposer {
 public:
  // The composer reads the GIF's frames when asked; the GIF must outlive it.
  explicit GifComposer(const TGIFImage& gif);

  // The screen the pictures are composed on.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Whether image `index` covers the whole screen from its top-left corner
  // without a transparent index: then its picture when the GIF plays is the
  // image alone, whatever came before it.
  bool CoversScreen(int index) const;

  // The picture frame item `index` shows when the GIF plays, Width() x
  // Height(), every pixel of alpha 255. Items may be asked for in any order;
  // a picture whose item lies before the one composed last is composed again
  // from the nearest point where the screen's content is known. `damage`
  // is what decoding the item's own image met. Raises what AssignTo raises
  // (a frame without a colour table, the allocation error for a screen or an
  // image beyond the raster limit). The reference is valid until the next
  // call.
  const platform::TBitmap32& Compose(int index, FrameDamage& damage);

  // The image of the item Compose drew last, as indices, when it was drawn
  // from them (an image that decodes whole, every index within its table):
  // the image alone as AssignTo gives it is then colours[index] of each
  // pixel. Null for an item drawn from its raster, one without an image,
  // and after a picture Compose gave as the image alone (CoversScreen).
  // Valid until the next call.
  const IndexedPixels* DrawnIndices() const { return drawn_ >= 0 ? &indices_ : nullptr; }

  // Asks the composer, before the first picture, to keep the screen as
  // indices beside its colours (for ComposedIndices); it costs a byte a
  // pixel and the drawing of each image twice.
  // Screens of more pixels are never kept as indices.
  void KeepIndices() { keep_indices_ = true; }
  static constexpr std::uint64_t kMostIndexedPixels = std::uint64_t{4096} * 4096;
  // The picture Compose gave last as indices, when KeepIndices was asked
  // for, it was composed on the screen and every image drawn on it since
  // the start (the image that began it included) decoded whole with one
  // colour table that holds background gray: colours[index] of each pixel
  // is then the picture. Null otherwise (a picture Compose gave as the
  // image alone, images of other tables or drawn from their rasters).
  // Valid until the next call.
  const IndexedPixels* ComposedIndices() const {
    return composed_on_screen_ && indexed_ && palette_known_ ? &index_screen_ : nullptr;
  }

  // Asks Compose to keep the screen as it stands before item `index` is
  // drawn, once it passes there, so that a later picture at or after
  // `index` goes on from there instead of from the start: a caller that
  // asks for the pictures of a few runs of items out of order (the kept
  // blocks, in the order of the output groups) then draws each item of
  // them once. States are kept while they fit in kRememberedBytes.
  void Remember(int index);
  static constexpr std::size_t kRememberedBytes = std::size_t{32} << 20;

 private:
  const TGIFImage& gif_;
  int width_ = 0;
  int height_ = 0;
  // The screen with every item before next_ drawn and every disposal before
  // item next_ - 1 applied; item next_ - 1's own disposal is still pending.
  platform::TBitmap32 screen_;
  int next_ = -1;  // -1: nothing composed yet
  int pending_disposal_ = 0;
  platform::Rect pending_rect_;
  // The rectangle before item next_ - 1 was drawn, for "previous": its top
  // saved_rows_ rows, those the screen stored then.
  std::vector<platform::TColor32> saved_;
  int saved_rows_ = 0;
  // The screen as indices into one colour table, beside screen_, while
  // indexed_: palette_known_ once an image gave the table (before, the
  // screen is all background gray), gray_index_ the table's entry of it.
  IndexedPixels index_screen_;
  bool keep_indices_ = false;
  bool indexed_ = false;
  bool palette_known_ = false;
  int gray_index_ = 0;
  std::vector<std::uint8_t> saved_indices_;  // saved_ as indices, while indexed_
  bool composed_on_screen_ = false;  // the last picture is the screen's
  platform::TBitmap32 image_;  // the item being drawn, with its transparent pixels marked
  IndexedPixels indices_;  // the same as indices, when it decodes as them
  int drawn_ = -1;  // the item asked for last, when indices_ holds its image; else -1
  platform::TBitmap32 picture_;
  // The screen's state before an item, as Remember asks for it: the
  // screen, the disposal still pending and what "previous" puts back.
  struct State {
    int next = 0;  // the item drawn next from this state
    platform::TBitmap32 screen;
    int pending_disposal = 0;
    platform::Rect pending_rect;
    std::vector<platform::TColor32> saved;
    int saved_rows = 0;
    IndexedPixels index_screen;
    bool indexed = false;
    bool palette_known = false;
    int gray_index = 0;
    std::vector<std::uint8_t> saved_indices;
  };
  std::vector<std::unique_ptr<State>> remembered_;
  std::vector<int> to_remember_;
  std::size_t remembered_bytes_ = 0;

  platform::Rect ImageRect(int index) const;
  // Where the screen's content is known without the items before: item 0,
  // or an item after one that covers the screen and is not put back.
  bool IsStart(int index) const;
  void StartAt(int index);
  void ApplyPendingDisposal();
  std::uint8_t* IndexRow(int y);
  void Draw(int index, FrameDamage& damage);
  // Decodes the item's image into indices_; false when it does not decode
  // whole as indices within its table.
  bool DecodeWhole(const TGIFFrame& frame, FrameDamage& damage);
  // Whether the index screen can take an image of these colours: the first
  // image's table (which must hold background gray) becomes the screen's.
  bool TakesColours(const std::array<platform::TColor32, 256>& colours);
  // indices_ drawn at r.
  void DrawIndices(const TGIFFrame& frame, const platform::Rect& r);
  // Keeps the state at next_ if it was asked for and fits.
  void KeepState();
  // The kept state nearest before `index` at or after `start`, or null.
  const State* KeptStateFor(int start, int index) const;
  void Restore(const State& state);
};

}  // namespace formats
