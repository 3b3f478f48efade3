#include "engine/steady.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "engine/convert_animation.h"
#include "formats/gif_compose.h"
#include "formats/gif_lzw.h"

namespace engine {
namespace {

// The width of the narrowest box holding columns [left, right) whose
// centre (its left + width div 2) is `column`.
long long SteadyWidth(int left, int right, int column) {
  const long long to_left = static_cast<long long>(column) - left;
  const long long to_right = static_cast<long long>(right) - column;
  return to_right > to_left ? 2 * to_right - 1 : 2 * to_left;
}

long long Centre(const Rect& box) { return box.left + box.Width() / 2; }

}  // namespace

std::string_view SteadyScopeName(SteadyScope scope) {
  switch (scope) {
    case SteadyScope::Group: return "group";
    case SteadyScope::Slot: return "slot";
    case SteadyScope::All: return "all";
    case SteadyScope::None: break;
  }
  return {};
}

SteadyAnchor FindAnchor(const std::vector<Rect>& figures) {
  SteadyAnchor anchor;
  if (figures.empty()) return anchor;
  anchor.any = true;
  anchor.row = figures.front().top;
  long long lowest = Centre(figures.front()), highest = lowest;
  for (const Rect& f : figures) {
    anchor.row = std::min(anchor.row, f.top);
    lowest = std::min(lowest, Centre(f));
    highest = std::max(highest, Centre(f));
  }
  // Each frame's height from the anchor row is the same for every column:
  // the sum of H x W is what the column changes.
  auto cost = [&](long long column) {
    long long sum = 0;
    for (const Rect& f : figures)
      sum += static_cast<long long>(f.bottom - anchor.row) * SteadyWidth(f.left, f.right, static_cast<int>(column));
    return sum;
  };
  // The first column in [lowest, highest] whose next one costs no less.
  long long from = lowest, to = highest;
  while (from < to) {
    const long long middle = from + (to - from) / 2;
    if (cost(middle + 1) >= cost(middle))
      to = middle;
    else
      from = middle + 1;
  }
  anchor.column = static_cast<int>(from);
  return anchor;
}

Rect SteadyBox(const Rect& figure, const SteadyAnchor& anchor) {
  const int width = static_cast<int>(SteadyWidth(figure.left, figure.right, anchor.column));
  const int left = anchor.column - width / 2;
  return Rect{left, std::min(anchor.row, figure.top), left + width, figure.bottom};
}

long long AddedPixels(const Rect& figure, const Rect& steady) {
  return static_cast<long long>(steady.Width()) * steady.Height() -
         static_cast<long long>(figure.Width()) * figure.Height();
}

void PadToSteadyBox(platform::TBitmap32& frame, const Rect& figure, const Rect& steady) {
  if (steady == figure) return;
  // The cut-out's pixels are taken, not copied, and the frame takes the
  // steady box's size.
  const int width = frame.Width();
  const int height = frame.Height();
  const std::unique_ptr<TColor32[]> cut_out = frame.TakePixels();
  frame.SetSizeForOverwrite(steady.Width(), steady.Height());
  const int dx = figure.left - steady.left;
  const int dy = figure.top - steady.top;
  for (int y = 0; y < frame.Height(); ++y) {
    TColor32* out = frame.ScanLine(y);
    const int from = y - dy;
    if (from < 0 || from >= height) {
      std::fill(out, out + frame.Width(), kBlack);
      continue;
    }
    const TColor32* in = cut_out.get() + static_cast<std::size_t>(from) * static_cast<std::size_t>(width);
    std::fill(out, out + dx, kBlack);
    std::copy(in, in + width, out + dx);
    std::fill(out + dx + width, out + frame.Width(), kBlack);
  }
  frame.Changed();
}

namespace {

// The one index of the background's colour, if only one has it: every
// index outside a crop box is that one then (ScanCropBox).
std::optional<std::uint8_t> OnlyBackgroundIndex(const formats::IndexedPixels& pixels) {
  std::optional<std::uint8_t> only;
  for (std::size_t i = 0; i < pixels.colours.size(); ++i) {
    if (pixels.colours[i] != kBackgroundGray) continue;
    if (only) return std::nullopt;
    only = static_cast<std::uint8_t>(i);
  }
  return only;
}

// The part of the frame a HeldFrame holds: the crop box (nothing for a
// frame without figure) where the rest is one background index, else the
// whole frame.
Rect HeldPart(const formats::IndexedPixels& pixels, bool has_figure, const Rect& box,
              std::optional<std::uint8_t>& background) {
  background = OnlyBackgroundIndex(pixels);
  if (!background) return Rect{0, 0, pixels.width, pixels.height};
  return has_figure ? box : Rect{};
}

std::size_t PartBytes(const Rect& part) {
  return static_cast<std::size_t>(part.Width()) * static_cast<std::size_t>(part.Height());
}

}  // namespace

HeldFrame::HeldFrame(int image, const formats::IndexedPixels& pixels, const formats::FrameDamage& damage,
                     bool has_figure, const Rect& box)
    : image_(image), damage_(damage), has_figure_(has_figure), box_(box), width_(pixels.width),
      height_(pixels.height), colours_(pixels.colours) {
  std::optional<std::uint8_t> background;
  held_ = HeldPart(pixels, has_figure, box, background);
  background_ = background.value_or(0);
  const auto width = static_cast<std::ptrdiff_t>(held_.Width());
  indices_.reserve(PartBytes(held_));
  for (int y = held_.top; y < held_.bottom; ++y) {
    const std::uint8_t* row = pixels.Row(y) + held_.left;
    indices_.insert(indices_.end(), row, row + width);
  }
}

std::size_t HeldFrame::BytesFor(const formats::IndexedPixels& pixels, bool has_figure, const Rect& box) {
  std::optional<std::uint8_t> background;
  return sizeof(HeldFrame) + PartBytes(HeldPart(pixels, has_figure, box, background));
}

void HeldFrame::RestoreInto(formats::IndexedPixels& pixels) {
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  // As the decoding sizes it: room for the decoder after the frame.
  if (pixels.indices.size() < size + formats::kLzwIndexSlack) pixels.indices.resize(size + formats::kLzwIndexSlack);
  pixels.width = width_;
  pixels.height = height_;
  pixels.colours = colours_;
  std::uint8_t* const out = pixels.indices.data();
  const auto width = static_cast<std::size_t>(width_);
  const auto held_width = static_cast<std::size_t>(held_.Width());
  const auto left = static_cast<std::size_t>(held_.left);
  // The background in one sweep, then the held rows over it: short fills
  // on each row's sides would cost more than filling the box twice.
  if (held_ != Rect{0, 0, width_, height_}) std::memset(out, background_, size);
  for (int y = held_.top; y < held_.bottom; ++y)
    std::memcpy(out + static_cast<std::size_t>(y) * width + left,
                indices_.data() + static_cast<std::size_t>(y - held_.top) * held_width, held_width);
  indices_ = std::vector<std::uint8_t>();
}

std::array<std::vector<Rect>, 5> KeptFigureBoxes(const formats::TGIFImage& gif, const BlockPlan& blocks,
                                                 bool compose, std::vector<HeldFrame>* held, std::size_t* budget) {
  std::array<std::vector<Rect>, 5> boxes;
  std::optional<formats::GifComposer> composer;
  if (compose) composer.emplace(gif);
  formats::IndexedPixels indices;
  platform::TBitmap32 raster;
  for (std::size_t order = 0; order < kKeptBlocks.size(); ++order) {
    const auto block = static_cast<std::size_t>(kKeptBlocks[order]);
    for (int n = 0; n < blocks.lengths[block]; ++n) {
      const int index = blocks.starts[block] + n;
      // A finding of sorts: what cannot be read here fails the conversion
      // itself, at its frame, with its own error.
      try {
        const formats::TGIFFrame& source = gif.Images().Frames(index);
        formats::FrameDamage damage;
        Rect box;
        bool has_figure = false;
        if (composer && !composer->CoversScreen(index)) {
          const platform::TBitmap32& picture = composer->Compose(index, damage);
          has_figure = FindCropBox(picture, picture.Width(), picture.Height(), box);
        } else if (source.DecodeIndices(indices, damage)) {
          has_figure = FindCropBox(indices, box);
          if (held != nullptr && budget != nullptr) {
            const std::size_t bytes = HeldFrame::BytesFor(indices, has_figure, box);
            if (bytes <= *budget) {
              *budget -= bytes;
              held->emplace_back(index, indices, damage, has_figure, box);
            }
          }
        } else {
          source.AssignTo(raster, damage);
          has_figure = FindCropBox(raster, source.Width(), source.Height(), box);
        }
        if (has_figure) boxes[order].push_back(box);
      } catch (const std::exception&) {
      }
    }
  }
  return boxes;
}

}  // namespace engine
