// Decoding throughput of our GIF reader against giflib, on the public real
// GIFs and on a generated creature animation (96 frames of 200 x 200, a
// figure on background gray, eight direction blocks of twelve frames).
//
// Ours: LoadFromBytes, then AssignTo of every frame into one TBitmap32, as
// the conversion does with the preview raster. giflib: DGifOpen with a read
// function over the same bytes, DGifSlurp, then every frame's raw indices
// mapped through its colour table into a 32-bit buffer, so both sides end
// with the same pixels in memory. Files that either decoder refuses are left
// out of both sides.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/gif_image.h"
#include "platform/errors.h"
#include "support/gif_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Input {
  std::string name;
  Bytes bytes;
};

Bytes CreatureAnimation() {
  using testing_support::GifBuilder;
  using testing_support::GifImage;
  constexpr int kSize = 200;
  // Index 0 is background gray; then a ramp of browns and a few outline and
  // highlight colours, like a rendered sprite.
  std::vector<std::uint32_t> table = {0xAAAAAA};
  // The ramp fills indices 1 to 48 from dark to light. At i = 47 the colour is 0xAD6E37, so no
  // channel carries into its neighbour.
  for (int i = 0; i < 48; ++i) table.push_back(0x201008u + 0x030201u * static_cast<std::uint32_t>(i));
  // These follow the ramp as indices 49 to 54. The drawing below relies on two positions: 49 is
  // the black outline and 52 is white, so inserting a colour before them would recolour the
  // figure.
  for (std::uint32_t extra : {0x000000u, 0x101010u, 0xF0E0C0u, 0xFFFFFFu, 0x803020u, 0xADADADu})
    table.push_back(extra);
  GifBuilder builder;
  builder.Screen(kSize, kSize).GlobalTable(table).Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
  for (int frame = 0; frame < 96; ++frame) {
    // Frame 29 gives direction 2, step 5.
    const int direction = frame / 12, step = frame % 12;
    const double phase = step * 2 * M_PI / 12;
    GifImage image;
    image.width = image.height = kSize;
    // Each frame starts as plain background, so nothing of the previous pose remains and every
    // image covers the whole screen.
    image.indices.assign(kSize * kSize, 0);
    // Pixels outside the canvas are dropped, so the shapes may be drawn without checking their own
    // edges.
    auto put = [&](int x, int y, int index) {
      if (x >= 0 && y >= 0 && x < kSize && y < kSize) image.indices[y * kSize + x] = static_cast<std::uint8_t>(index);
    };
    // Direction only shifts the figure sideways, by up to 6 pixels; the step makes it bob by up to
    // 3.
    const double cx = 100 + 6 * std::cos(direction * M_PI / 4), cy = 95 + 3 * std::sin(phase);
    // Body: a shaded ellipse with an outline.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Scaled by the half axes 46 and 30, so that r is 0 at the centre and 1 on the ellipse's
        // edge.
        const double dx = (x - cx) / 46, dy = (y - cy) / 30;
        const double r = dx * dx + dy * dy;
        if (r <= 1.0) {
          // Lightest a little up and left of the centre, where -dx - dy is positive. At the centre
          // itself r = 0 gives 1 + int(47 * 0.6) = 29.
          const int shade = 1 + static_cast<int>(47 * (1 - r) * (0.6 + 0.4 * std::max(0.0, -dx - dy)));
          // The clamp keeps the shade inside the ramp, clear of index 0 (background) and of the
          // outline at 49.
          put(x, y, r > 0.9 ? 49 : std::clamp(shade, 1, 48));
        }
      }
    // Head and four legs that swing with the step.
    for (int y = -14; y <= 14; ++y)
      for (int x = -14; x <= 14; ++x)
        if (x * x + y * y <= 196) put(static_cast<int>(cx + 52 + x), static_cast<int>(cy - 20 + y), x * x + y * y > 160 ? 49 : 30 + (x + y) / 4);
    // The legs are a quarter turn apart in phase. Each is seven pixels wide, fixed at the top and
    // displaced in proportion to t, so only the foot swings by nearly the full amount.
    for (int leg = 0; leg < 4; ++leg) {
      const double swing = 10 * std::sin(phase + leg * M_PI / 2);
      const int base_x = static_cast<int>(cx - 30 + leg * 20);
      for (int t = 0; t < 45; ++t)
        for (int w = -3; w <= 3; ++w) put(base_x + static_cast<int>(swing * t / 45) + w, static_cast<int>(cy + 25 + t), std::abs(w) == 3 ? 49 : 20 + t / 4);
    }
    // The eye, one white pixel; it is drawn after the head, which would otherwise cover it.
    put(static_cast<int>(cx + 58), static_cast<int>(cy - 24), 52);
    builder.GraphicControl(8).Image(image);
  }
  return builder.Trailer().Bytes();
}

