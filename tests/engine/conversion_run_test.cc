/*
 * Drives a whole conversion run through a fake window and checks what it leaves behind: frame
 * files, liste.txt and the window calls in their order. A test puts GIF paths into slots, starts
 * the run and compares the Export folder beside the program with expected bytes, and the window's
 * log with expected entries. The on_messages hook plays the user in the middle of a run. Slot n
 * owns the five groups from 5 * (n - 1) on, so slot 3 gives 10 to 14. A run that throws has to
 * leave the folder's earlier content alone.
 */
#include "engine/conversion_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/expected_frames.h"
#include "engine/fake_window.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "support/animation_gif.h"
#include "support/lock_holder.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

using testing_support::MarkedFrame;
using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

using Bytes = std::vector<std::uint8_t>;

// The bytes of the text without a terminator, so that a comparison with ReadBytes also catches a
// stray byte at the end.
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Frame i carries a marker i + 1 pixels wide, so the width of an output file tells which source
// frame it came from.
std::vector<Picture> MarkedFrames(int count) {
  std::vector<Picture> frames;
  for (int i = 0; i < count; ++i) frames.push_back(MarkedFrame(i));
  return frames;
}

// The program lives in <temp>/bin; its export folder is <temp>/bin/Export.
class ConversionRunTest : public ::testing::Test {
 protected:
  // Only bin is made here. Export is left to the run, so a test that wants earlier content creates
  // it first.
  ConversionRunTest() : window(dir / "bin" / "tessevar") {
    std::filesystem::create_directory(dir / "bin");
    testing_support::WriteAnimation(gif8, MarkedFrames(8));
  }

  std::vector<std::string> FileNames() const { return testing_support::SortedFileNames(export_folder); }
  std::string Liste() const {
    const Bytes bytes = ReadBytes(export_folder / "liste.txt");
    return std::string(bytes.begin(), bytes.end());
  }
  // The group numbers liste.txt names, in its order.
  std::vector<int> ListedGroups() const {
    std::vector<int> groups;
    const std::string text = Liste();
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      if (line.find("Center") != 0) groups.push_back(std::stoi(line.substr(0, line.find(':'))));
      at = end + 2;
    }
    return groups;
  }

  // Declared first because the window and both paths are built from it, in declaration order.
  TempDir dir;
  FakeWindow window;
  std::filesystem::path export_folder = dir / "bin" / "Export";
  std::filesystem::path gif8 = dir / "eight.gif";
};

// Three lines per frame; a GIF of 8 frames gives one frame per group.
std::string ListeOfOneFramePerGroup(int first_group, const std::vector<int>& widths) {
  // Widths 5, 1, 6, 2, 7 give the CenterX values 2, 0, 3, 1, 3: half the width, rounded down.
  std::string text;
  for (int k = 0; k < 5; ++k)
    text += std::to_string(first_group + k) + ":0\r\nCenterX:" + std::to_string(widths[k] / 2) +
            "\r\nCenterY:0\r\n";
  return text;
}
// Widths of the markers of source frames 4, 0, 5, 1, 6.
const std::vector<int> kMarkerWidths = {5, 1, 6, 2, 7};

// liste.txt is written even when no slot has changed, and the old content has to go completely,
// not just be overwritten at its start. Frame files of earlier runs stay.
TEST_F(ConversionRunTest, NothingChangedWritesAnEmptyListeOverALongerOne) {
  std::filesystem::create_directory(export_folder);
  WriteBytes(export_folder / "liste.txt", AsBytes("0:0\r\nCenterX:3\r\nCenterY:0\r\n"));
  WriteBytes(export_folder / "7_3.bmp", AsBytes("from an earlier run"));
  Button1Click(window);
  EXPECT_EQ(ReadBytes(export_folder / "liste.txt"), Bytes{});
  EXPECT_EQ(ReadBytes(export_folder / "7_3.bmp"), AsBytes("from an earlier run"));
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"7_3.bmp", "liste.txt"}));
  EXPECT_EQ(window.message_calls, 0);
}

