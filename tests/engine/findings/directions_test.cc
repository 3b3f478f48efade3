#include "engine/findings/directions.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/animation_gif.h"
#include "support/creature_art.h"

namespace {

using engine::BlockPlan;
using engine::Directions;
using engine::FindDirections;
using testing_support::Picture;

std::vector<Picture> Animation(const std::vector<int>& lengths, int motion = 2, bool turns = true) {
  return testing_support::TurningAnimation(lengths, motion, turns);
}

Directions Find(const std::vector<Picture>& frames) {
  formats::TGIFImage gif;
  gif.LoadFromBytes(testing_support::AnimationGif(frames));
  return FindDirections(gif);
}

BlockPlan Plan(const std::vector<int>& lengths) {
  BlockPlan plan;
  int start = 0;
  for (std::size_t b = 0; b < 8; ++b) {
    plan.starts[b] = start;
    plan.lengths[b] = lengths[b];
    start += lengths[b];
  }
  return plan;
}

// The pictures say where each direction begins, whether or not the count
// is a multiple of 8.
TEST(FindDirections, FindsWhereTheFigureTurns) {
  struct Case {
    const char* name;
    std::vector<int> lengths;
    int motion;
  };
  const Case cases[] = {
      {"even blocks of 5", {5, 5, 5, 5, 5, 5, 5, 5}, 2},
      {"direction 3 short, 6 long (40 images)", {5, 5, 5, 4, 5, 5, 6, 5}, 2},
      {"the first short, the last long", {4, 5, 5, 5, 5, 5, 5, 6}, 2},
      {"the first long, the last short", {6, 5, 5, 5, 5, 5, 5, 4}, 2},
      {"direction 2 short (39 images)", {5, 5, 4, 5, 5, 5, 5, 5}, 2},
      {"direction 5 long (41 images)", {5, 5, 5, 5, 5, 6, 5, 5}, 2},
      {"little motion", {6, 6, 6, 5, 6, 7, 6, 6}, 1},
      {"a still figure", {4, 4, 4, 4, 5, 3, 4, 4}, 0},
  };
  for (const Case& c : cases) {
    const Directions found = Find(Animation(c.lengths, c.motion));
    EXPECT_TRUE(found.found) << c.name << ", confidence " << found.confidence;
    EXPECT_GE(found.confidence, engine::kDirectionsConfidence) << c.name;
    EXPECT_EQ(found.blocks, Plan(c.lengths)) << c.name;
  }
}

// A figure that never turns: no clear cut, and the even split stands.
TEST(FindDirections, PicturesWithoutTurnsFindNothing) {
  for (const int motion : {2, 0}) {
    const Directions found = Find(Animation({5, 5, 5, 4, 5, 5, 6, 5}, motion, false));
    EXPECT_FALSE(found.found) << "motion " << motion << ", confidence " << found.confidence;
    EXPECT_EQ(found.blocks, engine::EvenBlocks(40));
  }
}

// The cuts from the changes alone, against hand-made numbers.
TEST(FindDirections, CutsAreTheLargestChangesNearTheEvenLength) {
  // 24 images: steps of 0.1, turns of 1.0 before images 3, 6, 10, 13, 16,
  // 19 and 21 (direction 2 one long, direction 6 one short).
  std::vector<double> changes(23, 0.1);
  for (int cut : {3, 6, 10, 13, 16, 19, 21}) changes[static_cast<std::size_t>(cut - 1)] = 1.0;
  Directions found = FindDirections(changes, 24, 24);
  EXPECT_TRUE(found.found);
  EXPECT_DOUBLE_EQ(found.confidence, 0.9);
  EXPECT_EQ(found.blocks, Plan({3, 3, 4, 3, 3, 3, 2, 3}));

  // A step as large as a turn leaves the pictures unclear.
  changes[7] = 1.0;
  found = FindDirections(changes, 24, 24);
  EXPECT_FALSE(found.found);
  EXPECT_EQ(found.blocks, engine::EvenBlocks(24));

  // Fewer than 8 images, or blocks too short to tell (two images a
  // direction), say nothing.
  EXPECT_FALSE(FindDirections(std::vector<double>(6, 1.0), 7, 7).found);
  std::vector<double> pairs(15, 0.1);
  for (int cut = 2; cut < 16; cut += 2) pairs[static_cast<std::size_t>(cut - 1)] = 1.0;
  EXPECT_FALSE(FindDirections(pairs, 16, 16).found);
}

// Short actions (get hit, alert, death) of the art generator's rendered
// creatures: three images a direction, one direction a frame short or
// long, found where they turn; the same creature facing one way through a
// cycle of as many images (whose last step may stand out like a turn) is
// never found, nor are two images a direction (directions.h).
TEST(FindDirections, ShortActionsOfRenderedCreatures) {
  const std::vector<std::vector<int>> turning = {
      {2, 3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3, 4}, {3, 3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 2, 3, 3}};
  const std::vector<std::vector<int>> facing_one_way = {{2, 2, 2, 2, 2, 2, 2, 2}, {2, 3, 3, 3, 3, 3, 3, 3},
                                                        {3, 3, 3, 3, 3, 3, 3, 4}};
  auto find = [](const std::vector<testing_support::RenderedFigure>& renders) {
    formats::TGIFImage gif;
    gif.LoadFromBytes(testing_support::FigureGif(renders));
    return FindDirections(gif);
  };
  for (int creature = 0; creature < testing_support::kArtCreatures; ++creature) {
    SCOPED_TRACE(testing_support::ArtCreatureName(creature));
    for (const std::vector<int>& lengths : turning) {
      const Directions found = find(testing_support::TurningAction(creature, lengths));
      EXPECT_TRUE(found.found) << std::accumulate(lengths.begin(), lengths.end(), 0) << " images, confidence "
                               << found.confidence;
      EXPECT_EQ(found.blocks, Plan(lengths));
    }
    EXPECT_FALSE(find(testing_support::TurningAction(creature, std::vector<int>(8, 2))).found);
    for (const std::vector<int>& lengths : facing_one_way)
      for (const int facing : {0, 5}) {
        std::vector<testing_support::RenderedFigure> renders;
        for (const int n : lengths)
          for (int image = 0; image < n; ++image)
            renders.push_back(testing_support::RenderFigure(testing_support::TurningCreature(creature, facing, image, n)));
        const Directions found = find(renders);
        EXPECT_FALSE(found.found) << "facing " << facing << ", confidence " << found.confidence;
      }
  }
  // Images that have nothing in common, blocks of figure in random places,
  // sizes and colours: among so few steps, seven changes may stand out by
  // chance.
  for (const int count : {15, 16, 17, 23, 24, 25}) {
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(count);
    auto below = [&](int n) {
      state = state * 1664525u + 1013904223u;
      return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    };
    std::vector<Picture> frames;
    for (int i = 0; i < count; ++i) {
      Picture p(40, 30);
      const int w = 1 + below(40), h = 1 + below(30), left = below(41 - w), top = below(31 - h);
      p.Fill(left, top, left + w, top + h, 0x102030u + static_cast<std::uint32_t>(below(200)) * 0x010305u);
      frames.push_back(p);
    }
    const Directions found = Find(frames);
    EXPECT_FALSE(found.found) << count << " images, confidence " << found.confidence;
  }
}

TEST(FindDirections, FramesOfOtherDirections) {
  // 40 images, direction 3 a frame short and 6 a frame long: under the
  // even split, group 0 (block 4) ends with the first image of direction 5
  // and group 2 (block 5) with the first of direction 6.
  const auto other = engine::FramesOfOtherDirections(engine::EvenBlocks(40), Plan({5, 5, 5, 4, 5, 5, 6, 5}));
  EXPECT_EQ(other[0], std::vector<int>{4});
  EXPECT_EQ(other[1], std::vector<int>{});
  EXPECT_EQ(other[2], std::vector<int>{4});
  EXPECT_EQ(other[3], std::vector<int>{});
  EXPECT_EQ(other[4], std::vector<int>{});
}

// The images the conversion hands over give the same answer as the
// finder's own decoding of them.
TEST(DirectionFinder, HandedOverImagesCountAsDecoded) {
  const std::vector<Picture> frames = Animation({5, 5, 5, 4, 5, 5, 6, 5});
  formats::TGIFImage gif;
  gif.LoadFromBytes(testing_support::AnimationGif(frames));
  const BlockPlan even = engine::EvenBlocks(40);
  engine::DirectionFinder finder(gif, even);
  formats::IndexedPixels pixels;
  formats::FrameDamage damage;
  for (int block : {4, 0, 5, 1, 6})
    for (int n = 0; n < 5; ++n) {
      const int image = block * 5 + n;
      EXPECT_TRUE(finder.Wants(image));
      ASSERT_TRUE(gif.Images().Frames(image).DecodeIndices(pixels, damage));
      finder.Add(image, pixels);
      EXPECT_FALSE(finder.Wants(image));
    }
  EXPECT_FALSE(finder.Wants(10));  // block 2: the finder's own
  const Directions found = finder.Finish();
  const Directions alone = FindDirections(gif);
  EXPECT_EQ(found.found, alone.found);
  EXPECT_DOUBLE_EQ(found.confidence, alone.confidence);
  EXPECT_EQ(found.blocks, alone.blocks);
}

// What a look at every image says: the signature of each, the changes
// between them, the cuts.
Directions FromEveryImage(const formats::TGIFImage& gif) {
  std::vector<engine::ImageSignature> signatures;
  formats::IndexedPixels pixels;
  formats::FrameDamage damage;
  for (int i = 0; i < gif.Images().Count(); ++i) {
    EXPECT_TRUE(gif.Images().Frames(i).DecodeIndices(pixels, damage));
    signatures.push_back(engine::SignatureOf(pixels, 0, 0, pixels.width, pixels.height));
  }
  std::vector<double> changes;
  for (std::size_t i = 1; i < signatures.size(); ++i)
    changes.push_back(engine::SignatureChange(signatures[i - 1], signatures[i]));
  return FindDirections(changes, static_cast<int>(signatures.size()), gif.Images().Count());
}

// The finder looks at the images no group keeps only near the turns of the
// even split, and further only where a cut is not clear there: it finds
// what every image says, and where the pictures show no turn it looks at
// every one of them before it says so.
TEST(DirectionFinder, LooksFurtherOnlyWhereACutIsNotClear) {
  struct Case {
    const char* name;
    std::vector<int> lengths;
    bool turns;
    int looked_at;  // of the 40 images
  };
  const Case cases[] = {
      // Kept blocks 0, 1, 4, 5 and 6 (25 images), and two images either
      // side of the turns at 10, 15, 20 and 35 in the others: not 12, 17,
      // 37, 38 and 39.
      {"even blocks of 5", {5, 5, 5, 5, 5, 5, 5, 5}, true, 35},
      {"directions 4 and 5 short, 6 and 7 long", {5, 5, 5, 5, 4, 4, 6, 6}, true, 35},
      // The turn at 19: the step before it (from 17) not looked at first,
      // then its neighbourhood, 13 to 24.
      {"direction 3 short, 6 long", {5, 5, 5, 4, 5, 5, 6, 5}, true, 36},
      // The turn at 13: the change that makes it (from 12) not looked at
      // first.
      {"direction 2 two short, 3 two long", {5, 5, 3, 7, 5, 5, 5, 5}, true, 37},
      {"no turns", {5, 5, 5, 4, 5, 5, 6, 5}, false, 40},
  };
  for (const Case& c : cases) {
    formats::TGIFImage gif;
    gif.LoadFromBytes(testing_support::AnimationGif(Animation(c.lengths, 2, c.turns)));
    engine::DirectionFinder finder(gif, BlockPlan{});
    const Directions found = finder.Finish();
    const Directions every = FromEveryImage(gif);
    EXPECT_EQ(found.found, c.turns) << c.name;
    EXPECT_EQ(found.found, every.found) << c.name;
    EXPECT_EQ(found.blocks, every.blocks) << c.name;
    if (c.turns) {
      EXPECT_EQ(found.blocks, Plan(c.lengths)) << c.name;
    }
    // Found, the confidence may only be higher among fewer steps; not
    // found, it is every image's.
    if (found.found) {
      EXPECT_GE(found.confidence, every.confidence) << c.name;
    } else {
      EXPECT_DOUBLE_EQ(found.confidence, every.confidence) << c.name;
    }
    EXPECT_EQ(finder.ImagesLookedAt(), c.looked_at) << c.name;
  }
}

// An image's signature is the same from its indices as from its raster,
// where the screen is sampled sparsely and the image lies off its corner.
TEST(FindDirections, IndicesAndRasterGiveOneSignature) {
  Picture picture(130, 110);
  picture.Fill(20, 10, 70, 90, 0x806040).Fill(30, 5, 41, 16, 0x2050A0).Fill(60, 95, 120, 104, 0xADADAD);
  picture.Fill(100, 20, 103, 23, 0xFFFFFF);
  formats::TGIFImage gif;
  gif.LoadFromBytes(testing_support::AnimationGif({picture}));
  formats::IndexedPixels indices;
  formats::FrameDamage damage;
  ASSERT_TRUE(gif.Images().Frames(0).DecodeIndices(indices, damage));
  platform::TBitmap32 raster;
  gif.Images().Frames(0).AssignTo(raster, damage);
  for (const auto& [left, top] : {std::pair{0, 0}, std::pair{3, 5}, std::pair{101, 7}}) {
    const engine::ImageSignature a = engine::SignatureOf(indices, left, top, 240, 200);
    const engine::ImageSignature b = engine::SignatureOf(raster, left, top, 240, 200);
    EXPECT_EQ(a.cells, b.cells) << left << ", " << top;
    EXPECT_EQ(a.colours, b.colours) << left << ", " << top;
    EXPECT_EQ(a.figure, b.figure) << left << ", " << top;
    EXPECT_GT(a.figure, 0u);
  }
}

// A GIF the finder cannot read (a frame without a colour table) gives the
// even split and no error: the conversion says what is wrong where it must.
TEST(FindDirections, AnUnreadableFrameGivesTheEvenSplit) {
  testing_support::GifBuilder builder;
  builder.Screen(2, 1);
  for (int i = 0; i < 16; ++i) builder.Image(testing_support::GifImage{2, 1, 0, 0, {0, 1}, {}, false, 2});
  builder.Trailer();
  formats::TGIFImage gif;
  gif.LoadFromBytes(builder.Bytes());
  const Directions found = FindDirections(gif);
  EXPECT_FALSE(found.found);
  EXPECT_EQ(found.blocks, engine::EvenBlocks(16));
}

}  // namespace
