// Where each direction block begins, read from the pictures. The conversion
// takes the even split (block b from image b x D, D = N div 8), which is
// right only when every direction has exactly D frames; a direction drawn a
// frame short or long shifts every block after it. The figure visibly turns
// between two directions, so the pictures themselves say where the blocks
// begin: each image is reduced to a small signature (where its figure lies
// on a coarse grid of the screen, and which colours it has), the change
// between consecutive images is measured, and the seven cuts are the
// largest changes that leave every block near N / 8 images long.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/frame_passes.h"
#include "formats/gif_compose.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace engine {

inline constexpr int kDirectionCount = 8;

// Eight blocks of consecutive images: where each begins and how many
// images it has.
struct BlockPlan {
  std::array<int, kDirectionCount> starts{};
  std::array<int, kDirectionCount> lengths{};
  bool operator==(const BlockPlan&) const = default;
};

// The split the conversion makes of frame_count frames: block b from b x D,
// D long.
BlockPlan EvenBlocks(int frame_count);

// An image reduced to what tells directions apart: its figure pixels (any
// colour but the two background grays) counted per cell of a grid laid over
// the screen, and per coarse colour.
inline constexpr int kSignatureGrid = 16;  // cells per side
inline constexpr int kSignatureColours = 64;  // 4 levels of red, green and blue
struct ImageSignature {
  std::array<std::uint32_t, kSignatureGrid * kSignatureGrid> cells{};
  std::array<std::uint32_t, kSignatureColours> colours{};
  std::uint32_t figure = 0;
};

// The signature of a picture lying at (left, top) on a screen of
// screen_width x screen_height.
ImageSignature SignatureOf(const platform::TBitmap32& picture, int left, int top, int screen_width,
                           int screen_height);
ImageSignature SignatureOf(const formats::IndexedPixels& picture, int left, int top,
                           int screen_width, int screen_height);

// How much the figure changed from one image to the next: the pixels that
// moved between cells plus those that changed colour, over the figure's
// size; 0 for two equal images, up to 2.
double SignatureChange(const ImageSignature& a, const ImageSignature& b);

// What the pictures say.
//
// confidence: for each of the seven cuts, how far its change stands above
// the largest change between consecutive images near it that is no cut
// (within a block's length on either side, at least four images), as
// 1 - that / cut (0 when the cut is no larger); the smallest of the seven.
// 0.5 means every turn changes the figure at least twice as much as any
// step of the figure near it.
//
// found: confidence at least ConfidenceNeeded, in blocks of at least
// kShortestTold images on average: eight directions of three with one of
// them a frame short. Blocks of two cannot be told: on the tests' rendered
// creatures of two images a direction the cuts stand out by 0.392 to
// 0.569, but sixteen images that have nothing in common (the sample
// walk.gif, random blocks drawn over each other) reach 0.489 by chance,
// among as few steps as cuts. Blocks of fewer than kShortBlocks images on
// average need kShortConfidence: a cut is measured against fewer steps
// there, and a figure that never turns, whose cycle makes one step larger
// than the others, reaches a confidence of 0.204 on the tests' creatures
// of three images a direction (against at least 0.299 where they turn).
// Without it, blocks is the even split, as the conversion uses it.
inline constexpr double kDirectionsConfidence = 0.2;
inline constexpr double kShortestTold = 23.0 / 8;
inline constexpr double kShortBlocks = 4;
inline constexpr double kShortConfidence = 0.25;
constexpr double ConfidenceNeeded(int image_count) {
  return image_count < kShortBlocks * 8 ? kShortConfidence : kDirectionsConfidence;
}
struct Directions {
  bool found = false;
  double confidence = 0;
  BlockPlan blocks;
};

// The cuts among the changes between consecutive images: changes[i - 1]
// is the change from image i - 1 to image i, for images_count images.
// frame_count (the reader's N, which may count an item without an image
// after the last image) gives the even split. A change that is NaN was not
// looked at: no cut lies there, and it counts for no cut's confidence.
Directions FindDirections(const std::vector<double>& changes, int image_count, int frame_count);

// How many images on either side of each turn of the even split the finder
// looks at first, in the blocks the conversion does not keep.
inline constexpr int kFirstLook = 2;

