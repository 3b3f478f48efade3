// ConvertAnimation: one animated GIF into the five output groups of its slot.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/run_hooks.h"
#include "engine/slot_table.h"
#include "engine/steady.h"
#include "engine/window_operations.h"
#include "formats/gif_image.h"
#include "platform/string_list.h"

namespace engine {

// The direction blocks kept, in the order of the output groups they become:
// output group first_group_number + k holds block kKeptBlocks[k].
inline constexpr std::array<int, 5> kKeptBlocks = {4, 0, 5, 1, 6};
static_assert(kKeptBlocks.size() == kGroupsPerSlot);

// Keeps direction blocks 4, 0, 5, 1 and 6 of the GIF at gif_path, in that
// order, as output groups first_group_number + 0 to + 4. Each kept frame goes
// through the preview raster, is cut down to its figure, recoloured and
// written as "<group>_<frame>.bmp" into export_folder (a path without a
// separator at the end); three lines per written file go to frame_list. The
// progress position is set after every group. Errors pass out unchanged;
// what was written before them stays.
void ConvertAnimation(WindowOperations& window, std::uint8_t first_group_number,
                      const std::u16string& gif_path, const std::filesystem::path& export_folder,
                      platform::TStringList& frame_list);
// The same with the frame files going to hooks.sink and every kept frame
// shown to hooks.observer, after its recolouring and before its file.
void ConvertAnimation(WindowOperations& window, std::uint8_t first_group_number,
                      const std::u16string& gif_path, const std::filesystem::path& export_folder,
                      platform::TStringList& frame_list, const RunHooks& hooks);

// The same with the GIF loaded already.
void ConvertAnimation(WindowOperations& window, std::uint8_t first_group_number, const formats::TGIFImage& gif,
                      const std::filesystem::path& export_folder, platform::TStringList& frame_list,
                      const RunHooks& hooks);

// Loads the GIF a slot field's text names, as ConvertAnimation does.
void LoadGif(const std::u16string& gif_path, formats::TGIFImage& gif);

// The crop boxes of the GIF's kept frames with a figure, as
// ConvertAnimation with these hooks finds them (the found blocks and the
// composed pictures included), without converting: what the run's steady
// anchor needs before its first slot.
std::vector<Rect> KeptFigureBoxes(const formats::TGIFImage& gif, const RunHooks& hooks);

}  // namespace engine
