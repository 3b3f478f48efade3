// The Convert command's work: visits the thirteen slots, converts every
// changed one and writes liste.txt into the export folder.
#pragma once

#include "engine/window_operations.h"

namespace engine {

// The run as the window's Convert button does it: the export folder is the
// folder Export beside ExeName(). Errors pass out unchanged.
void Button1Click(WindowOperations& window);

}  // namespace engine
