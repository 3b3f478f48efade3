/*
 * Checks the path functions with fixed strings and a current folder passed in as an argument, so
 * no case here names a real file or depends on the process's own folder. Two of the tests run
 * tables of cases, each giving an input and the exact text expected back. The middle test builds
 * its inputs from kLongPathFrom, so it follows the limit if that constant changes.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

// A folder name that takes a path past the plain form's limit.
const std::u16string kDeep = std::u16string(240, u'd');

// Cuts each UTF-16 unit down to a char, so that a failed comparison prints as readable text. Only
// ASCII survives this: keep the test paths ASCII, or two different strings could compare equal.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(LongPathForm, GivesTheLongFormOnlyToPathsTooLongForThePlainOne) {
  const std::u16string current = u"C:\\work";
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string expected;
  };
  // Cases that expect the prefix need a full path of at least kLongPathFrom characters. The
  // shortest is the one from the drive's root: 3 for "C:\", 240 for kDeep and 8 for "\0_0.bmp"
  // make 251, so shortening kDeep can turn these cases into short ones.
  const Case cases[] = {
      {"a drive path", u"C:\\art\\" + kDeep + u"\\walk.gif", u"\\\\?\\C:\\art\\" + kDeep + u"\\walk.gif"},
      {"a network share", u"\\\\server\\share\\" + kDeep + u"\\Export",
       u"\\\\?\\UNC\\server\\share\\" + kDeep + u"\\Export"},
      {"a relative path", kDeep + u"\\0_0.bmp", u"\\\\?\\C:\\work\\" + kDeep + u"\\0_0.bmp"},
      {"a path from the drive's root", u"\\" + kDeep + u"\\0_0.bmp", u"\\\\?\\C:\\" + kDeep + u"\\0_0.bmp"},
      {"\"/\" separators, doubled ones too", u"C:/art//" + kDeep + u"/walk.gif",
       u"\\\\?\\C:\\art\\" + kDeep + u"\\walk.gif"},
      {"\".\" and \"..\" parts", u"C:\\art\\.\\old\\..\\" + kDeep + u"\\.\\walk.gif",
       u"\\\\?\\C:\\art\\" + kDeep + u"\\walk.gif"},
      {"\"..\" above the root stays at the root", u"C:\\..\\..\\" + kDeep + u"\\walk.gif",
       u"\\\\?\\C:\\" + kDeep + u"\\walk.gif"},
      {"\"..\" never climbs above a share", u"\\\\server\\share\\..\\" + kDeep,
       u"\\\\?\\UNC\\server\\share\\" + kDeep},
      {"a path already in the long form", u"\\\\?\\C:\\art\\.\\" + kDeep, u"\\\\?\\C:\\art\\.\\" + kDeep},
      {"a device path", u"\\\\.\\pipe\\" + kDeep, u"\\\\.\\pipe\\" + kDeep},
      {"a short path stays as given", u"C:/art/./walk.gif", u"C:/art/./walk.gif"},
      {"a short relative path stays as given", u"Export\\0_0.bmp", u"Export\\0_0.bmp"},
      {"a device name stays a device", u"NUL", u"NUL"},
      {"a drive-relative path is left to the system", u"D:" + kDeep, u"D:" + kDeep},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(LongPathForm(c.path, current)), Narrow(c.expected)) << c.what;
}

// The limit lies at the full path's length, after "." and ".." are gone
// and the current folder is joined.
TEST(LongPathForm, TheLimitIsTheFullPathsLength) {
  const std::u16string current = u"C:\\work";  // 7 characters, and "\" after it
  // The 8 is the folder and its separator, so the joined path has kLongPathFrom - 1 characters
  // here and exactly kLongPathFrom in the next string, the first length to get the prefix.
  const std::u16string just_short(kLongPathFrom - 1 - 8, u'a');
  const std::u16string just_long(kLongPathFrom - 8, u'a');
  EXPECT_EQ(Narrow(LongPathForm(just_short, current)), Narrow(just_short));
  EXPECT_EQ(Narrow(LongPathForm(just_long, current)), Narrow(u"\\\\?\\C:\\work\\" + just_long));
  // As written this has 3 + 300 + 5 = 308 characters, but it reduces to "C:\b", which is 4. The
  // result must be the input itself, with its ".." still in place.
  const std::u16string shortened = u"C:\\" + std::u16string(300, u'a') + u"\\..\\b";
  EXPECT_EQ(Narrow(LongPathForm(shortened, current)), Narrow(shortened));
}

// The full path the long form is made from, of a short path too; nothing
// for the forms left as they are. The Windows window's open dialog takes a
// long typed name in this form.
TEST(FullPath, IsAbsoluteAndNormalOrNothing) {
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string current;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {"a short drive path made normal", u"C:/art/./old/../walk.gif", u"C:\\work", u"C:\\art\\walk.gif"},
      {"a relative name in the folder", u"walk.gif", u"Z:\\art", u"Z:\\art\\walk.gif"},
      {"a name from the folder's root", u"\\walk.gif", u"\\\\server\\share\\art", u"\\\\server\\share\\walk.gif"},
      {"a long path stays plain", u"C:\\" + kDeep + u"\\..\\" + kDeep, u"C:\\work", u"C:\\" + kDeep},
      {"a prefixed path", u"\\\\?\\C:\\walk.gif", u"C:\\work", std::nullopt},
      {"a drive-relative path", u"D:walk.gif", u"C:\\work", std::nullopt},
      {"a relative name without an absolute folder", u"walk.gif", u"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string> full = FullPath(c.path, c.current);
    // An absent result becomes the word "nothing", which no absolute path can equal, so a mismatch
    // shows both sides as text.
    EXPECT_EQ(full ? Narrow(*full) : "nothing", c.expected ? Narrow(*c.expected) : "nothing") << c.what;
  }
}

}  // namespace
}  // namespace platform
