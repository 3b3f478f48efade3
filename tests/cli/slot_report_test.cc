// The report's numbers, taken from a real run of the engine over GIFs made
// for each case (with nothing written), and the pieces the report is made of.
#include "cli/slot_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/console_host.h"
#include "engine/conversion_run.h"
#include "platform/errors.h"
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
  // Sixteen images make eight blocks of two, and the groups take blocks 4, 0, 5, 1 and 6 in that
  // order: image 8 is written as 20:0 and image 9 as 20:1. Blocks 2, 3 and 7 (images 4 to 7, 14
  // and 15) are left out, so a replacement there must not change the counts of kept frames.
  // Indices must be 0 to 15; nothing checks them.
  std::vector<Picture> pictures = Marked(16);
  for (const auto& [index, picture] : replaced) pictures[static_cast<std::size_t>(index)] = picture;
  return pictures;
}

// A figure in the middle of a 12 x 8 frame with `halo` pixels around it
// that blend a quarter of its colour with the gray.
Picture HaloFrame(int halo) {
  Picture p(12, 8);
  p.Fill(4, 2, 8, 6, kFigure);
  // One place on each side of the figure, all clear of the border, so that the frame counts for
  // its halo and not as an edge frame. `halo` may be at most 4, since the loop indexes this array.
  // The colour put there is a quarter of kFigure plus 128 in each channel: 0x40 / 4 + 128 = 0x90,
  // 0x20 / 4 + 128 = 0x88, 0x10 / 4 + 128 = 0x84.
  const std::pair<int, int> places[] = {{3, 3}, {8, 4}, {5, 1}, {6, 6}};
  for (int k = 0; k < halo; ++k) p.at(places[k].first, places[k].second) = 0x908884;
  return p;
}

// The cases fill this by position, so the order of the fields matters: two counts swapped here
// would still compile. `gif` is a function, so the GIF is built when its test runs and not when
// the cases are listed.
struct ReportCase {
  const char* name;
  std::function<GifBytes()> gif;
  // `frames` counts the GIF's items, an imageless one at the end included, and `block_length` is
  // an eighth of that, rounded down. 17 items give 17 / 8 = 2, five blocks or 10 frames written,
  // and 17 - 8 x 2 = 1 unused.
  int frames, block_length, frames_written, unused_frames;
  int empty_frames, edge_frames, damaged_frames;
  // Summed over kept frames only: 3 pixels in image 8 and 1 in image 12 give 4 pixels in 2 frames,
  // while the 4 in image 14 do not count, as block 7 is not kept.
  long long halo_pixels;
  int halo_frames;
};
// GoogleTest finds this by the argument's namespace and uses it in its messages; without it the
// struct would be printed as raw bytes.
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
  // Slot 5 is at index 4, and its groups start at (5 - 1) x 5 = 20. The other slots keep their
  // default texts, and the run must report on this one alone.
  texts[4] = gif.u16string();
  ReportCollector collector(texts);
  std::ostringstream ignored;
  ConsoleHost host(texts, true, ConsoleHost::Progress::None, ignored, &collector);
  engine::NoExport nothing;
  // NoExport stands where the writing hook goes, and the check below holds it to leaving the
  // export folder uncreated. The collector is handed in twice, to the host above and among the
  // run's hooks here.
  engine::RunConversion(host, dir / "Export", engine::RunHooks{&nothing, &collector});
  EXPECT_EQ(collector.Slots().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "Export"));
  // ASSERT macros need a void function, so a failed size check above does not stop here; the empty
  // report avoids calling front() on an empty vector, which is undefined.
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

// The numbers follow ReportCase's field order. Seven images give blocks of 7 / 8 = 0, so nothing
// is written and all 7 are unused; twelve give blocks of 1, so 5 are written and 12 - 8 = 4 are
// unused.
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
                     // Images 8, 9, 0, 1 and 11 make the five; image 11 touches all four sides yet
                     // counts once. The right and bottom ends of a fill are exclusive: up to 10 in
                     // a frame 10 wide reaches the last column, 9, while image 10's fill stops at
                     // column 8 and row 4.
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
                     // The hook adds the images itself because GifImage takes indices and colour
                     // table as given, so an index can lie beyond the table and the data can be
                     // shorter than the size asks for.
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
                   // the figure of both small frames reaches their top row, but
                   // a damaged frame is reported as damaged, not as cut off
                   16, 2, 10, 0, 0, 0, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes of the pictures' GIF up to the cut: `image` whole images, then
