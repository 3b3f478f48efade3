/*
 * Checks the conversion of one GIF into frame files and list lines, called directly with a fake
 * window and a given folder. The GIF's N entries are cut into eight blocks of N / 8, and blocks 4,
 * 0, 5, 1, 6 become five groups in that order; with eight frames, frame 4 becomes 0_0.bmp. For a
 * frame the check box is read and the preview set, then messages are processed, then the file is
 * written and its three lines added. Lines pile up in the fixture's list, so a test that converts
 * twice resets it or counts on.
 */
#include "engine/convert_animation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/expected_frames.h"
#include "engine/fake_window.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "support/animation_gif.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

using testing_support::GifBuilder;
using testing_support::MarkedFrame;
using testing_support::MarkerColour;
using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

class ConvertAnimationTest : public ::testing::Test {
 protected:
  // The conversion does not create its folder; without this the first frame's write would fail.
  ConvertAnimationTest() { std::filesystem::create_directory(export_folder); }

  void Convert(FakeWindow& host, std::uint8_t first_group_number = 0) {
    ConvertAnimation(host, first_group_number, gif.u16string(), export_folder, list);
  }
  void Convert() { Convert(window); }
  void WriteGif(const std::vector<Picture>& frames) { testing_support::WriteAnimation(gif, frames); }

  std::vector<std::string> FileNames() const { return testing_support::SortedFileNames(export_folder); }
  std::vector<std::uint8_t> File(const std::string& name) const { return ReadBytes(export_folder / name); }

  // Declared first because the paths below are built from it.
  TempDir dir;
  std::filesystem::path gif = dir / "in.gif";
  std::filesystem::path export_folder = dir / "Export";
  FakeWindow window;
  platform::TStringList list;
};

std::vector<Picture> MarkedFrames(int count) {
  std::vector<Picture> frames;
  for (int i = 0; i < count; ++i) frames.push_back(MarkedFrame(i));
  return frames;
}

struct OutputFrame {
  std::string name;  // "<group>_<frame>"
  int source;        // index of the source frame it must come from
};

// Here images counts pictures only; trailing_comment adds one more entry behind them, which counts
// when the block size is worked out.
struct FrameCountCase {
  const char* name;
  int images;
  bool trailing_comment;
  std::uint8_t first_group_number;
  std::vector<OutputFrame> expected;
};

