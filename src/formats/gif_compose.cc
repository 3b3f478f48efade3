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
    const TGIFFrame& before = gif_.Images().Frames(index - 1);
    before.AssignTo(screen_, ignored);
    // As indices too, when it decodes whole with a table that holds gray.
    palette_known_ = false;
    indexed_ = keep_indices_ && DecodeWhole(before, ignored) && TakesColours(indices_.colours);
    if (indexed_) std::copy_n(indices_.indices.begin(), index_screen_.indices.size(), index_screen_.indices.begin());
    return;
  }
  // Gray throughout, no row stored: rows are stored as images are drawn
  // into them, so a screen that a GIF declares huge costs what its images
  // hold.
  screen_.SetSizeStoringRows(width_, height_, 0, platform::kBackgroundGray);
  // All gray: the index screen takes the first image's table.
  indexed_ = keep_indices_;
  palette_known_ = false;
}

void GifComposer::ApplyPendingDisposal() {
  const platform::Rect& r = pending_rect_;
  const int row = r.Width();
  if (r.Empty()) return;
  // An index screen of no table yet is all gray, and stays so.
  const bool indices = indexed_ && palette_known_;
  const auto at = [&](int y) { return static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(row); };
  if (pending_disposal_ == static_cast<int>(Disposal::kBackground)) {
    // Rows the screen does not store are gray already when gray is its rest.
    const int bottom =
        screen_.RestColor() == platform::kBackgroundGray ? std::min(r.bottom, screen_.StoredRows()) : r.bottom;
    for (int y = r.top; y < bottom; ++y) std::fill_n(screen_.ScanLine(y) + r.left, row, platform::kBackgroundGray);
    if (indices)
      for (int y = r.top; y < r.bottom; ++y) std::fill_n(IndexRow(y) + r.left, row, static_cast<std::uint8_t>(gray_index_));
  } else if (pending_disposal_ == static_cast<int>(Disposal::kPrevious)) {
    // The rows saved are those the screen stored before the image was
    // drawn; below them it held its rest colour, and holds it again.
    const int saved_bottom = r.top + saved_rows_;
    for (int y = r.top; y < std::min(r.bottom, saved_bottom); ++y)
      std::memcpy(screen_.ScanLine(y) + r.left, saved_.data() + at(y), static_cast<std::size_t>(row) * sizeof(TColor32));
    for (int y = std::max(r.top, saved_bottom); y < std::min(r.bottom, screen_.StoredRows()); ++y)
      std::fill_n(screen_.ScanLine(y) + r.left, row, screen_.RestColor());
    if (indices)
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(IndexRow(y) + r.left, saved_indices_.data() + at(y), static_cast<std::size_t>(row));
  }
}

std::uint8_t* GifComposer::IndexRow(int y) {
  return index_screen_.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

bool GifComposer::TakesColours(const std::array<TColor32, 256>& colours) {
  if (palette_known_) return colours == index_screen_.colours;
  // A byte a pixel of the whole screen: only for screens of a size the
  // findings look at.
  if (static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_) > kMostIndexedPixels) return false;
  const auto gray = std::find(colours.begin(), colours.end(), platform::kBackgroundGray);
  if (gray == colours.end()) return false;
  gray_index_ = static_cast<int>(gray - colours.begin());
  index_screen_.width = width_;
  index_screen_.height = height_;
  index_screen_.colours = colours;
  index_screen_.indices.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                               static_cast<std::uint8_t>(gray_index_));
  palette_known_ = true;
  return true;
}

bool GifComposer::DecodeWhole(const TGIFFrame& frame, FrameDamage& damage) {
  // Damage beyond the table is left to the raster, which counts it as a
  // player draws it (the transparent index shows through even there).
  if (!frame.DecodeIndices(indices_, damage) || damage.pixels_beyond_table > 0) {
    damage = FrameDamage{};
    return false;
  }
  return true;
}

void GifComposer::DrawIndices(const TGIFFrame& frame, const platform::Rect& r) {
  const int transparent = frame.TransparentIndex();
  const bool indices = indexed_ && palette_known_;
  for (int y = 0; y < indices_.height; ++y) {
    const std::uint8_t* in = indices_.Row(y);
    TColor32* out = screen_.ScanLine(r.top + y) + r.left;
    std::uint8_t* out_index = indices ? IndexRow(r.top + y) + r.left : nullptr;
    if (transparent < 0) {
      for (int x = 0; x < indices_.width; ++x) out[x] = indices_.colours[in[x]];
      if (indices) std::memcpy(out_index, in, static_cast<std::size_t>(indices_.width));
    } else if (indices) {
      for (int x = 0; x < indices_.width; ++x) {
        const bool below = in[x] == transparent;
        out[x] = below ? out[x] : indices_.colours[in[x]];
        out_index[x] = below ? out_index[x] : in[x];
      }
    } else {
      for (int x = 0; x < indices_.width; ++x) out[x] = in[x] == transparent ? out[x] : indices_.colours[in[x]];
    }
  }
}

