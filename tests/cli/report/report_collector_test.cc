// The report's numbers, taken from a real run of the engine over GIFs made
// for each case (with nothing written).
#include "cli/report/report_collector.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/report/report_gifs.h"

namespace cli {
namespace {

struct ReportCase {
  const char* name;
  std::function<GifBytes()> gif;
  int frames, block_length, frames_written, unused_frames;
  int empty_frames, edge_frames, damaged_frames;
  long long halo_pixels;
  int halo_frames;
};
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ReportNumbers : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportNumbers, AreTheOnesTheRunMet) {
  const ReportCase& c = GetParam();
  const SlotReport r = ReportOf(c.gif());
  EXPECT_EQ(r.slot, 5);
  EXPECT_EQ(r.first_group, 20);
  EXPECT_EQ(r.frames, c.frames);
  EXPECT_EQ(r.block_length, c.block_length);
  EXPECT_EQ(r.frames_written, c.frames_written);
  EXPECT_EQ(r.unused_frames, c.unused_frames);
  EXPECT_EQ(r.empty_frames, c.empty_frames);
  EXPECT_EQ(r.edge_frames, c.edge_frames);
  EXPECT_EQ(r.damaged_frames, c.damaged_frames);
  EXPECT_EQ(r.halo_pixels, c.halo_pixels);
  EXPECT_EQ(r.halo_frames, c.halo_frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ReportNumbers,
    ::testing::Values(
        ReportCase{"Sixteen", [] { return Gif(Marked(16)); }, 16, 2, 10, 0, 0, 0, 0, 0, 0},
        ReportCase{"SevenFramesWriteNothing", [] { return Gif(Marked(7)); }, 7, 0, 0, 7, 0, 0, 0, 0, 0},
        ReportCase{"FourBeyondTheEighthBlock", [] { return Gif(Marked(12)); }, 12, 1, 5, 4, 0, 0, 0, 0, 0},
        ReportCase{"TheImagelessItemIsAFrame",
                   [] { return Gif(Marked(16), [](GifBuilder& b) { b.Comment("made by hand"); }); },
                   17, 2, 10, 1, 0, 0, 0, 0, 0},
        ReportCase{"EmptyFramesGrayOrWithoutPixels",
                   // 8 and 1 are only gray, 0 has no pixels, 7 (not kept) is gray too
                   [] {
                     return Gif(SixteenWith({{8, Picture(10, 4)}, {1, Picture(5, 5)}, {0, Picture(0, 3)},
                                             {7, Picture(3, 3)}}));
                   },
                   16, 2, 10, 0, 3, 0, 0, 0, 0},
        ReportCase{"Gray173IsFigureNotEmpty",
                   [] { return Gif(SixteenWith({{8, Picture(6, 6).Fill(2, 2, 3, 3, kGifGray173)}})); },
                   16, 2, 10, 0, 0, 0, 0, 0, 0},
        ReportCase{"EdgeFramesTouchAnySide",
                   [] {
                     return Gif(SixteenWith({
                         {8, Picture(10, 6).Fill(0, 2, 3, 4, kFigure)},    // left
                         {9, Picture(10, 6).Fill(4, 0, 6, 2, kFigure)},    // top
                         {0, Picture(10, 6).Fill(7, 2, 10, 4, kFigure)},   // right
                         {1, Picture(10, 6).Fill(4, 3, 6, 6, kFigure)},    // bottom
                         {10, Picture(10, 6).Fill(1, 1, 9, 5, kFigure)},   // one pixel short of each
                         {11, Picture(1, 1, kFigure)},                     // all four
                         {15, Picture(10, 6).Fill(0, 0, 3, 3, kFigure)},   // not kept
                     }));
                   },
                   16, 2, 10, 0, 0, 5, 0, 0, 0},
        ReportCase{"HaloPixelsAndTheFramesHoldingThem",
                   // frame 14 is not kept
                   [] { return Gif(SixteenWith({{8, HaloFrame(3)}, {12, HaloFrame(4)}, {14, HaloFrame(1)}})); },
                   16, 2, 10, 0, 0, 0, 0, 7, 2},
        ReportCase{"DamagedByIndicesBeyondTheTableOrDataEndingEarly",
                   [] {
                     return Gif({}, [](GifBuilder& b) {
                       for (int i = 0; i < 16; ++i) {
                         if (i == 9) {  // index 3 of two colours
                           b.Image(GifImage{4, 2, 0, 0, {0, 1, 3, 0, 0, 0, 0, 0}, {kGifGray, kFigure}});
                         } else if (i == 2) {  // 5 of the 8 pixels
                           b.Image(GifImage{4, 2, 0, 0, {0, 1, 1, 0, 0}, {kGifGray, kFigure}});
                         } else if (i == 7) {  // not kept
                           b.Image(GifImage{4, 2, 0, 0, {0, 1}, {kGifGray, kFigure}});
                         } else {
                           testing_support::AddPicture(b, MarkedFrame(i));
                         }
                       }
                     });
                   },
                   // the figure of both small frames reaches their top row: the
                   // one with an index beyond the table is reported as damaged,
                   // not as cut off (its black is no figure of the file's); the
                   // one whose data ends early as damaged and cut off (what its
                   // data gave is)
                   16, 2, 10, 0, 0, 1, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