// The kept blocks are 4, 0, 5, 1, 6 of eight blocks of N div 8 frames.
TEST_F(ConvertAnimationTest, FrameCountsAndTheKeptBlocks) {
  // With 16 entries a block has two frames, so blocks 4, 0, 5, 1, 6 start at frames 8, 0, 10, 2,
  // 12. 17 / 8 is still 2, which leaves frame 16 unused. The first group number is handed over in
  // one byte, but 254 runs on to 258.
  const FrameCountCase cases[] = {
      {"7 frames: no block", 7, false, 0, {}},
      {"8 frames", 8, false, 5, {{"5_0", 4}, {"6_0", 0}, {"7_0", 5}, {"8_0", 1}, {"9_0", 6}}},
      {"16 frames",
       16,
       false,
       0,
       {{"0_0", 8}, {"0_1", 9}, {"1_0", 0}, {"1_1", 1}, {"2_0", 10}, {"2_1", 11}, {"3_0", 2}, {"3_1", 3},
        {"4_0", 12}, {"4_1", 13}}},
      {"17 frames: the last one belongs to no block",
       17,
       false,
       0,
       {{"0_0", 8}, {"0_1", 9}, {"1_0", 0}, {"1_1", 1}, {"2_0", 10}, {"2_1", 11}, {"3_0", 2}, {"3_1", 3},
        {"4_0", 12}, {"4_1", 13}}},
      {"15 images", 15, false, 0, {{"0_0", 4}, {"1_0", 0}, {"2_0", 5}, {"3_0", 1}, {"4_0", 6}}},
      {"15 images and a trailing comment count 16",
       15,
       true,
       0,
       {{"0_0", 8}, {"0_1", 9}, {"1_0", 0}, {"1_1", 1}, {"2_0", 10}, {"2_1", 11}, {"3_0", 2}, {"3_1", 3},
        {"4_0", 12}, {"4_1", 13}}},
      {"first group 60", 8, false, 60, {{"60_0", 4}, {"61_0", 0}, {"62_0", 5}, {"63_0", 1}, {"64_0", 6}}},
      {"group numbers do not wrap at 256",
       8,
       false,
       254,
       {{"254_0", 4}, {"255_0", 0}, {"256_0", 5}, {"257_0", 1}, {"258_0", 6}}},
  };
  for (const FrameCountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the case before would otherwise count among this one's, and the list would go on
    // from its lines.
    std::filesystem::remove_all(export_folder);
    std::filesystem::create_directory(export_folder);
    FakeWindow host;
    list = platform::TStringList();

    GifBuilder builder;
    builder.Screen(64, 8);
    for (int i = 0; i < c.images; ++i) testing_support::AddPicture(builder, MarkedFrame(i));
    // The comment becomes entry 15 behind images 0 to 14 and raises the block size from 1 to 2.
    // The kept blocks end with frame 13, so the comment itself is not needed as a picture.
    if (c.trailing_comment) builder.Comment("made by hand");
    builder.Trailer();
    builder.WriteTo(gif);

    Convert(host, c.first_group_number);

    std::vector<std::string> expected_names, expected_lines;
    for (const OutputFrame& frame : c.expected) {
      expected_names.push_back(frame.name + ".bmp");
      std::string line = frame.name;
      line[line.find('_')] = ':';
      expected_lines.push_back(line);
      // The marker of source frame i is i + 1 pixels wide.
      expected_lines.push_back("CenterX:" + std::to_string((frame.source + 1) / 2));
      expected_lines.push_back("CenterY:0");

      const reference::FrameFile file = reference::ReadFrameFile(export_folder / (frame.name + ".bmp"));
      EXPECT_EQ(file.width, frame.source + 1) << frame.name;
      EXPECT_EQ(file.height, 2) << frame.name;
      ASSERT_FALSE(file.pixels.empty()) << frame.name;
      EXPECT_EQ(file.pixels[0], 0xFF000000u | MarkerColour(frame.source)) << frame.name;
    }
    // The folder is listed in sorted order, while the cases are written in the order of
    // conversion.
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(FileNames(), expected_names);
    EXPECT_EQ(list.Lines(), expected_lines);

    // One position after every group, whether it had frames or not.
    std::vector<int> positions;
    for (int k = 0; k < 5; ++k) positions.push_back(c.first_group_number + k);
    EXPECT_EQ(host.progress_positions, positions);
    // Messages go with frames, not with groups: none for 7 images, ten for 16.
    EXPECT_EQ(host.message_calls, static_cast<int>(c.expected.size()));
  }
}

// Eight copies of the picture: frame 4 becomes 0_0.bmp.
struct PictureCase {
  const char* name;
  Picture picture;
  bool clamp;
};

// The figure covers x 5 to 24 and y 4 to 15, a box of 20 by 12. Both gray patches lie inside it,
// so they belong to the cut-out without changing its size.
Picture Holes() {
  Picture p(30, 20);
  p.Fill(5, 4, 25, 16, 0x336699);
  p.Fill(10, 8, 12, 10, testing_support::kGifGray);  // holes of background gray
  p.Fill(15, 8, 16, 12, testing_support::kGifGray173);
  return p;
}
// Pixels at x = 0 and 16 and at y = 0 and 8 stretch the box over the whole 17 by 9 picture, so a
// search that skips an outer row or column would show.
Picture TouchingEdges() {
  Picture p(17, 9);
  p.at(0, 4) = 0x112233;
  p.at(16, 2) = 0x112233;
  p.at(8, 0) = 0x445566;
  p.at(3, 8) = 0x778899;
  return p;
}
// The two pixels span 7 by 8, and the rest of that box is background gray.
Picture OnlyGray173() {
  Picture p(20, 20);
  p.at(3, 5) = testing_support::kGifGray173;
  p.at(9, 12) = testing_support::kGifGray173;
  return p;
}
// The channel values lie on both sides of 0x08 and 0xF8, alone and mixed, so the same row of
// colours shows what clamping changes when it is run with the check box set and clear.
Picture AllTestColours() {
  const std::uint32_t colours[] = {0x070707, 0x000000, 0x00FFFF, 0x070708, 0x080000, 0xF8F8F8, 0xFFFFFF,
                                   0xFF0000, 0xF90000, 0xF8F8F7, 0xAAAAAA, 0xADADAD, 0x123456};
  Picture p(15, 3);
  for (int i = 0; i < 13; ++i) p.at(1 + i, 1) = colours[i];
  return p;
}
// The picture is 40 by 30, so (39, 29) is its last pixel.
Picture SinglePixel(int x, int y) {
  Picture p(40, 30);
  p.at(x, y) = 0x204060;
  return p;
}

