// The contact sheet in a real browser: headless Chromium loads the page that
// a conversion wrote, and what it shows is compared with the frame files.
// A copy of the page with a small probe script beside it tells what the
// browser laid out, through --dump-dom; screenshots tell what it drew.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/animation_gif.h"
#include "support/antialiased_figure.h"
#include "support/headless_chromium.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Picture;
using testing_support::ProgramResult;
using testing_support::ReadBytes;
using testing_support::RunProgram;

// A BMP file as the converter writes it: 32 bits, top-down, 0xRRGGBB.
struct Bmp {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

Bmp ReadBmp(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> b = ReadBytes(file);
  auto int32 = [&b](std::size_t at) {
    return static_cast<std::int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                     static_cast<std::uint32_t>(b.at(at + 3)) << 24);
  };
  Bmp bmp{int32(18), std::abs(int32(22)), {}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(bmp.width * bmp.height); ++i)
    bmp.pixels.push_back(std::uint32_t{b.at(54 + 4 * i + 2)} << 16 |
                         std::uint32_t{b.at(54 + 4 * i + 1)} << 8 | b.at(54 + 4 * i));
  return bmp;
}

// A screenshot as 0xRRGGBB pixels.
Bmp ReadPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  Bmp out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    out.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  return out;
}

// A figure that stands still while an arm reaches out, up and to the right:
// 8 blocks of 4 frames of 60 x 60. In frame k of a block the arm is 3k wide
// and reaches 2k above the body, so the crop box's centre moves and its top
// rises though the body never moves.
constexpr int kArmFrames = 4;
std::vector<Picture> ReachingArm() {
  std::vector<Picture> frames;
  for (int block = 0; block < 8; ++block)
    for (int k = 0; k < kArmFrames; ++k) {
      Picture p(60, 60);
      p.Fill(20, 20, 30, 50, 0x804020);
      p.Fill(22, 24, 28, 26, 0x080808);  // near-black, which stays visible
      if (k > 0) p.Fill(30, 20 - 2 * k, 30 + 3 * k, 23, 0x206080);
      frames.push_back(p);
    }
  return frames;
}
// The drift that arm gives, from the geometry alone: the crop box runs from
// x 20 to 29 + 3k and from y 20 - 2k (k > 0).
std::pair<int, int> ReachingArmDrift() {
  int min_x = 1 << 20, max_x = -1, min_y = 1 << 20, max_y = -1;
  for (int k = 0; k < kArmFrames; ++k) {
    const int width = 10 + 3 * k, top = k > 0 ? 20 - 2 * k : 20;
    min_x = std::min(min_x, 20 + width / 2);
    max_x = std::max(max_x, 20 + width / 2);
    min_y = std::min(min_y, top);
    max_y = std::max(max_y, top);
  }
  return {max_x - min_x, max_y - min_y};
}

