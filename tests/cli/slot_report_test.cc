// The report's numbers, taken from a real run of the engine over GIFs made
// for each case (with nothing written), and the pieces the report is made of.
#include "cli/slot_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/console_host.h"
#include "engine/conversion_run.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace cli {
namespace {

using testing_support::GifBuilder;
using testing_support::GifBytes;
using testing_support::GifImage;
using testing_support::kGifGray;
using testing_support::kGifGray173;
using testing_support::MarkedFrame;
using testing_support::Picture;

constexpr std::uint32_t kFigure = 0x402010;

// A GIF of the pictures; `last` may add blocks after them (the trailer follows).
GifBytes Gif(const std::vector<Picture>& pictures,
             const std::function<void(GifBuilder&)>& last = nullptr) {
  GifBuilder builder;
  builder.Screen(64, 8);
  for (const Picture& picture : pictures) testing_support::AddPicture(builder, picture);
  if (last) last(builder);
  return builder.Trailer().Bytes();
}

std::vector<Picture> Marked(int count) {
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(MarkedFrame(i));
  return pictures;
}

// Sixteen marked frames (kept: 8, 9, 0, 1, 10, 11, 2, 3, 12, 13) with some
// replaced.
std::vector<Picture> SixteenWith(const std::vector<std::pair<int, Picture>>& replaced) {
  std::vector<Picture> pictures = Marked(16);
  for (const auto& [index, picture] : replaced) pictures[static_cast<std::size_t>(index)] = picture;
  return pictures;
}

// A figure in the middle of a 12 x 8 frame with near-gray pixels placed
// around it: `halo` of them beside the background.
Picture HaloFrame(int halo) {
  Picture p(12, 8);
  p.Fill(4, 2, 8, 6, kFigure);
  const std::pair<int, int> places[] = {{3, 3}, {8, 4}, {5, 1}, {6, 6}};
  for (int k = 0; k < halo; ++k) p.at(places[k].first, places[k].second) = 0xA5AEAA;
  return p;
}

struct ReportCase {
  const char* name;
  std::function<GifBytes()> gif;
  int frames, block_length, frames_written, unused_frames;
  int empty_frames, edge_frames, damaged_frames;
  long long halo_pixels;
  int halo_frames;
};
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// Runs the engine over the GIF as slot 5, writing nothing, and gives the
// report it made.
SlotReport ReportOf(const GifBytes& bytes) {
  testing_support::TempDir dir;
  const std::filesystem::path gif = dir / "alert.gif";
  testing_support::WriteBytes(gif, bytes);
  std::array<std::u16string, engine::kSlotCount> texts;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    texts[static_cast<std::size_t>(slot - 1)] = std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
  texts[4] = gif.u16string();
  ReportCollector collector(texts);
  std::ostringstream ignored;
  ConsoleHost host(texts, true, ConsoleHost::Progress::None, ignored, &collector);
  engine::NoExport nothing;
  engine::RunConversion(host, dir / "Export", engine::RunHooks{&nothing, &collector});
  EXPECT_EQ(collector.Slots().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "Export"));
  return collector.Slots().empty() ? SlotReport{} : collector.Slots().front();
}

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
                   [] { return Gif(SixteenWith({{8, HaloFrame(3)}, {12, HaloFrame(1)}, {14, HaloFrame(4)}})); },
                   16, 2, 10, 0, 0, 0, 0, 4, 2},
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
                   // the figure of both small frames reaches their top row
                   16, 2, 10, 0, 0, 2, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The halo rule pixel by pixel, on a 6 x 3 raster.
