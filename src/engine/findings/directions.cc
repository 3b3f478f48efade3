#include "engine/findings/directions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

#include "engine/convert_animation.h"
#include "engine/findings/picture_limit.h"
#include "engine/frame_passes.h"

namespace engine {
namespace {

using platform::TColor32;

int ColourBin(TColor32 p) {
  return static_cast<int>(((p >> 22) & 0x3) << 4 | ((p >> 14) & 0x3) << 2 | ((p >> 6) & 0x3));
}

// Every stride-th pixel of every stride-th row, on the screen's grid: a
// cell of a 200 x 200 screen still holds some ten of them, and the
// signature costs a sixteenth of a look at every pixel. Sparser, every
// sixth, the steps of the generated creature come too near its turns to
// tell three of the thirteen. Screens below 48 pixels a side are looked at
// whole.
int SampleStride(int screen_width, int screen_height) {
  return std::max(1, std::min(screen_width, screen_height) / (3 * kSignatureGrid));
}

// The columns and rows of a screen that a signature samples, each with its
// cell: made once for the screen, not once for every image.
struct SampleGrid {
  std::vector<int> columns, column_cells;
  std::vector<std::size_t> cell_ends;  // [c]: the first sampled column of the next cell
  std::vector<int> rows, row_cells;  // row_cells: the row's first cell

  SampleGrid(int screen_width, int screen_height) {
    const int width = std::max(screen_width, 1);
    const int height = std::max(screen_height, 1);
    const int stride = SampleStride(width, height);
    for (int x = 0; x < width; x += stride) {
      columns.push_back(x);
      column_cells.push_back(static_cast<int>(static_cast<long long>(x) * kSignatureGrid / width));
    }
    cell_ends.resize(columns.size());
    for (std::size_t c = columns.size(); c-- > 0;)
      cell_ends[c] = c + 1 < columns.size() && column_cells[c + 1] == column_cells[c] ? cell_ends[c + 1] : c + 1;
    for (int y = 0; y < height; y += stride) {
      rows.push_back(y);
      row_cells.push_back(static_cast<int>(static_cast<long long>(y) * kSignatureGrid / height) *
                          kSignatureGrid);
    }
  }

  // The signature of width x height pixels at (left, top), where row_at(y)
  // gives a row and bin(p) a pixel's colour bin or -1 for background.
  // The sampled columns and rows that fall in `part` (in the coordinates of
  // a width x height picture at (left, top)): [first, end).
  struct Span {
    std::size_t first_column = 0, end_column = 0, first_row = 0, end_row = 0;
  };
  Span SpanOf(int width, int height, int left, int top, const Rect& part) const {
    Span span;
    const int from_x = left + std::max(part.left, 0), to_x = left + std::min(part.right, width);
    const int from_y = top + std::max(part.top, 0), to_y = top + std::min(part.bottom, height);
    if (from_x >= to_x || from_y >= to_y) return span;
    auto index = [](const std::vector<int>& v, int value) {
      return static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), value) - v.begin());
    };
    span.first_column = index(columns, from_x);
    span.end_column = index(columns, to_x);
    span.first_row = index(rows, from_y);
    span.end_row = index(rows, to_y);
    return span;
  }

  // Only the pixels of `part` (in the picture's coordinates) are looked
  // at: the rest must be background.
  template <class Row, class Bin>
  void Sample(int width, int height, int left, int top, const Rect& part, Row row_at, Bin bin,
              ImageSignature& s) const {
    s = ImageSignature{};
    const Span span = SpanOf(width, height, left, top, part);
    for (std::size_t r = span.first_row; r < span.end_row; ++r) {
      const auto* row = row_at(rows[r] - top);
      std::uint32_t* cells = s.cells.data() + row_cells[r];
      for (std::size_t c = span.first_column; c < span.end_column; ++c) {
        const int b = bin(row[columns[c] - left]);
        if (b < 0) continue;
        ++cells[column_cells[c]];
        ++s.colours[static_cast<std::size_t>(b)];
      }
    }
    for (const std::uint32_t n : s.colours) s.figure += n;
  }
};

Rect Whole(int width, int height) { return Rect{0, 0, width, height}; }

void SampleRaster(const SampleGrid& grid, const platform::TBitmap32& picture, int left, int top,
                  ImageSignature& s) {
  // Rows the picture does not store are its rest colour: background (an
  // image whose data ends early) adds nothing to a sample.
  const int rows = IsBackgroundGray(picture.RestColor()) ? picture.StoredRows() : picture.Height();
  grid.Sample(
      picture.Width(), picture.Height(), left, top, Whole(picture.Width(), rows),
      [&](int y) { return picture.ScanLine(y); },
      [](TColor32 p) { return IsBackgroundGray(p) ? -1 : ColourBin(p); }, s);
}