// Not even the folder a exists beforehand, so one click has to make the whole chain, although
// there is no frame to write.
TEST_F(ConversionRunTest, TheExportFolderIsCreatedWithItsMissingParents) {
  FakeWindow deep(dir / "a" / "b" / "bin" / "tessevar");
  Button1Click(deep);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "bin" / "Export"));
  EXPECT_EQ(ReadBytes(dir / "a" / "b" / "bin" / "Export" / "liste.txt"), Bytes{});
}

TEST_F(ConversionRunTest, ALinkToAFolderCountsAsTheExportFolder) {
  std::filesystem::create_directory(dir / "elsewhere");
  std::error_code no_links;
  std::filesystem::create_directory_symlink(dir / "elsewhere", export_folder, no_links);
  // Windows grants links only with a privilege (or developer mode), Wine not at all.
  if (no_links) GTEST_SKIP() << "this system makes no folder links: " << no_links.message();
  window.SetPath(1, gif8);
  Button1Click(window);
  // The link itself has to survive; the files go through it into its target.
  EXPECT_TRUE(std::filesystem::is_symlink(export_folder));
  EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere" / "0_0.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere" / "liste.txt"));
}

// Every slot is read in its turn and ends lime, converted or not; a changed one turns yellow
// first. Slot 2 has one frame in each of groups 5 to 9, hence one messages entry before each
// progress entry. The colours go back to window only after Convert is enabled again, and the
// closing position 65 is one past slot 13's last group, 64.
TEST_F(ConversionRunTest, TheRunInOrder) {
  window.SetPath(2, gif8);
  // Unlike the GIF's 64 by 8, so that the size checked at the end can only come from an assigned
  // frame.
  window.preview.SetSize(3, 2);
  Button1Click(window);
  std::vector<std::string> expected = {"disable"};
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    expected.push_back("text " + std::to_string(slot));
    if (slot == 2) {
      expected.push_back("color 2 yellow");
      for (int group = 5; group <= 9; ++group) {
        expected.push_back("messages");
        expected.push_back("progress " + std::to_string(group));
      }
    }
    expected.push_back("color " + std::to_string(slot) + " lime");
  }
  expected.push_back("enable");
  for (int slot = 1; slot <= kSlotCount; ++slot) expected.push_back("color " + std::to_string(slot) + " window");
  expected.push_back("progress 65");
  EXPECT_EQ(window.log, expected);

  EXPECT_TRUE(window.convert_enabled);
  // The preview keeps the size of the last frame, all background gray.
  ASSERT_EQ(window.preview.Width(), 64);
  ASSERT_EQ(window.preview.Height(), 8);
  // The last frame had a marker in it, so gray everywhere means that the run cleared the pixels
  // and kept the size.
  for (std::size_t i = 0; i < window.preview.PixelCount(); ++i)
    ASSERT_EQ(window.preview.Bits()[i], platform::kBackgroundGray);
  EXPECT_EQ(Liste(), ListeOfOneFramePerGroup(5, kMarkerWidths));
}

TEST_F(ConversionRunTest, AnEmptyPreviewStaysEmpty) {
  Button1Click(window);
  EXPECT_EQ(window.preview.Width(), 0);
  EXPECT_EQ(window.preview.Height(), 0);
}

// RunConversion takes the folder from its caller, so nothing may appear beside the program.
TEST_F(ConversionRunTest, RunConversionWritesIntoTheGivenFolder) {
  window.SetPath(1, gif8);
  RunConversion(window, dir / "out");
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "0_0.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "liste.txt"));
  EXPECT_FALSE(std::filesystem::exists(export_folder));
}

// Slashes already in the path stay as given; only the joint before Export uses the platform's
// delimiter.
TEST_F(ConversionRunTest, ExportFolderIsBesideTheProgram) {
  EXPECT_EQ(ExportFolder("/opt/tessevar/bin/tessevar").string(),
            std::string("/opt/tessevar/bin") + platform::kPathDelimiter + "Export");
}

// The slots in changed may stand in any order, while converted and groups follow the slot order of
// the run.
struct SlotCase {
  const char* name;
  std::vector<int> changed;
  std::vector<int> converted;  // slots coloured yellow
  std::vector<int> groups;     // group numbers in liste.txt
};