TEST(HaloPixels, NearGrayBesideEitherGrayInsideTheFrameOnly) {
  using platform::TColor32;
  constexpr TColor32 g = 0xFFAAAAAA, s = 0xFFADADAD, f = 0xFF402010;
  constexpr TColor32 near = 0xFFA2B2AA;  // 162, 178, 170: the limits themselves
  struct Case {
    const char* what;
    std::vector<TColor32> pixels;
    engine::CropBox box;
    long long halo;
  };
  const Case cases[] = {
      {"beside background gray", {g, g, g, g, g, g, g, near, f, f, g, g, g, g, g, g, g, g}, {1, 1, 3, 1}, 1},
      {"beside gray 173", {f, f, f, f, f, f, f, near, s, f, f, f, f, f, f, f, f, f}, {0, 0, 5, 2}, 1},
      {"only figure around it", {f, f, f, f, f, f, f, near, f, f, f, f, f, f, f, f, f, f}, {0, 0, 5, 2}, 0},
      {"the grays themselves are no halo", {g, g, g, g, g, g, g, s, f, g, g, g, g, g, g, g, g, g}, {1, 1, 2, 1}, 0},
      {"one step beyond the limits",
       {g, g, g, g, g, g, g, 0xFFA1AAAA, 0xFFAAB3AA, f, g, g, g, g, g, g, g, g},
       {1, 1, 3, 1},
       0},
      {"outside the box", {near, g, g, g, g, g, g, f, f, f, g, g, g, g, g, g, g, g}, {1, 1, 3, 1}, 0},
      {"at the border, the outside is no neighbour",
       {near, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, near},
       {0, 0, 5, 2},
       0},
      {"every pixel of the box",
       {g, g, g, g, g, g, g, near, near, near, near, g, g, g, g, g, g, g},
       {1, 1, 4, 1},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TBitmap32 raster;
    raster.SetSize(6, 3);
    std::copy(c.pixels.begin(), c.pixels.end(), raster.Bits());
    EXPECT_EQ(CountHaloPixels(raster, c.box), c.halo);
  }
}

TEST(ReportWarnings, OneLinePerFindingNamingSlotActionAndFile) {
  SlotReport r;
  r.slot = 5;
  r.gif = "/home/a/alert.gif";
  r.frames = 20;
  r.block_length = 2;
  r.frames_written = 10;
  EXPECT_EQ(Warnings(r), std::vector<std::string>{});

  r.unused_frames = 4;
  r.empty_frames = 1;
  r.edge_frames = 2;
  r.damaged_frames = 1;
  r.halo_pixels = 37;
  r.halo_frames = 3;
  const std::string at = "slot 5 (alert), \"/home/a/alert.gif\": warning: ";
  EXPECT_EQ(Warnings(r),
            (std::vector<std::string>{
                at + "4 frames after the eighth direction block are not used (20 frames, blocks of 2)",
                at + "1 kept frame holds nothing but background gray (written as 1 x 1 black)",
                at + "the figure touches the border in 2 kept frames: probably cut off",
                at + "1 kept frame is damaged (image data ends early or uses colours beyond the "
                     "table): the damage shows black in the frame files",
                at + "37 halo pixels in 3 kept frames: near-gray fringe beside the background, which "
                     "stays visible",
            }));

  // Fewer than 8 frames: all of them unused, said once.
  SlotReport few;
  few.slot = 1;
  few.gif = "/w.gif";
  few.frames = 1;
  few.unused_frames = 1;
  EXPECT_EQ(Warnings(few), std::vector<std::string>{"slot 1 (walk), \"/w.gif\": warning: only 1 frame, "
                                                    "fewer than 8: nothing is written for this slot"});
}

TEST(ReportJson, TheNumbersOfEverySlotAndTheFailure) {
  SlotReport r;
  r.slot = 2;
  r.gif = "/g/run.gif";
  r.first_group = 5;
  r.frames = 17;
  r.block_length = 2;
  r.frames_written = 10;
  r.unused_frames = 1;
  r.halo_pixels = 3;
  r.halo_frames = 1;
  const auto ok = nlohmann::json::parse(ReportJson("/out", {r}, std::nullopt));
  EXPECT_EQ(ok["export"], "/out");
  EXPECT_TRUE(ok["failed"].is_null());
  ASSERT_EQ(ok["slots"].size(), 1u);
  EXPECT_EQ(ok["slots"][0],
            nlohmann::json::parse(R"({"slot": 2, "action": "run", "gif": "/g/run.gif", "first_group": 5,
                "frames": 17, "block_length": 2, "frames_written": 10, "unused_frames": 1,
                "empty_frames": 0, "edge_frames": 0, "damaged_frames": 0, "halo_pixels": 3,
                "halo_frames": 1, "drift_x": 0, "drift_y": 0})"));
  EXPECT_EQ(ok["format"], 1);
  EXPECT_EQ(ok["not_reached"], nlohmann::json::array());
  EXPECT_EQ(ok["liste_written"], false);
  EXPECT_TRUE(ok["sheet"].is_null());
  const auto facts = nlohmann::json::parse(
      ReportJson("/out", {r}, std::nullopt, RunFacts{{3, 9}, true, "/s/sheet.html"}));
  EXPECT_EQ(facts["not_reached"], nlohmann::json::parse("[3, 9]"));
  EXPECT_EQ(facts["liste_written"], true);
  EXPECT_EQ(facts["sheet"], "/s/sheet.html");

  const auto failed = nlohmann::json::parse(ReportJson("/out", {}, Failure{7, "Invalid GIF data."}));
  EXPECT_EQ(failed["failed"], nlohmann::json::parse(R"({"slot": 7, "message": "Invalid GIF data."})"));
  EXPECT_TRUE(failed["slots"].is_array());
  const auto after = nlohmann::json::parse(ReportJson("/out", {r}, Failure{0, "Stream write error."}));
  EXPECT_TRUE(after["failed"]["slot"].is_null());

  // A path that is not UTF-8 still gives a report that parses.
  r.gif = "/g/\xFFrun.gif";
  const auto replaced = nlohmann::json::parse(ReportJson("/out", {r}, std::nullopt));
  EXPECT_EQ(replaced["slots"][0]["gif"], "/g/\xEF\xBF\xBDrun.gif");
}

}  // namespace
}  // namespace cli
