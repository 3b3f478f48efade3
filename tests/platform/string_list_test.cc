/*
 * Checks the list of text lines kept in memory and its save to disk: the joined text, the bytes a
 * save leaves, and the save refused while another holder has the file. The save tests first fill
 * the file with other bytes, so that leftovers of the old content would show. They compare the
 * whole file, with Mark() in front of the expected text.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/system.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// What the system's code page puts before the text: nothing on Linux (no
// ANSI code page) and on Windows' single-byte pages, EF BB BF on UTF-8.
std::string Mark() { return AnsiCodePage() == 65001 ? "\xEF\xBB\xBF" : ""; }

TEST(TStringList, KeepsTheOrderOfAddingAndDuplicates) {
  TStringList list;
  for (const char* line : {"b", "a", "b", "", "c"}) list.Add(line);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"b", "a", "b", "", "c"}));
  // Five lines give five line ends: the empty fourth line shows as two in a row, and the last line
  // has one too.
  EXPECT_EQ(list.Text(), "b\r\na\r\nb\r\n\r\nc\r\n");
}

TEST(TStringList, SavesEveryLineWithCrLfOverALongerFile) {
  TempDir dir;
  const auto path = dir / "liste.txt";
  // The 500 bytes outlast the 28 bytes of text saved below, so a save that did not cut the old
  // file would leave x's at its end.
  WriteBytes(path, Bytes(500, 'x'));
  TStringList list;
  list.Add("5:0");
  list.Add("CenterX:23");
  list.Add("CenterY:0");
  list.SaveToFile(path);
#ifndef _WIN32
  // No byte-order mark: Linux has no ANSI code page to announce.
  ASSERT_EQ(AnsiCodePage(), 0u);
#endif
  EXPECT_EQ(ReadBytes(path), AsBytes(Mark() + "5:0\r\nCenterX:23\r\nCenterY:0\r\n"));
}

TEST(TStringList, AnEmptyListGivesNoTextAfterTheMark) {
  TempDir dir;
  const auto path = dir / "liste.txt";
  WriteBytes(path, AsBytes("0:0\r\nCenterX:1\r\nCenterY:0\r\n"));
  TStringList().SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), AsBytes(Mark()));
}

TEST(TStringList, AFileHeldByAnotherProgramKeepsItsBytes) {
  TempDir dir;
  const auto path = dir / "liste.txt";
  WriteBytes(path, AsBytes("earlier\r\n"));
  TStringList list;
  list.Add("0:0");
  {
    // The inner block ends the holder's life before the bytes are read back.
    testing_support::LockHolder other(path);
    EXPECT_THROW(list.SaveToFile(path), EFCreateError);
  }
  EXPECT_EQ(ReadBytes(path), AsBytes("earlier\r\n"));
}

TEST(ByteOrderMark, OnlyTheUtf8CodePageHasOne) {
  EXPECT_EQ(ByteOrderMark(65001), "\xEF\xBB\xBF");
  for (unsigned code_page : {0u, 1250u, 1252u, 65000u}) EXPECT_EQ(ByteOrderMark(code_page), "") << code_page;
}

}  // namespace
}  // namespace platform