TEST_F(ConvertAnimationTest, FrameFilesMatchTheStepByStepConversion) {
  const PictureCase cases[] = {
      {"gray holes inside the box turn black", Holes(), true},
      {"a figure touching every edge", TouchingEdges(), true},
      {"only gray 173: the whole cut-out is black", OnlyGray173(), true},
      {"all colours, check box set", AllTestColours(), true},
      {"all colours, check box clear", AllTestColours(), false},
      {"one pixel in the middle", SinglePixel(17, 11), true},
      {"one pixel in the last corner", SinglePixel(39, 29), false},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow host;
    host.clamp = c.clamp;
    list = platform::TStringList();
    WriteGif(std::vector<Picture>(8, c.picture));
    Convert(host);
    // Compared byte for byte, header included. The file of the case before is overwritten, so the
    // folder need not be emptied.
    EXPECT_EQ(File("0_0.bmp"), reference::ExpectedFile(c.picture, c.clamp));
  }
}

TEST_F(ConvertAnimationTest, WhatTheFilesHoldInDetail) {
  WriteGif(std::vector<Picture>(8, Holes()));
  Convert();
  const reference::FrameFile holes = reference::ReadFrameFile(export_folder / "0_0.bmp");
  ASSERT_EQ(holes.width, 20);
  ASSERT_EQ(holes.height, 12);
  EXPECT_EQ(holes.at(0, 0), 0xFF336699u);
  // Positions in the file are those in the frame minus the box corner (5, 4): the hole at (10, 8)
  // is found at (5, 4), and the gray 173 at (15, 10) at (10, 6).
  EXPECT_EQ(holes.at(5, 4), 0xFF000000u);   // background gray hole
  EXPECT_EQ(holes.at(10, 6), 0xFF000000u);  // gray 173
  EXPECT_EQ(list.Strings(1), "CenterX:10");

  WriteGif(std::vector<Picture>(8, SinglePixel(17, 11)));
  Convert();
  const reference::FrameFile single = reference::ReadFrameFile(export_folder / "0_0.bmp");
  EXPECT_EQ(single.width, 1);
  EXPECT_EQ(single.height, 1);
  EXPECT_EQ(single.pixels, std::vector<std::uint32_t>{0xFF204060u});
  // The list was not reset. The first conversion left five frames of three lines, indices 0 to 14,
  // so 16 is the CenterX line of this one's first frame; a width of 1 gives 0.
  EXPECT_EQ(list.Strings(16), "CenterX:0");

  WriteGif(std::vector<Picture>(8, TouchingEdges()));
  Convert();
  const reference::FrameFile edges = reference::ReadFrameFile(export_folder / "0_0.bmp");
  EXPECT_EQ(edges.width, 17);
  EXPECT_EQ(edges.height, 9);
}

