// The export folder's own files: which names are frame files, what --clean
// removes and what counts as left over from earlier runs; and how the
// contact sheet reaches the frame files from wherever it lies.
#include "engine/export/export_folder.h"

#include <gtest/gtest.h>

#include "formats/bitmap_file.h"
#include "platform/system.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace engine {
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

}  // namespace
}  // namespace engine
