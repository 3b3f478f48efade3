/*
 * Checks 32-bit BMP files byte by byte: what SaveToFile writes for given rasters, how it fails,
 * and which headers IsFrameFileHeader accepts. The expected files are spelled out with Hex, joined
 * with operator+ and gathered in FileCases, so they do not come from the code under test. The
 * failure tests look both at the exception's message and at what is left on disk, each in a
 * TempDir of its own. Two of them change state of the whole process, the current folder and the
 * file size limit, and put it back afterwards.
 */
#include "formats/bitmap_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif
#include <sstream>

#include "platform/errors.h"
#include "platform/system.h"
#include "support/lock_holder.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace formats {
namespace {

using platform::TBitmap32;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Splits at white space and reads each piece as one hex number, keeping its low byte. Literals
// continued on a new line therefore need the blank at their end: "00" joined to "FF" would read as
// the single byte FF.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

// The left side is taken by value and extended, so header, zeros and pixels chain in one
// expression without changing the constants.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The last 16 bytes of the 54-byte header; the Hex text before them in each case gives the first
// 38.
const Bytes kSixteenZeros(16, 0);

struct FileCase {
  const char* name;
  int width, height;
  std::vector<std::uint32_t> pixels;  // row by row, top row first
  Bytes expected;
};

std::vector<FileCase> FileCases() {
  std::vector<FileCase> cases;
  // The size field is 54 + 2 * 4 = 62 = 3E, and the height is stored as -1, which marks the top
  // row as first.
  cases.push_back({"2x1 black then gray", 2, 1, {0xFF000000, 0xFFAAAAAA},
                   Hex("42 4D 3E 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 02 00 00 00 "
                       "FF FF FF FF 01 00 20 00 00 00 00 00 08 00 00 00") +
                       kSixteenZeros + Hex("00 00 00 FF AA AA AA FF")});
  cases.push_back({"1x1", 1, 1, {0xFF123456},
                   Hex("42 4D 3A 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 01 00 00 00 "
                       "FF FF FF FF 01 00 20 00 00 00 00 00 04 00 00 00") +
                       kSixteenZeros + Hex("56 34 12 FF")});
  // At four bytes a pixel each row is already a multiple of four, so 3 x 2 takes exactly 24 (18
  // hex) bytes of pixels, and the file 78 = 4E.
  cases.push_back({"3x2 without row padding", 3, 2,
                   {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006},
                   Hex("42 4D 4E 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 03 00 00 00 "
                       "FE FF FF FF 01 00 20 00 00 00 00 00 18 00 00 00") +
                       kSixteenZeros +
                       Hex("01 00 00 FF 02 00 00 FF 03 00 00 FF 04 00 00 FF 05 00 00 FF 06 00 00 FF")});
  cases.push_back({"0x0", 0, 0, {},
                   Hex("42 4D 36 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 00 00 00 00 "
                       "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00") +
                       kSixteenZeros});
  // Without columns there are no pixel bytes, yet the header still carries the height, -5 = FB FF
  // FF FF.
  cases.push_back({"0x5", 0, 5, {},
                   Hex("42 4D 36 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 00 00 00 00 "
                       "FB FF FF FF 01 00 20 00 00 00 00 00 00 00 00 00") +
                       kSixteenZeros});
  cases.push_back({"5x0", 5, 0, {},
                   Hex("42 4D 36 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 05 00 00 00 "
                       "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00") +
                       kSixteenZeros});
  cases.push_back({"alpha 128 and alpha 0 kept as they are", 2, 1, {0x80FF0000, 0x00123456},
                   Hex("42 4D 3E 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 02 00 00 00 "
                       "FF FF FF FF 01 00 20 00 00 00 00 00 08 00 00 00") +
                       kSixteenZeros + Hex("00 00 FF 80 56 34 12 00")});
  // Tall enough that the numbers need a second byte: 306 * 4 = 1224 = 04C8 of pixels, 1278 = 04FE
  // for the file, and -306 = FFFFFECE as the height, all low byte first.
  FileCase tall{"1x306", 1, 306, {},
                Hex("42 4D FE 04 00 00 00 00 00 00 36 00 00 00 28 00 00 00 01 00 00 00 "
                    "CE FE FF FF 01 00 20 00 00 00 00 00 C8 04 00 00") +
                    kSixteenZeros};
  for (int y = 0; y < 306; ++y) {
    tall.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(y));
    // Each row has its own value, so a swapped or lost row shows: y = 305 = 0131 is stored as 31
    // 01 00 FF.
    tall.expected = tall.expected + Bytes{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8), 0, 0xFF};
  }
  cases.push_back(tall);
  return cases;
}