// `into` bytes of the next one (its block: separator, descriptor, a local
// table of two colours, the code size byte, data), no trailer.
GifBytes CutGif(const std::vector<Picture>& pictures, int image, int into) {
  // These are the same calls that begin Gif(pictures), so the bytes are a prefix of the whole file
  // and their size is the offset at which the next image's block starts.
  GifBuilder builder;
  builder.Screen(64, 8);
  for (int i = 0; i < image; ++i) testing_support::AddPicture(builder, pictures[static_cast<std::size_t>(i)]);
  GifBytes bytes = builder.Bytes();
  GifBytes whole = Gif(pictures);
  // The whole file must hold `into` more bytes. Separator and descriptor take 10 and two colours
  // 6, so 16 cuts just before the code size byte, and 19 leaves that byte and two after it. With
  // all sixteen images and 0 bytes only the trailer is lost.
  bytes.insert(bytes.end(), whole.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
               whole.begin() + static_cast<std::ptrdiff_t>(bytes.size() + static_cast<std::size_t>(into)));
  return bytes;
}

struct ExpectedWarning {
  std::string kind;
  long long count;
  std::vector<std::string> frames;
  // Lets EXPECT_EQ compare the vectors whole, so the order of the warnings, their number and their
  // frame lists must all agree.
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
  for (const Warning& w : Warnings(r)) {
    seen.push_back(ExpectedWarning{w.kind, w.count, w.frames});
    // A backward search from position 0 can match only at the start, so this asks that the text
    // begin with the prefix.
    EXPECT_EQ(w.text.rfind("slot 5 (alert), \"" + r.gif + "\": warning: ", 0), 0u) << w.text;
    if (w.kind == "ends_early") {
      EXPECT_NE(w.text.find("ends early"), std::string::npos) << w.text;
      EXPECT_NE(w.text.find("probably cut off"), std::string::npos) << w.text;
    }
    if (w.kind == "not_multiple_of_8") {
      EXPECT_NE(w.text.find("not a multiple of 8"), std::string::npos) << w.text;
      EXPECT_NE(w.text.find("mix directions"), std::string::npos) << w.text;
    }
    // The text names at most eight frames, while `frames` holds them all: for the fifty edge
    // frames it gives eight "and 42 more".
    if (!w.frames.empty()) {
      EXPECT_NE(w.text.find("; frames " + NamedFrames(w.frames)), std::string::npos) << w.text;
    }
  }
  EXPECT_EQ(seen, c.warnings);
}

