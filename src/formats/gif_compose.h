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
  platform::TBitmap32 image_;  // the item being drawn, with its transparent pixels marked
  platform::TBitmap32 picture_;

  platform::Rect ImageRect(int index) const;
  // Where the screen's content is known without the items before: item 0,
  // or an item after one that covers the screen and is not put back.
  bool IsStart(int index) const;
  void StartAt(int index);
  void ApplyPendingDisposal();
  void Draw(int index, FrameDamage& damage);
};

}  // namespace formats
