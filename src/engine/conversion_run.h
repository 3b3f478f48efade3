// The Convert command's work: visits the thirteen slots, converts every
// changed one and writes liste.txt into the export folder.
#pragma once

#include <filesystem>

#include "engine/export_names.h"
#include "engine/run_hooks.h"
#include "engine/window_operations.h"

namespace engine {

// The run as the window's Convert button does it: the export folder is the
// folder Export beside ExeName(), written as one transaction (WindowExport):
// each frame file staged at its step, the set swapped in with liste.txt, a
// failure leaving Export as it was. Errors pass out unchanged.
void Button1Click(WindowOperations& window);

// The same run into a given export folder (a path without a separator at the
// end), each file written in place as it comes (DiskExport).
void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder);
// The same run with its files going to hooks.sink and its events told to
// hooks.observers.
void RunConversion(WindowOperations& window, const std::filesystem::path& export_folder,
                   const RunHooks& hooks);

}  // namespace engine
