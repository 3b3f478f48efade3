// tessevar-convert --steady as a user runs it: the frames of each scope
// padded around one anchor, with the other options that change the frames,
// and what the report and the summary say of it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "support/animation_gif.h"
#include "support/antialiased_figure.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

struct FrameFile {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // as the file holds them, blue first
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

FrameFile ReadFrameFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  FrameFile file;
  std::int32_t height = 0;
  std::memcpy(&file.width, bytes.data() + 18, 4);
  std::memcpy(&height, bytes.data() + 22, 4);
  file.height = -height;
  file.pixels.resize((bytes.size() - 54) / 4);
  std::memcpy(file.pixels.data(), bytes.data() + 54, file.pixels.size() * 4);
  return file;
}

// Whether the steady file holds the plain one whole at some place, and the
// key black (bytes 00 00 00 FF) everywhere else.
bool HoldsPadded(const FrameFile& steady, const FrameFile& plain) {
  constexpr std::uint32_t kKeyBlack = 0xFF000000;
  for (int dy = 0; dy + plain.height <= steady.height; ++dy)
    for (int dx = 0; dx + plain.width <= steady.width; ++dx) {
      bool holds = true;
      for (int y = 0; y < steady.height && holds; ++y)
        for (int x = 0; x < steady.width && holds; ++x) {
          const bool inside = x >= dx && x < dx + plain.width && y >= dy && y < dy + plain.height;
          holds = steady.At(x, y) == (inside ? plain.At(x - dx, y - dy) : kKeyBlack);
        }
      if (holds) return true;
    }
  return false;
}

class SteadyCommandTest : public ::testing::Test {
 protected:
  testing_support::ProgramResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TESSEVAR_CONVERT_PROGRAM);
    testing_support::ProgramOptions options;
    options.working_folder = dir.path();
    return testing_support::RunProgram(arguments, options);
  }
  TempDir dir;
};

