// A watch's contact sheet open in headless Chromium follows the export: the
// test saves a GIF against a watching converter and reads the open page,
// which it never reloads itself, over the DevTools protocol
// (support/browser_page.h). POSIX: the watch runs in a child process
// (watcher.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/animation_gif.h"
#include "support/browser_page.h"
#include "support/headless_chromium.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "watcher.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using testing_support::ReadText;
using testing_support::Watcher;

testing_support::GifBytes Animation(int images, int width) {
  std::vector<testing_support::Picture> frames;
  for (int i = 0; i < images; ++i) frames.push_back(testing_support::MarkedFrame(i, width, 12));
  return testing_support::AnimationGif(frames);
}

int BmpWidth(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> b = ReadBytes(file);
  return b.at(18) | b.at(19) << 8;
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class SheetFollowsTheExport : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = testing_support::FindChromium();
    if (chromium_.empty()) {
      if (std::getenv("CI") != nullptr) FAIL() << "chromium is not installed";
      GTEST_SKIP() << "chromium is not installed";
    }
    WriteBytes(dir_ / "walk.gif", Animation(16, 40));
    WriteBytes(dir_ / "run.gif", Animation(16, 40));
    std::filesystem::create_directories(dir_ / "sheets");
  }

  // The widths the page's strip shows for the slot's frames, by file.
  std::string Strip(testing_support::BrowserPage& page, int slot) {
    return page
        .Evaluate("[...document.querySelectorAll('#slot-" + std::to_string(slot) +
                  " .strip img')].map((i) => i.getAttribute('src') + ' ' + i.naturalWidth).join('\\n')")
        .value_or("");
  }
  // The same from the export folder: what the page should show.
  std::string Files(int slot) {
    std::string lines;
    const std::string liste = ReadText(dir_ / "Export" / "liste.txt");
    std::size_t at = 0;
    for (int line = 0; at < liste.size(); ++line) {
      const std::size_t end = liste.find("\r\n", at);
      const std::string record = liste.substr(at, end - at);
      at = end == std::string::npos ? liste.size() : end + 2;
      if (line % 3 != 0) continue;
      const int group = std::stoi(record.substr(0, record.find(':')));
      if (group / 5 + 1 != slot) continue;
      const std::string name = std::to_string(group) + "_" + record.substr(record.find(':') + 1) + ".bmp";
      if (!lines.empty()) lines.push_back('\n');
      lines.append("../Export/").append(name).append(" ").append(std::to_string(BmpWidth(dir_ / "Export" / name)));
    }
    return nlohmann::json(lines).dump();
  }

  std::filesystem::path chromium_;
  testing_support::TempDir dir_;
};

// A plain run's sheet looks for nothing: no news file beside it, no script
// that loads one.
TEST_F(SheetFollowsTheExport, APlainRunsSheetHasNoNews) {
  testing_support::ProgramOptions in_dir;
  in_dir.working_folder = dir_.path();
  const testing_support::ProgramResult run = testing_support::RunProgram(
      {TESSEVAR_CONVERT_PROGRAM, "-q", "-o", "Export", "--sheet", "sheets/sheet.html", "walk=walk.gif"}, in_dir);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Names(dir_ / "sheets"), (std::set<std::string>{"sheet.html"}));
  const std::string page = ReadText(dir_ / "sheets" / "sheet.html");
  EXPECT_EQ(page.find("id=\"watch\""), std::string::npos);
  EXPECT_EQ(page.find("tessevarExport"), std::string::npos);
}

