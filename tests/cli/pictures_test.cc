// tessevar-convert reading the animation from its pictures: where each
// direction begins (the directions warning, --blocks found) and frames drawn
// over frames (the partial warning, --compose).
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "engine/expected_frames.h"
#include "support/animation_gif.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

class PicturesTest : public ::testing::Test {
 protected:
  testing_support::ProgramResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TESSEVAR_CONVERT_PROGRAM);
    testing_support::ProgramOptions options;
    options.working_folder = dir.path();
    return testing_support::RunProgram(arguments, options);
  }
  nlohmann::json Slot(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--check", "-q", "--json"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = Run(all);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return nlohmann::json::parse(result.out)["slots"][0];
  }
  // Every file of the folder, by name.
  std::map<std::string, std::vector<std::uint8_t>> Files(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const std::string& name : testing_support::SortedFileNames(folder)) files[name] = ReadBytes(folder / name);
    return files;
  }

  TempDir dir;
};

// 40 images: direction 3 drawn a frame short, direction 6 a frame long.
const std::vector<int> kShortAndLong = {5, 5, 5, 4, 5, 5, 6, 5};

TEST_F(PicturesTest, TellsWhichDirectionIsShortOrLong) {
  WriteBytes(dir / "walk.gif", testing_support::AnimationGif(testing_support::TurningAnimation(kShortAndLong)));
  const auto result = Run({"--check", "-q", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // 40 is a multiple of 8: the count alone would say nothing.
  EXPECT_EQ(result.err,
            "tessevar-convert: slot 1 (walk), \"" + testing_support::Utf8(dir / "walk.gif") +
                "\": warning: direction 3 looks 1 frame short and direction 6 1 frame long (images 15 "
                "to 18 and 29 to 34): groups 0 and 2 mix directions and group 4 keeps 5 of direction 6's 6 frames "
                "(--blocks found converts each direction from where it begins); frames 0:4, 2:4\n");
  const nlohmann::json slot = Slot({"walk=walk.gif"});
  EXPECT_EQ(slot["directions"]["found"], true);
  EXPECT_EQ(slot["directions"]["starts"], (std::vector<int>{0, 5, 10, 15, 19, 24, 29, 35}));
  EXPECT_EQ(slot["directions"]["lengths"], kShortAndLong);
  EXPECT_EQ(slot["blocks_found"], false);
  EXPECT_EQ(slot["warnings"][0]["kind"], "directions");
  EXPECT_EQ(slot["warnings"][0]["count"], 2);
  EXPECT_EQ(slot["warnings"][0]["frames"], (std::vector<std::string>{"0:4", "2:4"}));
}

TEST_F(PicturesTest, StandsBesideTheCountWhereBothApply) {
  // 39 images, direction 2 a frame short.
  WriteBytes(dir / "idle.gif",
             testing_support::AnimationGif(testing_support::TurningAnimation({5, 5, 4, 5, 5, 5, 5, 5})));
  const nlohmann::json slot = Slot({"idle=idle.gif"});
  std::vector<std::string> kinds;
  for (const auto& w : slot["warnings"]) kinds.push_back(w["kind"]);
  // 39 images in blocks of 5 give D = 4: seven images are left over, and the
  // pictures tell which direction lacks one.
  ASSERT_EQ(kinds, (std::vector<std::string>{"not_multiple_of_8", "unused_frames", "directions"})) << slot.dump();
  const std::string text = slot["warnings"][2]["text"];
  EXPECT_EQ(text.substr(text.find(": warning: ") + 11, text.find("; frames") - text.find(": warning: ") - 11),
            "direction 2 looks 1 frame short (images 10 to 13): groups 10, 12, 13 and 14 mix directions and group 11 "
            "keeps 4 of direction 0's 5 frames (--blocks found converts each direction from where it begins)");
  EXPECT_EQ(slot["warnings"][2]["count"], 1);
}

// The words after "warning: " of each warning of the slot, by kind.
std::map<std::string, std::string> WarningWords(const nlohmann::json& slot) {
  std::map<std::string, std::string> words;
  for (const auto& w : slot["warnings"]) {
    const std::string text = w["text"];
    words[w["kind"]] = text.substr(text.find(": warning: ") + 11);
  }
  return words;
}

// What the directions warning says of the groups follows what each holds
// under the even split: frames of another direction, fewer frames than its
// direction has, or its whole direction. Under --blocks found, where the
// pictures tell nothing, the slot says that the even split was converted
// and by which rule.
TEST_F(PicturesTest, TheWordsFollowWhatEachGroupHolds) {
  struct Case {
    const char* name;
    std::vector<int> lengths;
    bool turns;
    std::vector<std::string> options;
    std::map<std::string, std::string> words;  // by kind; the not-found one up to its confidence
    const char* block;  // the report table's block column
  };
  const Case cases[] = {
      // Direction 3 a frame short, direction 4 a frame long: group 0 (direction
      // 4) starts a frame late and mixes nothing.
      {"a group short of its direction", {6, 6, 6, 5, 7, 6, 6, 6}, true, {},
       {{"directions", "direction 3 looks 1 frame short and direction 4 1 frame long (images 18 to 22 and 23 to 29): "
                       "group 0 keeps 6 of direction 4's 7 frames (--blocks found converts each direction from "
                       "where it begins)"}},
       "     6 "},
      // Both off directions are never kept.
      {"every group whole", {5, 5, 4, 6, 5, 5, 5, 5}, true, {},
       {{"directions", "direction 2 looks 1 frame short and direction 3 1 frame long (images 10 to 13 and 14 to 19): "
                       "every written group holds its whole direction"}},
       "     5 "},
      {"found and converted", {6, 6, 6, 5, 7, 6, 6, 6}, true, {"--blocks", "found"},
       {{"directions", "direction 3 looks 1 frame short and direction 4 1 frame long (images 18 to 22 and 23 to 29): "
                       "converted from where each direction begins (--blocks found), so groups 0 to 4 have 7, 6, 6, "
                       "6 and 6 frames"}},
       "   6-7 "},
      {"no turn to find", {6, 6, 6, 5, 7, 6, 6, 6}, false, {"--blocks", "found"},
       {{"blocks_not_found", "--blocks found converted the even split (blocks of 6): the pictures show no clear turn "
                             "between directions (confidence "}},
       "     6 "},
      {"too few images", {2, 2, 2, 2, 2, 2, 2, 2}, true, {"--blocks", "found"},
       {{"blocks_not_found", "--blocks found converted the even split (blocks of 2): 16 images are too few to tell "
                             "where the directions turn (23 at least)"}},
       "     2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "walk.gif", testing_support::AnimationGif(testing_support::TurningAnimation(c.lengths, 2, c.turns)));
    std::vector<std::string> arguments = c.options;
    arguments.push_back("walk=walk.gif");
    const std::map<std::string, std::string> words = WarningWords(Slot(arguments));
    const std::map<std::string, std::string>& expected = c.words;
    ASSERT_EQ(words.size(), expected.size()) << nlohmann::json(words).dump();
    for (const auto& [kind, text] : expected) {
      ASSERT_EQ(words.count(kind), 1u) << kind;
      if (kind == "blocks_not_found" && !c.turns) {
        EXPECT_EQ(words.at(kind).rfind(text, 0), 0u) << words.at(kind);
        EXPECT_NE(words.at(kind).find(", 0.20 needed)"), std::string::npos) << words.at(kind);
      } else {
        EXPECT_EQ(words.at(kind), text);
      }
    }
    // Said once on standard error, the report table's block column the
    // lengths converted.
    const auto result = Run({"--check", "-q", "--report", c.options.empty() ? "--blocks=even" : "--blocks=found",
                             "walk=walk.gif"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::size_t lines = 0;
    for (std::size_t at = result.err.find('\n'); at != std::string::npos; at = result.err.find('\n', at + 1)) ++lines;
    EXPECT_EQ(lines, expected.size()) << result.err;
    const std::string row = result.out.substr(result.out.find("\n   1  walk"), 40);
    EXPECT_NE(row.find(c.block), std::string::npos) << result.out;
  }
}

TEST_F(PicturesTest, NoTurnsNoWarning) {
  WriteBytes(dir / "walk.gif",
             testing_support::AnimationGif(testing_support::TurningAnimation(kShortAndLong, 2, false)));
  const auto result = Run({"--check", "-q", "walk=walk.gif"});
  EXPECT_EQ(result.err, "");
  const nlohmann::json slot = Slot({"walk=walk.gif"});
  EXPECT_EQ(slot["directions"]["found"], false);
  EXPECT_EQ(slot["directions"]["starts"], (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35}));
}

// --blocks found converts each kept direction from where it begins, with
// its own length; without it, the conversion is the even split's.
TEST_F(PicturesTest, BlocksFoundConvertsEachDirectionFromItsStart) {
  const std::vector<Picture> frames = testing_support::TurningAnimation(kShortAndLong);
  WriteBytes(dir / "walk.gif", testing_support::AnimationGif(frames));
  const auto result = Run({"-q", "--blocks", "found", "-o", "found", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("converted from where each direction begins (--blocks found), so groups 0 to 4 "
                            "have 5, 5, 5, 5 and 6 frames"),
            std::string::npos)
      << result.err;
  // Group: (first image, length) of directions 4, 0, 5, 1 and 6.
  const std::pair<int, int> groups[] = {{19, 5}, {0, 5}, {24, 5}, {5, 5}, {29, 6}};
  std::string liste;
  for (int g = 0; g < 5; ++g)
    for (int n = 0; n < groups[g].second; ++n) {
      const std::string name = std::to_string(g) + "_" + std::to_string(n) + ".bmp";
      EXPECT_EQ(ReadBytes(dir / "found" / name),
                engine::reference::ExpectedFile(frames[static_cast<std::size_t>(groups[g].first + n)], true))
          << name;
    }
  const auto files = Files(dir / "found");
  EXPECT_EQ(files.size(), 27u);  // 26 frames and liste.txt

  // The even split, as ever, without the option.
  ASSERT_EQ(Run({"-q", "-o", "even", "walk=walk.gif"}).exit_code, 0);
  EXPECT_EQ(ReadBytes(dir / "even" / "0_0.bmp"), engine::reference::ExpectedFile(frames[20], true));
  EXPECT_EQ(Files(dir / "even").size(), 26u);
}

// A creature saved optimised converts with --compose byte for byte as its
// plain original; without it, the warning says so. A plain GIF converts
// with --compose as without it.
TEST_F(PicturesTest, ComposeConvertsAnOptimisedGifAsItsOriginal) {
  std::vector<Picture> frames = testing_support::TurningAnimation({3, 3, 3, 3, 3, 3, 3, 3});
  WriteBytes(dir / "plain.gif", testing_support::AnimationGif(frames));
  ASSERT_EQ(Run({"-q", "-o", "plain", "walk=plain.gif"}).exit_code, 0);
  const auto plain = Files(dir / "plain");
  ASSERT_EQ(Run({"-q", "--compose", "-o", "plain_composed", "walk=plain.gif"}).exit_code, 0);
  EXPECT_EQ(Files(dir / "plain_composed"), plain);

  const testing_support::Optimising ways[] = {{1, true, false}, {0, false, false}, {2, true, true}, {3, true, false}};
  for (const auto& how : ways) {
    const std::string what = "disposal " + std::to_string(how.disposal);
    WriteBytes(dir / "optimised.gif", testing_support::OptimisedAnimationGif(frames, how));
    std::filesystem::remove_all(dir / "composed");
    const auto composed = Run({"-q", "--compose", "-o", "composed", "walk=optimised.gif"});
    ASSERT_EQ(composed.exit_code, 0) << composed.err;
    EXPECT_EQ(composed.err, "") << what;
    EXPECT_EQ(Files(dir / "composed"), plain) << what;

    const nlohmann::json slot = Slot({"walk=optimised.gif"});
    EXPECT_EQ(slot["composed"], false);
    EXPECT_GT(slot["partial_frames"]["count"].get<int>(), 0) << what;
    bool warned = false;
    for (const auto& w : slot["warnings"]) {
      warned = warned || w["kind"] == "partial";
      // The fragments touch their own edges, not the screen's.
      EXPECT_NE(w["kind"], "edge") << what;
    }
    EXPECT_TRUE(warned) << what;
    EXPECT_EQ(Slot({"--compose", "walk=optimised.gif"})["composed"], true);
  }
}

}  // namespace
