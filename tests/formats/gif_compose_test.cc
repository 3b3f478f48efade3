#include "formats/gif_compose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/animation_gif.h"

namespace {

using formats::GifComposer;
using formats::TGIFImage;
using testing_support::AnimationGif;
using testing_support::GifBuilder;
using testing_support::GifImage;
using testing_support::kGifGray;
using testing_support::Optimising;
using testing_support::Picture;

// A figure that walks across the screen and changes colour, so that each
// picture differs from the one before in a part of it only.
std::vector<Picture> Walk(int frames) {
  std::vector<Picture> pictures;
  for (int i = 0; i < frames; ++i) {
    Picture p(24, 16);
    p.Fill(2 + i, 3, 8 + i, 13, 0x204080);
    p.Fill(4 + i, 1, 7 + i, 4, i % 2 ? 0xC08020 : 0x802010);
    p.Fill(20 - i % 3, 10, 22 - i % 3, 14, 0x101010);
    pictures.push_back(p);
  }
  return pictures;
}

std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

void ExpectPicture(const platform::TBitmap32& raster, const Picture& picture, const std::string& what) {
  ASSERT_EQ(raster.Width(), picture.width) << what;
  ASSERT_EQ(raster.Height(), picture.height) << what;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      ASSERT_EQ(raster.PixelS(x, y), Opaque(picture.at(x, y))) << what << " at " << x << ", " << y;
}

// An animation saved optimised in each of the ways editors do it plays as
// the plain one, picture for picture, in any order of asking.
TEST(GifComposer, OptimisedAnimationPlaysAsThePlainOne) {
  const std::vector<Picture> plain = Walk(9);
  struct Case {
    const char* name;
    Optimising how;
  };
  const Case cases[] = {
      {"rectangles, left", {1, false, false}},
      {"rectangles and transparency, left", {1, true, false}},
      {"transparency, unspecified", {0, true, false}},
      {"transparency, background", {2, true, false}},
      {"transparency, previous", {3, true, false}},
      {"rectangles, previous", {3, false, false}},
      {"interlaced parts, background", {2, true, true}},
  };
  for (const Case& c : cases) {
    TGIFImage gif;
    gif.LoadFromBytes(testing_support::OptimisedAnimationGif(plain, c.how));
    ASSERT_EQ(gif.Images().Count(), 9) << c.name;
    GifComposer composer(gif);
    formats::FrameDamage damage;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 0, 5, 1, 6, 8})
      ExpectPicture(composer.Compose(i, damage), plain[static_cast<std::size_t>(i)],
                    std::string(c.name) + ", picture " + std::to_string(i));
    EXPECT_FALSE(damage.Any()) << c.name;
  }
}

// Frames of the whole screen with a transparent index, under each disposal
// of the frame before: what a player shows through the transparent pixels.
TEST(GifComposer, TransparentPixelsShowWhatTheDisposalLeft) {
  // Index 0 gray, 1 red, 2 blue, 3 the transparent one (green in the
  // table, which no player shows).
  const std::vector<std::uint32_t> table = {kGifGray, 0xFF0000, 0x0000FF, 0x00FF00};
  struct Case {
    int disposal;
    std::uint32_t shown;  // where the second frame is transparent
  };
  const Case cases[] = {{0, 0xFF0000}, {1, 0xFF0000}, {2, kGifGray}, {3, kGifGray}, {5, 0xFF0000}};
  for (const Case& c : cases) {
    GifBuilder builder;
    builder.Screen(2, 1, 2).GlobalTable(table);  // the file's background is blue: never used
    builder.GraphicControl(10, -1, c.disposal).Image(GifImage{2, 1, 0, 0, {1, 1}, {}, false, 0});
    builder.GraphicControl(10, 3, 0).Image(GifImage{2, 1, 0, 0, {2, 3}, {}, false, 0});
    builder.Trailer();
    TGIFImage gif;
    gif.LoadFromBytes(builder.Bytes());
    GifComposer composer(gif);
    formats::FrameDamage damage;
    const platform::TBitmap32& second = composer.Compose(1, damage);
    EXPECT_EQ(second.PixelS(0, 0), Opaque(0x0000FF)) << "disposal " << c.disposal;
    EXPECT_EQ(second.PixelS(1, 0), Opaque(c.shown)) << "disposal " << c.disposal;
  }
}

