// Frame file writing: what one 32-bit BMP costs, from a typical cropped
// creature frame to a full-screen one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "formats/bitmap_file.h"
#include "platform/bitmap32.h"

namespace {

void BM_SaveToFile(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  platform::TBitmap32 bitmap;
  bitmap.SetSize(side, side);
  bitmap.Clear(0xFF336699);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tessevar-bench-" + std::to_string(side) + ".bmp");
  for (auto _ : state) formats::SaveToFile(bitmap, path, false);
  state.SetBytesProcessed(state.iterations() * (54 + 4LL * side * side));
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToFile)->Arg(1)->Arg(120)->Arg(200)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