void GifComposer::Draw(int index, FrameDamage& damage) {
  const TGIFFrame& frame = gif_.Images().Frames(index);
  const platform::Rect r = ImageRect(index);
  const int row = r.Width();
  damage = FrameDamage{};
  drawn_ = -1;
  // Most images decode whole: drawn from their indices, without a raster.
  const bool whole = frame.HasImage() && DecodeWhole(frame, damage);
  if (indexed_ && frame.HasImage() && !(whole && TakesColours(indices_.colours))) indexed_ = false;
  if (frame.DisposalMethod() == static_cast<int>(Disposal::kPrevious) && row > 0) {
    const auto at = [&](int y) { return static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(row); };
    saved_rows_ = std::clamp(screen_.StoredRows() - r.top, 0, r.bottom - r.top);
    saved_.resize(at(r.top + saved_rows_));
    for (int y = r.top; y < r.top + saved_rows_; ++y)
      std::memcpy(saved_.data() + at(y), screen_.ScanLine(y) + r.left, static_cast<std::size_t>(row) * sizeof(TColor32));
    if (indexed_ && palette_known_) {
      saved_indices_.resize(at(r.bottom));
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(saved_indices_.data() + at(y), IndexRow(y) + r.left, static_cast<std::size_t>(row));
    }
  }
  pending_disposal_ = frame.DisposalMethod();
  pending_rect_ = r;
  if (!frame.HasImage()) return;
  if (whole) {
    screen_.StoreRows(r.top + indices_.height);
    DrawIndices(frame, r);
    drawn_ = index;
    return;
  }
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

void GifComposer::Remember(int index) {
  if (index < 0 || index >= gif_.Images().Count()) return;
  if (std::find(to_remember_.begin(), to_remember_.end(), index) == to_remember_.end()) to_remember_.push_back(index);
}

void GifComposer::KeepState() {
  if (std::find(to_remember_.begin(), to_remember_.end(), next_) == to_remember_.end()) return;
  for (const std::unique_ptr<State>& state : remembered_)
    if (state->next == next_) return;
  const std::size_t bytes = (screen_.PixelCount() + saved_.size()) * (sizeof(TColor32) + 1);
  if (bytes > kRememberedBytes - std::min(remembered_bytes_, kRememberedBytes)) return;
  auto state = std::make_unique<State>();
  state->next = next_;
  state->screen.Assign(screen_);
  state->pending_disposal = pending_disposal_;
  state->pending_rect = pending_rect_;
  state->saved = saved_;
  state->saved_rows = saved_rows_;
  state->indexed = indexed_;
  state->palette_known = palette_known_;
  state->gray_index = gray_index_;
  if (indexed_ && palette_known_) {
    state->index_screen = index_screen_;
    state->saved_indices = saved_indices_;
  }
  remembered_bytes_ += bytes;
  remembered_.push_back(std::move(state));
}

const GifComposer::State* GifComposer::KeptStateFor(int start, int index) const {
  const State* best = nullptr;
  for (const std::unique_ptr<State>& state : remembered_)
    if (state->next >= start && state->next <= index && (best == nullptr || state->next > best->next))
      best = state.get();
  return best;
}

void GifComposer::Restore(const State& state) {
  next_ = state.next;
  screen_.Assign(state.screen);
  pending_disposal_ = state.pending_disposal;
  pending_rect_ = state.pending_rect;
  saved_ = state.saved;
  saved_rows_ = state.saved_rows;
  indexed_ = state.indexed;
  palette_known_ = state.palette_known;
  gray_index_ = state.gray_index;
  if (indexed_ && palette_known_) {
    index_screen_ = state.index_screen;
    saved_indices_ = state.saved_indices;
  }
}

const platform::TBitmap32& GifComposer::Compose(int index, FrameDamage& damage) {
  drawn_ = -1;
  composed_on_screen_ = false;
  if (CoversScreen(index)) {
    gif_.Images().Frames(index).AssignTo(picture_, damage);
    return picture_;
  }
  int start = index;
  while (!IsStart(start)) --start;
  // Every state between the start and the item asked for holds the same
  // screen, whichever way it was reached: go on from the nearest of them,
  // where the last picture left the screen or a kept state, else begin at
  // the start.
  const State* kept = KeptStateFor(start, index);
  const bool go_on = next_ >= start && next_ <= index;
  if (kept != nullptr && (!go_on || kept->next > next_)) {
    Restore(*kept);
  } else if (!go_on) {
    StartAt(start);
    KeepState();
  }
  FrameDamage passed;
  try {
    while (next_ <= index) {
      ApplyPendingDisposal();
      Draw(next_, next_ == index ? damage : passed);
      ++next_;
      KeepState();
    }
  } catch (...) {
    // An item that cannot be drawn leaves the screen half done: the next
    // picture begins again.
    next_ = -1;
    drawn_ = -1;
    throw;
  }
  composed_on_screen_ = true;
  return screen_;
}

}  // namespace formats
