// The export folder's names: the frame-file name the run gives and the same
// rule read back, which --clean and the leftover count rely on.
#include "engine/export_names.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ExportNames, FrameFileNamesAndLabels) {
  EXPECT_EQ(FrameFileName(0, 0), "0_0.bmp");
  EXPECT_EQ(FrameFileName(64, 117), "64_117.bmp");
  EXPECT_EQ(FrameLabel(12, 3), "12:3");
  EXPECT_STREQ(kFrameListName, "liste.txt");
}

TEST(ExportNames, OnlyNamesTheRunCanGiveParseBack) {
  using Numbers = std::optional<FrameFileNumbers>;
  const std::pair<const char*, Numbers> cases[] = {
      {"0_0.bmp", FrameFileNumbers{0, 0}},
      {"64_11.bmp", FrameFileNumbers{64, 11}},
      {"7_7.bmp", FrameFileNumbers{7, 7}},
      {"65_0.bmp", std::nullopt},        // beyond the last group
      {"2023_0815.bmp", std::nullopt},   // a photo's name
      {"01_2.bmp", std::nullopt},        // leading zero in the group
      {"1_02.bmp", std::nullopt},        // and in the frame
      {"00_0.bmp", std::nullopt},
      {"-1_0.bmp", std::nullopt},
      {"+1_0.bmp", std::nullopt},
      {"1_9999999999.bmp", std::nullopt},  // no frame number of an int
      {"_0.bmp", std::nullopt},
      {"0_.bmp", std::nullopt},
      {"0-0.bmp", std::nullopt},
      {"0_0_0.bmp", std::nullopt},
      {"a_0.bmp", std::nullopt},
      {"0_0.bmp.txt", std::nullopt},
      {".bmp", std::nullopt},
      {"liste.txt", std::nullopt},
      {"0_0 .bmp", std::nullopt},
      {"1_2bmp", std::nullopt},
#ifdef _WIN32
      {"0_1.BMP", FrameFileNumbers{0, 1}},  // the same file there
#else
      {"0_1.BMP", std::nullopt},
#endif
  };
  for (const auto& [name, numbers] : cases) EXPECT_EQ(ParseFrameFileName(name), numbers) << name;
  for (int group : {0, 9, 10, 64})
    for (int frame : {0, 1, 10, 999})
      EXPECT_EQ(ParseFrameFileName(FrameFileName(group, frame)), (FrameFileNumbers{group, frame}));
}

// A path's file name comes back as the listing of its folder names it, in
// UTF-8, and PathInFolder turns it into the same path again.
TEST(ExportNames, FileNamesAreTheListingsUtf8) {
  const std::filesystem::path folder = std::filesystem::path(u8"Složka") / u8"Výstup";
  const char* const czech = "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.bmp";  // Žluťoučký kůň
  for (const std::string name : {"0_0.bmp", "liste.txt", czech}) {
    const std::filesystem::path path = PathInFolder(folder, name);
    EXPECT_EQ(FileNameOf(path), name);
    EXPECT_EQ(path.parent_path(), folder);
  }
}

}  // namespace
}  // namespace engine
