// The JSON report of a run.
#include "cli/report/report_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace cli {
namespace {

// Fills the report structs by hand, with no engine run, and parses the text ReportJson returns, so
// key order and spacing don't matter. The steps share state: r and run serve the first and last
// reports, failed_run the ones between, so a field changed early shows up in every later check.
TEST(ReportJson, TheNumbersOfEverySlotAndTheRun) {
  SlotReport r;
  r.slot = 2;
  r.gif = "/g/run.gif";
  r.first_group = 5;
  // One more than the images: an item without an image counts as a frame too. Eight blocks of 2
  // use 16 of the 17, which leaves 1 unused frame but 0 unused images, and no unused_frames
  // warning is expected below.
  r.frames = 17;
  r.images = 16;
  r.block_length = 2;
  // Five written groups of 2 frames each, numbered 5 to 9 from first_group; the frame names "5:1"
  // and "6:0" fall within them.
  r.frames_written = 10;
  r.unused_frames = 1;
  r.halo_pixels = 3;
  r.halo_frames = 1;
  r.halo_list = {"5:1"};
  r.directions.found = true;
  // More digits than the report keeps: 0.412 is expected below.
  r.directions.confidence = 0.41249;
  r.directions.blocks = engine::BlockPlan{{0, 2, 4, 6, 8, 10, 12, 14}, {2, 2, 2, 2, 2, 2, 2, 2}};
  // The blocks found equal the even split, so no directions warning is expected although found is
  // true.
  r.even = r.directions.blocks;
  r.group_lengths = {2, 2, 2, 2, 2};
  r.partial_frames = 1;
  r.partial_list = {"6:0"};
  RunSummary run;
  run.export_folder = "/out";
  run.liste_written = true;
  run.leftovers = {"7_3.bmp"};
  run.kept_slots = {1, 13};
  run.kept_frame_files = 20;
  const auto ok = nlohmann::json::parse(ReportJson({r}, run));
  EXPECT_EQ(ok["format"], 3);
  EXPECT_EQ(ok["kept"], nlohmann::json::parse(R"({"slots": [1, 13], "frame_files": 20, "list_replaced": false})"));
  EXPECT_EQ(ok["mend_halo"], false);
  EXPECT_EQ(ok["export"], testing_support::Utf8(platform::DisplayPath("/out")));
  EXPECT_EQ(ok["export_exact"], true);
  // With no failure the single "failed" is null, while the lists beside it are empty arrays.
  EXPECT_TRUE(ok["failed"].is_null());
  EXPECT_EQ(ok["failures"], nlohmann::json::array());
  EXPECT_EQ(ok["not_reached"], nlohmann::json::array());
  EXPECT_EQ(ok["liste_written"], true);
  EXPECT_TRUE(ok["sheet"].is_null());
  EXPECT_EQ(ok["leftovers"], nlohmann::json::parse(R"({"count": 1, "files": ["7_3.bmp"]})"));
  EXPECT_TRUE(ok["clean"].is_null());
  ASSERT_EQ(ok["slots"].size(), 1u);
  // Compares the whole slot object, so a key added, dropped or renamed in the report fails here.
  // The partial warning comes before the halo one, and their counts differ in unit: frames for
  // partial, pixels for halo (3 in 1 frame).
  EXPECT_EQ(ok["slots"][0],
            nlohmann::json::parse(R"({"slot": 2, "action": "run", "gif": "/g/run.gif", "gif_exact": true,
                "first_group": 5, "frames": 17, "images": 16, "block_length": 2, "frames_written": 10,
                "unused_frames": 1, "unused_images": 0, "ends_early": false,
                "empty_frames": 0, "edge_frames": 0, "damaged_frames": 0, "halo_pixels": 3,
                "halo_frames": 1, "halo_mended": 0, "drift_x": 0, "drift_y": 0,
                "directions": {"found": true, "confidence": 0.412, "starts": [0, 2, 4, 6, 8, 10, 12, 14],
                               "lengths": [2, 2, 2, 2, 2, 2, 2, 2]},
                "blocks_found": false, "group_lengths": [2, 2, 2, 2, 2],
                "partial_frames": {"count": 1, "frames": ["6:0"]}, "composed": false,
                "warnings": [{"kind": "partial", "count": 1, "frames": ["6:0"],
                "text": "slot 2 (run), \"/g/run.gif\": warning: 1 kept frame looks different when the GIF plays (parts drawn over the frames before them, as a GIF saved optimised has, or transparent pixels): the frame files hold each image alone; --compose converts the animation as it plays; frames 6:0"},
                {"kind": "halo", "count": 3, "frames": ["5:1"],
                "text": "slot 2 (run), \"/g/run.gif\": warning: 3 halo pixels in 1 kept frame: fringe blended with the background gray, which the game shows as a gray rim (--mend-halo mends it); frames 5:1"}]})"));

  RunSummary failed_run;
  failed_run.failures = {Failure{7, "Invalid GIF data.", "/g/a.gif"}, Failure{9, "Premature end of data.", "/g/b.gif"}};
  failed_run.not_reached = {12};
  failed_run.clean = CleanOutcome{{"1_1.bmp"}, {{"1_2.bmp", "Permission denied"}}};
  const auto failed = nlohmann::json::parse(ReportJson({}, failed_run));
  // Of the two failures only the first is repeated here, without its gif; "failures" holds both.
  EXPECT_EQ(failed["failed"], nlohmann::json::parse(R"({"slot": 7, "message": "Invalid GIF data."})"));
  EXPECT_EQ(failed["failures"], nlohmann::json::parse(R"([
      {"slot": 7, "gif": "/g/a.gif", "message": "Invalid GIF data."},
      {"slot": 9, "gif": "/g/b.gif", "message": "Premature end of data."}])"));
  EXPECT_EQ(failed["not_reached"], nlohmann::json::parse("[12]"));
  EXPECT_EQ(failed["clean"], nlohmann::json::parse(
                                 R"({"scope": "given_slots", "removed": ["1_1.bmp"], "not_removed": [{"file": "1_2.bmp", "error": "Permission denied"}]})"));
  // No slots were passed: still an array, not null.
  EXPECT_TRUE(failed["slots"].is_array());
  // Slot 0 stands for a failure that belongs to no slot, and is written as null.
  failed_run.failures = {Failure{0, "Stream write error.", ""}};
  EXPECT_TRUE(nlohmann::json::parse(ReportJson({r}, failed_run))["failed"]["slot"].is_null());

  // A path that is not UTF-8 still gives a report that parses.
  r.gif = "/g/\xFFrun.gif";
  r.gif_exact = false;
  const auto replaced = nlohmann::json::parse(ReportJson({r}, run));
  // The stray byte FF becomes U+FFFD, three bytes in UTF-8. The hex escape ends at the "r" because
  // that is no hex digit; a name starting with a to f would need the literal split.
  EXPECT_EQ(replaced["slots"][0]["gif"], "/g/\xEF\xBF\xBDrun.gif");
  EXPECT_EQ(replaced["slots"][0]["gif_exact"], false);
}

}  // namespace
}  // namespace cli