TEST_F(ConvertAnimationTest, CenterXIsHalfTheWidthRoundedDown) {
  const std::pair<int, int> cases[] = {{1, 0}, {35, 17}, {36, 18}, {47, 23}, {48, 24}};
  for (auto [width, center] : cases) {
    list = platform::TStringList();
    Picture p(60, 5);
    // The right edge is exclusive, so the figure is exactly as wide as the case says; the widest,
    // 48, ends at 50 and stays inside the 60.
    p.Fill(2, 1, 2 + width, 3, 0x654321);
    WriteGif(std::vector<Picture>(8, p));
    Convert();
    EXPECT_EQ(list.Strings(1), "CenterX:" + std::to_string(center)) << width;
    EXPECT_EQ(reference::ReadFrameFile(export_folder / "0_0.bmp").width, width);
  }
}

TEST_F(ConvertAnimationTest, ASmallerFrameAfterALargerOneSeesOnlyItself) {
  // 16 frames give two per group, so frames 8 and 9 are the first to be converted, one straight
  // after the other.
  std::vector<Picture> frames(16, MarkedFrame(0));
  Picture large(100, 50);
  large.Fill(0, 0, 100, 50, 0x224466);  // figure everywhere
  Picture small(10, 5);
  small.at(6, 3) = 0x993311;
  frames[8] = large;  // 0_0
  frames[9] = small;  // 0_1
  WriteGif(frames);
  Convert();
  EXPECT_EQ(File("0_0.bmp"), reference::ExpectedFile(large, true));
  EXPECT_EQ(File("0_1.bmp"), reference::ExpectedFile(small, true));
  // Anything left over from the 100 by 50 figure would widen this box, which has to be the single
  // pixel at (6, 3).
  const reference::FrameFile file = reference::ReadFrameFile(export_folder / "0_1.bmp");
  EXPECT_EQ(file.width, 1);
  EXPECT_EQ(file.height, 1);
}

// The pixel's four bytes are blue, green, red and alpha: opaque black.
std::vector<std::uint8_t> OneBlackPixelFile() {
  auto header = formats::BitmapFileHeader(1, 1);
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  for (std::uint8_t b : {0x00, 0x00, 0x00, 0xFF}) bytes.push_back(b);
  return bytes;
}

// A frame with nothing but background gray, or without pixels at all, gives
// one black pixel and keeps its place in the group.
TEST_F(ConvertAnimationTest, EmptyFramesGiveOneBlackPixel) {
  const std::pair<const char*, Picture> cases[] = {
      {"all background gray", Picture(30, 20)},
      {"width 0", Picture(0, 7)},
      {"height 0", Picture(9, 0)},
      {"width and height 0", Picture(0, 0)},
  };
  for (const auto& [name, empty] : cases) {
    // The result is the same in both settings: this black pixel stays 0, although clamping raises
    // a black figure to (8, 8, 8).
    for (const bool clamp : {true, false}) {
      SCOPED_TRACE(std::string(name) + (clamp ? ", clamp" : ""));
      std::filesystem::remove_all(export_folder);
      std::filesystem::create_directory(export_folder);
      list = platform::TStringList();
      FakeWindow host;
      host.clamp = clamp;
      std::vector<Picture> frames = MarkedFrames(16);
      frames[8] = empty;  // 0_0; 0_1 is frame 9
      WriteGif(frames);
      Convert(host);
      EXPECT_EQ(File("0_0.bmp"), OneBlackPixelFile());
      EXPECT_EQ(File("0_1.bmp"), reference::ExpectedFile(frames[9], clamp));
      // Ten frames with three lines each; the empty one has its own three, and its CenterX is 1 /
      // 2 = 0.
      ASSERT_EQ(list.Count(), 30);
      EXPECT_EQ(list.Strings(0), "0:0");
      EXPECT_EQ(list.Strings(1), "CenterX:0");
      EXPECT_EQ(list.Strings(3), "0:1");
      EXPECT_EQ(FileNames().size(), 10u);
    }
  }
}

