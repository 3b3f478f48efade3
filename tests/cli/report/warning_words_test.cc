// The warnings of a slot: their kinds, counts and frames from real runs,
// and the lines made from them.
#include "cli/report/warning_words.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/report/report_gifs.h"

namespace cli {
namespace {

struct ExpectedWarning {
  std::string kind;
  long long count;
  std::vector<std::string> frames;
  bool operator==(const ExpectedWarning&) const = default;
};
void PrintTo(const ExpectedWarning& w, std::ostream* out) {
  *out << w.kind << " " << w.count << " [";
  for (const std::string& f : w.frames) *out << f << " ";
  *out << "]";
}

struct WarningCase {
  const char* name;
  std::function<GifBytes()> gif;
  std::vector<ExpectedWarning> warnings;
};
void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

class ReportWarningCases : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ReportWarningCases, TellWhatHappenedAndNameTheirFrames) {
  const WarningCase& c = GetParam();
  const SlotReport r = ReportOf(c.gif());
  std::vector<ExpectedWarning> seen;
  for (const engine::Warning& w : Warnings(r)) {
    const std::string text = WarningLine(r, w);
    seen.push_back(ExpectedWarning{w.kind, w.count, w.frames});
    EXPECT_EQ(text.rfind("slot 5 (alert), \"" + r.gif + "\": warning: ", 0), 0u) << text;
    if (w.kind == "ends_early") {
      EXPECT_NE(text.find("ends early"), std::string::npos) << text;
      EXPECT_NE(text.find("probably cut off"), std::string::npos) << text;
      // Its count is the number of images its words tell of.
      EXPECT_NE(text.find("after " + Counted(w.count, "image", "images") + ":"), std::string::npos) << text;
    }
    if (w.kind == "not_multiple_of_8") {
      EXPECT_NE(text.find("not a multiple of 8"), std::string::npos) << text;
      EXPECT_NE(text.find("mix directions"), std::string::npos) << text;
    }
    if (!w.frames.empty()) {
      EXPECT_NE(text.find("; frames " + NamedFrames(w.frames)), std::string::npos) << text;
    }
  }
  EXPECT_EQ(seen, c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ReportWarningCases,
    ::testing::Values(
        WarningCase{"AWholeFileOfSixteen", [] { return Gif(Marked(16)); }, {}},
        // Nothing is lost by the comment after the last image.
        WarningCase{"SixteenAndATrailingComment",
                    [] { return Gif(Marked(16), [](GifBuilder& b) { b.Comment("made by hand"); }); },
                    {}},
        WarningCase{"ThirtyOneImagesOneDirectionAFrameShort",
                    [] { return Gif(Marked(31)); },
                    {{"not_multiple_of_8", 31, {}}, {"unused_frames", 7, {}}}},
        WarningCase{"ThirtyThreeImages",
                    [] { return Gif(Marked(33)); },
                    {{"not_multiple_of_8", 33, {}}, {"unused_frames", 1, {}}}},
        // Fifteen images and the comment make 16 items: the eighth block is
        // a frame short, and nothing beyond it is lost.
        WarningCase{"FifteenAndATrailingComment",
                    [] { return Gif(Marked(15), [](GifBuilder& b) { b.Comment("x"); }); },
                    {{"not_multiple_of_8", 15, {}}}},
        // The cuts: the trailer lost, the last image (block 7) cut, image 14
        // (block 7) cut, and the cut in block 4 that leaves 9 images.
        WarningCase{"CutBeforeTheTrailer", [] { return CutGif(Marked(16), 16, 0); }, {{"ends_early", 16, {}}}},
        WarningCase{"CutInTheLastImage", [] { return CutGif(Marked(16), 15, 19); }, {{"ends_early", 16, {}}}},
        WarningCase{"CutInImage14",
                    [] { return CutGif(Marked(16), 14, 19); },
                    {{"ends_early", 15, {}}, {"not_multiple_of_8", 15, {}}, {"unused_frames", 7, {}}}},
        WarningCase{"CutInImage8",
                    [] { return CutGif(Marked(16), 8, 19); },
                    {{"ends_early", 9, {}}, {"not_multiple_of_8", 9, {}}, {"unused_frames", 1, {}}}},
        WarningCase{"CutBeforeTheLastImagesCodeSize",
                    [] { return CutGif(Marked(16), 15, 16); },
                    {{"ends_early", 16, {}}}},
        // Whole blocks, the trailer there, but the last image's data stops
        // short of its last pixel.
        WarningCase{"TheLastImagesDataStopsShort",
                    [] {
                      return Gif(Marked(15), [](GifBuilder& b) {
                        b.Image(GifImage{4, 2, 0, 0, {0, 1, 1, 0, 0}, {kGifGray, kFigure}});
                      });
                    },
                    {{"ends_early", 16, {}}}},
        // A kept frame whose data ends early: damaged, not also at the border,
        // and the file itself is whole.
        WarningCase{"ADamagedKeptFrame",
                    [] {
                      return Gif({}, [](GifBuilder& b) {
                        for (int i = 0; i < 16; ++i) {
                          if (i == 9)
                            b.Image(GifImage{4, 2, 0, 0, {1, 1, 1, 0, 0}, {kGifGray, kFigure}});
                          else
                            testing_support::AddPicture(b, MarkedFrame(i));
                        }
                      });
                    },
                    // What its data gave reaches the image's top row: cut
                    // off there, as in an undamaged frame.
                    {{"edge", 1, {"20:1"}}, {"damaged", 1, {"20:1"}}}},
        // Every kept frame of 80 at the border: all 50 named in the report.
        WarningCase{"FiftyEdgeFrames",
                    [] { return Gif(std::vector<Picture>(80, Picture(6, 4, kFigure))); },
                    {{"edge", 50, [] {
                        std::vector<std::string> all;
                        for (int g = 20; g < 25; ++g)
                          for (int n = 0; n < 10; ++n) all.push_back(std::to_string(g) + ":" + std::to_string(n));
                        return all;
                      }()}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportWarnings, NamedFramesUpToEightThenHowManyMore) {
  EXPECT_EQ(NamedFrames({}), "");
  EXPECT_EQ(NamedFrames({"0:1"}), "0:1");
  EXPECT_EQ(NamedFrames({"0:0", "0:1", "0:2", "0:3", "1:0", "1:1", "1:2", "1:3"}),
            "0:0, 0:1, 0:2, 0:3, 1:0, 1:1, 1:2, 1:3");
  EXPECT_EQ(NamedFrames({"0:0", "0:1", "0:2", "0:3", "1:0", "1:1", "1:2", "1:3", "2:0", "2:1"}),
            "0:0, 0:1, 0:2, 0:3, 1:0, 1:1, 1:2, 1:3 and 2 more");
}

// The slot's warning lines as the converter prints them.
std::vector<std::string> Texts(const SlotReport& r) {
  std::vector<std::string> texts;
  for (const engine::Warning& w : Warnings(r)) texts.push_back(WarningLine(r, w));
  return texts;
}

TEST(ReportWarnings, OneLinePerFindingNamingSlotActionAndFile) {
  SlotReport r;
  r.slot = 5;
  r.gif = "/home/a/alert.gif";
  r.frames = 20;
  r.images = 16;
  r.block_length = 2;
  r.frames_written = 10;
  EXPECT_EQ(Texts(r), std::vector<std::string>{});

  r.images = 20;
  r.unused_frames = 4;
  r.unused_images = 4;
  r.ends_early = true;
  r.empty_frames = 1;
  r.empty_list = {"20:1"};
  r.edge_frames = 2;
  r.edge_list = {"21:0", "23:1"};
  r.damaged_frames = 1;
  r.damaged_list = {"24:1"};
  r.halo_pixels = 37;
  r.halo_frames = 3;
  r.halo_list = {"20:0", "22:0", "22:1"};
  const std::string at = "slot 5 (alert), \"/home/a/alert.gif\": warning: ";
  EXPECT_EQ(Texts(r),
            (std::vector<std::string>{
                at + "the file ends early, after 20 images: it was probably cut off",
                at + "20 images, not a multiple of 8: a direction block is probably short or long, so "
                     "the written groups may mix directions",
                at + "4 frames after the eighth direction block are not used (20 images, blocks of 2)",
                at + "1 kept frame holds nothing but background gray (written as 1 x 1 black); frames 20:1",
                at + "the figure touches the border in 2 kept frames: probably cut off; frames 21:0, 23:1",
                at + "1 kept frame is damaged (image data ends early or uses colours beyond the "
                     "table): where the data ends early, the rest is background and is cropped away; "
                     "colours beyond the table show black in the frame files; frames 24:1",
                at + "37 halo pixels in 3 kept frames: fringe blended with the background gray, which the "
                     "game shows as a gray rim (--mend-halo mends it); frames 20:0, 22:0, 22:1",
            }));
  // With the mend, the same pixels, told as mended.
  r.mend_halo = true;
  r.halo_mended = 37;
  EXPECT_EQ(Texts(r).back(),
            at + "37 halo pixels in 3 kept frames: fringe blended with the background gray, mended: each "
                 "pixel became the key black where the figure covers less than half of it, else the "
                 "figure's colour; frames 20:0, 22:0, 22:1");

  // Fewer than 8 frames: all of them unused, said once.
  SlotReport few;
  few.slot = 1;
  few.gif = "/w.gif";
  few.frames = 1;
  few.images = 1;
  few.unused_frames = 1;
  EXPECT_EQ(Texts(few), std::vector<std::string>{"slot 1 (walk), \"/w.gif\": warning: only 1 frame, "
                                                           "fewer than 8: nothing is written for this slot"});
}

// The manual page lists in its WARNINGS section (each kind a tag: ".TP",
// then ".B kind") every kind of warning the program gives, and no other.
TEST(WarningWords, TheManualPageListsEveryKindOfWarning) {
  std::ifstream page(TESSEVAR_CONVERT_MAN_PAGE);
  ASSERT_TRUE(page) << TESSEVAR_CONVERT_MAN_PAGE;
  std::set<std::string> listed;
  bool inside = false;
  bool tag = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH ", 0) == 0) inside = line == ".SH WARNINGS";
    if (inside && tag && line.rfind(".B ", 0) == 0) listed.insert(line.substr(3));
    tag = line == ".TP";
  }
  const std::set<std::string> known(kWarningKinds.begin(), kWarningKinds.end());
  EXPECT_EQ(listed, known);
}

}  // namespace
}  // namespace cli
