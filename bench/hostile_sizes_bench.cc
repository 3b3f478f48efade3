// A few kilobytes of GIF can declare gigabytes of frames. For three such
// files this loads the GIF and assigns each of its frames to one raster, as
// the conversion does (no frame files are written), and prints the time and
// the peak resident memory of doing so:
//   65,535 frames of 1 x 1;
//   one frame of 16,384 x 16,384 (the raster limit, 2^28 pixels, exactly);
//   1,000 frames of 4,000 x 4,000 with empty image data.
// Each case runs in a child process of its own, so that its peak memory is
// its own, with an address space limit of the raster limit's 1 GiB plus
// 512 MiB: a case that tried to take more would end with an error there
// instead of taking the machine's memory. Every case must end with a result
// or a clear error; the program exits with status 1 when one does neither.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/gif_image.h"
#include "platform/bitmap32.h"
#include "platform/errors.h"
#include "support/gif_writer.h"

namespace {

using testing_support::GifBuilder;
using testing_support::GifBytes;

constexpr std::uint32_t kGray = 0xAAAAAA;

GifBytes ImageDescriptor(int width, int height) {
  return {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8), 0};
}

GifBytes ManyTinyFrames() {
  GifBuilder gif;
  gif.GlobalTable({kGray, 0x000000});
  testing_support::GifImage image;
  image.width = 1;
  image.height = 1;
  image.indices = {1};
  for (int i = 0; i < 65535; ++i) gif.Image(image);
  return gif.Trailer().Bytes();
}

GifBytes OneFrameAtTheRasterLimit() {
  GifBuilder gif;
  gif.Screen(16384, 16384).GlobalTable({kGray, 0x000000, 0xFF0000, 0x00FF00});
  gif.Raw(ImageDescriptor(16384, 16384)).Raw({2});  // minimum code size 2
  gif.Raw(testing_support::SubBlocks(testing_support::ConstantRunCodes(std::uint64_t{16384} * 16384)));
  return gif.Trailer().Bytes();
}

GifBytes ManyLargeEmptyFrames() {
  GifBuilder gif;
  gif.Screen(4000, 4000).GlobalTable({kGray, 0x000000});
  for (int i = 0; i < 1000; ++i) {
    // The minimum code size, then at once the terminator.
    gif.Raw(ImageDescriptor(4000, 4000)).Raw({2, 0});
  }
  return gif.Trailer().Bytes();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// In the child: load, assign every frame, describe what came out.
int Measure(const std::filesystem::path& file) {
  const auto start = std::chrono::steady_clock::now();
  try {
    formats::TGIFImage gif;
    gif.LoadFromFile(file);
    const auto loaded = std::chrono::steady_clock::now();
    platform::TBitmap32 raster;
    std::uint64_t pixels = 0;
    std::uint64_t gray = 0;
    const int count = gif.Images().Count();
    for (int i = 0; i < count; ++i) {
      gif.Images().Frames(i).AssignTo(raster);
      pixels += raster.PixelCount();
      if (i == count - 1)
        for (std::size_t p = 0; p < raster.PixelCount(); ++p) gray += raster.Bits()[p] == 0xFFAAAAAAu ? 1 : 0;
    }
    const auto assigned = std::chrono::steady_clock::now();
    std::printf("    load %.3f s, assign %.3f s; result: %d frames, %llu pixels assigned, "
                "last frame %llu of %zu pixels background gray\n",
                Seconds(loaded - start), Seconds(assigned - loaded), count,
                static_cast<unsigned long long>(pixels), static_cast<unsigned long long>(gray),
                raster.PixelCount());
    return 0;
  } catch (const platform::Exception& e) {
    std::printf("    %.3f s; error: %s\n", Seconds(std::chrono::steady_clock::now() - start), e.Message().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::printf("    no result and not one of the program's errors: %s\n", e.what());
    return 1;
  }
}

// Runs `body` in a child under the address space limit; false when it did
// not end normally.
bool InChild(const std::function<int()>& body, double* peak_mib) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(platform::TBitmap32::kMaxPixels * 4 + (std::uint64_t{512} << 20));
    ::setrlimit(RLIMIT_AS, &limit);
    const int status = body();
    std::fflush(stdout);
    ::_exit(status);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return false;
  if (peak_mib != nullptr) *peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (WIFSIGNALED(status)) std::printf("    ended by signal %d\n", WTERMSIG(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  struct Case {
    const char* what;
    GifBytes (*make)();
  };
  const Case cases[] = {
      {"65,535 frames of 1 x 1", ManyTinyFrames},
      {"one frame of 16,384 x 16,384", OneFrameAtTheRasterLimit},
      {"1,000 frames of 4,000 x 4,000 with empty image data", ManyLargeEmptyFrames},
  };
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tessevar-hostile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  bool all_ended = true;
  int index = 0;
  for (const Case& c : cases) {
    const std::filesystem::path file = folder / (std::to_string(++index) + ".gif");
    // The file is made in a child of its own too, so that no case carries
    // the memory of making it.
    InChild(
        [&] {
          const GifBytes bytes = c.make();
          std::FILE* out = std::fopen(file.c_str(), "wb");
          const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
          return (out && std::fclose(out) == 0 && written) ? 0 : 1;
        },
        nullptr);
    std::printf("%s (%ju bytes of GIF):\n", c.what, static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
    double peak = 0;
    const bool ended = InChild([&] { return Measure(file); }, &peak);
    std::printf("    peak resident memory %.1f MiB\n", peak);
    all_ended = all_ended && ended;
  }
  std::filesystem::remove_all(folder);
  return all_ended ? 0 : 1;
}
