// Where the preview pane shows its raster.
#pragma once

#include "ui/form/form_description.h"

namespace ui::form {

// Where the preview pane puts a raster of the given size: centred, each
// offset truncated toward zero, so the odd pixel goes to the right and
// bottom; negative when the raster is larger than the pane.
platform::Rect RasterPlace(int pane_width, int pane_height, int raster_width, int raster_height);

}  // namespace ui::form