// The same from indices, the way the conversion hands most images over: a
// sample costs a look-up and two additions without a branch. Each cell's
// figure is summed in a register, and the indices are counted (in two
// tables by turns, so that a run of one index does not wait for its own
// count) and given their colour bins once at the end.
void SampleIndices(const SampleGrid& grid, const formats::IndexedPixels& picture, int left, int top,
                   const Rect& part, ImageSignature& s) {
  s = ImageSignature{};
  std::array<std::uint8_t, 256> figure;
  for (std::size_t i = 0; i < figure.size(); ++i) figure[i] = IsBackgroundGray(picture.colours[i]) ? 0 : 1;
  std::array<std::array<std::uint32_t, 256>, 2> counts{};
  const SampleGrid::Span span = grid.SpanOf(picture.width, picture.height, left, top, part);
  for (std::size_t r = span.first_row; r < span.end_row; ++r) {
    const std::uint8_t* row = picture.Row(grid.rows[r] - top);
    std::uint32_t* cells = s.cells.data() + grid.row_cells[r];
    for (std::size_t c = span.first_column; c < span.end_column;) {
      const std::size_t end = std::min(grid.cell_ends[c], span.end_column);
      const int cell = grid.column_cells[c];
      std::uint32_t in_cell = 0;
      for (; c < end; ++c) {
        const std::uint8_t index = row[grid.columns[c] - left];
        in_cell += figure[index];
        ++counts[c & 1][index];
      }
      cells[cell] += in_cell;
    }
  }
  for (std::size_t i = 0; i < figure.size(); ++i)
    if (figure[i]) s.colours[static_cast<std::size_t>(ColourBin(picture.colours[i]))] += counts[0][i] + counts[1][i];
  for (const std::uint32_t n : s.colours) s.figure += n;
}

// The cuts the changes give, and for each how clear it is.
struct Cuts {
  bool placed = false;  // seven cuts fit among the changes
  BlockPlan blocks;
  std::array<double, kDirectionCount> margins{};  // [b]: of the cut before block b, b >= 1
  double confidence = 0;
  int reach = 0;  // how far on either side a cut is compared with the changes near it
};

bool Unknown(double change) { return std::isnan(change); }

Cuts FindCuts(const std::vector<double>& changes, int image_count, int frame_count) {
  Cuts result;
  const int m = image_count;
  if (m < kDirectionCount || static_cast<int>(changes.size()) < m - 1) return result;
  // Blocks near m / 8 long: from half of it to half as much again.
  const double expected = static_cast<double>(m) / kDirectionCount;
  const int shortest = std::max(1, static_cast<int>(std::floor(expected / 2)));
  const int longest = std::max(shortest, static_cast<int>(std::ceil(expected * 1.5)));
  const int even = std::max(frame_count, 0) / kDirectionCount;
  // Among cuts of equal changes (a still animation), those nearest the even
  // split win.
  auto penalty = [&](int length) { return 1e-9 * std::abs(length - even); };
  auto change_at = [&](int image) { return changes[static_cast<std::size_t>(image - 1)]; };

  // best[k][i]: the largest sum of cut changes with k blocks over images 0
  // to i - 1; from[k][i] where its last block begins. Only k x shortest to
  // k x longest images can be k blocks.
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  const auto row = static_cast<std::size_t>(m + 1);
  std::vector<double> best(row * (kDirectionCount + 1), kNone);
  std::vector<int> from(row * (kDirectionCount + 1), -1);
  auto at = [&](int k, int i) { return static_cast<std::size_t>(k) * row + static_cast<std::size_t>(i); };
  best[0] = 0;
  for (int k = 1; k <= kDirectionCount; ++k)
    for (int i = k * shortest; i <= std::min(m, k * longest); ++i)
      for (int length = shortest; length <= longest && length <= i; ++length) {
        const int j = i - length;
        const double before = best[at(k - 1, j)];
        if (before == kNone || (j > 0 && Unknown(change_at(j)))) continue;
        const double score = before + (j > 0 ? change_at(j) : 0.0) - penalty(length);
        if (score > best[at(k, i)]) {
          best[at(k, i)] = score;
          from[at(k, i)] = j;
        }
      }
  if (best[at(kDirectionCount, m)] == kNone) return result;
  result.placed = true;
  for (int k = kDirectionCount, i = m; k > 0; --k) {
    const int j = from[at(k, i)];
    result.blocks.starts[static_cast<std::size_t>(k - 1)] = j;
    result.blocks.lengths[static_cast<std::size_t>(k - 1)] = i - j;
    i = j;
  }

  // Each cut against the largest change that is no cut near it: within a
  // block's length on either side, and at least four images, so that blocks
  // of one or two images (whose few inner steps the cuts were chosen around)
  // cannot make pictures without turns look sure.
  const BlockPlan& found = result.blocks;
  std::vector<bool> is_cut(static_cast<std::size_t>(m), false);
  for (int b = 1; b < kDirectionCount; ++b) is_cut[static_cast<std::size_t>(found.starts[static_cast<std::size_t>(b)])] = true;
  result.reach = std::max(4, static_cast<int>(std::lround(expected)));
  double confidence = 1;
  for (int b = 1; b < kDirectionCount; ++b) {
    const int at = found.starts[static_cast<std::size_t>(b)];
    double beside = 0;
    for (int image = std::max(1, at - result.reach); image <= std::min(m - 1, at + result.reach); ++image)
      if (!is_cut[static_cast<std::size_t>(image)] && !Unknown(change_at(image)))
        beside = std::max(beside, change_at(image));
    const double cut = change_at(at);
    const double margin = cut > 0 ? std::clamp(1 - beside / cut, 0.0, 1.0) : 0.0;
    result.margins[static_cast<std::size_t>(b)] = margin;
    confidence = std::min(confidence, margin);
  }
  result.confidence = confidence;
  return result;
}