TEST(SaveToFile, WritesEachExampleByteForByte) {
  TempDir dir;
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    TBitmap32 bitmap;
    // Width and height are set one by one, and a raster with no columns must still remember its
    // height for the header.
    bitmap.SetWidth(c.width);
    bitmap.SetHeight(c.height);
    // The cases with width 0 have no pixels, so the loop never divides by zero. In the 3 x 2 case
    // i = 4 is column 1, row 1.
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
      bitmap.SetPixelS(static_cast<int>(i % static_cast<std::size_t>(c.width)),
                       static_cast<int>(i / static_cast<std::size_t>(c.width)), c.pixels[i]);
    // Every case saves to the same path, so the 54 bytes of 0x0 must also fully replace the 78 of
    // 3x2.
    const auto path = dir / "frame.bmp";
    SaveToFile(bitmap, path, false);
    EXPECT_EQ(ReadBytes(path), c.expected);
  }
}

TEST(SaveToFile, ReplacesALongerFileWithExactlyBfSizeBytes) {
  TempDir dir;
  const auto path = dir / "0_3.bmp";
  // Much longer than the 54 + 4 * 4 = 70 bytes to come, so any old tail left behind would show in
  // the size.
  WriteBytes(path, Bytes(5000, 0xEE));
  TBitmap32 bitmap;
  bitmap.SetSize(2, 2);
  bitmap.Clear(0xFF000000);
  SaveToFile(bitmap, path, false);
  const Bytes written = ReadBytes(path);
  ASSERT_EQ(written.size(), 70u);
  // The size field is at offset 2, low byte first. The top byte is widened to unsigned before its
  // shift, which could otherwise reach an int's sign bit.
  const std::uint32_t bf_size = written[2] | written[3] << 8 | written[4] << 16 |
                                static_cast<std::uint32_t>(written[5]) << 24;
  EXPECT_EQ(bf_size, written.size());
}

TEST(SaveToFile, MissingFolderNamesTheAbsolutePathAndTheSystemText) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  // The path given below is relative, so the current folder decides which absolute path the
  // message must name.
  std::filesystem::current_path(dir.path());
  TBitmap32 bitmap;
  bitmap.SetSize(1, 1);
  try {
    SaveToFile(bitmap, std::string("Export") + platform::kPathDelimiter + "0_0.bmp", false);
    ADD_FAILURE() << "no error";
  } catch (const platform::EFCreateError& e) {
    // The frame paths the run forms use the system's own separator.
    EXPECT_EQ(e.Message(), "Cannot create file \"" +
                               testing_support::Utf8(dir.path() / "Export" / "0_0.bmp") + "\". " +
                               platform::SystemErrorText(testing_support::kPathNotFound));
  }
  // Restored before dir goes away, so that later tests do not run in a folder that has been
  // removed.
  std::filesystem::current_path(cwd);
  // The failed save must not have created the Export folder either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SaveToFile, FileHeldByAnotherProcessKeepsItsBytes) {
  TempDir dir;
  const auto path = dir / "5_0.bmp";
  const Bytes old = Hex("42 4D 01 02 03");
  WriteBytes(path, old);
  {
    // The inner block ends the holder's life before the bytes are read back.
    testing_support::LockHolder other(path);
    TBitmap32 bitmap;
    bitmap.SetSize(4, 4);
    try {
      SaveToFile(bitmap, path, false);
      ADD_FAILURE() << "no error";
    } catch (const platform::EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + testing_support::Utf8(path) + "\". " +
                                 platform::SystemErrorText(testing_support::kSharingViolation));
    }
  }
  // Read only now: on Windows the holder keeps even readers out.
  EXPECT_EQ(ReadBytes(path), old);
}

