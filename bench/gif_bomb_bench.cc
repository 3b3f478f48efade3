// GIFs that declare huge images their data does not hold, converted by
// tessevar-convert as a user would run it: eight images of 16,384 x 16,384
// and 200 of 4,000 x 4,000, one LZW code each. Prints, for each file, its
// size, the converter's processor time, wall time and peak resident memory,
// and what the frame files hold, beside the targets of 3 s of processor
// time and 1 GiB of memory. A run without an address-space limit, so that
// the figures are what the converter takes rather than what it is allowed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "support/gif_bombs.h"

namespace {

namespace fs = std::filesystem;

struct FrameFiles {
  int count = 0;
  std::uintmax_t bytes = 0;
};

FrameFiles Count(const fs::path& folder) {
  FrameFiles files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".bmp") continue;
    ++files.count;
    files.bytes += entry.file_size();
  }
  return files;
}

}  // namespace

int main() {
  struct Case {
    const char* what;
    testing_support::GifBytes (*make)();
  };
  const Case cases[] = {
      {"eight images of 16,384 x 16,384, one code each", testing_support::EightHugeImagesOfOneCode},
      {"200 images of 4,000 x 4,000, one code each", testing_support::ManyLargeImagesOfOneCode},
  };
  const fs::path folder = fs::temp_directory_path() / ("tessevar-gif-bomb-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  bool within = true;
  for (const Case& c : cases) {
    const testing_support::GifBytes bytes = c.make();
    const fs::path gif = folder / "bomb.gif";
    const fs::path out = folder / "out";
    fs::remove_all(out);
    {
      std::FILE* file = std::fopen(gif.c_str(), "wb");
      if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "gif_bomb_bench: cannot write %s\n", gif.c_str());
        return 1;
      }
      std::fclose(file);
    }
    const bench::ChildRun run =
        bench::RunChild({TESSEVAR_CONVERT_PROGRAM, "-q", "-o", out.string(), "walk=" + gif.string()}, "gif_bomb_bench");
    const FrameFiles files = Count(out);
    const double cpu = run.user + run.system;
    const double peak_mib = static_cast<double>(run.peak_kb) / 1024.0;
    std::printf("%s (%zu bytes):\n    processor %.3f s (user %.3f, system %.3f), wall %.3f s, peak memory %.1f MiB; "
                "%d frame files, %ju bytes\n",
                c.what, bytes.size(), cpu, run.user, run.system, run.wall, peak_mib, files.count, files.bytes);
    std::printf("    target: at most 3 s of processor time and 1024 MiB: %s\n",
                cpu <= 3.0 && peak_mib <= 1024.0 ? "met" : "NOT met");
    within = within && cpu <= 3.0 && peak_mib <= 1024.0;
  }
  fs::remove_all(folder);
  return within ? 0 : 1;
}