// What the cuts say: with blocks of one or two images there are as many
// cuts as steps or nearly, and the largest changes may look like turns by
// chance, so nothing is told (directions.h).
Directions DirectionsOf(const Cuts& cuts, int image_count, int frame_count) {
  Directions result;
  result.blocks = EvenBlocks(frame_count);
  if (!cuts.placed) return result;
  result.confidence = cuts.confidence;
  const double expected = static_cast<double>(image_count) / kDirectionCount;
  result.found = expected >= kShortestTold && cuts.confidence >= ConfidenceNeeded(image_count);
  if (result.found) result.blocks = cuts.blocks;
  return result;
}

}  // namespace

BlockPlan EvenBlocks(int frame_count) {
  BlockPlan plan;
  const int d = std::max(frame_count, 0) / kDirectionCount;
  for (int b = 0; b < kDirectionCount; ++b) {
    plan.starts[static_cast<std::size_t>(b)] = b * d;
    plan.lengths[static_cast<std::size_t>(b)] = d;
  }
  return plan;
}

ImageSignature SignatureOf(const platform::TBitmap32& picture, int left, int top, int screen_width,
                           int screen_height) {
  ImageSignature s;
  SampleRaster(SampleGrid(std::max(screen_width, left + picture.Width()),
                          std::max(screen_height, top + picture.Height())),
               picture, left, top, s);
  return s;
}

ImageSignature SignatureOf(const formats::IndexedPixels& picture, int left, int top,
                           int screen_width, int screen_height) {
  ImageSignature s;
  SampleIndices(SampleGrid(std::max(screen_width, left + picture.width),
                           std::max(screen_height, top + picture.height)),
                picture, left, top, Whole(picture.width, picture.height), s);
  return s;
}

namespace {

// The sum of |a[i] - b[i]|, in a form the compiler does several at a time.
template <std::size_t N>
std::uint64_t Distance(const std::array<std::uint32_t, N>& a, const std::array<std::uint32_t, N>& b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < N; ++i) sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return sum;
}

}  // namespace

double SignatureChange(const ImageSignature& a, const ImageSignature& b) {
  const std::uint64_t moved = Distance(a.cells, b.cells);
  const std::uint64_t recoloured = Distance(a.colours, b.colours);
  const double size = std::max(1.0, (static_cast<double>(a.figure) + b.figure) / 2);
  return static_cast<double>(moved + recoloured) / (2 * size);
}

Directions FindDirections(const std::vector<double>& changes, int image_count, int frame_count) {
  return DirectionsOf(FindCuts(changes, image_count, frame_count), image_count, frame_count);
}

// The screen's sampling, and whether the pictures can be looked at.
struct DirectionFinder::Work {
  explicit Work(int width, int height) : grid(width, height) {}
  SampleGrid grid;
  bool failed = false;
};