// The screen starts as background gray; an image placed off the corner
// shows on it, and one reaching beyond the screen widens it.
TEST(GifComposer, ImagesAtTheirPlacesOnTheGrayScreen) {
  GifBuilder builder;
  builder.Screen(3, 2).GlobalTable({kGifGray, 0xFF0000});
  builder.Image(GifImage{1, 1, 1, 1, {1}, {}, false, 0});
  builder.Image(GifImage{2, 1, 3, 0, {1, 1}, {}, false, 0});
  builder.Trailer();
  TGIFImage gif;
  gif.LoadFromBytes(builder.Bytes());
  GifComposer composer(gif);
  EXPECT_EQ(composer.Width(), 5);
  EXPECT_EQ(composer.Height(), 2);
  EXPECT_FALSE(composer.CoversScreen(0));
  formats::FrameDamage damage;
  Picture first(5, 2);
  first.at(1, 1) = 0xFF0000;
  ExpectPicture(composer.Compose(0, damage), first, "first");
  Picture second = first;
  second.at(3, 0) = second.at(4, 0) = 0xFF0000;
  ExpectPicture(composer.Compose(1, damage), second, "second");
}

// An image that covers the screen without transparency is its own picture,
// whatever lies below it.
TEST(GifComposer, AnImageCoveringTheScreenIsItself) {
  const std::vector<Picture> plain = Walk(3);
  TGIFImage gif;
  gif.LoadFromBytes(AnimationGif(plain));
  GifComposer composer(gif);
  formats::FrameDamage damage;
  for (int i : {2, 0, 1}) {
    EXPECT_TRUE(composer.CoversScreen(i));
    ExpectPicture(composer.Compose(i, damage), plain[static_cast<std::size_t>(i)], "plain");
  }
}

// The screen stores only the rows its images reached, however large it is
// declared: below them it is gray without memory. Disposals over rows it
// stores and rows it does not put back what a player shows.
TEST(GifComposer, TheScreenStoresTheRowsItsImagesReach) {
  const std::vector<std::uint32_t> table = {kGifGray, 0xFF0000, 0x0000FF, 0x00FF00};
  struct Placed {
    int left, top, width, height, colour, disposal;
  };
  struct Step {
    int index;
    std::vector<std::pair<int, int>> points;  // looked at
    std::vector<std::uint32_t> shown;         // there
    int stored_rows;                          // at most
  };
  struct Case {
    const char* name;
    std::vector<Placed> images;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"previous and background over rows not stored",
       {{1, 1, 2, 1, 1, 3}, {0, 4, 1, 1, 2, 2}, {5, 0, 1, 1, 1, 0}},
       {{0, {{1, 1}, {2, 1}, {0, 4}}, {0xFF0000, 0xFF0000, kGifGray}, 2},
        {1, {{1, 1}, {0, 4}}, {kGifGray, 0x0000FF}, 5},
        {2, {{0, 4}, {5, 0}, {1, 1}}, {kGifGray, 0xFF0000, kGifGray}, 5},
        {0, {{1, 1}, {5, 0}}, {0xFF0000, kGifGray}, 2}}},
      {"previous over a rectangle stored in part",
       {{0, 0, 6, 3, 2, 0}, {0, 2, 2, 3, 1, 3}, {4, 7, 1, 1, 3, 0}},
       {{1, {{0, 2}, {0, 3}, {1, 4}}, {0xFF0000, 0xFF0000, 0xFF0000}, 5},
        {2, {{0, 2}, {0, 3}, {1, 4}, {4, 7}, {5, 1}}, {0x0000FF, kGifGray, kGifGray, 0x00FF00, 0x0000FF}, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifBuilder builder;
    builder.Screen(6, 8).GlobalTable(table);
    for (const Placed& p : c.images)
      builder.GraphicControl(10, -1, p.disposal)
          .Image(GifImage{p.width, p.height, p.left, p.top,
                          std::vector<std::uint8_t>(static_cast<std::size_t>(p.width * p.height),
                                                    static_cast<std::uint8_t>(p.colour)),
                          {}, false, 0});
    builder.Trailer();
    TGIFImage gif;
    gif.LoadFromBytes(builder.Bytes());
    GifComposer composer(gif);
    formats::FrameDamage damage;
    for (const Step& step : c.steps) {
      const platform::TBitmap32& picture = composer.Compose(step.index, damage);
      for (std::size_t k = 0; k < step.points.size(); ++k)
        EXPECT_EQ(picture.PixelS(step.points[k].first, step.points[k].second), Opaque(step.shown[k]))
            << "picture " << step.index << " at " << step.points[k].first << ", " << step.points[k].second;
      EXPECT_LE(picture.StoredRows(), step.stored_rows) << "picture " << step.index;
    }
  }
}

}  // namespace
