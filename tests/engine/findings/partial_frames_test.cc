#include "engine/findings/partial_frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/animation_gif.h"

namespace {

using testing_support::GifBuilder;
using testing_support::GifImage;
using testing_support::kGifGray;

std::vector<engine::PartialImage> Find(const testing_support::GifBytes& bytes) {
  formats::TGIFImage gif;
  gif.LoadFromBytes(bytes);
  return engine::FindPartialFrames(gif);
}

// Full frames with a transparent index under each disposal of the frame
// before: the finding names exactly the frames whose picture differs.
TEST(FindPartialFrames, TransparentPixelsDifferOnlyWhereSomethingShowsThrough) {
  // 0 gray, 1 red, 2 blue; the second frame's transparent index is 0, the
  // gray itself, or 1, the red.
  struct Case {
    int disposal;
    int transparent;
    bool differs;
  };
  const Case cases[] = {
      {1, 1, false},  // red shows through where the frame is red anyway
      {1, 0, true},   // red shows through where the frame is gray
      {0, 0, true},
      {2, 0, false},  // cleared to gray: gray shows through gray
      {2, 1, true},   // gray shows through red
      {3, 0, false},  // put back to the gray before the first frame
  };
  for (const Case& c : cases) {
    GifBuilder builder;
    builder.Screen(3, 1).GlobalTable({kGifGray, 0xFF0000, 0x0000FF});
    builder.GraphicControl(10, -1, c.disposal).Image(GifImage{3, 1, 0, 0, {1, 1, 1}, {}, false, 0});
    builder.GraphicControl(10, c.transparent).Image(GifImage{3, 1, 0, 0, {2, 1, 0}, {}, false, 0});
    builder.Trailer();
    const auto found = Find(builder.Bytes());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_FALSE(found[0].differs) << "disposal " << c.disposal;
    EXPECT_FALSE(found[0].looked_at);  // it covers the screen: the image alone
    EXPECT_TRUE(found[1].looked_at);
    EXPECT_EQ(found[1].differs, c.differs) << "disposal " << c.disposal << ", transparent " << c.transparent;
  }
}

// An image smaller than the screen: alone on gray it shows as itself, and
// its figure at its own edge is not at the screen's border.
TEST(FindPartialFrames, AnImageOnGrayShowsAsItself) {
  GifBuilder builder;
  builder.Screen(6, 4).GlobalTable({kGifGray, 0xFF0000});
  builder.GraphicControl(10, -1, 2).Image(GifImage{2, 2, 2, 1, {1, 1, 1, 1}, {}, false, 0});
  builder.GraphicControl(10, -1, 1).Image(GifImage{2, 2, 4, 2, {1, 1, 1, 1}, {}, false, 0});
  builder.Image(GifImage{1, 1, 0, 0, {0}, {}, false, 0});
  builder.Trailer();
  const auto found = Find(builder.Bytes());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_FALSE(found[0].differs);
  EXPECT_FALSE(found[0].figure_at_border);
  EXPECT_FALSE(found[1].differs);  // the first was cleared
  EXPECT_TRUE(found[1].figure_at_border);  // it reaches the right and bottom edges
  EXPECT_TRUE(found[2].differs);  // the second frame stays beside it
}

// An optimised animation: every image after the first is a fragment.
TEST(FindPartialFrames, AnOptimisedAnimationIsFragments) {
  std::vector<testing_support::Picture> pictures;
  for (int i = 0; i < 4; ++i)
    pictures.push_back(testing_support::Picture(10, 6).Fill(1 + i, 1, 4 + i, 5, 0x336699));
  const auto found = Find(testing_support::OptimisedAnimationGif(pictures, {1, true, false}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_FALSE(found[0].differs);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(found[i].differs) << i;
  EXPECT_TRUE(Find(testing_support::AnimationGif(pictures)) == std::vector<engine::PartialImage>(4));
}

}  // namespace