class ContactSheetInChromium : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = testing_support::FindChromium();
    if (chromium_.empty()) {
      // The Debian package is among the project's; CI has it.
      if (std::getenv("CI") != nullptr) FAIL() << "chromium is not installed";
      GTEST_SKIP() << "chromium is not installed";
    }
    ASSERT_EQ(RunProgram({TESSEVAR_MAKE_SAMPLE_GIFS, (dir_ / "gifs").string()}).exit_code, 0);
    testing_support::WriteAnimation(dir_ / "gifs" / "arm.gif", ReachingArm());
    std::filesystem::create_directories(dir_ / "sheets");
  }

  // Converts into "Export folder" with the sheet in sheets/sheet.html; the
  // JSON report comes back.
  nlohmann::json Convert(std::vector<std::string> slots, const std::vector<std::string>& options = {}) {
    testing_support::ProgramOptions in_dir;
    in_dir.working_folder = dir_.path();
    std::vector<std::string> args = {TESSEVAR_CONVERT_PROGRAM, "-q", "--json", "-o",
                                     "Export folder", "--sheet", "sheets/sheet.html"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), slots.begin(), slots.end());
    const ProgramResult converted = RunProgram(args, in_dir);
    EXPECT_EQ(converted.exit_code, 0) << converted.err;
    return nlohmann::json::parse(converted.out);
  }

  std::vector<std::string> Browser(int height) {
    return testing_support::HeadlessChromium(chromium_, dir_ / "profile", 1280, height);
  }

  // The sheet with the probe script before </body>, loaded with the given
  // fragment; what the probe wrote between "<pre id=\"probe\">" and "end".
  // With `later`, the script calls done() itself once it has seen what it
  // waits for, and the page's timers run on virtual time meanwhile.
  std::string Probe(const std::string& script, const std::string& fragment, int height = 1000, bool later = false) {
    std::string page;
    {
      const std::vector<std::uint8_t> bytes = ReadBytes(dir_ / "sheets" / "sheet.html");
      page.assign(bytes.begin(), bytes.end());
    }
    const std::size_t body_end = page.rfind("</body>");
    EXPECT_NE(body_end, std::string::npos);
    page.insert(body_end, "<script>addEventListener(\"load\", () => {\n"
                          "const out = [];\nconst done = () => {\n"
                          "const pre = document.createElement(\"pre\");\npre.id = \"probe\";\n"
                          "pre.textContent = out.join(\"\\n\") + \"\\nend\\n\";\n"
                          "document.body.appendChild(pre);\n};\n" +
                              script + (later ? "\n" : "\ndone();\n") + "});\n</script>\n");
    testing_support::WriteBytes(dir_ / "sheets" / "probe.html",
                                std::vector<std::uint8_t>(page.begin(), page.end()));
    std::vector<std::string> args = Browser(height);
    if (later) args.push_back("--virtual-time-budget=600000");
    args.push_back("--dump-dom");
    args.push_back(testing_support::FileUrl(dir_ / "sheets" / "probe.html") + "#" + fragment);
    testing_support::ProgramOptions options;
    options.timeout_seconds = 120;
    const ProgramResult browser = RunProgram(args, options);
    EXPECT_EQ(browser.exit_code, 0) << browser.err;
    const std::size_t probe = browser.out.find("<pre id=\"probe\">");
    EXPECT_NE(probe, std::string::npos) << browser.out.substr(0, 2000);
    if (probe == std::string::npos) return {};
    const std::size_t end = browser.out.find("\nend\n", probe);
    return browser.out.substr(probe + 16, end - probe - 16);
  }

  Bmp Screenshot(const std::string& fragment, int height) {
    const std::filesystem::path shot = dir_ / ("shot-" + std::to_string(shots_++) + ".png");
    std::vector<std::string> args = Browser(height);
    args.push_back("--screenshot=" + shot.string());
    args.push_back(testing_support::FileUrl(dir_ / "sheets" / "sheet.html") + "#" + fragment);
    testing_support::ProgramOptions options;
    options.timeout_seconds = 120;
    const ProgramResult browser = RunProgram(args, options);
    EXPECT_EQ(browser.exit_code, 0) << browser.err;
    return ReadPng(shot);
  }

  std::filesystem::path chromium_;
  testing_support::TempDir dir_;
  int shots_ = 0;
};