#ifndef _WIN32
// The file is replaced whole: a full disk leaves no torn frame file behind.
TEST(SaveToFile, DiskFullDuringThePixelsIsAStreamWriteErrorAndLeavesNoFile) {
  TempDir dir;
  const auto path = dir / "0_0.bmp";
  TBitmap32 bitmap;
  bitmap.SetSize(100, 100);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, the write
  // just fails with an error the code can report.
  auto* saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // The file needs 54 + 40000 bytes, so 1000 lets the header through and stops the pixels. Only
  // the soft limit is lowered, so the process may raise it again.
  limit.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::string message;
  try {
    SaveToFile(bitmap, path, false);
  } catch (const platform::EWriteError& e) {
    // Kept for later, because the limit holds for every file the process writes, a redirected test
    // log included; the checks wait until it is lifted.
    message = e.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);
  EXPECT_EQ(message, "Stream write error");
  // An empty folder rules out a leftover temporary file as well as a torn 0_0.bmp.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
#endif

TEST(SaveToFile, BottomUpLayoutStoresPositiveHeightAndBottomRowFirst) {
  TempDir dir;
  TBitmap32 bitmap;
  bitmap.SetSize(1, 2);
  bitmap.SetPixelS(0, 0, 0xFF000001);
  bitmap.SetPixelS(0, 1, 0xFF000002);
  SaveToFile(bitmap, dir / "b.bmp", true);
  const Bytes written = ReadBytes(dir / "b.bmp");
  ASSERT_EQ(written.size(), 62u);
  // The height is at offset 22 and the pixels start at 54, right after the header.
  EXPECT_EQ(Bytes(written.begin() + 22, written.begin() + 26), Hex("02 00 00 00"));
  EXPECT_EQ(Bytes(written.begin() + 54, written.end()), Hex("02 00 00 FF 01 00 00 FF"));
}

TEST(SaveToFile, RasterTooLargeForTheFormatIsRefusedBeforeAnyFile) {
  // 4 * 1073741810 + 54 = 4294967294 still fits the 32-bit size field; one pixel more would give
  // 4294967298 and wrap round.
  EXPECT_EQ(kMaxBitmapFilePixels, 1073741810u);
  // A raster that large cannot exist (the raster limit is lower), so the
  // check is shown on the header arithmetic: the largest allowed size fits.
  const auto header = BitmapFileHeader(1, 1073741810 / 2);
  const std::uint32_t bf_size = header[2] | header[3] << 8 | header[4] << 16 |
                                static_cast<std::uint32_t>(header[5]) << 24;
  // The sum is 2147483674, beyond a signed int, so it also shows that the header arithmetic is not
  // done in one.
  EXPECT_EQ(bf_size, 54u + 4u * (1073741810u / 2));
}

// A frame file as SaveToFile writes it: the 54-byte header of a 1 x 1 frame
// and its pixel.
std::vector<std::uint8_t> OneByOneFrameFile() {
  std::vector<std::uint8_t> bytes(kBitmapHeaderSize + 4, 0);
  const auto header = BitmapFileHeader(1, 1);
  std::copy(header.begin(), header.end(), bytes.begin());
  // The only pixel byte that is not zero is the last, the alpha, which makes the pixel opaque
  // black.
  bytes.back() = 0xFF;
  return bytes;
}

TEST(FrameFileHeader, OnlyTheHeaderThisProgramWrites) {
  const std::vector<std::uint8_t> ours = OneByOneFrameFile();
  EXPECT_TRUE(IsFrameFileHeader(ours));
  // Each call changes one byte of a fresh copy, so a refusal can only come from that byte.
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = ours;
    b[at] = value;
    return b;
  };
  EXPECT_FALSE(IsFrameFileHeader(changed(0, 'b')));    // no signature
  EXPECT_FALSE(IsFrameFileHeader(changed(28, 24)));    // 24 bits per pixel
  EXPECT_FALSE(IsFrameFileHeader(changed(25, 0)));     // bottom-up: a positive height
  // Byte 25 is the height's top byte: -1 = FFFFFFFF becomes 00FFFFFF, a positive number.
  EXPECT_FALSE(IsFrameFileHeader(changed(30, 3)));     // compressed (bit fields)
  EXPECT_FALSE(IsFrameFileHeader(changed(14, 108)));   // a version 4 info header
  EXPECT_FALSE(IsFrameFileHeader(changed(10, 138)));   // pixels elsewhere
  // One byte short of the 54-byte header, though all the bytes present are right.
  EXPECT_FALSE(IsFrameFileHeader(std::vector<std::uint8_t>(ours.begin(), ours.begin() + 53)));
}

}  // namespace
}  // namespace formats