DirectionFinder::DirectionFinder(const formats::TGIFImage& gif, const BlockPlan& converted) : gif_(gif) {
  const formats::TGIFImages& images = gif.Images();
  image_count_ = images.Count();
  if (image_count_ > 0 && !images.Frames(image_count_ - 1).HasImage()) --image_count_;
  const formats::GifComposer composer(gif);
  width_ = composer.Width();
  height_ = composer.Height();
  const bool within = WithinFindingLimit(width_, height_);
  work_ = std::make_unique<Work>(within ? width_ : 1, within ? height_ : 1);
  const auto count = static_cast<std::size_t>(image_count_);
  covers_.resize(count);
  handed_over_.resize(count);
  signatures_.resize(count);
  seen_.resize(count);
  offered_.resize(count);
  for (int i = 0; i < image_count_; ++i) covers_[static_cast<std::size_t>(i)] = composer.CoversScreen(i);
  auto mark_kept = [&](const BlockPlan& plan, std::vector<std::uint8_t>& marks) {
    for (int block : kKeptBlocks) {
      const auto b = static_cast<std::size_t>(block);
      for (int i = std::max(plan.starts[b], 0); i < plan.starts[b] + plan.lengths[b] && i < image_count_; ++i)
        marks[static_cast<std::size_t>(i)] = 1;
    }
  };
  mark_kept(converted, handed_over_);
  // The first look: the kept blocks of the even split (whether handed over
  // or not, so that a finder handed over nothing looks at the same images),
  // and the images on either side of each turn of the even split.
  std::vector<std::uint8_t> first(count);
  const BlockPlan even = EvenBlocks(images.Count());
  mark_kept(even, first);
  for (int b = 1; b < kDirectionCount; ++b) {
    const int turn = even.starts[static_cast<std::size_t>(b)];
    for (int i = std::max(turn - kFirstLook, 0); i < turn + kFirstLook && i < image_count_; ++i)
      first[static_cast<std::size_t>(i)] = 1;
  }
  looked_at_first_ = handed_over_;
  for (int i = 0; i < image_count_; ++i)
    if (first[static_cast<std::size_t>(i)] && !handed_over_[static_cast<std::size_t>(i)]) {
      first_look_.push_back(i);
      looked_at_first_[static_cast<std::size_t>(i)] = 1;
    }
  if (!within) work_->failed = true;
}

DirectionFinder::~DirectionFinder() = default;

bool DirectionFinder::Signature(int image, formats::GifComposer& composer, formats::IndexedPixels& scratch) {
  const auto at = static_cast<std::size_t>(image);
  formats::FrameDamage damage;
  if (covers_[at] && gif_.Images().Frames(image).DecodeIndices(scratch, damage)) {
    SampleIndices(work_->grid, scratch, 0, 0, Whole(width_, height_), signatures_[at]);
    return true;
  }
  const platform::TBitmap32& picture = composer.Compose(image, damage);
  if (picture.Width() != width_ || picture.Height() != height_) return false;
  SampleRaster(work_->grid, picture, 0, 0, signatures_[at]);
  return true;
}

bool DirectionFinder::Wants(int image) const {
  if (image < 0 || image >= image_count_) return false;
  const auto at = static_cast<std::size_t>(image);
  return handed_over_[at] && covers_[at] && !seen_[at];
}

void DirectionFinder::Add(int image, const formats::IndexedPixels& pixels, const Rect& figure) {
  if (!Wants(image) || pixels.width != width_ || pixels.height != height_) return;
  SampleIndices(work_->grid, pixels, 0, 0, figure, signatures_[static_cast<std::size_t>(image)]);
  seen_[static_cast<std::size_t>(image)] = 1;
}

void DirectionFinder::Add(int image, const platform::TBitmap32& screen_picture) {
  if (image < 0 || image >= image_count_ || !handed_over_[static_cast<std::size_t>(image)] ||
      seen_[static_cast<std::size_t>(image)] || screen_picture.Width() != width_ ||
      screen_picture.Height() != height_)
    return;
  if (!offered_[static_cast<std::size_t>(image)])
    SampleRaster(work_->grid, screen_picture, 0, 0, signatures_[static_cast<std::size_t>(image)]);
  seen_[static_cast<std::size_t>(image)] = 1;
}

void DirectionFinder::Offer(int image, const platform::TBitmap32& screen_picture) {
  if (work_->failed || image < 0 || image >= image_count_) return;
  const auto at = static_cast<std::size_t>(image);
  if (!looked_at_first_[at] || covers_[at] || seen_[at] || offered_[at] || screen_picture.Width() != width_ ||
      screen_picture.Height() != height_)
    return;
  SampleRaster(work_->grid, screen_picture, 0, 0, signatures_[at]);
  offered_[at] = 1;
}

