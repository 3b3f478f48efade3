#include "ui/form/preview_place.h"

namespace ui::form {

platform::Rect RasterPlace(int pane_width, int pane_height, int raster_width, int raster_height) {
  // C++ integer division truncates toward zero, as the placement asks, also
  // for the negative offsets of a raster larger than the pane.
  return platform::Rect::FromSize((pane_width - raster_width) / 2, (pane_height - raster_height) / 2, raster_width,
                                  raster_height);
}

}  // namespace ui::form
