// The export folder's own files: which names are frame files, what --clean
// removes and what counts as left over from earlier runs; and how the
// contact sheet reaches the frame files from wherever it lies.
#include "cli/export_folder.h"

#include <gtest/gtest.h>

#include "cli/contact_sheet.h"
#include "formats/bitmap_file.h"
#include "platform/system.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace cli {
namespace {

using testing_support::SortedFileNames;
using testing_support::WriteBytes;

// A frame file as this program writes it: the 54-byte header of a 1 x 1
// frame and its pixel.
std::vector<std::uint8_t> FrameFile() {
  std::vector<std::uint8_t> bytes(formats::kBitmapHeaderSize + 4, 0);
  const auto header = formats::BitmapFileHeader(1, 1);
  std::copy(header.begin(), header.end(), bytes.begin());
  bytes.back() = 0xFF;
  return bytes;
}

TEST(FrameFileHeader, OnlyTheHeaderThisProgramWrites) {
  const std::vector<std::uint8_t> ours = FrameFile();
  EXPECT_TRUE(IsFrameFileHeader(ours));
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = ours;
    b[at] = value;
    return b;
  };
  EXPECT_FALSE(IsFrameFileHeader(changed(0, 'b')));    // no signature
  EXPECT_FALSE(IsFrameFileHeader(changed(28, 24)));    // 24 bits per pixel
  EXPECT_FALSE(IsFrameFileHeader(changed(25, 0)));     // bottom-up: a positive height
  EXPECT_FALSE(IsFrameFileHeader(changed(30, 3)));     // compressed (bit fields)
  EXPECT_FALSE(IsFrameFileHeader(changed(14, 108)));   // a version 4 info header
  EXPECT_FALSE(IsFrameFileHeader(changed(10, 138)));   // pixels elsewhere
  EXPECT_FALSE(IsFrameFileHeader(std::vector<std::uint8_t>(ours.begin(), ours.begin() + 53)));
}

class ExportFolderTest : public ::testing::Test {
 protected:
  ExportFolderTest() {
    std::filesystem::create_directories(folder / "0_1.bmp.d");
    for (const char* name : {"0_0.bmp", "0_1.bmp", "12_3.bmp", "liste.txt"}) WriteBytes(folder / name, FrameFile());
    WriteBytes(folder / "9_9.bmp", {'B', 'M', 1, 2, 3});  // the user's own picture
    WriteBytes(folder / "notes.txt", {1});
  }
  testing_support::TempDir dir;
  std::filesystem::path folder = dir / "Export";
};

TEST_F(ExportFolderTest, LeftoversAreUnlistedFrameFilesOfOurHeader) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Leftovers(folder, {{0, 0}, {0, 1}, {12, 3}}, {}), Names{});
  EXPECT_EQ(Leftovers(folder, {{0, 0}}, {}), (Names{"0_1.bmp", "12_3.bmp"}));
  EXPECT_EQ(Leftovers(folder, {}, {}), (Names{"0_0.bmp", "0_1.bmp", "12_3.bmp"}));
  // An input of the run is never a leftover, whatever its name and bytes.
  EXPECT_EQ(Leftovers(folder, {}, {*platform::IdentityOf(folder / "0_1.bmp")}), (Names{"0_0.bmp", "12_3.bmp"}));
  EXPECT_EQ(Leftovers(dir / "none", {}, {}), Names{});
}

TEST_F(ExportFolderTest, RemovalGoesOnPastAFileThatCannotBeRemoved) {
  const Removal removal = RemoveFiles(folder, {"0_0.bmp", "0_1.bmp.d", "12_3.bmp", "missing_1.bmp"});
  EXPECT_EQ(removal.removed, (std::vector<std::string>{"0_0.bmp", "12_3.bmp"}));
  ASSERT_EQ(removal.not_removed.size(), 2u);
  EXPECT_EQ(removal.not_removed[0].first, "0_1.bmp.d");
  EXPECT_FALSE(removal.not_removed[0].second.empty());
  EXPECT_EQ(removal.not_removed[1].first, "missing_1.bmp");
  EXPECT_EQ(removal.not_removed[1].second, platform::SystemErrorText(testing_support::kFileNotFound));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "0_1.bmp.d"));
}

