// A folder of its own for each test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A path in UTF-8, as the error messages show it (path::string() would use
// the ANSI code page on Windows).
std::string Utf8(const std::filesystem::path& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> SortedFileNames(const std::filesystem::path& folder);

// The public GIF test files beside the project.
std::filesystem::path TestDataDir();

}  // namespace testing_support

// Top of a test body that needs the public test files: the test skips itself
// when the folder is missing, except under CI, where that is a failure.
#define TESSEVAR_REQUIRE_TESTDATA(variable)                                      \
  const std::filesystem::path variable = ::testing_support::TestDataDir();       \
  if (!std::filesystem::is_directory(variable)) {                                \
    if (std::getenv("CI") != nullptr) FAIL() << "test data missing: " << variable; \
    GTEST_SKIP() << "test data missing: " << variable;                           \
  }