// Every frame file on the page at its own size, its centre ticks at
// CenterX above and below it and never over it. (A slot that would write
// nothing fails the converter's run, so no row says "nothing written".)
TEST_F(ContactSheetInChromium, EveryFrameAtTheSizeOfItsFileWithTicksOutsideIt) {
  TESSEVAR_REQUIRE_TESTDATA(testdata);
  Convert({"walk=" + (testdata / "gif-real" / "muybridge.gif").string(), "run=gifs/run.gif",
           "idle=gifs/idle.gif", "die1=gifs/die.gif"});
  const std::string seen = Probe(R"(
for (const f of document.querySelectorAll("figure.f")) {
  const img = f.querySelector("img");
  const frame = img.parentElement;
  const above = getComputedStyle(frame, "::before"), below = getComputedStyle(frame, "::after");
  out.push([img.getAttribute("src"), img.naturalWidth, img.naturalHeight, img.offsetWidth,
            img.offsetHeight, parseFloat(above.left), parseFloat(above.top) + parseFloat(above.height),
            parseFloat(below.left), parseFloat(below.bottom) + parseFloat(below.height)].join(" "));
}
for (const img of document.querySelectorAll(".stage img")) if (!(img.naturalWidth > 0)) out.push("player-unloaded " + img.src);
for (const n of document.querySelectorAll(".nothing")) out.push("nothing " + n.dataset.slot + " " + n.textContent.replace(/ /g, "_"));
)", "all&paused");

  std::map<std::string, std::pair<int, int>> shown;
  std::vector<std::string> nothing;
  std::istringstream lines(seen);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string src;
    words >> src;
    if (src == "nothing") {
      std::string slot, text;
      words >> slot >> text;
      nothing.push_back(slot + " " + text);
      continue;
    }
    if (src == "player-unloaded") ADD_FAILURE() << line;
    if (src == "player-unloaded") continue;
    int width = 0, height = 0, shown_w = 0, shown_h = 0;
    double above_left = 0, above_end = 0, below_left = 0, below_end = 0;
    words >> width >> height >> shown_w >> shown_h >> above_left >> above_end >> below_left >> below_end;
    const std::string prefix = "../Export%20folder/";
    ASSERT_EQ(src.rfind(prefix, 0), 0u) << src;
    const std::string name = src.substr(prefix.size());
    SCOPED_TRACE(name);
    const Bmp bmp = ReadBmp(dir_ / "Export folder" / name);
    EXPECT_EQ((std::pair<int, int>{width, height}), (std::pair<int, int>{bmp.width, bmp.height}));
    EXPECT_EQ((std::pair<int, int>{shown_w, shown_h}), (std::pair<int, int>{bmp.width, bmp.height}));
    EXPECT_EQ(above_left, bmp.width / 2);
    EXPECT_EQ(below_left, bmp.width / 2);
    // Both ticks end short of the frame's 1-pixel outline.
    EXPECT_LE(above_end, -2);
    EXPECT_LE(below_end, -2);
    shown[name] = {width, height};
  }
  // 5 + 15 + 10 + 25 frame files, every one on the page.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "Export folder"))
    if (entry.path().extension() == ".bmp") {
      ++files;
      EXPECT_EQ(shown.count(entry.path().filename().string()), 1u) << entry.path();
    }
  EXPECT_EQ(files, 55);
  EXPECT_EQ(shown.size(), 55u);
  EXPECT_EQ(nothing, std::vector<std::string>{});
}

// What the browser draws: inside every frame, pure black shows the
// checkerboard and nothing else, while the raw view shows the file's pixels;
// the two differ exactly where the file is black.
TEST_F(ContactSheetInChromium, BlackIsKeyedAndTheRawViewShowsTheFile) {
  Convert({"run=gifs/run.gif", "attack1=gifs/arm.gif"});
  constexpr int kHeight = 2600;
  const std::string seen = Probe(R"(
for (const img of document.querySelectorAll("figure.f img")) {
  const r = img.getBoundingClientRect();
  out.push([img.getAttribute("src"), r.left, r.top].join(" "));
})", "all&paused", kHeight);
  const Bmp keyed = Screenshot("all&paused", kHeight);
  const Bmp raw = Screenshot("all&paused&raw", kHeight);
  ASSERT_EQ(keyed.width, 1280);
  ASSERT_EQ(raw.height, kHeight);

  int frames = 0;
  long long black = 0, figure = 0;
  std::istringstream lines(seen);
  for (std::string src; lines >> src;) {
    double left = 0, top = 0;
    lines >> left >> top;
    const Bmp bmp = ReadBmp(dir_ / "Export folder" / src.substr(src.rfind('/') + 1));
    if (top + bmp.height > kHeight) continue;  // below the screenshot
    SCOPED_TRACE(src);
    ++frames;
    int faults = 0;
    for (int y = 0; y < bmp.height && faults < 5; ++y)
      for (int x = 0; x < bmp.width && faults < 5; ++x) {
        const std::size_t at = static_cast<std::size_t>((std::lround(top) + y) * keyed.width +
                                                        std::lround(left) + x);
        const std::uint32_t file = bmp.pixels[static_cast<std::size_t>(y * bmp.width + x)];
        const std::uint32_t k = keyed.pixels[at], r = raw.pixels[at];
        const bool ok = file == 0 ? (r == 0 && (k == 0xCCCCCC || k == 0xFFFFFF))
                                  : (r == file && k == file);
        if (!ok) {
          ++faults;
          ADD_FAILURE() << "pixel " << x << "," << y << ": file " << std::hex << file << ", keyed "
                        << k << ", raw " << r;
        }
        ++(file == 0 ? black : figure);
      }
  }
  EXPECT_EQ(frames, 35);  // run's 15 and the arm's 20, all on the screenshot
  EXPECT_GT(black, 0);
  EXPECT_GT(figure, 0);
}

