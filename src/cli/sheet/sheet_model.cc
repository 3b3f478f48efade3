/*
 * Joins what a run recorded per slot and per frame into the plain data the contact sheet is drawn
 * from. SheetSlots takes the slot reports in turn, sorts out the frames that belong to each,
 * splits them into groups as the group number changes, and then adds the source images, the drift
 * and the warnings. Nothing is kept between calls, and slots come out in the order of the reports.
 */
#include "cli/sheet/sheet_model.h"

#include <sstream>

#include "cli/report/warning_words.h"
#include "engine/convert_animation.h"
#include "engine/findings/drift.h"
#include "engine/findings/frame_findings.h"

namespace cli {
namespace {

std::string Starts(const engine::BlockPlan& plan) {
  std::string text;
  for (int start : plan.starts) {
    if (!text.empty()) text += ' ';
    text += std::to_string(start);
  }
  return text;
}

// The slot's row: where the pictures show the directions begin.
std::string DirectionCuts(const SlotReport& r) {
  // A block length of 0 means fewer than eight frames, so there are no direction blocks to
  // describe and the row stays empty.
  if (!r.pictures_read || r.block_length == 0) return {};
  std::ostringstream confidence;
  confidence.precision(2);
  // Fixed notation with precision 2 gives two decimals: 0.876 prints as 0.88.
  confidence << std::fixed << r.directions.confidence;
  if (!r.directions.found) return "directions: " + DirectionsNotFound(r) + "; blocks begin at images " + Starts(r.even);
  return "directions begin at images " + Starts(r.directions.blocks) + " (confidence " +
         confidence.str() + (r.directions.blocks == r.even ? "; the even split" : "; even split: " + Starts(r.even)) +
         ")" + (r.blocks_found ? ", converted from there" : "");
}

}  // namespace

// A delay of 7 gives 70 ms; 0 and -1 both take the 100.
int PlayerDelayMs(int delay) { return delay > 0 ? delay * 10 : 100; }

std::vector<SheetSlot> SheetSlots(const std::vector<SlotReport>& slots,
                                  const std::vector<WrittenFrame>& frames) {
  std::vector<SheetSlot> sheet;
  for (const SlotReport& r : slots) {
    SheetSlot s;
    s.slot = r.slot;
    s.heading = SlotName(r.slot);
    s.gif = r.gif;
    s.first_group = r.first_group;
    s.drift_x = r.drift_x;
    s.drift_y = r.drift_y;
    for (const WrittenFrame& w : frames) {
      if (w.slot != r.slot) continue;
      // Only the last group is looked at, so a slot's frames must arrive with each group's frames
      // together; a group number that came back later would open a second entry.
      if (s.groups.empty() || s.groups.back().group != w.group) {
        s.groups.emplace_back();
        s.groups.back().group = w.group;
      }
      // Filled by position: the order must follow SheetFrame's fields. The empty braces are the
      // marks, added just below.
      SheetFrame f{w.group, w.frame_number, w.width, w.height, w.source_width, w.source_height,
                   w.left, w.top, w.has_figure, PlayerDelayMs(w.delay), {}, w.mended};
      // Converted as the GIF plays, a frame is composed: no part of it.
      for (const engine::FrameMarkName& mark : engine::kFrameMarks)
        if ((w.marks & mark.mark) && !(r.composed && mark.mark == engine::kMarkPartial))
          f.marks.emplace_back(mark.kind);
      s.groups.back().frames.push_back(std::move(f));
    }
    s.cuts = DirectionCuts(r);
    const engine::BlockPlan& taken = r.blocks_found ? r.directions.blocks : r.even;
    for (SheetGroup& g : s.groups) {
      // A group below first_group would wrap to a huge unsigned number and fail the check, so the
      // tables are not read with it.
      const std::size_t order = static_cast<std::size_t>(g.group - r.first_group);
      if (order < engine::kKeptBlocks.size()) {
        const auto block = static_cast<std::size_t>(engine::kKeptBlocks[order]);
        const int first = taken.starts[block];
        const int length = taken.lengths[block];
        // Both ends are included: first 20 and length 5 give "images 20 to 24".
        g.source = "direction " + std::to_string(block) + ", images " + std::to_string(first) +
                   " to " + std::to_string(first + length - 1) +
                   (r.blocks_found ? " (where it begins)" : "");
      }
      engine::DriftRange drift;
      // A frame without a figure is recorded with left and top 0; counting it would stretch the
      // range towards the corner.
      for (const SheetFrame& f : g.frames)
        if (f.has_figure) drift.Add(f.left, f.width, f.top);
      g.drift_x = drift.Range().x;
      g.drift_y = drift.Range().y;
    }
    // The slot's warnings as the converter tells them, with the frames each
    // names, so the heading's lines and the frames' marks agree.
    s.warnings = Warnings(r);
    // With fewer than eight frames the first warning is the one that says nothing is written, so
    // its words serve as the reason.
    if (s.groups.empty())
      s.nothing_written = s.warnings.empty() ? "no frame was written" : s.warnings.front().words;
    sheet.push_back(std::move(s));
  }
  return sheet;
}

}  // namespace cli