int DirectionFinder::ImagesLookedAt() const {
  return static_cast<int>(std::count(seen_.begin(), seen_.end(), std::uint8_t{1}));
}

Directions DirectionFinder::Finish() {
  const int frame_count = gif_.Images().Count();
  const int m = image_count_;
  const Directions nothing = FindDirections({}, 0, frame_count);
  if (work_->failed) return nothing;
  try {
    formats::GifComposer composer(gif_);
    formats::IndexedPixels scratch;
    auto look_at = [&](int image) {
      const auto at = static_cast<std::size_t>(image);
      if (seen_[at]) return true;
      if (!offered_[at] && !Signature(image, composer, scratch)) return false;
      seen_[at] = 1;
      return true;
    };
    // The images of the first look that were not handed over (those of
    // the blocks no group keeps, and any the conversion could not hand
    // over).
    for (const int i : first_look_)
      if (!look_at(i)) return nothing;
    for (int i = 0; i < m; ++i)
      if (handed_over_[static_cast<std::size_t>(i)] && !look_at(i)) return nothing;
    std::vector<double> changes(static_cast<std::size_t>(std::max(m - 1, 0)));
    for (;;) {
      bool all = true;
      for (int i = 1; i < m; ++i) {
        const auto at = static_cast<std::size_t>(i);
        all = all && seen_[at] && seen_[at - 1];
        changes[at - 1] = seen_[at] && seen_[at - 1]
                              ? SignatureChange(signatures_[at - 1], signatures_[at])
                              : std::numeric_limits<double>::quiet_NaN();
      }
      all = all && (m == 0 || seen_[0]);
      const Cuts cuts = FindCuts(changes, m, frame_count);
      if (all) return DirectionsOf(cuts, m, frame_count);
      // Where a cut is not clear among the images looked at: its whole
      // neighbourhood, the images its margin is measured against. A cut is
      // clear when its margin is enough and the step on either side of it
      // was looked at; a cut at the edge of what was looked at may belong
      // one image further.
      std::vector<int> more;
      const bool can_tell = static_cast<double>(m) / kDirectionCount >= kShortestTold;
      for (int b = 1; cuts.placed && can_tell && b < kDirectionCount; ++b) {
        const int at = cuts.blocks.starts[static_cast<std::size_t>(b)];
        bool clear = cuts.margins[static_cast<std::size_t>(b)] >= ConfidenceNeeded(m);
        for (const int step : {at - 1, at + 1})
          if (step >= 1 && step <= m - 1) clear = clear && !Unknown(changes[static_cast<std::size_t>(step - 1)]);
        if (clear) continue;
        for (int i = std::max(at - cuts.reach - 1, 0); i <= std::min(at + cuts.reach, m - 1); ++i)
          if (!seen_[static_cast<std::size_t>(i)]) more.push_back(i);
      }
      const bool clear = cuts.placed && can_tell && more.empty() && cuts.confidence >= ConfidenceNeeded(m);
      if (clear) return DirectionsOf(cuts, m, frame_count);
      // Nothing nearer would tell (the cuts do not fit among what was looked
      // at, or a cut stays unclear in its whole neighbourhood): every image,
      // so that "not found" is what all of them say.
      if (more.empty())
        for (int i = 0; i < m; ++i)
          if (!seen_[static_cast<std::size_t>(i)]) more.push_back(i);
      std::sort(more.begin(), more.end());
      more.erase(std::unique(more.begin(), more.end()), more.end());
      for (const int i : more)
        if (!look_at(i)) return nothing;
    }
  } catch (const std::exception&) {
    return nothing;
  }
}

Directions FindDirections(const formats::TGIFImage& gif) {
  return DirectionFinder(gif, BlockPlan{}).Finish();
}

std::array<std::vector<int>, 5> FramesOfOtherDirections(const BlockPlan& even, const BlockPlan& found) {
  std::array<std::vector<int>, 5> other;
  for (std::size_t order = 0; order < kKeptBlocks.size(); ++order) {
    const auto block = static_cast<std::size_t>(kKeptBlocks[order]);
    const int start = found.starts[block];
    const int end = start + found.lengths[block];
    for (int n = 0; n < even.lengths[block]; ++n) {
      const int image = even.starts[block] + n;
      if (image < start || image >= end) other[order].push_back(n);
    }
  }
  return other;
}

}  // namespace engine
