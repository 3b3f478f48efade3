/*
 * Builds the folders and GIFs a fault test starts from, and works out what each output file must
 * hold afterwards. The constructor puts recognisable old bytes at the output names; after a run,
 * ExpectFailedAt compares each output with OldBytes or NewBytes, depending on its place in the
 * writing order. That order is the index shared by kSources and kOutputNames, so the two tables
 * must change together. The free functions supply held-file cases and the full text of expected
 * errors.
 */
#include "reliability/fault_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "engine/expected_frames.h"
#include "platform/system.h"

namespace reliability {
namespace {

// The source frame of each frame file, in the order written: blocks 4, 0,
// 5, 1 and 6 of two frames each.
constexpr std::array<int, kListe> kSources = {8, 9, 0, 1, 10, 11, 2, 3, 12, 13};

}  // namespace

const std::array<const char*, kOutputCount> kOutputNames = {
    "0_0.bmp", "0_1.bmp", "1_0.bmp", "1_1.bmp", "2_0.bmp", "2_1.bmp",
    "3_0.bmp", "3_1.bmp", "4_0.bmp", "4_1.bmp", "liste.txt"};

FaultTest::FaultTest() {
  std::filesystem::create_directories(export_folder);
  std::filesystem::create_directories(work);
  for (int i = 0; i < 16; ++i) frames.push_back(testing_support::MarkedFrame(i));
  large_frames = frames;
  // Frame 10 is the one to enlarge because kSources[4] is 10, which makes it output 4, 2_0.bmp.
  large_frames[10] = testing_support::Picture(64, 40).Fill(2, 2, 62, 38, 0x336699);
  testing_support::WriteAnimation(walk_gif, frames);
  testing_support::WriteAnimation(large_gif, large_frames);
  WriteEarlierRun();
}

void FaultTest::WriteEarlierRun() const {
  for (int k = 0; k < kOutputCount; ++k) testing_support::WriteBytes(Output(k), OldBytes(k));
}

Bytes FaultTest::NewBytes(int k) const {
  if (k == kListe) {
    std::string liste;
    for (int i = 0; i < kListe; ++i) {
      // For i = 0 the source frame is 8, so the width is 9 and the record reads 0:0, CenterX:4,
      // CenterY:0; the halving rounds down.
      const int width = kSources[static_cast<std::size_t>(i)] + 1;
      liste += std::to_string(i / 2) + ":" + std::to_string(i % 2) + "\r\nCenterX:" +
               std::to_string(width / 2) + "\r\nCenterY:0\r\n";
    }
    return Bytes(liste.begin(), liste.end());
  }
  // liste.txt has to return earlier: kSources has only ten entries, so index 10 would be past its
  // end.
  return engine::reference::ExpectedFile(frames[static_cast<std::size_t>(kSources[static_cast<std::size_t>(k)])],
                                         true);
}

Bytes FaultTest::OldBytes(int k) {
  // The name is part of the text, so the old bytes differ between outputs and a file under the
  // wrong name is noticed.
  const std::string text = std::string("from the earlier run: ") + kOutputNames[static_cast<std::size_t>(k)];
  return Bytes(text.begin(), text.end());
}

void FaultTest::ExpectFailedAt(int failed, const Bytes& failing_file) const {
  for (int k = 0; k < kOutputCount; ++k) {
    SCOPED_TRACE(kOutputNames[static_cast<std::size_t>(k)]);
    // A missing output ends this check at once, leaving later outputs unchecked, but the calling
    // test goes on.
    ASSERT_TRUE(std::filesystem::is_regular_file(Output(k)));
    const Bytes bytes = testing_support::ReadBytes(Output(k));
    if (k < failed) {
      EXPECT_EQ(bytes, NewBytes(k));
    } else if (k == failed) {
      EXPECT_EQ(bytes, failing_file);
    } else {
      EXPECT_EQ(bytes, OldBytes(k));
    }
  }
}

void FaultTest::MakeProgramFolderReadOnly() const {
  // Removed while bin is still writable, since deleting an entry needs write permission on its
  // parent folder.
  std::filesystem::remove_all(export_folder);
  using std::filesystem::perms;
  const perms readable = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                         perms::others_exec;
  for (const auto& folder : {dir.path(), work}) std::filesystem::permissions(folder, readable);
  std::filesystem::permissions(bin, readable & ~perms::owner_write);
}

// Call it once per test: the folder, fifo and link are really created, and a second mkfifo at the
// same path fails.
std::vector<std::pair<std::filesystem::path, int>> FaultTest::NotAFileGifPaths() const {
  const std::filesystem::path folder = work / "folder.gif";
  std::filesystem::create_directory(folder);
  const std::filesystem::path fifo = work / "fifo.gif";
  if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
  const std::filesystem::path dangling = work / "link.gif";
  std::filesystem::create_symlink(work / "gone.gif", dangling);
  return {{folder, EISDIR}, {fifo, EPERM}, {dangling, ENOENT}};
}

std::vector<HeldFile> HeldFiles(const std::filesystem::path& folder) {
  using Hold = testing_support::LockHolder::Hold;
  std::vector<Hold> holds = {Hold::Exclusive};
  if (testing_support::PlainOpenIsSeen(folder)) {
    holds.push_back(Hold::OpenForReading);
  } else {
    std::printf("this file system grants no write lease: a plain open cannot be seen\n");
  }
  std::vector<HeldFile> cases;
  // Gives four cases, or two when only the exclusive hold is available, the first being "1_0.bmp,
  // locked".
  for (const Hold hold : holds)
    for (const int output : {2, kListe})
      cases.push_back({hold, output,
                       std::string(kOutputNames[static_cast<std::size_t>(output)]) +
                           (hold == Hold::Exclusive ? ", locked" : ", open without a lock")});
  return cases;
}

std::string SystemText(int error) { return platform::SystemErrorText(error); }

std::string CannotCreate(const std::filesystem::path& path, int error) {
  return "Cannot create file \"" + path.string() + "\". " + SystemText(error);
}

std::string CannotOpen(const std::filesystem::path& path, int error) {
  return "Cannot open file \"" + path.string() + "\". " + SystemText(error);
}

}  // namespace reliability