TEST_F(ExportFolderTest, ExportSetFilesByNameAndByIdentity) {
  EXPECT_TRUE(IsExportSetFile(folder / "liste.txt", folder));
  EXPECT_TRUE(IsExportSetFile(folder / "7_3.bmp", folder));         // not there yet
  EXPECT_TRUE(IsExportSetFile(dir / "." / "Export" / "0_0.bmp", folder));
  EXPECT_FALSE(IsExportSetFile(folder / "notes.txt", folder));
  EXPECT_FALSE(IsExportSetFile(folder / "07_3.bmp", folder));
  EXPECT_FALSE(IsExportSetFile(dir / "liste.txt", folder));
  // Only the groups asked for.
  EXPECT_TRUE(IsExportSetFile(folder / "4_0.bmp", folder, {0, 1, 2, 3, 4}));
  EXPECT_FALSE(IsExportSetFile(folder / "7_7.bmp", folder, {0, 1, 2, 3, 4}));
  EXPECT_TRUE(IsExportSetFile(folder / "liste.txt", folder, {0, 1, 2, 3, 4}));
#ifndef _WIN32
  std::filesystem::create_symlink(folder / "liste.txt", dir / "link.html");
  EXPECT_TRUE(IsExportSetFile(dir / "link.html", folder));
  std::filesystem::create_hard_link(folder / "0_1.bmp", dir / "hard.gif");
  EXPECT_TRUE(IsExportSetFile(dir / "hard.gif", folder));
  // Many paths at once: the first that is one, not fooled by a copy of the
  // same size; none when no path is.
  std::filesystem::copy_file(folder / "0_1.bmp", dir / "copy.gif");
  EXPECT_EQ(FirstExportSetFile({dir / "copy.gif", dir / "missing.gif", dir / "hard.gif", folder / "liste.txt"},
                               folder),
            std::optional<std::size_t>(2));
  EXPECT_EQ(FirstExportSetFile({dir / "copy.gif", dir / "missing.gif"}, folder), std::nullopt);
  std::filesystem::create_directory_symlink(folder, dir / "again");
  EXPECT_TRUE(IsExportSetFile(dir / "again" / "3_3.bmp", folder));
#endif
}

TEST(ContactSheetPaths, RelativeToThePagePercentEncoded) {
  testing_support::TempDir dir;
  const std::filesystem::path top = dir.path();
  EXPECT_EQ(FrameFolderUrl(top, top), "");
  EXPECT_EQ(FrameFolderUrl(top, top / "Export"), "Export/");
  EXPECT_EQ(FrameFolderUrl(top / "sheets", top / "Export"), "../Export/");
  EXPECT_EQ(FrameFolderUrl(top, top / std::filesystem::path(u8"Výstup #1")), "V%C3%BDstup%20%231/");
  EXPECT_EQ(FrameFolderUrl(top / "a" / ".." / "b", top / "b" / "c" / "."), "c/");
}

