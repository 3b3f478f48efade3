// Drift: how far the game moves a figure that stood still in the GIF. The
// game places a frame by its top-centre (CenterX is half the frame file's
// width, CenterY 0), so a figure whose crop box's centre (left + width div 2)
// or top wanders from frame to frame moves on the screen by as much.
#pragma once

namespace engine {

struct Drift {
  int x = 0;  // range of the crop box's centre
  int y = 0;  // range of the crop box's top
  bool operator==(const Drift&) const = default;
};

// The drift over the frames added, among frames with a figure.
class DriftRange {
 public:
  // A frame with a figure: its crop box's left, width and top.
  void Add(int left, int width, int top);
  Drift Range() const { return Drift{max_centre_ - min_centre_, max_top_ - min_top_}; }

 private:
  bool any_ = false;
  int min_centre_ = 0, max_centre_ = 0, min_top_ = 0, max_top_ = 0;
};

}  // namespace engine
