#include "formats/gif_compose.h"

#include <algorithm>
#include <cstring>

namespace formats {

using platform::TColor32;

GifComposer::GifComposer(const TGIFImage& gif) : gif_(gif) {
  width_ = gif.ScreenWidth();
  height_ = gif.ScreenHeight();
  for (int i = 0; i < gif.Images().Count(); ++i) {
    const TGIFFrame& frame = gif.Images().Frames(i);
    if (!frame.HasImage()) continue;
    width_ = std::max(width_, frame.Left() + frame.Width());
    height_ = std::max(height_, frame.Top() + frame.Height());
  }
}

platform::Rect GifComposer::ImageRect(int index) const {
  const TGIFFrame& frame = gif_.Images().Frames(index);
  if (!frame.HasImage()) return platform::Rect{};
  return platform::Rect::FromSize(frame.Left(), frame.Top(), frame.Width(), frame.Height());
}

bool GifComposer::CoversScreen(int index) const {
  const TGIFFrame& frame = gif_.Images().Frames(index);
  return frame.HasImage() && frame.Left() == 0 && frame.Top() == 0 && frame.Width() == width_ &&
         frame.Height() == height_ && frame.TransparentIndex() < 0;
}

bool GifComposer::IsStart(int index) const {
  if (index == 0) return true;
  return CoversScreen(index - 1) &&
         gif_.Images().Frames(index - 1).DisposalMethod() != static_cast<int>(Disposal::kPrevious);
}

void GifComposer::StartAt(int index) {
  next_ = index;
  pending_disposal_ = 0;
  pending_rect_ = platform::Rect{};
  if (index > 0 &&
      gif_.Images().Frames(index - 1).DisposalMethod() != static_cast<int>(Disposal::kBackground)) {
    // The image before covers the screen: the screen is that image.
    FrameDamage ignored;
    gif_.Images().Frames(index - 1).AssignTo(screen_, ignored);
    return;
  }
  // Gray throughout, no row stored: rows are stored as images are drawn
  // into them, so a screen that a GIF declares huge costs what its images
  // hold.
  screen_.SetSizeStoringRows(width_, height_, 0, platform::kBackgroundGray);
}

void GifComposer::ApplyPendingDisposal() {
  const platform::Rect& r = pending_rect_;
  const int row = r.Width();
  if (r.Empty()) return;
  if (pending_disposal_ == static_cast<int>(Disposal::kBackground)) {
    // Rows the screen does not store are gray already when gray is its rest.
    const int bottom =
        screen_.RestColor() == platform::kBackgroundGray ? std::min(r.bottom, screen_.StoredRows()) : r.bottom;
    for (int y = r.top; y < bottom; ++y)
      std::fill_n(screen_.ScanLine(y) + r.left, row, platform::kBackgroundGray);
  } else if (pending_disposal_ == static_cast<int>(Disposal::kPrevious)) {
    // The rows saved are those the screen stored before the image was
    // drawn; below them it held its rest colour, and holds it again.
    const int saved_bottom = r.top + saved_rows_;
    for (int y = r.top; y < std::min(r.bottom, saved_bottom); ++y)
      std::memcpy(screen_.ScanLine(y) + r.left,
                  saved_.data() + static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(row),
                  static_cast<std::size_t>(row) * sizeof(TColor32));
    for (int y = std::max(r.top, saved_bottom); y < std::min(r.bottom, screen_.StoredRows()); ++y)
      std::fill_n(screen_.ScanLine(y) + r.left, row, screen_.RestColor());
  }
}

void GifComposer::Draw(int index, FrameDamage& damage) {
  const TGIFFrame& frame = gif_.Images().Frames(index);
  const platform::Rect r = ImageRect(index);
  const int row = r.Width();
  if (frame.DisposalMethod() == static_cast<int>(Disposal::kPrevious) && row > 0) {
    saved_rows_ = std::clamp(screen_.StoredRows() - r.top, 0, r.bottom - r.top);
    saved_.resize(static_cast<std::size_t>(row) * static_cast<std::size_t>(saved_rows_));
    for (int y = r.top; y < r.top + saved_rows_; ++y)
      std::memcpy(saved_.data() + static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(row),
                  screen_.ScanLine(y) + r.left, static_cast<std::size_t>(row) * sizeof(TColor32));
  }
  pending_disposal_ = frame.DisposalMethod();
  pending_rect_ = r;
  damage = FrameDamage{};
  if (!frame.HasImage()) return;
  frame.AssignWithTransparency(image_, damage);
  // Rows beyond the stored ones are the rest the data never reached, which
  // is transparent: what lies below stays, and the screen stores no more
  // rows than the image's stored ones reach.
  screen_.StoreRows(r.top + image_.StoredRows());
  for (int y = 0; y < image_.StoredRows(); ++y) {
    const TColor32* in = image_.StoredBits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.Width());
    TColor32* out = screen_.ScanLine(r.top + y) + r.left;
    for (int x = 0; x < image_.Width(); ++x)
      if (in[x] != kTransparentPixel) out[x] = in[x];
  }
}

const platform::TBitmap32& GifComposer::Compose(int index, FrameDamage& damage) {
  if (CoversScreen(index)) {
    gif_.Images().Frames(index).AssignTo(picture_, damage);
    return picture_;
  }
  int start = index;
  while (!IsStart(start)) --start;
  // Go on from where the last picture left the screen when that lies
  // between the start and the item asked for; else begin at the start.
  if (next_ < start || next_ > index) StartAt(start);
  FrameDamage passed;
  for (; next_ <= index; ++next_) {
    ApplyPendingDisposal();
    Draw(next_, next_ == index ? damage : passed);
  }
  return screen_;
}

}  // namespace formats