// The players of a group whose figure stands still while an arm reaches
// out: stepped through, the frame as drawn and the frame as the game places
// it part by exactly the drift, which the sheet prints beside the player and
// the report gives.
TEST_F(ContactSheetInChromium, ThePlayersPartByTheCropDrift) {
  const nlohmann::json report = Convert({"attack1=gifs/arm.gif"});
  const auto [drift_x, drift_y] = ReachingArmDrift();
  ASSERT_GT(drift_x, 0);
  ASSERT_GT(drift_y, 0);
  ASSERT_EQ(report["slots"].size(), 1u);
  EXPECT_EQ(report["slots"][0]["slot"], 6);
  EXPECT_EQ(report["slots"][0]["drift_x"], drift_x);
  EXPECT_EQ(report["slots"][0]["drift_y"], drift_y);

  const std::string seen = Probe(R"(
for (const group of document.querySelectorAll(".group")) {
  const [drawn, placed] = group.querySelectorAll(".stage img");
  const drift = group.querySelector(".drift");
  const parts = [group.id, drift.dataset.x, drift.dataset.y];
  for (let i = 0; i < group.querySelectorAll("figure.f").length; ++i) {
    const a = drawn.getBoundingClientRect(), b = placed.getBoundingClientRect();
    const sa = drawn.parentElement.getBoundingClientRect(), sb = placed.parentElement.getBoundingClientRect();
    parts.push((a.left - sa.left) - (b.left - sb.left), (a.top - sa.top) - (b.top - sb.top),
               group.querySelector(".at").textContent, drawn.naturalWidth === a.width ? "same" : "size");
    group.querySelector("button.step").click();
  }
  out.push(parts.join(" "));
})", "paused", 2000);

  std::istringstream lines(seen);
  int groups = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string id;
    int shown_x = 0, shown_y = 0;
    words >> id >> shown_x >> shown_y;
    SCOPED_TRACE(line);
    ++groups;
    EXPECT_EQ(shown_x, drift_x);
    EXPECT_EQ(shown_y, drift_y);
    int min_x = 1 << 20, max_x = -(1 << 20), min_y = 1 << 20, max_y = -(1 << 20), frames = 0;
    std::string label, size;
    for (double dx = 0, dy = 0; words >> dx >> dy >> label >> size; ++frames) {
      EXPECT_EQ(label, id.substr(6) + ":" + std::to_string(frames));
      EXPECT_EQ(size, "same");
      min_x = std::min(min_x, static_cast<int>(dx));
      max_x = std::max(max_x, static_cast<int>(dx));
      min_y = std::min(min_y, static_cast<int>(dy));
      max_y = std::max(max_y, static_cast<int>(dy));
    }
    EXPECT_EQ(frames, kArmFrames);
    EXPECT_EQ(max_x - min_x, drift_x);
    EXPECT_EQ(max_y - min_y, drift_y);
  }
  EXPECT_EQ(groups, 5);
}

