// The export folder's own files: which names are frame files, what --clean
// removes and what counts as left over from earlier runs; and how the
// contact sheet reaches the frame files from wherever it lies.
#include "cli/export_folder.h"

#include <gtest/gtest.h>

#include "cli/contact_sheet.h"
#include "support/temp_dir.h"

namespace cli {
namespace {

using testing_support::SortedFileNames;
using testing_support::WriteBytes;

TEST(FrameFileName, IsNumberUnderscoreNumberDotBmp) {
  const std::pair<const char*, bool> cases[] = {
      {"0_0.bmp", true},     {"64_11.bmp", true},  {"007_1.bmp", true}, {"0_0.BMP", false},
      {"_0.bmp", false},     {"0_.bmp", false},    {"0-0.bmp", false},  {"0_0_0.bmp", false},
      {"a_0.bmp", false},    {"0_0.bmp.txt", false}, {".bmp", false},   {"liste.txt", false},
      {"0_0 .bmp", false},   {"1_2bmp", false},
  };
  for (const auto& [name, frame] : cases) EXPECT_EQ(IsFrameFileName(name), frame) << name;
}

class ExportFolderTest : public ::testing::Test {
 protected:
  ExportFolderTest() {
    std::filesystem::create_directories(folder / "0_1.bmp.d");
    for (const char* name : {"0_0.bmp", "0_1.bmp", "12_3.bmp", "liste.txt", "notes.txt", "0_0.png", "x_1.bmp"})
      WriteBytes(folder / name, {1});
  }
  testing_support::TempDir dir;
  std::filesystem::path folder = dir / "Export";
};

TEST_F(ExportFolderTest, CleanRemovesFrameFilesAndListeOnly) {
  const CleanResult removed = CleanExportFolder(folder);
  EXPECT_EQ(removed.frame_files, 3);
  EXPECT_TRUE(removed.liste);
  EXPECT_EQ(SortedFileNames(folder), (std::vector<std::string>{"0_0.png", "0_1.bmp.d", "notes.txt", "x_1.bmp"}));

  const CleanResult again = CleanExportFolder(folder);
  EXPECT_EQ(again.frame_files, 0);
  EXPECT_FALSE(again.liste);
  const CleanResult missing = CleanExportFolder(dir / "none");
  EXPECT_EQ(missing.frame_files, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

TEST_F(ExportFolderTest, UnlistedFrameFilesAreTheLeftovers) {
  EXPECT_EQ(CountUnlistedFrameFiles(folder, {"0_0.bmp", "0_1.bmp", "12_3.bmp"}), 0);
  EXPECT_EQ(CountUnlistedFrameFiles(folder, {"0_0.bmp"}), 2);
  EXPECT_EQ(CountUnlistedFrameFiles(folder, {}), 3);
  EXPECT_EQ(CountUnlistedFrameFiles(dir / "none", {}), 0);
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

TEST(ContactSheetPage, ARowPerGroupEachFrameWithItsCentreLabelAndSize) {
  SlotReport walk;
  walk.slot = 1;
  walk.gif = "/a/<walk>.gif";
  walk.frames_written = 5;
  const std::vector<WrittenFrame> frames = {{1, 0, 0, 7, 6}, {1, 0, 1, 1, 1}, {1, 1, 0, 12, 3}};
  const std::string page = ContactSheetHtml({walk}, frames, "out/");
  EXPECT_NE(page.find("&lt;walk&gt;.gif"), std::string::npos);
  EXPECT_NE(page.find("<h2>walk, group 0</h2>"), std::string::npos);
  EXPECT_NE(page.find("<h2>walk, group 1</h2>"), std::string::npos);
  EXPECT_EQ(page.find("group 2<"), std::string::npos);
  for (const char* part : {"<img src=\"out/0_0.bmp\" alt=\"0:0\"><span class=\"center\" style=\"left: 3px\">",
                           "<img src=\"out/0_1.bmp\" alt=\"0:1\"><span class=\"center\" style=\"left: 0px\">",
                           "<img src=\"out/1_0.bmp\" alt=\"1:0\"><span class=\"center\" style=\"left: 6px\">",
                           "<figcaption>0:0<br>7 &times; 6</figcaption>",
                           "<figcaption>1:0<br>12 &times; 3</figcaption>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // Group 0's frames come before group 1's header, group 1's after it.
  EXPECT_LT(page.find("0_1.bmp"), page.find("group 1</h2>"));
  EXPECT_GT(page.find("1_0.bmp"), page.find("group 1</h2>"));
}

}  // namespace
}  // namespace cli
