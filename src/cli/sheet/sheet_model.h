// The contact sheet's model: the page's input as plain data, made from what
// the report collector saw of the run. Every label, file name, drift and
// warning word comes from where the converter makes them, so the page and
// the converter's report agree.
#pragma once

#include <string>
#include <vector>

#include "cli/report/report_collector.h"
#include "engine/findings/warning.h"

namespace cli {

// The page's input, as plain data.

struct SheetFrame {
  int group = 0;
  int frame_number = 0;
  int width = 0;  // the frame file's size
  int height = 0;
  int source_width = 0;  // the source frame's size
  int source_height = 0;
  int left = 0;  // the crop box's top-left corner in the source frame
  int top = 0;
  bool has_figure = false;
  int delay_ms = 100;              // how long a player shows it
  std::vector<std::string> marks;  // kinds of the warnings that name it (engine::kFrameMarks)
  // What the halo's mend changed (--mend-halo), for the switch that shows
  // the frame before and after it.
  std::vector<engine::MendedPixel> mended;
};

// A warning of the slot as the converter tells it (the page lists every
// frame it names).
using SheetWarning = engine::Warning;

struct SheetGroup {
  int group = 0;
  int drift_x = 0;  // range of the crop box's centre (left + width div 2)
  int drift_y = 0;  // range of the crop box's top, among frames with a figure
  std::string source;  // "direction 4, images 20 to 24": where its frames came from
  std::vector<SheetFrame> frames;
};

struct SheetSlot {
  int slot = 0;
  std::string heading;  // "slot 1 (walk)"
  std::string gif;
  int first_group = 0;
  int drift_x = 0;  // the largest over the groups
  int drift_y = 0;
  std::vector<SheetWarning> warnings;
  // Where the directions begin as the pictures show it: "found at images 0,
  // 5, ..." or that the pictures show no clear turn; empty when not read.
  std::string cuts;
  std::vector<SheetGroup> groups;  // empty: the slot wrote nothing
  std::string nothing_written;     // then why, in the warning's words
};

// The page's input from what the report collector saw of the run.
std::vector<SheetSlot> SheetSlots(const std::vector<SlotReport>& slots,
                                  const std::vector<WrittenFrame>& frames);

// How long a player shows a frame of GIF delay `delay` (hundredths of a
// second, -1 for none): the delay, or 100 ms where the GIF gives none or 0,
// as browsers play such frames.
int PlayerDelayMs(int delay);

}  // namespace cli