std::vector<Input> RealInputs() {
  std::vector<Input> inputs;
  const std::filesystem::path folder = std::filesystem::path(TESSEVAR_TESTDATA_DIR) / "gif-real";
  // Without the folder the list is empty; main prints a notice and goes on with the generated
  // animation.
  if (!std::filesystem::is_directory(folder)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".gif") continue;
    // A file that cannot be opened gives empty bytes, not an error. giflib refuses those, so
    // Comparable leaves the file out.
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.push_back({entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
  }
  // Directory order is unspecified; sorting by name keeps the order of decoding and of the
  // messages the same from run to run.
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
  return inputs;
}

// --- giflib side ---------------------------------------------------------

struct MemoryReader {
  // Borrowed: the bytes must outlive the GifFileType that reads through this.
  const Bytes* bytes;
  // Offset of the next unread byte. It never passes the size, which keeps the subtraction in
  // ReadFromMemory from wrapping.
  std::size_t at;
};

// Gives what is left when less than wanted remains: with 10 bytes, at = 8 and wanted = 5 it copies
// 2, and 0 on the next call. giflib takes a short count as a failed read.
int ReadFromMemory(GifFileType* file, GifByteType* buffer, int wanted) {
  auto* reader = static_cast<MemoryReader*>(file->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(wanted), reader->bytes->size() - reader->at);
  std::memcpy(buffer, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// Decodes every frame and maps it to 32-bit colours; returns the pixel count,
// or -1 when giflib refuses the file.
long long DecodeWithGiflib(const Bytes& bytes, std::vector<std::uint32_t>& pixels) {
  MemoryReader reader{&bytes, 0};
  int error = 0;
  GifFileType* file = DGifOpen(&reader, ReadFromMemory, &error);
  if (file == nullptr) return -1;
  // Stays -1 if DGifSlurp fails, and the file is still closed below.
  long long total = -1;
  if (DGifSlurp(file) == GIF_OK) {
    total = 0;
    for (int i = 0; i < file->ImageCount; ++i) {
      const SavedImage& image = file->SavedImages[i];
      // The image's own table comes first, then the global one, then that of the first image.
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap
                                  : file->SColorMap          ? file->SColorMap
                                                             : file->SavedImages[0].ImageDesc.ColorMap;
      if (map == nullptr) continue;
      std::uint32_t palette[256];
      // All 256 entries are filled because a raster byte can hold any value. With a table of 4
      // colours, index 7 becomes opaque black instead of reading past the table.
      for (int c = 0; c < 256; ++c) {
        const GifColorType rgb = c < map->ColorCount ? map->Colors[c] : GifColorType{0, 0, 0};
        palette[c] = 0xFF000000u | (std::uint32_t{rgb.Red} << 16) | (std::uint32_t{rgb.Green} << 8) | rgb.Blue;
      }
      const std::size_t count = static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
      // The caller's buffer is reused, so it allocates only when a frame is larger than any before
      // it. Each frame overwrites the last.
      pixels.resize(count);
      for (std::size_t p = 0; p < count; ++p) pixels[p] = palette[image.RasterBits[p]];
      // Nothing reads the pixels afterwards; without this the compiler could drop the mapping
      // loop.
      benchmark::DoNotOptimize(pixels.data());
      total += static_cast<long long>(count);
    }
  }
  DGifCloseFile(file, &error);
  return total;
}

// --- our side --------------------------------------------------------------

long long DecodeWithOurs(const Bytes& bytes, platform::TBitmap32& raster) {
  // Two levels of failure: a GIFException from AssignTo skips one frame, while any other
  // platform::Exception, from loading or from a frame, rejects the whole file with -1.
  try {
    formats::TGIFImage gif;
    gif.LoadFromBytes(bytes);
    long long total = 0;
    for (int i = 0; i < gif.Images().Count(); ++i) {
      const formats::TGIFFrame& frame = gif.Images().Frames(i);
      if (!frame.HasImage()) continue;
      try {
        frame.AssignTo(raster);
      } catch (const platform::GIFException&) {
        continue;  // no colour table: giflib's side skips the frame too
      }
      benchmark::DoNotOptimize(raster.Bits());
      total += static_cast<long long>(raster.PixelCount());
    }
    return total;
  } catch (const platform::Exception&) {
    return -1;
  }
}

// Both decoders accept these inputs and give the same number of pixels.
std::vector<Input> Comparable(std::vector<Input> inputs) {
  std::vector<Input> kept;
  std::vector<std::uint32_t> buffer;
  platform::TBitmap32 raster;
  for (Input& input : inputs) {
    const long long theirs = DecodeWithGiflib(input.bytes, buffer);
    const long long ours = DecodeWithOurs(input.bytes, raster);
    // As theirs is not negative, equality also rules out a -1 from our side. Only the counts are
    // compared, not the colours.
    if (theirs >= 0 && ours == theirs) {
      kept.push_back(std::move(input));
    } else {
      std::printf("left out: %s (giflib %lld pixels, ours %lld)\n", input.name.c_str(), theirs, ours);
    }
  }
  return kept;
}

// Filled by main before the benchmarks run; they receive just a set's name and look it up here.
std::map<std::string, std::vector<Input>>& Sets() {
  static std::map<std::string, std::vector<Input>> sets;
  return sets;
}

// Expects inputs that passed Comparable: a refused file would add -1. The count then holds for
// both decoders.
long long PixelsOf(const std::vector<Input>& inputs) {
  std::vector<std::uint32_t> buffer;
  long long total = 0;
  for (const Input& input : inputs) total += DecodeWithGiflib(input.bytes, buffer);
  return total;
}

long long BytesOf(const std::vector<Input>& inputs) {
  long long total = 0;
  for (const Input& input : inputs) total += static_cast<long long>(input.bytes.size());
  return total;
}

void BM_Ours(benchmark::State& state, const std::string& set) {
  const std::vector<Input>& inputs = Sets()[set];
  platform::TBitmap32 raster;
  for (auto _ : state)
    for (const Input& input : inputs) benchmark::DoNotOptimize(DecodeWithOurs(input.bytes, raster));
  // PixelsOf decodes everything once more, but after the timed loop, so it does not count. This
  // call creates the items_per_second counter that RatioReporter reads.
  state.SetItemsProcessed(state.iterations() * PixelsOf(inputs));
  state.SetBytesProcessed(state.iterations() * BytesOf(inputs));
}

// Uses the same pixel and byte totals as BM_Ours, so the two rates differ by decoding time alone.
void BM_Giflib(benchmark::State& state, const std::string& set) {
  const std::vector<Input>& inputs = Sets()[set];
  std::vector<std::uint32_t> buffer;
  for (auto _ : state)
    for (const Input& input : inputs) benchmark::DoNotOptimize(DecodeWithGiflib(input.bytes, buffer));
  state.SetItemsProcessed(state.iterations() * PixelsOf(inputs));
  state.SetBytesProcessed(state.iterations() * BytesOf(inputs));
}

// Keeps each run's pixel rate so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Aggregates such as mean and median are skipped. With repetitions, the last one's rate
      // stays in the map.
      if (run.run_type != Run::RT_Iteration) continue;
      const auto found = run.counters.find("items_per_second");
      if (found != run.counters.end()) rates_[run.benchmark_name()] = found->second.value;
    }
  }
  void PrintRatios() const {
    std::printf("\nthroughput in megapixels per second (ours / giflib):\n");
    for (const auto& [name, rate] : rates_) {
      // Searching back from position 0 tests for the prefix: "ours/real" passes and leaves "real".
      if (name.rfind("ours/", 0) != 0) continue;
      const std::string set = name.substr(5);
      const auto theirs = rates_.find("giflib/" + set);
      // A benchmark filter may have run one side only; such a set has no ratio.
      if (theirs == rates_.end()) continue;
      std::printf("  %-10s ours %8.1f  giflib %8.1f  ratio %.2f\n", set.c_str(), rate / 1e6, theirs->second / 1e6,
                  rate / theirs->second);
    }
  }

 private:
  // Pixels per second by full benchmark name, such as "giflib/all".
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<Input> real = Comparable(RealInputs());
  if (real.empty()) std::printf("no files in %s/gif-real\n", TESSEVAR_TESTDATA_DIR);
  std::vector<Input> creature = Comparable({{"creature-96x200x200", CreatureAnimation()}});
  // Copied here because both lists are moved into Sets() below. The rate of "all" is total pixels
  // over total time, so large files weigh more than small ones.
  std::vector<Input> all = real;
  all.insert(all.end(), creature.begin(), creature.end());
  std::printf("gif-real: %zu files; creature: %lld bytes, %lld pixels\n", real.size(), BytesOf(creature),
              PixelsOf(creature));
  Sets()["real"] = std::move(real);
  Sets()["creature"] = std::move(creature);
  Sets()["all"] = std::move(all);

  for (const char* set : {"all", "real", "creature"}) {
    benchmark::RegisterBenchmark((std::string("ours/") + set).c_str(), BM_Ours, std::string(set));
    benchmark::RegisterBenchmark((std::string("giflib/") + set).c_str(), BM_Giflib, std::string(set));
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must follow the run, which fills the reporter's rates.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
