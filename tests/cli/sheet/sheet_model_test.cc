#include "cli/sheet/sheet_model.h"

#include <gtest/gtest.h>

#include "cli/sheet/sheet_html.h"
#include "engine/findings/frame_findings.h"

namespace cli {
namespace {

// The page's input: the collector's frames in groups, each frame with what
// the players need and the marks of the warnings that name it; each slot's
// warnings with their kinds and frames; a slot that wrote nothing with why.
TEST(ContactSheetInput, GroupsFramesMarksWarningsAndDrift) {
  SlotReport walk;
  walk.slot = 1;
  walk.gif = "/a/<walk>.gif";
  walk.frames = 9;
  walk.images = 9;
  walk.block_length = 1;
  walk.frames_written = 5;
  walk.unused_frames = 1;
  walk.unused_images = 1;
  walk.edge_frames = 2;
  walk.edge_list = {"0:0", "0:2"};
  walk.empty_frames = 1;
  walk.empty_list = {"0:1"};
  walk.drift_x = 4;
  SlotReport eat;
  eat.slot = 4;
  eat.gif = "/a/eat.gif";
  eat.first_group = 15;
  eat.frames = 7;
  eat.images = 7;
  // slot, group, frame, size, source size, left, top, figure, delay, marks,
  // what the halo's mend changed
  const std::vector<WrittenFrame> frames = {
      {1, 0, 0, 7, 6, 40, 30, 10, 5, true, 8, engine::kMarkEdge, {}},
      {1, 0, 1, 1, 1, 40, 30, 0, 0, false, -1, engine::kMarkEmpty, {}},
      {1, 0, 2, 15, 8, 40, 30, 2, 9, true, 0, engine::kMarkEdge | engine::kMarkHalo, {}},
      {1, 1, 0, 12, 3, 40, 30, 1, 1, true, 3, 0, {}},
      {1, 1, 1, 12, 3, 40, 30, 1, 1, true, 3, engine::kMarkMended, {{1, 0, 0xFFB28C85, 0xFF000000}}},
  };
  const std::vector<SheetSlot> sheet = SheetSlots({walk, eat}, frames);
  ASSERT_EQ(sheet.size(), 2u);
  const SheetSlot& s = sheet[0];
  EXPECT_EQ(s.heading, "slot 1 (walk)");
  EXPECT_EQ(s.drift_x, 4);
  ASSERT_EQ(s.groups.size(), 2u);
  const SheetGroup& g = s.groups[0];
  ASSERT_EQ(g.frames.size(), 3u);
  // Centres 10 + 7 div 2 = 13 and 2 + 15 div 2 = 9; tops 5 and 9; the empty
  // frame counts for neither.
  EXPECT_EQ(g.drift_x, 4);
  EXPECT_EQ(g.drift_y, 4);
  EXPECT_EQ(g.frames[0].delay_ms, 80);
  EXPECT_EQ(g.frames[1].delay_ms, 100);  // no delay in the GIF
  EXPECT_EQ(g.frames[2].delay_ms, 100);  // 0, played as browsers play it
  EXPECT_EQ(g.frames[2].marks, (std::vector<std::string>{"edge", "halo"}));
  EXPECT_EQ(g.frames[1].marks, (std::vector<std::string>{"empty"}));
  EXPECT_EQ(s.groups[1].drift_x, 0);
  EXPECT_EQ(s.groups[1].frames[1].marks, (std::vector<std::string>{"mended"}));

  // The converter's own warnings, their frame lists left to the page.
  ASSERT_EQ(s.warnings.size(), 4u);
  EXPECT_EQ(s.warnings[0].kind, "not_multiple_of_8");
  EXPECT_EQ(s.warnings[1].kind, "unused_frames");
  EXPECT_TRUE(s.warnings[1].frames.empty());
  EXPECT_EQ(s.warnings[1].words, "1 frame after the eighth direction block is not used (9 images, blocks of 1)");
  EXPECT_EQ(s.warnings[2].kind, "empty");
  EXPECT_EQ(s.warnings[2].frames, (std::vector<std::string>{"0:1"}));
  EXPECT_EQ(s.warnings[2].words, "1 kept frame holds nothing but background gray (written as 1 x 1 black)");
  EXPECT_EQ(s.warnings[3].kind, "edge");
  EXPECT_EQ(s.warnings[3].frames, (std::vector<std::string>{"0:0", "0:2"}));

  EXPECT_TRUE(sheet[1].groups.empty());
  ASSERT_EQ(sheet[1].warnings.size(), 1u);
  EXPECT_EQ(sheet[1].warnings[0].kind, "fewer_than_8");
  EXPECT_EQ(sheet[1].nothing_written, "only 7 frames, fewer than 8: nothing is written for this slot");

  const std::string page = ContactSheetHtml(sheet, "out/");
  for (const char* part :
       {"<meta name=\"generator\" content=\"tessevar-convert contact sheet\">",
        "&lt;walk&gt;.gif", "<h3>walk, group 0</h3>", "<h3>walk, group 1</h3>",
        "<div class=\"nothing\" data-slot=\"4\">nothing written: only 7 frames, fewer than 8",
        "<li data-kind=\"edge\">the figure touches the border in 2 kept frames: probably cut off: "
        "<span class=\"wf\">0:0 0:2</span>",
        "data-src=\"out/0_2.bmp\" width=\"15\" height=\"8\" alt=\"0:2\"",
        "<figcaption>0:2<br>15 &times; 8<span class=\"mk\">cut off</span><span class=\"mk\">halo</span>",
        // The mended frame before the mend (the file with the changed pixel
        // painted over it as it was: x 1, y 0, red 178, green 140, blue
        // 133), beside it after; the switch that shows both.
        "<input type=\"checkbox\" id=\"mend\">",
        "<div class=\"frame checker before\" style=\"--w:12;--h:3;--cx:6\"><img class=\"k\" "
        "data-src=\"out/1_1.bmp\" width=\"12\" height=\"3\" alt=\"1:1 before the mend\"><canvas "
        "class=\"was\" width=\"12\" height=\"3\" data-was=\"AQAAALKMhQ==\"></canvas></div><div "
        "class=\"frame checker\"",
        "<span class=\"mk\">halo mended</span><span class=\"ba\">before, after</span>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(page.find("<h3>walk, group 2"), std::string::npos);
  // Group 0's frames come before group 1's heading, group 1's after it.
  EXPECT_LT(page.find("0_1.bmp"), page.find("group 1</h3>"));
  EXPECT_GT(page.find("1_0.bmp"), page.find("group 1</h3>"));
}

// Where the pictures told no directions, the slot's line gives the same
// reason as the warning of --blocks found: too few images, or the
// confidence (rounded down) against the one needed.
TEST(ContactSheetInput, TheDirectionsLineSaysWhyNoneWereFound) {
  struct Case {
    int images;
    double confidence;
    std::string why;
  };
  const Case cases[] = {
      {16, 0.49, "16 images are too few to tell where the directions turn (23 at least)"},
      {24, 0.249, "the pictures show no clear turn between directions (confidence 0.24, 0.25 needed with blocks of "
                  "fewer than 4 images on average)"},
      {40, 0.1, "the pictures show no clear turn between directions (confidence 0.10, 0.20 needed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.images);
    SlotReport r;
    r.slot = 1;
    r.gif = "/a/walk.gif";
    r.frames = r.images = c.images;
    r.block_length = c.images / 8;
    r.frames_written = 5 * r.block_length;
    r.even = engine::EvenBlocks(c.images);
    r.pictures_read = true;
    r.blocks_asked = true;
    r.directions.blocks = r.even;
    r.directions.confidence = c.confidence;
    const std::vector<SheetSlot> sheet = SheetSlots({r}, {});
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(sheet[0].cuts.rfind("directions: " + c.why + "; blocks begin at images 0 ", 0), 0u) << sheet[0].cuts;
    ASSERT_EQ(sheet[0].warnings.size(), 1u);
    EXPECT_EQ(sheet[0].warnings[0].kind, "blocks_not_found");
    EXPECT_EQ(sheet[0].warnings[0].words, "--blocks found converted the even split (blocks of " +
                                              std::to_string(r.block_length) + "): " + c.why);
  }
}

}  // namespace
}  // namespace cli