// The same from the GIF's images, as they are met: each image's signature
// taken from the picture it shows when the GIF plays (the image alone for
// an image that covers the screen). The conversion hands over the images of
// the blocks it converts, which it decodes anyway; the finder decodes the
// others it looks at when the conversion is done with the slot. (A thread
// of their own, decoding them meanwhile, cost more processor time than it
// saved waiting where the cores are busy, for ten images a slot.)
//
// Decoding an image the conversion never reads costs about as much as
// converting a kept one, so the finder does not decode all of them: it
// looks at every image of the kept blocks of the even split, and in the
// other blocks first at the kFirstLook images on either side of each turn
// of the even split, where a direction a frame or two short or long puts
// its turn. Where a cut then is not clear (its margin below
// ConfidenceNeeded, or a step beside it not looked at), the finder
// looks at the whole neighbourhood the confidence compares it with, and
// finds the cuts again; where that is not enough, or the cuts cannot be
// placed among the changes looked at, at every image. So "not found" is
// always what every image says; "found" means that every cut is clear
// among the images looked at, whose confidence may then stand above that
// of every image (the steps not looked at lie in the middle of blocks no
// output group holds). A finder handed over nothing looks at the same
// images, so that it finds what the conversion's finder finds.
class DirectionFinder {
 public:
  // The GIF must outlive the finder. The kept blocks of `converted` are the
  // images the conversion will hand over.
  DirectionFinder(const formats::TGIFImage& gif, const BlockPlan& converted);
  ~DirectionFinder();
  DirectionFinder(const DirectionFinder&) = delete;
  DirectionFinder& operator=(const DirectionFinder&) = delete;

  // Image `image` as the conversion has it: its indices, or its picture on
  // the screen (the image alone when it covers the screen, or the picture
  // composed on the screen). Pictures of another size are left to Finish.
  // `figure` holds every pixel of the indices that is not background gray
  // (the crop box, or more): the rest is not looked at.
  void Add(int image, const formats::IndexedPixels& pixels, const Rect& figure);
  void Add(int image, const formats::IndexedPixels& pixels) {
    Add(image, pixels, Rect{0, 0, pixels.width, pixels.height});
  }
  void Add(int image, const platform::TBitmap32& screen_picture);
  // Whether Add wants the image alone: one that covers the screen, of the
  // converted blocks, not handed over yet.
  bool Wants(int image) const;
  // The picture image `image` shows when the GIF plays, composed by another
  // finding (one that does not cover the screen): kept when the finder will
  // look at the image (those of the first look and the handed over ones),
  // so that it need not compose it again. It changes neither which images
  // are looked at nor what is found.
  void Offer(int image, const platform::TBitmap32& screen_picture);

  // Every image of the first look still missing is decoded (and composed
  // where it does not cover the screen), the cuts are found, and more
  // images looked at where they are not clear. A frame that
  // cannot be decoded here, or pictures beyond the findings' limit, give
  // the even split, not found: a finding never fails the conversion.
  Directions Finish();

  // How many images the finder looked at (after Finish).
  int ImagesLookedAt() const;

 private:
  struct Work;  // the screen's sampling
  const formats::TGIFImage& gif_;
  int image_count_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> covers_;
  std::vector<std::uint8_t> handed_over_;  // the images Add expects
  std::vector<int> first_look_;  // the images looked at first that are not handed over
  std::vector<std::uint8_t> looked_at_first_;  // [i]: in first_look_ or handed over
  // Each image's signature, and whether it was taken.
  std::vector<ImageSignature> signatures_;
  std::vector<std::uint8_t> seen_;
  std::vector<std::uint8_t> offered_;  // signatures_ holds it, from Offer
  std::unique_ptr<Work> work_;
  // Decodes (or composes) the image into its signature; false when it
  // cannot be had.
  bool Signature(int image, formats::GifComposer& composer, formats::IndexedPixels& scratch);
};

// All at once: a finder handed over nothing.
Directions FindDirections(const formats::TGIFImage& gif);

// For each kept direction in the order of the output groups: the frame
// numbers of the group under the even split whose images the found blocks
// give to another direction.
std::array<std::vector<int>, 5> FramesOfOtherDirections(const BlockPlan& even, const BlockPlan& found);

}  // namespace engine