TEST_F(ConversionRunTest, WhichSlotsAreConverted) {
  const SlotCase cases[] = {
      {"slot 3 only: slot 10 shares its text and is skipped", {3}, {3}, {10, 11, 12, 13, 14}},
      {"slot 10 only", {10}, {10}, {45, 46, 47, 48, 49}},
      {"slot 13 only", {13}, {13}, {60, 61, 62, 63, 64}},
      {"slots 1 and 12", {12, 1}, {1, 12}, {0, 1, 2, 3, 4, 55, 56, 57, 58, 59}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window brings back the default texts. The cases share the export folder, which works
    // because each run rewrites liste.txt as a whole.
    FakeWindow host(dir / "bin" / "tessevar");
    for (int slot : c.changed) host.SetPath(slot, gif8);
    Button1Click(host);
    std::vector<std::string> expected_yellow;
    for (int slot : c.converted) expected_yellow.push_back("color " + std::to_string(slot) + " yellow");
    std::vector<std::string> yellow;
    for (const std::string& entry : host.Log("color"))
      if (entry.find("yellow") != std::string::npos) yellow.push_back(entry);
    EXPECT_EQ(yellow, expected_yellow);
    EXPECT_EQ(ListedGroups(), c.groups);
    std::vector<int> positions;
    // With one frame per group the positions are the group numbers. Skipped slots report none:
    // slot 3 alone gives 10 to 14 and then the closing 65.
    for (int group : c.groups) positions.push_back(group);
    positions.push_back(65);
    EXPECT_EQ(host.progress_positions, positions);
  }
}

// Equal means the same UTF-16 code units: no case folding, no trimming, no
// normalisation. A changed slot whose text names no file fails to open it.
TEST_F(ConversionRunTest, AFieldCountsAsChangedUnlessEqualCodeUnitForCodeUnit) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"letter case", u"walk / ch\u016Fze"},
      {"one trailing space", u"Walk / Ch\u016Fze "},
      {"decomposed accent", u"Walk / Chu\u030Aze"},
      {"one leading space", u" Walk / Ch\u016Fze"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    FakeWindow host(dir / "bin" / "tessevar");
    host.texts[0] = text;
    // The changed text is taken as a path and cannot be opened. The yellow entry shows that slot 1
    // was really being converted when the error came.
    EXPECT_THROW(Button1Click(host), platform::EFOpenError);
    EXPECT_EQ(host.Log("color 1 yellow").size(), 1u);
  }
  // Setting the default text again is no change: the content of the field counts, not whether it
  // was touched.
  FakeWindow unchanged(dir / "bin" / "tessevar");
  unchanged.texts[0] = u"Walk / Ch\u016Fze";
  EXPECT_NO_THROW(Button1Click(unchanged));
  EXPECT_TRUE(unchanged.Log("color 1 yellow").empty());
}

// Slot 2 alone, two frames per block, and the first frame of group 5 is 47
// pixels wide.
TEST_F(ConversionRunTest, ListeBytesOfSlotTwo) {
  // 16 frames make eight blocks of two. Group 5 takes block 4, so frame 8 becomes 5:0 and frame 9
  // becomes 5:1.
  std::vector<Picture> frames = MarkedFrames(16);
  // The right edge is exclusive: 50 - 3 = 47 pixels, and CenterX is 47 / 2 = 23.
  frames[8] = Picture(64, 8).Fill(3, 2, 50, 5, 0x443322);
  const std::filesystem::path run_gif = dir / "run.gif";
  testing_support::WriteAnimation(run_gif, frames);
  window.SetPath(2, run_gif);
  Button1Click(window);

  const Bytes bytes = ReadBytes(export_folder / "liste.txt");
  const Bytes first_28 = {0x35, 0x3A, 0x30, 0x0D, 0x0A, 0x43, 0x65, 0x6E, 0x74, 0x65, 0x72, 0x58, 0x3A, 0x32,
                          0x33, 0x0D, 0x0A, 0x43, 0x65, 0x6E, 0x74, 0x65, 0x72, 0x59, 0x3A, 0x30, 0x0D, 0x0A};
  // The first record is 5:0, CenterX:23 and CenterY:0; with their line breaks that is 5 + 12 + 11
  // = 28 bytes.
  ASSERT_GE(bytes.size(), 28u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 28), first_28);

  // Records 5:0, 5:1, 6:0, ... 9:1; the sources are frames 8, 9, 0, 1, 10, 11, 2, 3, 12, 13.
  const int sources[] = {8, 9, 0, 1, 10, 11, 2, 3, 12, 13};
  std::string expected;
  std::size_t line_bytes = 0;
  int lines = 0;
  for (int k = 0; k < 10; ++k) {
    // For example k = 3 is the record 6:1 from source frame 1, whose marker is 2 wide, so its
    // CenterX is 1.
    const int width = k == 0 ? 47 : sources[k] + 1;
    for (const std::string& line : {std::to_string(5 + k / 2) + ":" + std::to_string(k % 2),
                                    "CenterX:" + std::to_string(width / 2), std::string("CenterY:0")}) {
      expected += line + "\r\n";
      line_bytes += line.size();
      ++lines;
    }
  }
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  // Nothing but the lines and a two-byte break after each, the last one included.
  EXPECT_EQ(bytes.size(), line_bytes + 2u * static_cast<std::size_t>(lines));
  EXPECT_EQ(lines, 30);
}

