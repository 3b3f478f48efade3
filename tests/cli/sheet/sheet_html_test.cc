/*
 * Checks how the page's link to the frame folder is made: relative to the page's own folder, with
 * dot parts resolved, percent-encoded as UTF-8, and ended by a slash unless it is empty.
 */
#include "cli/sheet/sheet_html.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace cli {
namespace {

TEST(ContactSheetPaths, RelativeToThePagePercentEncoded) {
  testing_support::TempDir dir;
  const std::filesystem::path top = dir.path();
  EXPECT_EQ(FrameFolderUrl(top, top), "");
  EXPECT_EQ(FrameFolderUrl(top, top / "Export"), "Export/");
  EXPECT_EQ(FrameFolderUrl(top / "sheets", top / "Export"), "../Export/");
  EXPECT_EQ(FrameFolderUrl(top, top / std::filesystem::path(u8"Výstup #1")), "V%C3%BDstup%20%231/");
  EXPECT_EQ(FrameFolderUrl(top / "a" / ".." / "b", top / "b" / "c" / "."), "c/");
}

}  // namespace
}  // namespace cli
