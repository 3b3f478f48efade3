// The scene of every fault test: a program folder with its export folder
// left behind by an earlier run, and a GIF for slot 1 whose ten frame files
// are known byte for byte. A failed run must leave the earlier run's files
// alone wherever it did not get to write, and every file it finished intact.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/animation_gif.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace reliability {

using Bytes = std::vector<std::uint8_t>;

// The files one conversion of slot 1 writes, in the order it writes them,
// then liste.txt.
inline constexpr int kOutputCount = 11;
inline constexpr int kListe = 10;
extern const std::array<const char*, kOutputCount> kOutputNames;

// File size limits at which the disk fills up: inside large.gif's 2_0.bmp,
// after the four smaller files before it; inside liste.txt, after every
// frame file of walk.gif.
inline constexpr std::uint64_t kFullInsideLargeFrame = 1000;
inline constexpr std::uint64_t kFullInsideListe = 200;

class FaultTest : public ::testing::Test {
 protected:
  FaultTest();

  std::filesystem::path Output(int k) const { return export_folder / kOutputNames[static_cast<std::size_t>(k)]; }
  // What this run writes into output k, and what the earlier run left there.
  Bytes NewBytes(int k) const;
  static Bytes OldBytes(int k);

  // The export folder after a run that failed at output `failed`: every
  // output before it holds this run's bytes, every output after it the
  // earlier run's, and the failing one `failing_file`.
  void ExpectFailedAt(int failed, const Bytes& failing_file) const;
  // The same for a run that failed before it wrote anything, and for one
  // that wrote everything.
  void ExpectUntouched() const { ExpectFailedAt(0, OldBytes(0)); }
  void ExpectAllWritten() const { ExpectFailedAt(kOutputCount, {}); }

  // The disk filling up inside a frame file (large.gif's 2_0.bmp, output
  // 4) and inside liste.txt (after walk.gif's frame files).
  struct FullDisk {
    const char* what;
    std::filesystem::path gif;
    std::uint64_t limit;
    int failed;  // the output being written
  };
  std::vector<FullDisk> FullDisks() const {
    return {{"during a frame file", large_gif, kFullInsideLargeFrame, 4},
            {"during liste.txt", walk_gif, kFullInsideListe, kListe}};
  }

  // The export folder as an earlier run left it: every output holds
  // OldBytes. Done at the start of each test; a table's cases call it again.
  void WriteEarlierRun() const;

  // No export folder, and a program folder nobody may write into. The
  // folders stay readable for another user, for the tests that run without
  // root's exemption from permission bits.
  void MakeProgramFolderReadOnly() const;

  // GIF paths that name no file to read, with the error number each gives:
  // a folder, a fifo (which a plain open would wait on for ever) and a link
  // to a missing file.
  std::vector<std::pair<std::filesystem::path, int>> NotAFileGifPaths() const;

  testing_support::TempDir dir;
  std::filesystem::path bin = dir / "bin";  // where the program lives
  std::filesystem::path export_folder = bin / "Export";
  std::filesystem::path work = dir / "work";  // the GIFs; the working folder
  // 16 frames, two a block: small markers only, so that no frame file is
  // longer than 166 bytes while liste.txt takes 270.
  std::filesystem::path walk_gif = work / "walk.gif";
  // The same with the first frame of output group 2 (2_0.bmp, the fifth
  // file written) 8694 bytes long.
  std::filesystem::path large_gif = work / "large.gif";
  std::vector<testing_support::Picture> frames;
  std::vector<testing_support::Picture> large_frames;
};

// Another program has output `output` open, locked or merely open (a viewer,
// a script): a frame file and liste.txt, each both ways. The merely open
// cases are left out (with a note) where the file system of `folder` grants
// no write lease, so that a plain open cannot be seen there.
struct HeldFile {
  testing_support::LockHolder::Hold hold;
  int output;
  std::string what;
};
std::vector<HeldFile> HeldFiles(const std::filesystem::path& folder);

// The message the system gives for an error number.
std::string SystemText(int error);
std::string CannotCreate(const std::filesystem::path& path, int error);
std::string CannotOpen(const std::filesystem::path& path, int error);

}  // namespace reliability