TEST_F(SheetFollowsTheExport, TheOpenPageShowsTheNewFramesInItsViewWithTheChangedSlotMarked) {
  Watcher watcher(dir_.path(), {"-o", "Export", "--sheet", "sheets/sheet.html", "walk=walk.gif", "run=run.gif"});
  ASSERT_TRUE(watcher.Watching(20s)) << watcher.Err();
  EXPECT_EQ(Names(dir_ / "sheets"), (std::set<std::string>{"sheet.html", "sheet.watch.js"}));

  testing_support::BrowserPage page(chromium_, dir_ / "profile",
                                    testing_support::FileUrl(dir_ / "sheets" / "sheet.html") + "#zoom=4", 1280, 700);
  ASSERT_EQ(page.Failure(), "");
  // Loaded, and every frame of the slot fetched.
  const std::string shown =
      "document.documentElement.dataset.readyMs && [...document.querySelectorAll('#slot-1 .strip img')]"
      ".every((i) => i.complete && i.naturalWidth > 0)";
  ASSERT_TRUE(page.WaitFor(shown, 30s));
  EXPECT_EQ(Strip(page, 1), Files(1));
  // The artist pauses the run's second group's players at a frame and
  // scrolls it to the top of the window.
  const std::string paused_at = page.Evaluate(R"((() => {
  const g = document.getElementById("group-6");
  // Its second frame: the first is where a new page begins.
  do g.querySelector("button.step").click(); while (g.querySelector(".at").textContent !== "6:1");
  g.scrollIntoView();
  scrollBy(0, -100);
  return g.querySelector(".at").textContent;
})())")
                                    .value_or("");
  ASSERT_EQ(paused_at, "\"6:1\"");
  const std::string top = "Math.round(document.getElementById('group-6').getBoundingClientRect().top)";
  const int top_before = std::stoi(page.Evaluate(top).value_or("0"));
  // The page has looked at the news once or more and stayed.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(page.Evaluate("JSON.parse(document.getElementById('watch').textContent).generation"), "1");

  // A save by a new file renamed over the old, with more and wider frames.
  WriteBytes(dir_ / ".walk.gif.new", Animation(24, 56));
  std::filesystem::rename(dir_ / ".walk.gif.new", dir_ / "walk.gif");
  ASSERT_TRUE(page.WaitFor("JSON.parse(document.getElementById('watch').textContent).generation === 2 && " + shown,
                           40s))
      << watcher.Err();
  // The new frame files, 15 of them, each at its new size; the other slot
  // still on the page.
  EXPECT_EQ(Strip(page, 1), Files(1));
  EXPECT_EQ(page.Evaluate("document.querySelectorAll('#slot-1 figure.f').length"), "15");
  EXPECT_EQ(page.Evaluate("document.querySelectorAll('#slot-2 figure.f').length"), "10");
  // The same view: the zoom and the fragment, the paused player at its
  // frame while the others play, the group where it stood.
  EXPECT_EQ(page.Evaluate("location.hash"), "\"#zoom=4\"");
  EXPECT_EQ(page.Evaluate("document.querySelector('input[name=zoom]:checked').value"), "\"4\"");
  EXPECT_EQ(page.Evaluate("getComputedStyle(document.body).getPropertyValue('--z').trim()"), "\"4\"");
  EXPECT_EQ(page.Evaluate("document.querySelector('#group-6 button.play').textContent"), "\"play\"");
  EXPECT_EQ(page.Evaluate("document.querySelector('#group-6 .at').textContent"), "\"6:1\"");
  EXPECT_EQ(page.Evaluate("document.querySelector('#group-5 button.play').textContent"), "\"pause\"");
  EXPECT_NEAR(std::stoi(page.Evaluate(top).value_or("0")), top_before, 2);
  // Only the slot saved is marked.
  EXPECT_EQ(page.Evaluate("document.querySelector('#slot-1').classList.contains('changed')"), "true");
  EXPECT_EQ(page.Evaluate("document.querySelector('#slot-2').classList.contains('changed')"), "false");
  EXPECT_EQ(page.Evaluate("document.querySelector('#slot-1 h2 .changed').textContent"),
            "\"changed in this export\"");
  // Nothing but the page and its news beside it.
  EXPECT_EQ(Names(dir_ / "sheets"), (std::set<std::string>{"sheet.html", "sheet.watch.js"}));
}

}  // namespace