// The figure starts at x = 5 and the green pixel stands at 18, so the box is 18 - 5 + 1 = 14 wide.
// If the transparent colour were left out, it would be 3.
TEST_F(ConvertAnimationTest, ATransparentIndexIsNotAppliedAndWidensTheBox) {
  Picture p(20, 10);
  p.Fill(5, 5, 8, 7, 0x335577);
  p.at(18, 1) = 0x00FF00;  // the colour the control extension calls transparent
  GifBuilder builder;
  builder.Screen(20, 10);
  for (int i = 0; i < 8; ++i) {
    // Local table order: gray first, then the figure, then green (index 2).
    builder.GraphicControl(0, 2);
    testing_support::AddPicture(builder, p);
  }
  builder.Trailer();
  builder.WriteTo(gif);
  Convert();
  EXPECT_EQ(File("0_0.bmp"), reference::ExpectedFile(p, true));
  EXPECT_EQ(reference::ReadFrameFile(export_folder / "0_0.bmp").width, 14);
}

TEST_F(ConvertAnimationTest, AnInterlacedGifGivesTheSameFiles) {
  std::vector<Picture> frames;
  for (int i = 0; i < 16; ++i) {
    Picture p(23, 19);
    // Start, end and colour of a row depend on y, and the start and colour on the frame too, so
    // rows put in the wrong order change the files.
    for (int y = 1; y < 18; ++y) p.Fill(2 + (y + i) % 5, y, 9 + y % 7, y + 1, 0x100000u * (1 + y % 9) + i);
    frames.push_back(p);
  }
  WriteBytes(gif, testing_support::AnimationGif(frames, false));
  Convert();
  std::vector<std::vector<std::uint8_t>> plain;
  for (const std::string& name : FileNames()) plain.push_back(File(name));
  // Two empty lists would compare equal below, so the number of files is fixed first.
  ASSERT_EQ(plain.size(), 10u);

  WriteBytes(gif, testing_support::AnimationGif(frames, true));
  // Emptied so that the files read next can only come from the interlaced GIF.
  std::filesystem::remove_all(export_folder);
  std::filesystem::create_directory(export_folder);
  Convert();
  std::vector<std::vector<std::uint8_t>> interlaced;
  for (const std::string& name : FileNames()) interlaced.push_back(File(name));
  EXPECT_EQ(interlaced, plain);
  // Both runs could be wrong in the same way, so one file is also held against the reference.
  EXPECT_EQ(File("0_0.bmp"), reference::ExpectedFile(frames[8], true));
}

// Inside message processing the pane shows the whole source frame, and the
// frame's file and lines are still to come.
TEST_F(ConvertAnimationTest, MessagesAreProcessedOncePerFrameBeforeItsFileIsWritten) {
  WriteGif(MarkedFrames(8));
  std::vector<std::string> seen;
  window.on_messages = [&](FakeWindow& w) {
    // The call is counted before the hook runs: the first one is 1 and belongs to frame 4, whose
    // file will be 0_0.bmp.
    const int call = w.message_calls;
    const int source[] = {4, 0, 5, 1, 6};
    const int index = source[call - 1];
    EXPECT_EQ(w.preview.Width(), 64);
    EXPECT_EQ(w.preview.Height(), 8);
    EXPECT_EQ(w.preview.PixelS(1, 1), 0xFF000000u | MarkerColour(index));
    EXPECT_EQ(w.preview.PixelS(0, 0), platform::kBackgroundGray);
    const std::string name = std::to_string(call - 1) + "_0.bmp";
    EXPECT_FALSE(std::filesystem::exists(export_folder / name)) << name;
    // Three lines for each frame already finished, none yet for the one being shown.
    EXPECT_EQ(list.Count(), 3 * (call - 1));
  };
  Convert();
  // The checks in the hook prove nothing unless it ran, once for each of the five frames.
  EXPECT_EQ(window.message_calls, 5);
  EXPECT_EQ(window.clamp_reads, 5);
  EXPECT_EQ(window.Log("messages").size(), 5u);
  // Each group's position follows its frame.
  EXPECT_EQ(window.log, (std::vector<std::string>{"messages", "progress 0", "messages", "progress 1",
                                                  "messages", "progress 2", "messages", "progress 3",
                                                  "messages", "progress 4"}));
  // The preview keeps the last frame assigned.
  EXPECT_EQ(window.preview.PixelS(1, 1), 0xFF000000u | MarkerColour(6));
}