// The page's input: the collector's frames in groups, each frame with what
// the players need and the marks of the warnings that name it; each slot's
// warnings with their kinds and frames; a slot that wrote nothing with why.
TEST(ContactSheetInput, GroupsFramesMarksWarningsAndDrift) {
  SlotReport walk;
  walk.slot = 1;
  walk.gif = "/a/<walk>.gif";
  walk.frames = 9;
  walk.images = 9;
  walk.block_length = 1;
  walk.frames_written = 5;
  walk.unused_frames = 1;
  walk.unused_images = 1;
  walk.edge_frames = 2;
  walk.edge_list = {"0:0", "0:2"};
  walk.empty_frames = 1;
  walk.empty_list = {"0:1"};
  walk.drift_x = 4;
  SlotReport eat;
  eat.slot = 4;
  eat.gif = "/a/eat.gif";
  eat.first_group = 15;
  eat.frames = 7;
  eat.images = 7;
  // slot, group, frame, size, source size, left, top, figure, delay, marks,
  // what the halo's mend changed
  const std::vector<WrittenFrame> frames = {
      {1, 0, 0, 7, 6, 40, 30, 10, 5, true, 8, kMarkEdge, {}},
      {1, 0, 1, 1, 1, 40, 30, 0, 0, false, -1, kMarkEmpty, {}},
      {1, 0, 2, 15, 8, 40, 30, 2, 9, true, 0, kMarkEdge | kMarkHalo, {}},
      {1, 1, 0, 12, 3, 40, 30, 1, 1, true, 3, 0, {}},
      {1, 1, 1, 12, 3, 40, 30, 1, 1, true, 3, kMarkMended, {{1, 0, 0xFFB28C85, 0xFF000000}}},
  };
  const std::vector<SheetSlot> sheet = SheetSlots({walk, eat}, frames);
  ASSERT_EQ(sheet.size(), 2u);
  const SheetSlot& s = sheet[0];
  EXPECT_EQ(s.heading, "slot 1 (walk)");
  EXPECT_EQ(s.drift_x, 4);
  ASSERT_EQ(s.groups.size(), 2u);
  const SheetGroup& g = s.groups[0];
  ASSERT_EQ(g.frames.size(), 3u);
  // Centres 10 + 7 div 2 = 13 and 2 + 15 div 2 = 9; tops 5 and 9; the empty
  // frame counts for neither.
  EXPECT_EQ(g.drift_x, 4);
  EXPECT_EQ(g.drift_y, 4);
  EXPECT_EQ(g.frames[0].delay_ms, 80);
  EXPECT_EQ(g.frames[1].delay_ms, 100);  // no delay in the GIF
  EXPECT_EQ(g.frames[2].delay_ms, 100);  // 0, played as browsers play it
  EXPECT_EQ(g.frames[2].marks, (std::vector<std::string>{"edge", "halo"}));
  EXPECT_EQ(g.frames[1].marks, (std::vector<std::string>{"empty"}));
  EXPECT_EQ(s.groups[1].drift_x, 0);
  EXPECT_EQ(s.groups[1].frames[1].marks, (std::vector<std::string>{"mended"}));

  // The converter's own warnings, their frame lists left to the page.
  ASSERT_EQ(s.warnings.size(), 4u);
  EXPECT_EQ(s.warnings[0].kind, "not_multiple_of_8");
  EXPECT_EQ(s.warnings[1].kind, "unused_frames");
  EXPECT_TRUE(s.warnings[1].frames.empty());
  EXPECT_EQ(s.warnings[1].text, "1 frame after the eighth direction block is not used (9 images, blocks of 1)");
  EXPECT_EQ(s.warnings[2].kind, "empty");
  EXPECT_EQ(s.warnings[2].frames, (std::vector<std::string>{"0:1"}));
  EXPECT_EQ(s.warnings[2].text, "1 kept frame holds nothing but background gray (written as 1 x 1 black)");
  EXPECT_EQ(s.warnings[3].kind, "edge");
  EXPECT_EQ(s.warnings[3].frames, (std::vector<std::string>{"0:0", "0:2"}));

  EXPECT_TRUE(sheet[1].groups.empty());
  ASSERT_EQ(sheet[1].warnings.size(), 1u);
  EXPECT_EQ(sheet[1].warnings[0].kind, "fewer_than_8");
  EXPECT_EQ(sheet[1].nothing_written, "only 7 frames, fewer than 8: nothing is written for this slot");

  const std::string page = ContactSheetHtml(sheet, "out/");
  for (const char* part :
       {"<meta name=\"generator\" content=\"tessevar-convert contact sheet\">",
        "&lt;walk&gt;.gif", "<h3>walk, group 0</h3>", "<h3>walk, group 1</h3>",
        "<div class=\"nothing\" data-slot=\"4\">nothing written: only 7 frames, fewer than 8",
        "<li data-kind=\"edge\">the figure touches the border in 2 kept frames: probably cut off: "
        "<span class=\"wf\">0:0 0:2</span>",
        "data-src=\"out/0_2.bmp\" width=\"15\" height=\"8\" alt=\"0:2\"",
        "<figcaption>0:2<br>15 &times; 8<span class=\"mk\">cut off</span><span class=\"mk\">halo</span>",
        // The mended frame before the mend (the file with the changed pixel
        // painted over it as it was: x 1, y 0, red 178, green 140, blue
        // 133), beside it after; the switch that shows both.
        "<input type=\"checkbox\" id=\"mend\">",
        "<div class=\"frame checker before\" style=\"--w:12;--h:3;--cx:6\"><img class=\"k\" "
        "data-src=\"out/1_1.bmp\" width=\"12\" height=\"3\" alt=\"1:1 before the mend\"><canvas "
        "class=\"was\" width=\"12\" height=\"3\" data-was=\"AQAAALKMhQ==\"></canvas></div><div "
        "class=\"frame checker\"",
        "<span class=\"mk\">halo mended</span><span class=\"ba\">before, after</span>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(page.find("<h3>walk, group 2"), std::string::npos);
  // Group 0's frames come before group 1's heading, group 1's after it.
  EXPECT_LT(page.find("0_1.bmp"), page.find("group 1</h3>"));
  EXPECT_GT(page.find("1_0.bmp"), page.find("group 1</h3>"));
}

}  // namespace
}  // namespace cli
