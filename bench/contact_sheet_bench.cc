// contact_sheet_bench [rounds [folder]]
// How soon the contact sheet of a full creature is usable in headless
// Chromium: 13 slots of 96 frames of 200 x 200 (780 frame files) converted
// with --sheet, then the page loaded `rounds` times (default 5). The page
// itself notes, once its first screen is drawn and every player holds its
// frames, the time since the navigation began (data-ready-ms on the root);
// the figure printed is that, and beside it the browser process's whole time
// (its own start and end included). Given a folder, the GIFs, the frames and
// the sheet are left there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <algorithm>
#include "bench/creature_animations.h"
#include "support/headless_chromium.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path chromium = testing_support::FindChromium();
  if (chromium.empty()) {
    std::cerr << "contact_sheet_bench: chromium is not installed\n";
    return 1;
  }
  testing_support::TempDir temp;
  const std::filesystem::path dir = argc > 2 ? std::filesystem::absolute(argv[2]) : temp.path();
  std::filesystem::create_directories(dir);
  std::vector<std::string> convert = {TESSEVAR_CONVERT_PROGRAM, "-q", "-o",
                                      (dir / "Export").string(), "--sheet",
                                      (dir / "sheet.html").string()};
  const std::vector<std::filesystem::path> gifs = bench::WriteCreatureGifs(dir);
  for (std::size_t i = 0; i < gifs.size(); ++i)
    convert.push_back(std::to_string(i + 1) + "=" + gifs[i].string());
  const testing_support::ProgramResult converted = testing_support::RunProgram(convert);
  if (converted.exit_code != 0) {
    std::cerr << "contact_sheet_bench: the conversion failed: " << converted.err;
    return 1;
  }
  std::vector<double> ready, process;
  for (int round = 0; round < rounds; ++round) {
    // A fresh profile each time: no cache of an earlier round helps.
    const std::filesystem::path profile = dir / ("profile" + std::to_string(round));
    std::vector<std::string> args = testing_support::HeadlessChromium(chromium, profile);
    args.push_back("--dump-dom");
    args.push_back(testing_support::FileUrl(dir / "sheet.html"));
    const auto start = std::chrono::steady_clock::now();
    testing_support::ProgramOptions options;
    options.timeout_seconds = 120;
    const testing_support::ProgramResult browser = testing_support::RunProgram(args, options);
    process.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    const std::string mark = "data-ready-ms=\"";
    const std::size_t at = browser.out.find(mark);
    if (browser.exit_code != 0 || at == std::string::npos) {
      std::cerr << "contact_sheet_bench: the page never said it was ready (exit " << browser.exit_code
                << ")\n" << browser.err.substr(0, 2000);
      return 1;
    }
    ready.push_back(std::atof(browser.out.c_str() + at + mark.size()));
    std::filesystem::remove_all(profile);
  }
  std::sort(ready.begin(), ready.end());
  std::sort(process.begin(), process.end());
  std::printf("contact sheet of 13 slots, 780 frame files, headless Chromium, %d rounds\n", rounds);
  std::printf("  usable (first screen drawn, players ready) after: median %.0f ms, worst %.0f ms\n",
              ready[ready.size() / 2], ready.back());
  std::printf("  whole browser process (start, load, dump, exit): median %.0f ms, worst %.0f ms\n",
              process[process.size() / 2], process.back());
  return 0;
}
