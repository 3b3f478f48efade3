#include "engine/findings/directions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <thread>

#include "engine/convert_animation.h"
#include "engine/findings/picture_limit.h"
#include "engine/frame_passes.h"

namespace engine {
namespace {

using platform::TColor32;

bool IsBackgroundColour(TColor32 p) { return p == kBackgroundGray || p == kGray173; }

int ColourBin(TColor32 p) {
  return static_cast<int>(((p >> 22) & 0x3) << 4 | ((p >> 14) & 0x3) << 2 | ((p >> 6) & 0x3));
}

// Which cell each column and each row of the screen falls in.
std::vector<int> CellOf(int screen_size) {
  const int size = std::max(screen_size, 1);
  std::vector<int> cells(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    cells[static_cast<std::size_t>(i)] =
        static_cast<int>(static_cast<long long>(i) * kSignatureGrid / size);
  return cells;
}

// Every stride-th pixel of every stride-th row, on the screen's grid: a
// cell of a 200 x 200 screen still holds some ten of them, and the
// signature costs a sixteenth of a look at every pixel.
int SampleStride(int screen_width, int screen_height) {
  return std::max(1, std::min(screen_width, screen_height) / (3 * kSignatureGrid));
}

// The signature of width x height pixels at (left, top), where row(y) gives
// a row and bin(p) a pixel's colour bin or -1 for background.
template <class Row, class Bin>
ImageSignature Signature(int width, int height, int left, int top, int screen_width,
                         int screen_height, Row row_at, Bin bin) {
  ImageSignature s;
  const int full_width = std::max(screen_width, left + width);
  const int full_height = std::max(screen_height, top + height);
  const std::vector<int> columns = CellOf(full_width);
  const std::vector<int> rows = CellOf(full_height);
  const int stride = SampleStride(full_width, full_height);
  const int first_x = (stride - left % stride) % stride;
  const int first_y = (stride - top % stride) % stride;
  for (int y = first_y; y < height; y += stride) {
    const auto* row = row_at(y);
    std::uint32_t* cells = s.cells.data() + rows[static_cast<std::size_t>(top + y)] * kSignatureGrid;
    const int* column = columns.data() + left;
    for (int x = first_x; x < width; x += stride) {
      const int b = bin(row[x]);
      if (b < 0) continue;
      ++cells[column[x]];
      ++s.colours[static_cast<std::size_t>(b)];
      ++s.figure;
    }
  }
  return s;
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
  return Signature(
      picture.Width(), picture.Height(), left, top, screen_width, screen_height,
      [&](int y) { return picture.ScanLine(y); },
      [](TColor32 p) { return IsBackgroundColour(p) ? -1 : ColourBin(p); });
}

ImageSignature SignatureOf(const formats::IndexedPixels& picture, int left, int top,
                           int screen_width, int screen_height) {
  // Once per index rather than once per pixel.
  std::array<int, 256> bins;
  for (std::size_t i = 0; i < bins.size(); ++i)
    bins[i] = IsBackgroundColour(picture.colours[i]) ? -1 : ColourBin(picture.colours[i]);
  return Signature(
      picture.width, picture.height, left, top, screen_width, screen_height,
      [&](int y) { return picture.Row(y); }, [&](std::uint8_t index) { return bins[index]; });
}

double SignatureChange(const ImageSignature& a, const ImageSignature& b) {
  long long moved = 0;
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    moved += std::llabs(static_cast<long long>(a.cells[i]) - static_cast<long long>(b.cells[i]));
  long long recoloured = 0;
  for (std::size_t i = 0; i < a.colours.size(); ++i)
    recoloured += std::llabs(static_cast<long long>(a.colours[i]) - static_cast<long long>(b.colours[i]));
  const double size = std::max(1.0, (static_cast<double>(a.figure) + b.figure) / 2);
  return static_cast<double>(moved + recoloured) / (2 * size);
}

Directions FindDirections(const std::vector<double>& changes, int image_count, int frame_count) {
  Directions result;
  result.blocks = EvenBlocks(frame_count);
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
  // to i - 1; from[k][i] where its last block begins.
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  std::vector<std::vector<double>> best(kDirectionCount + 1,
                                        std::vector<double>(static_cast<std::size_t>(m + 1), kNone));
  std::vector<std::vector<int>> from(kDirectionCount + 1, std::vector<int>(static_cast<std::size_t>(m + 1), -1));
  best[0][0] = 0;
  for (int k = 1; k <= kDirectionCount; ++k)
    for (int i = 1; i <= m; ++i)
      for (int length = shortest; length <= longest && length <= i; ++length) {
        const int j = i - length;
        const double before = best[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j)];
        if (before == kNone) continue;
        const double score = before + (j > 0 ? change_at(j) : 0.0) - penalty(length);
        if (score > best[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]) {
          best[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = score;
          from[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = j;
        }
      }
  if (best[kDirectionCount][static_cast<std::size_t>(m)] == kNone) return result;
  BlockPlan found;
  for (int k = kDirectionCount, i = m; k > 0; --k) {
    const int j = from[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
    found.starts[static_cast<std::size_t>(k - 1)] = j;
    found.lengths[static_cast<std::size_t>(k - 1)] = i - j;
    i = j;
  }

  // Each cut against the largest change that is no cut near it: within a
  // block's length on either side, and at least four images, so that blocks
  // of one or two images (whose few inner steps the cuts were chosen around)
  // cannot make pictures without turns look sure.
  std::vector<bool> is_cut(static_cast<std::size_t>(m), false);
  for (int b = 1; b < kDirectionCount; ++b) is_cut[static_cast<std::size_t>(found.starts[static_cast<std::size_t>(b)])] = true;
  const int reach = std::max(4, static_cast<int>(std::lround(expected)));
  double confidence = 1;
  for (int b = 1; b < kDirectionCount; ++b) {
    const int at = found.starts[static_cast<std::size_t>(b)];
    double beside = 0;
    for (int image = std::max(1, at - reach); image <= std::min(m - 1, at + reach); ++image)
      if (!is_cut[static_cast<std::size_t>(image)]) beside = std::max(beside, change_at(image));
    const double cut = change_at(at);
    const double margin = cut > 0 ? std::clamp(1 - beside / cut, 0.0, 1.0) : 0.0;
    confidence = std::min(confidence, margin);
  }
  result.confidence = confidence;
  // With blocks of one or two images there are as many cuts as steps, and
  // the largest changes always look like turns: nothing can be told.
  result.found = expected >= kShortestTold && confidence >= kDirectionsConfidence;
  if (result.found) result.blocks = found;
  return result;
}

// The thread that takes the images the conversion does not keep.
struct DirectionFinder::Work {
  std::atomic<bool> stop{false};
  bool failed = false;  // read only after the join
  std::thread thread;
};

DirectionFinder::DirectionFinder(const formats::TGIFImage& gif, const BlockPlan& converted)
    : gif_(gif), work_(std::make_unique<Work>()) {
  const formats::TGIFImages& images = gif.Images();
  image_count_ = images.Count();
  if (image_count_ > 0 && !images.Frames(image_count_ - 1).HasImage()) --image_count_;
  const formats::GifComposer composer(gif);
  width_ = composer.Width();
  height_ = composer.Height();
  const auto count = static_cast<std::size_t>(image_count_);
  covers_.resize(count);
  handed_over_.resize(count);
  signatures_.resize(count);
  seen_.resize(count);
  for (int i = 0; i < image_count_; ++i) covers_[static_cast<std::size_t>(i)] = composer.CoversScreen(i);
  for (int block : kKeptBlocks) {
    const auto b = static_cast<std::size_t>(block);
    for (int i = converted.starts[b]; i < converted.starts[b] + converted.lengths[b] && i < image_count_; ++i)
      handed_over_[static_cast<std::size_t>(i)] = 1;
  }
  if (!WithinFindingLimit(width_, height_)) {
    work_->failed = true;
    return;
  }
  work_->thread = std::thread([this] {
    try {
      formats::GifComposer own(gif_);
      formats::IndexedPixels scratch;
      for (int i = 0; i < image_count_ && !work_->stop; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (handed_over_[at]) continue;
        if (!Signature(gif_, i, covers_[at] != 0, width_, height_, own, scratch, signatures_[at])) {
          work_->failed = true;
          return;
        }
        seen_[at] = 1;
      }
    } catch (const std::exception&) {
      work_->failed = true;
    }
  });
}

DirectionFinder::~DirectionFinder() {
  work_->stop = true;
  if (work_->thread.joinable()) work_->thread.join();
}

bool DirectionFinder::Signature(const formats::TGIFImage& gif, int image, bool covers, int width,
                                int height, formats::GifComposer& composer,
                                formats::IndexedPixels& scratch, ImageSignature& signature) {
  formats::FrameDamage damage;
  if (covers && gif.Images().Frames(image).DecodeIndices(scratch, damage)) {
    signature = SignatureOf(scratch, 0, 0, width, height);
    return true;
  }
  const platform::TBitmap32& picture = composer.Compose(image, damage);
  if (picture.Width() != width || picture.Height() != height) return false;
  signature = SignatureOf(picture, 0, 0, width, height);
  return true;
}

bool DirectionFinder::Wants(int image) const {
  if (image < 0 || image >= image_count_) return false;
  const auto at = static_cast<std::size_t>(image);
  return handed_over_[at] && covers_[at] && !seen_[at];
}

void DirectionFinder::Take(int image, const ImageSignature& signature) {
  signatures_[static_cast<std::size_t>(image)] = signature;
  seen_[static_cast<std::size_t>(image)] = 1;
}

void DirectionFinder::Add(int image, const formats::IndexedPixels& pixels) {
  if (!Wants(image) || pixels.width != width_ || pixels.height != height_) return;
  Take(image, SignatureOf(pixels, 0, 0, width_, height_));
}

void DirectionFinder::Add(int image, const platform::TBitmap32& screen_picture) {
  if (image < 0 || image >= image_count_ || !handed_over_[static_cast<std::size_t>(image)] ||
      seen_[static_cast<std::size_t>(image)] || screen_picture.Width() != width_ ||
      screen_picture.Height() != height_)
    return;
  Take(image, SignatureOf(screen_picture, 0, 0, width_, height_));
}

Directions DirectionFinder::Finish() {
  if (work_->thread.joinable()) work_->thread.join();
  const int frame_count = gif_.Images().Count();
  if (work_->failed) return FindDirections({}, 0, frame_count);
  try {
    formats::GifComposer composer(gif_);
    formats::IndexedPixels scratch;
    for (int i = 0; i < image_count_; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (seen_[at]) continue;
      if (!Signature(gif_, i, covers_[at] != 0, width_, height_, composer, scratch, signatures_[at]))
        return FindDirections({}, 0, frame_count);
      seen_[at] = 1;
    }
  } catch (const std::exception&) {
    return FindDirections({}, 0, frame_count);
  }
  std::vector<double> changes;
  for (int i = 1; i < image_count_; ++i)
    changes.push_back(SignatureChange(signatures_[static_cast<std::size_t>(i - 1)],
                                      signatures_[static_cast<std::size_t>(i)]));
  return FindDirections(changes, image_count_, frame_count);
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
