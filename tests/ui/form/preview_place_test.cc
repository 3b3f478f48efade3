// Where the preview pane puts rasters smaller and larger than itself.
#include "ui/form/preview_place.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ui::form {
namespace {

using platform::Rect;

TEST(RasterPlace, CentredTruncatingTowardZero) {
  struct Case {
    const char* what;
    int width, height;
    Rect expected;
  };
  // In the 265 x 306 preview pane.
  const Case cases[] = {
      {"100 x 80: 82 columns left, 83 right, 113 rows above and below", 100, 80, Rect::FromSize(82, 113, 100, 80)},
      {"300 wide: 17 columns cut on the left, 18 on the right", 300, 51, Rect::FromSize(-17, 127, 300, 51)},
      {"exactly the pane", 265, 306, Rect::FromSize(0, 0, 265, 306)},
      {"larger both ways", 400, 501, Rect::FromSize(-67, -97, 400, 501)},
      {"wider but lower: bands above and below only", 300, 100, Rect::FromSize(-17, 103, 300, 100)},
      {"one pixel", 1, 1, Rect::FromSize(132, 152, 1, 1)},
      {"one more than the pane: the extra column and row cut right and bottom", 266, 307,
       Rect::FromSize(0, 0, 266, 307)},
      {"two more", 267, 308, Rect::FromSize(-1, -1, 267, 308)},
      {"width 0", 0, 50, Rect::FromSize(132, 128, 0, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect place = RasterPlace(265, 306, c.width, c.height);
    EXPECT_EQ(place, c.expected);
    // An odd pixel goes to the right and bottom, as margin or as cut.
    const int left = std::abs(place.left), right = std::abs(265 - place.right);
    const int top = std::abs(place.top), bottom = std::abs(306 - place.bottom);
    EXPECT_TRUE(right == left || right == left + 1) << left << " " << right;
    EXPECT_TRUE(bottom == top || bottom == top + 1) << top << " " << bottom;
  }
}

}  // namespace
}  // namespace ui::form