// Blocks are cut from the items, but the multiple of 8 is asked of the images. 31 images make
// blocks of 3, so 31 - 24 = 7 are unused; 33 make blocks of 4, so 33 - 32 = 1 is. A cut image
// still counts: a cut in image 14 leaves 15 images, blocks of 1 and 15 - 8 = 7 unused. The images
// cut here are in no kept block, so none of these cases adds "damaged".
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
        WarningCase{"CutBeforeTheTrailer", [] { return CutGif(Marked(16), 16, 0); }, {{"ends_early", 1, {}}}},
        WarningCase{"CutInTheLastImage", [] { return CutGif(Marked(16), 15, 19); }, {{"ends_early", 1, {}}}},
        WarningCase{"CutInImage14",
                    [] { return CutGif(Marked(16), 14, 19); },
                    {{"ends_early", 1, {}}, {"not_multiple_of_8", 15, {}}, {"unused_frames", 7, {}}}},
        WarningCase{"CutInImage8",
                    [] { return CutGif(Marked(16), 8, 19); },
                    {{"ends_early", 1, {}}, {"not_multiple_of_8", 9, {}}, {"unused_frames", 1, {}}}},
        WarningCase{"CutBeforeTheLastImagesCodeSize",
                    [] { return CutGif(Marked(16), 15, 16); },
                    {{"ends_early", 1, {}}}},
        // Whole blocks, the trailer there, but the last image's data stops
        // short of its last pixel.
        WarningCase{"TheLastImagesDataStopsShort",
                    [] {
                      // Image 15, with 5 of its 8 pixels, is in block 7, which is not kept: the
                      // loss shows as "ends_early" and not as a damaged frame.
                      return Gif(Marked(15), [](GifBuilder& b) {
                        b.Image(GifImage{4, 2, 0, 0, {0, 1, 1, 0, 0}, {kGifGray, kFigure}});
                      });
                    },
                    {{"ends_early", 1, {}}}},
        // A kept frame whose data ends early: damaged, not also at the border,
        // and the file itself is whole.
        WarningCase{"ADamagedKeptFrame",
                    [] {
                      return Gif({}, [](GifBuilder& b) {
                        for (int i = 0; i < 16; ++i) {
                          // Image 9 is the second frame of block 4, which fills the first group,
                          // hence 20:1. Whole images follow it, so its short data does not mean
                          // that the file ends early.
                          if (i == 9)
                            b.Image(GifImage{4, 2, 0, 0, {1, 1, 1, 0, 0}, {kGifGray, kFigure}});
                          else
                            testing_support::AddPicture(b, MarkedFrame(i));
                        }
                      });
                    },
                    {{"damaged", 1, {"20:1"}}}},
        // Every kept frame of 80 at the border: all 50 named in the report.
        WarningCase{"FiftyEdgeFrames",
                    [] { return Gif(std::vector<Picture>(80, Picture(6, 4, kFigure))); },
                    {{"edge", 50, [] {
                        // Eighty images make blocks of 10, and slot 5 has groups 20 to 24: 5 x 10
                        // = 50 names, in order from 20:0 to 24:9.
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
  // Two past the limit: the tail counts what is left out, 10 - 8 = 2, where exactly eight names
  // above get no tail.
  EXPECT_EQ(NamedFrames({"0:0", "0:1", "0:2", "0:3", "1:0", "1:1", "1:2", "1:3", "2:0", "2:1"}),
            "0:0, 0:1, 0:2, 0:3, 1:0, 1:1, 1:2, 1:3 and 2 more");
}

std::vector<std::string> Texts(const std::vector<Warning>& warnings) {
  std::vector<std::string> texts;
  for (const Warning& w : warnings) texts.push_back(w.text);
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
  // Twenty frames but sixteen images: the multiple of 8 is asked of the images, so there is
  // nothing to warn of.
  EXPECT_EQ(Texts(Warnings(r)), std::vector<std::string>{});

  r.images = 20;
  r.unused_frames = 4;
  // The warning depends on images being lost. In the JSON test below one frame is unused but no
  // image is, and no such warning comes.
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
  // Findings about the whole file come first, then those about kept frames, with the halo last;
  // the mended case below relies on that when it takes back().
  EXPECT_EQ(Texts(Warnings(r)),
            (std::vector<std::string>{
                at + "the file ends early, after 20 images: it was probably cut off",
                at + "20 images, not a multiple of 8: a direction block is probably short or long, so "
                     "the written groups may mix directions",
                at + "4 frames after the eighth direction block are not used (20 images, blocks of 2)",
                at + "1 kept frame holds nothing but background gray (written as 1 x 1 black); frames 20:1",
                at + "the figure touches the border in 2 kept frames: probably cut off; frames 21:0, 23:1",
                at + "1 kept frame is damaged (image data ends early or uses colours beyond the "
                     "table): the damage shows black in the frame files; frames 24:1",
                at + "37 halo pixels in 3 kept frames: fringe blended with the background gray, which the "
                     "game shows as a gray rim (--mend-halo mends it); frames 20:0, 22:0, 22:1",
            }));
  // With the mend, the same pixels, told as mended.
  r.mend_halo = true;
  r.halo_mended = 37;
  EXPECT_EQ(Warnings(r).back().text,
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
  EXPECT_EQ(Texts(Warnings(few)), std::vector<std::string>{"slot 1 (walk), \"/w.gif\": warning: only 1 frame, "
                                                           "fewer than 8: nothing is written for this slot"});
}

TEST(ReportJson, TheNumbersOfEverySlotAndTheRun) {
  SlotReport r;
  r.slot = 2;
  r.gif = "/g/run.gif";
  r.first_group = 5;
  r.frames = 17;
  r.images = 16;
  r.block_length = 2;
  r.frames_written = 10;
  r.unused_frames = 1;
  r.halo_pixels = 3;
  r.halo_frames = 1;
  r.halo_list = {"5:1"};
  RunSummary run;
  run.export_folder = "/out";
  run.liste_written = true;
  run.leftovers = {"7_3.bmp"};
  const auto ok = nlohmann::json::parse(ReportJson({r}, run));
  EXPECT_EQ(ok["format"], 2);
  EXPECT_EQ(ok["mend_halo"], false);
  EXPECT_EQ(ok["export"], testing_support::Utf8(platform::DisplayPath("/out")));
  EXPECT_EQ(ok["export_exact"], true);
  // Without failures `failed` is null, but `failures` and `not_reached` are empty arrays. The
  // sheet and clean entries are null when the summary sets neither.
  EXPECT_TRUE(ok["failed"].is_null());
  EXPECT_EQ(ok["failures"], nlohmann::json::array());
  EXPECT_EQ(ok["not_reached"], nlohmann::json::array());
  EXPECT_EQ(ok["liste_written"], true);
  EXPECT_TRUE(ok["sheet"].is_null());
  EXPECT_EQ(ok["leftovers"], nlohmann::json::parse(R"({"count": 1, "files": ["7_3.bmp"]})"));
  EXPECT_TRUE(ok["clean"].is_null());
  ASSERT_EQ(ok["slots"].size(), 1u);
  // The whole object is compared, so a key added to the slot's entry or dropped from it fails
  // here. The halo warning's count is its 3 pixels, not the 1 frame that holds them.
  EXPECT_EQ(ok["slots"][0],
            nlohmann::json::parse(R"({"slot": 2, "action": "run", "gif": "/g/run.gif", "gif_exact": true,
                "first_group": 5, "frames": 17, "images": 16, "block_length": 2, "frames_written": 10,
                "unused_frames": 1, "unused_images": 0, "ends_early": false,
                "empty_frames": 0, "edge_frames": 0, "damaged_frames": 0, "halo_pixels": 3,
                "halo_frames": 1, "halo_mended": 0, "drift_x": 0, "drift_y": 0, "warnings": [{"kind": "halo", "count": 3, "frames": ["5:1"],
                "text": "slot 2 (run), \"/g/run.gif\": warning: 3 halo pixels in 1 kept frame: fringe blended with the background gray, which the game shows as a gray rim (--mend-halo mends it); frames 5:1"}]})"));

  RunSummary failed_run;
  failed_run.failures = {Failure{7, "Invalid GIF data.", "/g/a.gif"}, Failure{9, "Premature end of data.", "/g/b.gif"}};
  failed_run.not_reached = {12};
  failed_run.clean = CleanOutcome{{"1_1.bmp"}, {{"1_2.bmp", "Permission denied"}}};
  const auto failed = nlohmann::json::parse(ReportJson({}, failed_run));
  // `failed` repeats the first failure, slot 7, without its path; `failures` holds both in order.
  EXPECT_EQ(failed["failed"], nlohmann::json::parse(R"({"slot": 7, "message": "Invalid GIF data."})"));
  EXPECT_EQ(failed["failures"], nlohmann::json::parse(R"([
      {"slot": 7, "gif": "/g/a.gif", "message": "Invalid GIF data."},
      {"slot": 9, "gif": "/g/b.gif", "message": "Premature end of data."}])"));
  EXPECT_EQ(failed["not_reached"], nlohmann::json::parse("[12]"));
  EXPECT_EQ(failed["clean"], nlohmann::json::parse(
                                 R"({"removed": ["1_1.bmp"], "not_removed": [{"file": "1_2.bmp", "error": "Permission denied"}]})"));
  EXPECT_TRUE(failed["slots"].is_array());
  // Slot 0 marks a failure that belongs to no slot, and the JSON gives null for it.
  failed_run.failures = {Failure{0, "Stream write error.", ""}};
  EXPECT_TRUE(nlohmann::json::parse(ReportJson({r}, failed_run))["failed"]["slot"].is_null());

  // A path that is not UTF-8 still gives a report that parses.
  r.gif = "/g/\xFFrun.gif";
  r.gif_exact = false;
  const auto replaced = nlohmann::json::parse(ReportJson({r}, run));
  // EF BF BD is UTF-8 for U+FFFD, the replacement character, here in place of the single byte FF.
  // JSON text must be UTF-8, so the raw byte would make the parse above throw.
  EXPECT_EQ(replaced["slots"][0]["gif"], "/g/\xEF\xBF\xBDrun.gif");
  EXPECT_EQ(replaced["slots"][0]["gif_exact"], false);
}

}  // namespace
}  // namespace cli
