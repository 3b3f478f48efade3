// Runs the whole animation conversion on arbitrary bytes stored as a GIF file,
// writing into an export folder of its own. Only the program's own errors may
// come out of it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/convert_animation.h"
#include "formats/gif_image.h"
#include "fuzz/frame_budget.h"
#include "platform/errors.h"
#include "platform/string_list.h"
#include "support/plain_window.h"

namespace {

struct Workspace {
  std::filesystem::path folder;
  std::filesystem::path gif;
  std::filesystem::path export_folder;
  Workspace() {
    folder = std::filesystem::temp_directory_path() /
             ("tessevar-convert-fuzz-" + std::to_string(::getpid()));
    export_folder = folder / "Export";
    gif = folder / "input.gif";
    std::filesystem::create_directories(export_folder);
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// True when the conversion would fill more pixels than an input may; a file
// the reader refuses goes on to the conversion, whose error path is worth
// exploring.
bool OverPixelBudget(const std::uint8_t* data, std::size_t size) {
  formats::TGIFImage gif;
  try {
    gif.LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const platform::Exception&) {
    return false;
  }
  fuzz::PixelBudget budget;
  for (int i = 0; i < gif.Images().Count(); ++i)
    if (!budget.Take(gif.Images().Frames(i))) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  if (OverPixelBudget(data, size)) return 0;
  {
    std::ofstream out(workspace.gif, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  testing_support::PlainWindow window;
  // The last byte of the input picks the check box, so both paths get
  // explored.
  window.clamp = size == 0 || (data[size - 1] & 1) != 0;
  // Another picks the window's road through the preview or the headless
  // converter's through the frames' indices.
  window.shows_preview = size == 0 || (data[size - 1] & 2) != 0;
  // And a third the halo's mend, so that the fringe's search meets every
  // frame the reader gives too.
  engine::RunHooks hooks;
  hooks.mend_halo = size > 0 && (data[size - 1] & 4) != 0;
  platform::TStringList frame_list;
  try {
    engine::ConvertAnimation(window, 0, workspace.gif.u16string(), workspace.export_folder,
                             frame_list, hooks);
  } catch (const platform::Exception&) {
  }
  // Three lines for every file written, and no more files than records.
  if (frame_list.Count() % 3 != 0) __builtin_trap();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(workspace.export_folder))
    std::filesystem::remove(entry.path(), ignored);
  return 0;
}
