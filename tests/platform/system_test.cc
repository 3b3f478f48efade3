/*
 * Checks what the platform layer reports about the system: error texts and their trimming, the
 * program's own path, the fixed exception messages and the ANSI code page. The tables pair an
 * input with the exact text expected, and where the systems differ the expectation is chosen by
 * platform. Two tests depend on the process's current folder, which one of them changes and puts
 * back.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/seams.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(TrimSystemText, RemovesTrailingSpacesControlsAndFullStops) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only the end is trimmed: "a.b." keeps its inner full stop, the line break before "second"
  // stays, and "..." shrinks to nothing.
  for (const Case c : {Case{"The system cannot find the file specified.\r\n",
                            "The system cannot find the file specified"},
                       Case{"Access is denied. \t", "Access is denied"},
                       Case{"No such file or directory", "No such file or directory"},
                       Case{"a.b.", "a.b"}, Case{"...", ""}, Case{"", ""},
                       Case{"first line\r\nsecond.", "first line\r\nsecond"}}) {
    EXPECT_EQ(TrimSystemText(c.in), c.out) << c.in;
  }
}

TEST(SystemErrorText, IsTheSystemsWordingTrimmed) {
  struct Case {
    int code;
    const char* text;
  };
#ifdef _WIN32
  // Windows ends its texts with ".\r\n", which must not reach our sentence.
  const bool wine = testing_support::RunningUnderWine();
  // Wine words these errors in its own way, so the expected text is picked at run time.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, wine ? "File not found" : "The system cannot find the file specified"},
      {ERROR_PATH_NOT_FOUND, wine ? "Path not found" : "The system cannot find the path specified"},
      {ERROR_ACCESS_DENIED, wine ? "Access denied" : "Access is denied"},
      {ERROR_SHARING_VIOLATION,
       wine ? "Sharing violation"
            : "The process cannot access the file because it is being used by another process"},
  };
#else
  const Case cases[] = {{ENOENT, "No such file or directory"}, {EACCES, "Permission denied"}};
#endif
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.code), c.text) << c.code;
}

TEST(SystemErrorText, NamesACodeTheSystemDoesNotKnow) {
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(SystemErrorText(99999).rfind("Unknown error", 0), 0u) << SystemErrorText(99999);
}

TEST(ExeName, IsTheTestProgramWhateverTheWorkingFolder) {
  const std::filesystem::path before = ExeName();
  ASSERT_TRUE(before.is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(before));
  EXPECT_EQ(before.stem(), "platform_test");
  const auto cwd = std::filesystem::current_path();
  testing_support::TempDir dir;
  std::filesystem::current_path(dir.path());
  // A mismatch here does not end the test, so the next line still puts the working folder back.
  // That folder belongs to the whole process, and it has to be left before dir is destroyed.
  EXPECT_EQ(ExeName(), before);
  std::filesystem::current_path(cwd);
}

#ifndef _WIN32
// /proc/self/exe as the system may leave it: missing (no /proc), or naming a
// program file deleted or replaced since the start. Each is an error that
// says what is missing, never an empty path that would put the export
// folder at the root.
TEST(ExeName, AnUnreadableOrDeletedProgramPathIsAnErrorNamingIt) {
  testing_support::TempDir dir;
  const auto link = dir / "exe";
  const std::string folder = testing_support::Utf8(dir.path());
  struct Case {
    const char* what;
    std::filesystem::path target;  // empty: no link at all
    std::string message;           // empty: the target is the answer
  };
  // The ending " (deleted)" counts as the system's mark only when no file has that full name.
  // "tessevar (deleted)" does not exist, so the error names "tessevar"; "really (deleted)" is
  // created below, so it is the answer itself. The healthy target is never created either, and is
  // still accepted.
  const Case cases[] = {
      {"no /proc", {}, "Cannot read the program's own path from \"" + folder + "/exe\". No such file or directory"},
      {"deleted", dir / "tessevar (deleted)",
       "The program's own file \"" + folder + "/tessevar\" was deleted or replaced after the program started"},
      {"a relative link", "tessevar", "Cannot read the program's own path from \"" + folder + "/exe\". Invalid argument"},
      {"a file that is really named so", dir / "really (deleted)", ""},
      {"a healthy program", dir / "tessevar", ""},
  };
  testing_support::WriteBytes(dir / "really (deleted)", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Creating a link fails if the name is taken, so the previous row's link goes first. In the
    // first round there is none, which is no error for remove.
    std::filesystem::remove(link);
    if (!c.target.empty()) std::filesystem::create_symlink(c.target, link);
    try {
      EXPECT_EQ(ExeNameFromLink(link), c.target);
      // Reached only when nothing was thrown, so a row that expects a message fails here.
      EXPECT_EQ(c.message, "");
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}
#endif

TEST(Errors, MessagesAreTheFixedTexts) {
  EXPECT_EQ(EWriteError().Message(), "Stream write error");
  EXPECT_EQ(AllocationError().Message(), "Can't allocate the DIB handle");
  const auto cwd = std::filesystem::current_path();
  // The relative name comes out in the message as a full path under the current folder.
  EXPECT_EQ(EFOpenError("x.gif", testing_support::kFileNotFound).Message(),
            "Cannot open file \"" + testing_support::Utf8(cwd / "x.gif") + "\". " +
                SystemErrorText(testing_support::kFileNotFound));
  // Every class is caught as the common base the failure display uses.
  try {
    throw GIFException("Invalid GIF signature");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid GIF signature");
    EXPECT_STREQ(e.what(), "Invalid GIF signature");
  }
}

TEST(AnsiCodePage, IsTheSystemsOrNoneOnLinux) {
#ifdef _WIN32
  // The value depends on the machine's settings, so only zero is ruled out.
  EXPECT_NE(AnsiCodePage(), 0u);
  EXPECT_EQ(kPathDelimiter, '\\');
#else
  EXPECT_EQ(AnsiCodePage(), 0u);
  EXPECT_EQ(kPathDelimiter, '/');
#endif
}

}  // namespace
}  // namespace platform