// A changed slot 3 whose GIF is missing, after a good slot 1: the run is one
// transaction, so the folder keeps exactly what it had.
TEST_F(ConversionRunTest, AnErrorInASlotLeavesTheExportFolderAsItWas) {
  std::filesystem::create_directory(export_folder);
  WriteBytes(export_folder / "liste.txt", AsBytes("earlier\r\n"));
  WriteBytes(export_folder / "0_0.bmp", AsBytes("an older frame"));
  // Slot 1 is converted before slot 3 fails, so its new 0_0.bmp must not have replaced the older
  // one. Slot 5 is good as well but comes after the failure.
  window.SetPath(1, gif8);
  window.SetPath(3, dir / "missing.gif");
  window.SetPath(5, gif8);
  try {
    Button1Click(window);
    FAIL() << "no error";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + testing_support::Utf8(dir / "missing.gif") +
                               "\". " + platform::SystemErrorText(testing_support::kFileNotFound));
  }
  EXPECT_EQ(ReadBytes(export_folder / "liste.txt"), AsBytes("earlier\r\n"));
  EXPECT_EQ(ReadBytes(export_folder / "0_0.bmp"), AsBytes("an older frame"));
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"0_0.bmp", "liste.txt"}));
  // Slots after the failing one are not even read.
  EXPECT_TRUE(window.Log("text 4").empty());
  EXPECT_EQ(window.Log("color 3 yellow").size(), 1u);

  // Convert is given back; the fields keep the colours that show which slot
  // failed (yellow) and which were done (lime), and preview and progress
  // stay where the run stopped.
  EXPECT_TRUE(window.convert_enabled);
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const SlotColor expected = slot < 3 ? SlotColor::Lime : slot == 3 ? SlotColor::Yellow : SlotColor::Window;
    EXPECT_EQ(window.colors[static_cast<std::size_t>(slot - 1)], expected) << slot;
  }
  // Group 4 was slot 1's last, made from source frame 6, which the preview below still shows.
  EXPECT_EQ(window.progress_positions.back(), 4);
  EXPECT_EQ(window.preview.PixelS(1, 1), 0xFF000000u | testing_support::MarkerColour(6));
  // The closing steps of a good run, window colours and position 65, come after enable and are
  // missing here.
  EXPECT_EQ(window.log.back(), "enable");
  EXPECT_TRUE(window.Log("color 1 window").empty());
}

TEST_F(ConversionRunTest, ListeHeldOpenByAnotherProgramFailsAndTheFolderStaysAsItWas) {
  std::filesystem::create_directory(export_folder);
  WriteBytes(export_folder / "liste.txt", AsBytes("earlier\r\n"));
  // Slot 1 converts without trouble and only liste.txt fails, yet none of its frames may show up
  // in the folder.
  window.SetPath(1, gif8);
  {
    // The lock has to last through the click and be gone before the file is read again, hence the
    // block.
    testing_support::LockHolder other(export_folder / "liste.txt");
    try {
      Button1Click(window);
      FAIL() << "no error";
    } catch (const platform::EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + testing_support::Utf8(export_folder / "liste.txt") +
                                 "\". " + platform::SystemErrorText(testing_support::kSharingViolation));
    }
  }
  EXPECT_EQ(ReadBytes(export_folder / "liste.txt"), AsBytes("earlier\r\n"));
  EXPECT_EQ(FileNames(), std::vector<std::string>{"liste.txt"});
  EXPECT_TRUE(window.convert_enabled);
}

