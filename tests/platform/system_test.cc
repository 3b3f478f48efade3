#include "platform/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(TrimSystemText, RemovesTrailingSpacesControlsAndFullStops) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{"The system cannot find the file specified.\r\n",
                            "The system cannot find the file specified"},
                       Case{"Access is denied. \t", "Access is denied"},
                       Case{"No such file or directory", "No such file or directory"},
                       Case{"a.b.", "a.b"}, Case{"...", ""}, Case{"", ""},
                       Case{"first line\r\nsecond.", "first line\r\nsecond"}}) {
    EXPECT_EQ(TrimSystemText(c.in), c.out) << c.in;
  }
}

TEST(SystemErrorText, IsTheSystemsWording) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
}

TEST(ExeName, IsTheTestProgramWhateverTheWorkingFolder) {
  const std::filesystem::path before = ExeName();
  ASSERT_TRUE(before.is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(before));
  EXPECT_EQ(before.filename(), "platform_test");
  const auto cwd = std::filesystem::current_path();
  testing_support::TempDir dir;
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(ExeName(), before);
  std::filesystem::current_path(cwd);
}

TEST(Errors, MessagesAreTheFixedTexts) {
  EXPECT_EQ(EWriteError().Message(), "Stream write error");
  EXPECT_EQ(AllocationError().Message(), "Can't allocate the DIB handle");
  const auto cwd = std::filesystem::current_path();
  EXPECT_EQ(EFOpenError("x.gif", ENOENT).Message(),
            "Cannot open file \"" + (cwd / "x.gif").string() + "\". No such file or directory");
  // Every class is caught as the common base the failure display uses.
  try {
    throw GIFException("Invalid GIF signature");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid GIF signature");
    EXPECT_STREQ(e.what(), "Invalid GIF signature");
  }
}

}  // namespace
}  // namespace platform
