// The contact sheet in a real browser: headless Chromium loads the page that
// a conversion of the test GIFs wrote, and every frame image it shows must
// have the size of its BMP file, with the centre line at CenterX. A copy of
// the page with a small probe script beside it tells what the browser saw,
// through --dump-dom.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadBytes;
using testing_support::RunProgram;

// The browser program: TESSEVAR_CHROMIUM, else chromium on the PATH.
std::filesystem::path FindChromium() {
  if (const char* chosen = std::getenv("TESSEVAR_CHROMIUM")) return chosen;
  const char* path = std::getenv("PATH");
  std::stringstream entries(path != nullptr ? path : "");
  for (std::string entry; std::getline(entries, entry, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(entry) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

// Width and height from a BMP file's header.
std::pair<int, int> BmpSize(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> b = ReadBytes(file);
  auto int32 = [&b](std::size_t at) {
    return static_cast<std::int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                     static_cast<std::uint32_t>(b.at(at + 3)) << 24);
  };
  return {int32(18), std::abs(int32(22))};
}

constexpr const char* kProbe = R"(<script>
window.addEventListener("load", () => {
  const pre = document.createElement("pre");
  pre.id = "probe";
  pre.textContent = [...document.images].map(i => [i.getAttribute("src"), i.naturalWidth,
      i.naturalHeight, i.nextElementSibling.offsetLeft].join(" ")).join("\n") + "\nend\n";
  document.body.appendChild(pre);
});
</script>
)";

TEST(ContactSheetInChromium, EveryFrameShowsAtTheSizeOfItsFile) {
  TESSEVAR_REQUIRE_TESTDATA(testdata);
  const std::filesystem::path chromium = FindChromium();
  if (chromium.empty()) {
    // The Debian package is among the project's; CI has it.
    if (std::getenv("CI") != nullptr) FAIL() << "chromium is not installed";
    GTEST_SKIP() << "chromium is not installed";
  }
  testing_support::TempDir dir;
  ASSERT_EQ(RunProgram({TESSEVAR_MAKE_SAMPLE_GIFS, (dir / "gifs").string()}).exit_code, 0);
  std::filesystem::create_directories(dir / "sheets");
  testing_support::ProgramOptions in_dir;
  in_dir.working_folder = dir.path();
  const testing_support::ProgramResult converted = RunProgram(
      {TESSEVAR_CONVERT_PROGRAM, "-q", "-o", "Export folder", "--sheet", "sheets/sheet.html",
       "walk=" + (testdata / "gif-real" / "muybridge.gif").string(), "run=gifs/run.gif",
       "idle=gifs/idle.gif", "die1=gifs/die.gif"},
      in_dir);
  ASSERT_EQ(converted.exit_code, 0) << converted.err;

  std::string page;
  {
    const std::vector<std::uint8_t> bytes = ReadBytes(dir / "sheets" / "sheet.html");
    page.assign(bytes.begin(), bytes.end());
  }
  const std::size_t body_end = page.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  page.insert(body_end, kProbe);
  testing_support::WriteBytes(dir / "sheets" / "probe.html",
                              std::vector<std::uint8_t>(page.begin(), page.end()));

  testing_support::ProgramOptions options;
  options.timeout_seconds = 120;
  const testing_support::ProgramResult browser =
      RunProgram({chromium.string(), "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--user-data-dir=" + (dir / "profile").string(), "--dump-dom",
                  "file://" + (dir / "sheets" / "probe.html").string()},
                 options);
  ASSERT_EQ(browser.exit_code, 0) << browser.err;
  const std::size_t probe = browser.out.find("<pre id=\"probe\">");
  ASSERT_NE(probe, std::string::npos) << browser.out.substr(0, 2000);

  // "../Export%20folder/<g>_<n>.bmp width height centre" per image.
  std::map<std::string, std::pair<int, int>> shown;
  std::istringstream lines(browser.out.substr(probe + 16));
  for (std::string src; lines >> src && src != "end";) {
    int width = 0, height = 0, centre = -1;
    lines >> width >> height >> centre;
    const std::string prefix = "../Export%20folder/";
    ASSERT_EQ(src.rfind(prefix, 0), 0u) << src;
    const std::string name = src.substr(prefix.size());
    SCOPED_TRACE(name);
    EXPECT_EQ((std::pair<int, int>{width, height}), BmpSize(dir / "Export folder" / name));
    EXPECT_EQ(centre, width / 2);
    shown[name] = {width, height};
  }
  // 5 + 15 + 10 + 25 frame files, every one on the page.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "Export folder"))
    if (entry.path().extension() == ".bmp") {
      ++files;
      EXPECT_EQ(shown.count(entry.path().filename().string()), 1u) << entry.path();
    }
  EXPECT_EQ(files, 55);
  EXPECT_EQ(shown.size(), 55u);
}

}  // namespace