// Two slots: an animation saved optimised whose directions are a frame
// short and long (for --compose and --blocks found), and an anti-aliased
// creature (for --mend-halo); an earlier run's third slot is kept
// (--keep-others). Each frame file of the steady run is the plain run's,
// padded with key black; the findings are the same, the drift is 0, and
// the report and the summary count the padding.
TEST_F(SteadyCommandTest, WithTheOptionsThatChangeTheFrames) {
  const std::vector<testing_support::Picture> turning = testing_support::TurningAnimation({5, 5, 5, 4, 5, 5, 6, 5});
  WriteBytes(dir / "walk.gif", testing_support::OptimisedAnimationGif(turning, {1, true, false}));
  std::vector<testing_support::RenderedFigure> creature;
  for (int block = 0; block < 8; ++block)
    for (int phase = 0; phase < 3; ++phase)
      creature.push_back(testing_support::RenderFigure(testing_support::Creature(1, phase * 4, 120)));
  WriteBytes(dir / "run.gif", testing_support::FigureGif(creature));
  WriteBytes(dir / "idle.gif", testing_support::AnimationGif(turning));
  const std::vector<std::string> options = {"-q", "--json", "--compose", "--blocks", "found", "--mend-halo", "--keep-others"};
  auto convert = [&](const std::string& folder, const std::vector<std::string>& extra) {
    ASSERT_EQ(Run({"-q", "-o", folder, "idle=idle.gif"}).exit_code, 0);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"-o", folder, "walk=walk.gif", "run=run.gif"});
    const auto result = Run(arguments);
    ASSERT_EQ(result.exit_code, 0) << result.err;
  };
  convert("plain", {});
  std::vector<std::string> check = options;
  check.insert(check.end(), {"--check", "walk=walk.gif", "run=run.gif"});
  const nlohmann::json plain_report = nlohmann::json::parse(Run(check).out);
  // Each option has something to do.
  ASSERT_EQ(plain_report["slots"][0]["blocks_found"], true);
  ASSERT_EQ(plain_report["slots"][0]["composed"], true);
  ASSERT_GT(plain_report["slots"][1]["halo_mended"].get<long long>(), 0);
  for (const char* scope : {"group", "slot", "all"}) {
    SCOPED_TRACE(scope);
    const std::string folder = std::string("steady-") + scope;
    const std::string option = std::string("--steady=") + scope;
    convert(folder, {option});
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--check", option, "walk=walk.gif", "run=run.gif"});
    const auto checked = Run(arguments);
    ASSERT_EQ(checked.exit_code, 0) << checked.err;
    const nlohmann::json report = nlohmann::json::parse(checked.out);

    // liste.txt keeps idle's records; each frame file is the plain one
    // padded, and its CenterX its width div 2.
    const std::vector<std::uint8_t> liste = ReadBytes(dir / folder / "liste.txt");
    EXPECT_NE(std::string(liste.begin(), liste.end()).find("10:0\r\n"), std::string::npos);
    long long added_bytes = 0;
    for (const std::string& name : testing_support::SortedFileNames(dir / "plain")) {
      if (name == "liste.txt") continue;
      const FrameFile plain = ReadFrameFile(dir / "plain" / name);
      const FrameFile steady = ReadFrameFile(dir / folder / name);
      EXPECT_TRUE(HoldsPadded(steady, plain)) << name;
      if (name.rfind("10_", 0) != 0 && name.rfind("11_", 0) != 0 && name.rfind("12_", 0) != 0 &&
          name.rfind("13_", 0) != 0 && name.rfind("14_", 0) != 0)
        added_bytes += 4LL * (steady.width * steady.height - plain.width * plain.height);
    }
    long long reported = 0;
    ASSERT_EQ(report["slots"].size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
      const nlohmann::json& slot = report["slots"][s];
      EXPECT_EQ(slot["steady"]["scope"], scope);
      reported += slot["steady"]["added_pixels"].get<long long>();
      EXPECT_EQ(slot["drift_x"], 0);
      EXPECT_EQ(slot["drift_y"], 0);
      // The findings work on each figure's own box, as without --steady.
      EXPECT_EQ(slot["warnings"], plain_report["slots"][s]["warnings"]);
      EXPECT_EQ(slot["halo_mended"], plain_report["slots"][s]["halo_mended"]);
    }
    EXPECT_GT(reported, 0);
    EXPECT_EQ(4 * reported, added_bytes);
    EXPECT_FALSE(plain_report["slots"][0].contains("steady"));
  }
  // The summary says what the padding added.
  const auto told = Run({"-q", "--steady", "-o", "told", "walk=walk.gif"});
  ASSERT_EQ(told.exit_code, 0) << told.err;
  EXPECT_NE(told.out.find("; --steady=group: the padding added "), std::string::npos) << told.out;
}

// The scope comes only after "=": the next argument is never taken for it.
TEST_F(SteadyCommandTest, TheScopeOnlyAfterTheEqualsSign) {
  WriteBytes(dir / "walk.gif", testing_support::AnimationGif(testing_support::TurningAnimation({2, 2, 2, 2, 2, 2, 2, 2})));
  const auto bad = Run({"--steady=slots", "walk=walk.gif"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--steady: the scope is group, slot or all, not \"slots\""), std::string::npos) << bad.err;
  const auto apart = Run({"--check", "--steady", "slot", "walk=walk.gif"});
  EXPECT_EQ(apart.exit_code, 2);
  EXPECT_NE(apart.err.find("\"slot\" names no slot"), std::string::npos) << apart.err;
  const auto bare = Run({"--check", "--json", "-q", "--steady", "walk=walk.gif"});
  ASSERT_EQ(bare.exit_code, 0) << bare.err;
  EXPECT_EQ(nlohmann::json::parse(bare.out)["slots"][0]["steady"]["scope"], "group");
}

}  // namespace