// Under --steady both players show the same motion: the sheet's drift
// figures and the report's are 0, and the figure's body, found by its
// colour in screenshots of the group's player as placed by the game at its
// first and its last frame (where the arm's crop box is narrowest and
// widest, lowest and highest), stays on one screen pixel. Without the
// option the sheet gives the crop drift (and ThePlayersPartByTheCropDrift
// shows the players part by it).
TEST_F(ContactSheetInChromium, UnderSteadyTheFigureStandsWhereTheGameShowsIt) {
  const auto [drift_x, drift_y] = ReachingArmDrift();
  for (const bool steady : {false, true}) {
    SCOPED_TRACE(steady ? "--steady" : "plain");
    const nlohmann::json report =
        Convert({"attack1=gifs/arm.gif"}, steady ? std::vector<std::string>{"--steady"} : std::vector<std::string>{});
    ASSERT_EQ(report["slots"].size(), 1u);
    EXPECT_EQ(report["slots"][0]["drift_x"], steady ? 0 : drift_x);
    EXPECT_EQ(report["slots"][0]["drift_y"], steady ? 0 : drift_y);
    const std::string seen = Probe(R"(
const group = document.querySelector(".group");
const drift = group.querySelector(".drift");
const stage = group.querySelectorAll(".stage")[1].getBoundingClientRect();
out.push([drift.dataset.x, drift.dataset.y, stage.left, stage.top, stage.right, stage.bottom].map(Math.round).join(" "));)",
                                   "paused");
    std::istringstream words(seen);
    int shown_x = -1, shown_y = -1, left = 0, top = 0, right = 0, bottom = 0;
    words >> shown_x >> shown_y >> left >> top >> right >> bottom;
    EXPECT_EQ(shown_x, steady ? 0 : drift_x);
    EXPECT_EQ(shown_y, steady ? 0 : drift_y);
    ASSERT_LT(left, right);
    if (!steady) continue;
    int min_x = 1 << 20, max_x = -1, min_y = 1 << 20, max_y = -1;
    for (const int step : {0, kArmFrames - 1}) {
      const Bmp shot = Screenshot("paused&step=" + std::to_string(step), 600);
      ASSERT_EQ(shot.width, 1280);
      int body_x = -1, body_y = -1;  // the body's top-left pixel
      for (int y = std::max(top, 0); y < std::min(bottom, shot.height) && body_x < 0; ++y)
        for (int x = std::max(left, 0); x < std::min(right, shot.width); ++x)
          if (shot.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + static_cast<std::size_t>(x)] ==
              0x804020) {
            body_x = x;
            body_y = y;
            break;
          }
      ASSERT_GE(body_x, 0) << "step " << step;
      min_x = std::min(min_x, body_x);
      max_x = std::max(max_x, body_x);
      min_y = std::min(min_y, body_y);
      max_y = std::max(max_y, body_y);
    }
    EXPECT_EQ(max_x - min_x, 0);
    EXPECT_EQ(max_y - min_y, 0);
  }
}

// At every zoom the players show each frame at the strip's size, and
// #step moves every player, also those of groups whose files come after
// the page has loaded.
TEST_F(ContactSheetInChromium, PlayersFollowTheZoomAndTheStepEverywhere) {
  Convert({"walk=gifs/walk.gif", "run=gifs/walk.gif", "idle=gifs/walk.gif", "die1=gifs/die.gif"});
  // The sizes come from the layout, which needs no decoded image: only the
  // groups' files being asked for is waited for.
  const std::string script = R"(
const check = () => {
  const groups = [...document.querySelectorAll(".group")];
  if (groups.some((g) => !g.dataset.fetched)) return setTimeout(check, 200);
  for (const group of groups) {
    const frames = group.querySelectorAll("figure.f");
    const shown = frames[Number(group.querySelector(".at").textContent.split(":")[1])].querySelector(".frame img");
    const width = group.querySelector(".stage img").getBoundingClientRect().width;
    out.push([group.id, group.querySelector(".at").textContent, frames.length,
              width === shown.getBoundingClientRect().width ? "same" : "size",
              width === 2 * Number(shown.getAttribute("width")) ? "zoomed" : "not"].join(" "));
  }
  done();
};
check();)";
  std::istringstream lines(Probe(script, "paused&zoom=2&step=1", 400, true));
  int groups = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    std::istringstream words(line);
    std::string id, at, same, zoomed;
    int frames = 0;
    words >> id >> at >> frames >> same >> zoomed;
    ++groups;
    EXPECT_EQ(at, id.substr(6) + ":" + std::to_string(1 % frames));
    EXPECT_EQ(same, "same");
    EXPECT_EQ(zoomed, "zoomed");
  }
  EXPECT_EQ(groups, 20);
}