TEST_F(ConversionRunTest, AFileNamedExportFailsAtTheFirstWrite) {
  WriteBytes(export_folder, AsBytes("not a folder"));
  const std::string not_a_folder = platform::SystemErrorText(testing_support::kNotAFolder);
  try {
    Button1Click(window);
    FAIL() << "no error";
  } catch (const platform::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + testing_support::Utf8(export_folder / "liste.txt") + "\". " + not_a_folder);
  }
  // Slot 4 starts at group 15, so now a frame file is the first one written and the one the error
  // names, where the run without changes failed at liste.txt.
  window.SetPath(4, gif8);
  try {
    Button1Click(window);
    FAIL() << "no error";
  } catch (const platform::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + testing_support::Utf8(export_folder / "15_0.bmp") + "\". " + not_a_folder);
  }
  EXPECT_EQ(ReadBytes(export_folder), AsBytes("not a folder"));
}

// What a user can do while the run processes messages.
TEST_F(ConversionRunTest, ResetWhileSlotTwoConvertsSkipsTheRest) {
  for (int slot = 1; slot <= kSlotCount; ++slot) window.SetPath(slot, gif8);
  window.on_messages = [](FakeWindow& w) {
    // Slot 2 has taken its text before it turns yellow, so it still finishes groups 5 to 9. Later
    // slots are read after the reset and count as unchanged: lime without yellow.
    if (w.colors[1] == SlotColor::Yellow) w.Reset();
  };
  Button1Click(window);
  EXPECT_EQ(ListedGroups(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(window.Log("color 3 lime").size(), 1u);
  EXPECT_TRUE(window.Log("color 3 yellow").empty());
  // Ten frame files and liste.txt.
  EXPECT_EQ(FileNames().size(), 11u);
}

TEST_F(ConversionRunTest, APathPutIntoALaterSlotIsConverted) {
  window.SetPath(1, gif8);
  const std::filesystem::path gif = gif8;
  window.on_messages = [gif](FakeWindow& w) {
    // The current call is already counted, so this is slot 1's first frame. Slot 13's text is read
    // much later, when its turn comes.
    if (w.message_calls == 1) {
      w.SetPath(13, gif);
      w.SetPath(1, "/changed/too/late.gif");  // slot 1 is already converting
    }
  };
  Button1Click(window);
  EXPECT_EQ(ListedGroups(), (std::vector<int>{0, 1, 2, 3, 4, 60, 61, 62, 63, 64}));
}

TEST_F(ConversionRunTest, TheCheckBoxClearedBetweenFrames) {
  // Clamping raises black to (8, 8, 8), so one pixel tells how the box stood for a frame. With
  // eight equal frames nothing else differs between the groups.
  Picture black_figure(10, 10);
  black_figure.Fill(3, 3, 7, 7, 0x000000);
  const std::filesystem::path gif = dir / "black.gif";
  testing_support::WriteAnimation(gif, std::vector<Picture>(8, black_figure));
  window.SetPath(1, gif);
  window.on_messages = [](FakeWindow& w) {
    // The box is read before the same frame's messages are processed, so the second frame is still
    // clamped.
    if (w.message_calls == 2) w.clamp = false;  // takes effect from the third frame
  };
  Button1Click(window);
  const std::uint32_t expected[] = {0xFF080808, 0xFF080808, 0xFF000000, 0xFF000000, 0xFF000000};
  for (int group = 0; group < 5; ++group) {
    const auto file = reference::ReadFrameFile(export_folder / (std::to_string(group) + "_0.bmp"));
    // The figure runs from 3 to 7, exclusive, both ways, so the cut-out is 4 by 4.
    ASSERT_EQ(file.pixels.size(), 16u);
    EXPECT_EQ(file.pixels[0], expected[group]) << group;
  }
}

}  // namespace
}  // namespace engine