TEST_F(ConvertAnimationTest, TheCheckBoxIsReadForEveryFrame) {
  Picture p(10, 10);
  p.Fill(2, 2, 6, 6, 0x000000);  // black: raised to (8, 8, 8) only when clamping
  WriteGif(std::vector<Picture>(16, p));
  window.on_messages = [](FakeWindow& w) { w.clamp = false; };  // cleared after the first frame
  Convert();
  // The box was read before this frame's messages, so clearing it there comes too late for 0_0 and
  // holds from 0_1 to the last file, 4_1.
  EXPECT_EQ(reference::ReadFrameFile(export_folder / "0_0.bmp").pixels[0], 0xFF080808u);
  EXPECT_EQ(reference::ReadFrameFile(export_folder / "0_1.bmp").pixels[0], 0xFF000000u);
  EXPECT_EQ(reference::ReadFrameFile(export_folder / "4_1.bmp").pixels[0], 0xFF000000u);
}

TEST_F(ConvertAnimationTest, AMissingGifNamesItsAbsolutePath) {
  // The folder is missing too, so the system's text is the one for a path that is not found, not
  // for a file.
  const std::filesystem::path missing = dir / "nowhere" / "walk.gif";
  try {
    ConvertAnimation(window, 0, missing.u16string(), export_folder, list);
    FAIL() << "no error";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + testing_support::Utf8(missing) + "\". " +
                               platform::SystemErrorText(testing_support::kPathNotFound));
  }
  EXPECT_TRUE(FileNames().empty());
  EXPECT_EQ(list.Count(), 0);
  // Opening the GIF comes before the first logged window call, so a failure there leaves no
  // messages or progress entry.
  EXPECT_TRUE(window.log.empty());
}

TEST_F(ConvertAnimationTest, ASlotTextNoPathCanHoldIsReportedLikeAMissingFile) {
  std::u16string text = (dir / "bad").u16string();
  // The first half of a surrogate pair without its second half is not valid UTF-16.
  text.push_back(u'\xD800');
  EXPECT_THROW(ConvertAnimation(window, 0, text, export_folder, list), platform::EFOpenError);
}

TEST_F(ConvertAnimationTest, AFailingFrameWriteKeepsWhatCameBefore) {
  WriteGif(MarkedFrames(16));
  // Group 1 holds frames 0 and 1; 1_1.bmp cannot be created over a folder.
  std::filesystem::create_directory(export_folder / "1_1.bmp");
  EXPECT_THROW(Convert(), platform::EFCreateError);
  // The 1_1.bmp in this list is the folder in the way, not a frame.
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"0_0.bmp", "0_1.bmp", "1_0.bmp", "1_1.bmp"}));
  // 0:0, 0:1 and 1:0 have three lines each. A frame's lines follow its file, so 1:1 has none, and
  // group 1 reports no position because it did not finish.
  EXPECT_EQ(list.Count(), 9);
  EXPECT_EQ(list.Strings(6), "1:0");
  EXPECT_EQ(window.progress_positions, std::vector<int>{0});
  // The preview is set before the file is written, so it already shows frame 1, whose write
  // failed.
  EXPECT_EQ(window.preview.PixelS(1, 1), 0xFF000000u | MarkerColour(1));
}

// Making the folder is the caller's part. The GIF opens well, and the error names the first
// frame's file.
TEST_F(ConvertAnimationTest, AMissingExportFolderFailsAtTheFirstFrame) {
  WriteGif(MarkedFrames(8));
  const std::filesystem::path missing = dir / "gone";
  try {
    ConvertAnimation(window, 0, gif.u16string(), missing, list);
    FAIL() << "no error";
  } catch (const platform::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + testing_support::Utf8(missing / "0_0.bmp") +
                               "\". " + platform::SystemErrorText(testing_support::kPathNotFound));
  }
  // The write comes before the frame's lines and the group's position, so neither is there after
  // it fails.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(window.progress_positions.empty());
}

}  // namespace
}  // namespace engine