// With --mend-halo, the switch shows each mended frame twice, side by side:
// before the mend exactly as the default conversion writes it (the page
// paints the changed pixels from its own data), after it as its file.
TEST_F(ContactSheetInChromium, TheMendShownBeforeAndAfter) {
  std::vector<testing_support::RenderedFigure> renders;
  for (int k = 0; k < 8; ++k) renders.push_back(testing_support::RenderFigure(testing_support::Creature(2, k, 64)));
  testing_support::WriteBytes(dir_ / "gifs" / "moth.gif", testing_support::FigureGif(renders));
  testing_support::ProgramOptions in_dir;
  in_dir.working_folder = dir_.path();
  ASSERT_EQ(RunProgram({TESSEVAR_CONVERT_PROGRAM, "-q", "-o", "Plain", "walk=gifs/moth.gif"}, in_dir).exit_code, 0);
  const ProgramResult mended = RunProgram({TESSEVAR_CONVERT_PROGRAM, "-q", "--mend-halo", "-o", "Export folder",
                                           "--sheet", "sheets/sheet.html", "walk=gifs/moth.gif"},
                                          in_dir);
  ASSERT_EQ(mended.exit_code, 0) << mended.err;
  constexpr int kHeight = 1000;
  const std::string seen = Probe(R"(
for (const f of document.querySelectorAll("figure.f.m-mended")) {
  const [before, after] = [...f.querySelectorAll(".frame img")].map((img) => img.getBoundingClientRect());
  out.push([f.dataset.label.replace(":", "_") + ".bmp", before.left, before.top, after.left, after.top].join(" "));
})", "all&paused&mend", kHeight);
  const Bmp shot = Screenshot("all&paused&mend", kHeight);
  ASSERT_EQ(shot.width, 1280);
  int frames = 0;
  std::istringstream lines(seen);
  for (std::string name; lines >> name;) {
    double before_left = 0, before_top = 0, after_left = 0, after_top = 0;
    lines >> before_left >> before_top >> after_left >> after_top;
    SCOPED_TRACE(name);
    ++frames;
    EXPECT_GT(after_left, before_left);  // side by side, before first
    EXPECT_EQ(after_top, before_top);
    const Bmp plain = ReadBmp(dir_ / "Plain" / name);
    const Bmp after = ReadBmp(dir_ / "Export folder" / name);
    ASSERT_EQ(plain.pixels.size(), after.pixels.size());
    EXPECT_NE(plain.pixels, after.pixels);
    int faults = 0;
    for (int y = 0; y < plain.height && faults < 5; ++y)
      for (int x = 0; x < plain.width && faults < 5; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * plain.width + x);
        auto shown = [&](double left, double top) {
          return shot.pixels[static_cast<std::size_t>((std::lround(top) + y) * shot.width + std::lround(left) + x)];
        };
        // Black is keyed: the checkerboard shows there.
        auto as_file = [](std::uint32_t file, std::uint32_t seen_there) {
          return file == 0 ? (seen_there == 0xCCCCCC || seen_there == 0xFFFFFF) : seen_there == file;
        };
        if (!as_file(plain.pixels[i], shown(before_left, before_top)) ||
            !as_file(after.pixels[i], shown(after_left, after_top))) {
          ++faults;
          ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": before " << plain.pixels[i] << " shown "
                        << shown(before_left, before_top) << ", after " << after.pixels[i] << " shown "
                        << shown(after_left, after_top);
        }
      }
  }
  EXPECT_EQ(frames, 5);
}

// A #slot-N or #group-N link shows its heading below the sticky bar, not
// under it; under --compose no frame is labelled "part", since the frame
// files hold the composed pictures.
TEST_F(ContactSheetInChromium, FragmentLinksShowTheirHeadingsAndComposedFramesAreNoParts) {
  Convert({"walk=gifs/walk.gif", "run=gifs/run.gif", "idle=gifs/idle.gif", "die1=gifs/die.gif"});
  for (const char* target : {"slot-3", "group-12", "group-42"}) {
    SCOPED_TRACE(target);
    const std::string seen = Probe(std::string(R"(
const target = document.getElementById(")") + target + R"(");
target.scrollIntoView();
const heading = target.querySelector("h2, h3").getBoundingClientRect();
const bar = document.querySelector("header.bar").getBoundingClientRect();
out.push(Math.round(heading.top - bar.bottom));
)", "paused", 600);
    EXPECT_GE(std::stoi(seen), 0) << "the heading stands " << seen << " px below the bar's bottom";
  }
  const std::string parts = R"(out.push([...document.querySelectorAll(".mk")].filter(m => m.textContent == "part").length);)";
  Convert({"walk=gifs/optimised.gif"});
  EXPECT_GT(std::stoi(Probe(parts, "paused")), 0);
  Convert({"--compose", "walk=gifs/optimised.gif"});
  EXPECT_EQ(std::stoi(Probe(parts, "paused")), 0);
}

}  // namespace
