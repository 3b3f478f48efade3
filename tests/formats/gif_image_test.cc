/*
 * Checks the GIF reader on files built in memory: bytes go through Load into a TGIFImage, a frame
 * is assigned to a raster, and its pixels are compared with colours worked out from the same
 * indices and table. Faults in the file's structure show up while loading, faults in the image
 * data or a missing colour table only when a frame is decoded. For damaged data, PackCodes and
 * ImageBlock write the compressed codes by hand. DecodeIndices is checked against AssignTo, which
 * serves as its reference; the last tests read the public test files.
 */
#include "formats/gif_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "platform/errors.h"
#include "platform/paths.h"
#include "support/gif_writer.h"
#include "support/temp_dir.h"

namespace formats {
namespace {

using platform::TBitmap32;
using platform::TColor32;
using testing_support::GifBuilder;
using testing_support::GifBytes;
using testing_support::GifImage;

// Plain RGB without alpha, as the builder's colour tables take it. kC0 to kC3 further down repeat
// these colours with alpha 255 and must be changed together with them. Four entries take 12 bytes
// in a file, a number the cut lengths of the load failures rely on.
const std::vector<std::uint32_t> kFourColours = {0xAAAAAA, 0x102030, 0xFF0000, 0x00FF7F};

// Adds alpha 255: 0x102030 becomes 0xFF102030. Bits above the lowest 24 are covered by the alpha
// as well.
TColor32 Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// A picture of the given size with indices from a fixed pseudo-random
// sequence, so neighbouring pixels differ and strings of every length occur.
GifImage Picture(int width, int height, unsigned seed = 1, int colours = 4) {
  GifImage image;
  image.width = width;
  image.height = height;
  // The output of mt19937 for a given seed is fixed by the standard. The values are reduced with %
  // instead of a library distribution, whose results may differ between implementations, so a seed
  // gives the same picture everywhere.
  std::mt19937 random(seed);
  image.indices.resize(static_cast<std::size_t>(width) * height);
  // About one pixel in three draws a new index below `colours`; the others repeat the one before,
  // also across the end of a row. The first pixel has no predecessor and falls back to 0.
  // `colours` may be at most 256, as an index is stored in a byte.
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    // Runs of equal values as well as noise, like drawn figures on a ground.
    image.indices[i] = (random() % 3 == 0) ? static_cast<std::uint8_t>(random() % colours)
                                           : (i > 0 ? image.indices[i - 1] : 0);
  }
  return image;
}

std::vector<TColor32> Expected(const GifImage& image, const std::vector<std::uint32_t>& table) {
  std::vector<TColor32> pixels;
  // The indices are in display order, from the top row down, also for an image that is to be
  // written interlaced, so one expected list serves both. An index past the end of the table maps
  // to the damage colour, as in the reader.
  for (std::uint8_t index : image.indices)
    pixels.push_back(index < table.size() ? Opaque(table[index]) : kDamagedPixelColor);
  return pixels;
}

// A copy, so the result stays valid when the same raster is assigned again.
std::vector<TColor32> Pixels(const TBitmap32& raster) {
  return std::vector<TColor32>(raster.Bits(), raster.Bits() + raster.PixelCount());
}

// Many callers pass a temporary and decode frames after it is gone, so the returned image must not
// depend on `bytes`. Loading errors pass through to the caller.
TGIFImage Load(const GifBytes& bytes) {
  TGIFImage gif;
  gif.LoadFromBytes(bytes);
  return gif;
}

// The frame decoded both ways. Where the indices are given, their colours
// and the damage told must be the assign's, and the same error must arise;
// returns whether they were given.
bool IndicesGiveTheAssign(const TGIFFrame& frame, IndexedPixels& indexed, const std::string& what = "") {
  TBitmap32 raster;
  FrameDamage assigned;
  // The error of the assign is kept rather than rethrown, because whether it matters depends on
  // what DecodeIndices does next.
  std::string assign_error;
  try {
    frame.AssignTo(raster, assigned);
  } catch (const platform::Exception& error) {
    assign_error = error.Message();
  }
  // Starts with values no case expects, so a decode that forgets to reset the damage is caught by
  // the comparison at the end.
  FrameDamage damage{true, 99};
  bool given = false;
  try {
    given = frame.DecodeIndices(indexed, damage);
  } catch (const platform::Exception& error) {
    // If the assign went through, assign_error is empty and this comparison fails: DecodeIndices
    // may raise only what the assign raises.
    EXPECT_EQ(error.Message(), assign_error) << what;
    return false;
  }
  // Declining is accepted here without a look at the assign's outcome. Callers that know whether a
  // frame should be given must check the returned value themselves.
  if (!given) return false;
  EXPECT_EQ(assign_error, "") << what;
  EXPECT_EQ(indexed.width, raster.Width()) << what;
  EXPECT_EQ(indexed.height, raster.Height()) << what;
  // The pixel loop runs over the raster's size, so with differing sizes it could read outside the
  // indices. The answer is still true, since indices were given; the mismatch is already reported.
  if (indexed.width != raster.Width() || indexed.height != raster.Height()) return true;
  // Stops at the first wrong pixel, which keeps a fully wrong frame from printing thousands of
  // failures.
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x)
      if (indexed.Colour(x, y) != raster.PixelS(x, y)) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ")";
        return true;
      }
  EXPECT_EQ(damage.data_ended_early, assigned.data_ended_early) << what;
  EXPECT_EQ(damage.pixels_beyond_table, assigned.pixels_beyond_table) << what;
  return true;
}

// Returns the builder without a trailer, so that a caller can end the file, append broken bytes or
// leave the end missing. With 0 images only the header and the colour table remain. Each frame is
// preceded by a graphic control with delay 10 and uses its own seed, so the pictures differ.
GifBuilder WithFrames(int images) {
  GifBuilder builder;
  builder.Screen(4, 3).GlobalTable(kFourColours);
  for (int i = 0; i < images; ++i) builder.GraphicControl(10).Image(Picture(4, 3, i + 1));
  return builder;
}

TEST(GifImage, FramePixelsAreTheTableColoursWithAlpha255) {
  GifImage image = Picture(13, 7);
  const GifBytes bytes = GifBuilder().Screen(13, 7).GlobalTable(kFourColours).Image(image).Trailer().Bytes();
  TGIFImage gif = Load(bytes);
  ASSERT_EQ(gif.Images().Count(), 1);
  const TGIFFrame& frame = gif.Images().Frames(0);
  EXPECT_TRUE(frame.HasImage());
  EXPECT_EQ(frame.Width(), 13);
  EXPECT_EQ(frame.Height(), 7);
  TBitmap32 raster;
  // The callback counts change notices. The test asks for at least one, not for an exact number,
  // so an assign may notify several times.
  int notices = 0;
  raster.SetOnChange([&] { ++notices; });
  frame.AssignTo(raster);
  EXPECT_EQ(raster.Width(), 13);
  EXPECT_EQ(raster.Height(), 7);
  EXPECT_EQ(Pixels(raster), Expected(image, kFourColours));
  EXPECT_GT(notices, 0);
}

// `build` is a function rather than finished bytes, so a case's file is put together only when its
// test runs.
struct CountCase {
  const char* name;
  std::function<GifBuilder()> build;
  int count;
  bool ran_out = false;  // the bytes ended before the trailer: a cut file
};
// Found by GoogleTest through the argument's namespace. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class FrameCount : public ::testing::TestWithParam<CountCase> {};

// Count and DataRanOut are checked together: reading can stop without an error either at a byte
// that ends it or because the bytes are used up, and only the second sets the flag.
TEST_P(FrameCount, IsOneItemPerImagePlusATrailingExtensionRun) {
  const TGIFImage gif = Load(GetParam().build().Bytes());
  EXPECT_EQ(gif.Images().Count(), GetParam().count);
  EXPECT_EQ(gif.DataRanOut(), GetParam().ran_out);
}

// Extensions in front of an image belong to that image's item; those after the last image form one
// further item, so 15 images and a comment give 16. A byte such as 0x99 or 0x00 where an item
// could begin ends the reading quietly: the image behind it is not counted and the data did not
// run out. Case names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Gif, FrameCount,
    ::testing::Values(
        CountCase{"Seven", [] { return WithFrames(7).Trailer(); }, 7},
        CountCase{"Eight", [] { return WithFrames(8).Trailer(); }, 8},
        CountCase{"Sixteen", [] { return WithFrames(16).Trailer(); }, 16},
        CountCase{"Seventeen", [] { return WithFrames(17).Trailer(); }, 17},
        CountCase{"FifteenAndTrailingComment",
                  [] { return WithFrames(15).Comment("made by hand").Trailer(); }, 16},
        CountCase{"TrailingRunOfSeveralExtensions",
                  [] {
                    // Three extensions follow each other with no image behind them and still make
                    // a single item: 3 + 1 = 4.
                    return WithFrames(3).Comment("a").GraphicControl(0).Extension(0xFF, {'N', 'E', 'T'}).Trailer();
                  },
                  4},
        CountCase{"UnknownByteBetweenFrames",
                  [] { return WithFrames(3).Raw({0x99}).Image(Picture(4, 3)).Trailer(); }, 3},
        CountCase{"ZeroByteBetweenFrames",
                  [] { return WithFrames(2).Raw({0x00}).Image(Picture(4, 3)).Trailer(); }, 2},
        CountCase{"OtherTrailerByte", [] { return WithFrames(5).Trailer(0x00); }, 5},
        CountCase{"NoTrailer", [] { return WithFrames(5); }, 5, true},
        CountCase{"TrailingCommentWithoutTrailer", [] { return WithFrames(5).Comment("x"); }, 6, true},
        CountCase{"CommentCutShort",
                  [] { return WithFrames(2).Raw({0x21, 0xFE, 0x05, 'a', 'b'}); }, 3, true},
        CountCase{"FileEndsAfterAnExtensionIntroducer", [] { return WithFrames(2).Raw({0x21}); }, 3, true},
        CountCase{"NoImageAtAll", [] { return WithFrames(0).Trailer(); }, 0},
        CountCase{"OnlyExtensions", [] { return WithFrames(0).Comment("x").Trailer(); }, 1},
        // Cut inside the last image's data, and before its code size byte.
        CountCase{"ImageDataCutShort",
                  [] {
                    // The third image is built in a file of its own. The length of an empty
                    // builder's output tells how many leading bytes to strip, which leaves the
                    // bare image block. As no trailer was written, the 20 bytes dropped at the end
                    // belong to the image's data, and the 40 x 30 picture is large enough for the
                    // cut to fall inside it.
                    GifBuilder b = WithFrames(2);
                    GifBytes one = GifBuilder().Image(Picture(40, 30)).Bytes();
                    const std::size_t header = GifBuilder().Bytes().size();
                    return b.Raw(GifBytes(one.begin() + static_cast<std::ptrdiff_t>(header), one.end() - 20));
                  },
                  3, true},
        CountCase{"CutBeforeTheCodeSizeByte",
                  [] { return WithFrames(2).Raw({0x2C, 0, 0, 0, 0, 4, 0, 3, 0, 0}); }, 3, true},
        CountCase{"FramesAfterTrailerAreNotRead",
                  [] { return WithFrames(2).Trailer().Image(Picture(4, 3)).Trailer(); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  // Gives bytes instead of a builder, because several cases cut the finished file.
  std::function<GifBytes()> bytes;
  const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailure, RaisesGifExceptionWithItsMessage) {
  // Built outside the try block, so an error while preparing the file is not taken for the
  // reader's.
  const GifBytes bytes = GetParam().bytes();
  try {
    Load(bytes);
    // Reached only if Load returns. An exception of a type other than GIFException is not caught
    // and fails the test too.
    FAIL() << "no error";
  } catch (const platform::GIFException& error) {
    EXPECT_EQ(error.Message(), GetParam().message);
  }
}

// `size` must not exceed the current length: resize would then append zero bytes instead of
// cutting.
GifBytes Cut(GifBytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

GifBytes SmallFile() { return WithFrames(1).Trailer().Bytes(); }

// The cuts follow the layout of the file: 6 bytes of signature and version, 7 of screen
// descriptor, then 12 for the four-colour table. Lengths 5, 12 and 13 + 11 each stop one byte
// short of a part's end. The byte 0x99 is an error here because it follows an extension, after
// which an image, another extension or the trailer must come; between two frames the same byte
// just ends the reading.
INSTANTIATE_TEST_SUITE_P(
    Gif, LoadFailure,
    ::testing::Values(
        FailureCase{"EmptyFile", [] { return GifBytes{}; }, kInvalidGIFSignature},
        FailureCase{"NotGif", [] { return GifBuilder().Signature("PNG89a").Bytes(); }, kInvalidGIFSignature},
        FailureCase{"GifAtOffsetTwo", [] { return GifBuilder().Signature("xxGIF89a").Bytes(); },
                    kInvalidGIFSignature},
        FailureCase{"TwoLetters", [] { return GifBytes{'G', 'I'}; }, kInvalidGIFSignature},
        FailureCase{"HeaderCutShort", [] { return Cut(SmallFile(), 5); }, kPrematureEndOfData},
        FailureCase{"ScreenDescriptorCutShort", [] { return Cut(SmallFile(), 12); }, kPrematureEndOfData},
        FailureCase{"GlobalTableCutShort", [] { return Cut(SmallFile(), 13 + 11); }, kPrematureEndOfData},
        FailureCase{"PrefixedHeaderCutShort", [] { return GifBytes{0, 0, 0, 0, 'G', 'I', 'F', '8'}; },
                    kPrematureEndOfData},
        FailureCase{"ImageDescriptorCutShort",
                    [] { return GifBuilder().Raw({0x2C, 0, 0, 0, 0, 1, 0}).Bytes(); }, kPrematureEndOfData},
        FailureCase{"LocalTableCutShort",
                    [] {
                      GifImage image = Picture(2, 2);
                      image.local_table = kFourColours;
                      GifBytes bytes = GifBuilder().Image(image).Bytes();
                      // 13 bytes of header and screen, 10 of image descriptor, then 5 of the 12
                      // bytes of the local table.
                      return Cut(bytes, 13 + 10 + 5);
                    },
                    kPrematureEndOfData},
        FailureCase{"UnknownExtension",
                    [] { return WithFrames(1).Extension(0x42, {1, 2}).Image(Picture(4, 3)).Trailer().Bytes(); },
                    kUnknownExtensionType},
        FailureCase{"ByteAfterExtensionWhereTheImageMustBegin",
                    [] { return WithFrames(1).GraphicControl(5).Raw({0x99}).Bytes(); }, kInvalidGIFData},
        FailureCase{"OtherTrailerByteAfterTrailingExtension",
                    [] { return WithFrames(1).Comment("c").Trailer(0x00).Bytes(); }, kInvalidGIFData}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifImage, SignatureInAnyLetterCaseAtOffsetZeroOrFour) {
  // GIF00x is in the list because the version characters are not checked. In the last entry the
  // escape \x04 ends before the G, which is no hexadecimal digit, so exactly four bytes stand in
  // front of the signature.
  for (const std::string signature : {"GIF89a", "gif87a", "GiF89a", "GIF00x", "\x01\x02\x03\x04GIF89a"}) {
    GifBuilder builder = WithFrames(1).Trailer();
    builder.Signature(signature);
    EXPECT_EQ(Load(builder.Bytes()).Images().Count(), 1) << signature;
  }
}

TEST(GifImage, InterlacedAndPlainFramesGiveTheSamePixels) {
  // Interlaced rows come in four passes, starting at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2.
  // Low heights leave passes empty: height 2 has only the first and the last, and height 5 is the
  // first with a row in the second. The numbers around 8 and 16 sit at the edges of the step.
  for (int height : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 100}) {
    GifImage plain = Picture(9, height, static_cast<unsigned>(height));
    GifImage interlaced = plain;
    interlaced.interlaced = true;
    TBitmap32 a, b;
    Load(GifBuilder().GlobalTable(kFourColours).Image(plain).Trailer().Bytes()).Images().Frames(0).AssignTo(a);
    Load(GifBuilder().GlobalTable(kFourColours).Image(interlaced).Trailer().Bytes()).Images().Frames(0).AssignTo(b);
    EXPECT_EQ(Pixels(b), Pixels(a)) << "height " << height;
    // Comparing the two rasters alone would miss an error they share, so the plain one is also
    // held against the expected colours.
    EXPECT_EQ(Pixels(a), Expected(plain, kFourColours)) << "height " << height;
  }
}

TEST(GifImage, MissingColourTableRaisesOnlyWhenTheFrameIsAssigned) {
  TGIFImage gif = Load(GifBuilder().Image(Picture(3, 3)).Image(Picture(3, 3)).Trailer().Bytes());
  ASSERT_EQ(gif.Images().Count(), 2);
  // The size comes from the image descriptor, so it is known without a colour table and without
  // decoding.
  EXPECT_EQ(gif.Images().Frames(1).Width(), 3);
  TBitmap32 raster;
  try {
    gif.Images().Frames(1).AssignTo(raster);
    FAIL() << "no error";
  } catch (const platform::GIFException& error) {
    EXPECT_EQ(error.Message(), kNoColorTable);
  }
}

}  // namespace
}  // namespace formats

namespace formats {
namespace {

// LZW codes packed as the image data stores them. The width of each code
// follows the format: minimum code size + 1 after a clear code, one more
// each time the codes defined so far fill the current width (every code but
// the first after a clear defines one), at most 12.
GifBytes PackCodes(int min_code_size, const std::vector<unsigned>& codes) {
  const unsigned clear = 1u << min_code_size;
  GifBytes out;
  // Codes are packed from the lowest bit up. At most 7 bits are left over before a code of up to
  // 12 bits is added, so the buffer has plenty of room.
  std::uint64_t buffer = 0;
  int bits = 0;
  int width = min_code_size + 1;
  // The clear code and the end code take the two values after the literals. For a minimum code
  // size of 2 they are 4 and 5, and 6 is the first free code.
  unsigned next = clear + 2;
  bool first = true;
  for (unsigned code : codes) {
    buffer |= static_cast<std::uint64_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
    // Reached after the clear code has been written, so that code still has the old width and only
    // the following ones start again at the short width.
    if (code == clear) {
      width = min_code_size + 1;
      next = clear + 2;
      first = true;
    } else if (code != clear + 1) {
      // The first code after a clear has no predecessor to form a string with and defines nothing.
      // With a minimum code size of 2 and the codes 4, 1, 2, 3, 0, `next` goes from 6 to 7 after
      // the 2 and to 8 after the 3, so the 0 is the first code written with 4 bits.
      if (!first && next < 4096) ++next;
      first = false;
      // Checked after the first code as well: with a minimum code size of 1, `next` starts at 4,
      // which already fills 2 bits, so the width becomes 3 at once. At 12 bits it stays, however
      // many codes follow.
      if (next >= (1u << width) && width < 12) ++width;
    }
  }
  // The last byte is filled up with zero bits.
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
  return out;
}

// An image block with any descriptor, minimum code size and compressed data,
// framed as sub-blocks (or left raw when `framed` is false).
GifBytes ImageBlock(int width, int height, std::uint8_t flags, int min_code_size, const GifBytes& data,
                    bool framed = true) {
  // The separator and the left and top positions, all zero. With the two sizes and the flags the
  // descriptor has 10 bytes, and the minimum code size is the eleventh.
  GifBytes out = {0x2C, 0, 0, 0, 0};
  // Low byte first: 16384 is written as 0x00, 0x40. Sizes up to 65535 fit.
  for (int v : {width, height}) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // 0x40 marks an interlaced image. The bit for a local table, 0x80, must stay clear, because no
  // table is written after the descriptor.
  out.push_back(flags);
  out.push_back(static_cast<std::uint8_t>(min_code_size));
  const GifBytes body = framed ? testing_support::SubBlocks(data) : data;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

const TColor32 kBlack = kDamagedPixelColor;  // an index beyond the table
const TColor32 kRest = kUndecodedPixelColor;  // what the data never reached
// The entries of kFourColours with alpha 255, written out so that the expected pixels of the cases
// can be read directly.
const TColor32 kC0 = 0xFFAAAAAA, kC1 = 0xFF102030, kC2 = 0xFFFF0000, kC3 = 0xFF00FF7F;

struct DamageCase {
  const char* name;
  std::function<GifBytes()> image_block;  // placed after a four-colour global table
  std::vector<TColor32> pixels;           // of a 3 x 2 frame
  // Cases that leave this out expect undamaged data. The first member says whether pixels are
  // missing, the second counts the decoded pixels whose index has no colour.
  FrameDamage damage{};                   // what the decoding met
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedData : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedData, KeepsWhatWasDecodedAndLeavesTheRestBackground) {
  // No trailer is added, since some cases need the file to end inside the image block.
  const GifBytes bytes = GifBuilder().GlobalTable(kFourColours).Raw(GetParam().image_block()).Bytes();
  TGIFImage gif = Load(bytes);
  ASSERT_EQ(gif.Images().Count(), 1);
  TBitmap32 raster;
  gif.Images().Frames(0).AssignTo(raster);
  ASSERT_EQ(raster.Width(), 3);
  ASSERT_EQ(raster.Height(), 2);
  EXPECT_EQ(Pixels(raster), GetParam().pixels);

  // The damage is told without changing a pixel.
  TBitmap32 told;
  // Preset to wrong values, so the assign has to write both members even where nothing is damaged.
  FrameDamage damage{true, 99};
  gif.Images().Frames(0).AssignTo(told, damage);
  EXPECT_EQ(Pixels(told), GetParam().pixels);
  EXPECT_EQ(damage.data_ended_early, GetParam().damage.data_ended_early);
  EXPECT_EQ(damage.pixels_beyond_table, GetParam().damage.pixels_beyond_table);
}

// The indices are given for exactly the frames whose every pixel is decoded,
// an index beyond the table included.
TEST_P(DamagedData, GivesIndicesOnlyWhereEveryPixelIsDecoded) {
  const GifBytes bytes = GifBuilder().GlobalTable(kFourColours).Raw(GetParam().image_block()).Bytes();
  TGIFImage gif = Load(bytes);
  ASSERT_EQ(gif.Images().Count(), 1);
  IndexedPixels indexed;
  // IndexBeyondTheTable expects the indices although four pixels have no colour; its repeated
  // variant does not, because its data also stops after three of the six pixels.
  EXPECT_EQ(IndicesGiveTheAssign(gif.Images().Frames(0), indexed), !GetParam().damage.data_ended_early);
}

// With minimum code size 2: clear 4, end 5, first free code 6, codes 3 bits
// wide until code 7 is defined.
INSTANTIATE_TEST_SUITE_P(
    Gif, DamagedData,
    ::testing::Values(
        DamageCase{"Complete", [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 2, 3, 0, 1, 2, 5})); },
                   {kC1, kC2, kC3, kC0, kC1, kC2}},
        DamageCase{"NoClearCodeFirst", [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {1, 2, 3, 0, 1, 2, 5})); },
                   {kC1, kC2, kC3, kC0, kC1, kC2}},
        DamageCase{"StringCodes", [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 6, 6, 5})); },
                   // 1, then code 6 defined by itself as 1 1, then code 6 again
                   {kC1, kC1, kC1, kC1, kC1, kRest}, {true, 0}},
        DamageCase{"DataEndsEarly", [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 2, 3, 0})); },
                   {kC1, kC2, kC3, kC0, kRest, kRest}, {true, 0}},
        DamageCase{"NoEndCode", [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 3, 3, 3, 3, 3, 3})); },
                   {kC3, kC3, kC3, kC3, kC3, kC3}},
        DamageCase{"InvalidCodeEndsTheData",
                   [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 7, 1, 1, 5})); },
                   // code 7 while 6 is the next free one
                   {kC1, kRest, kRest, kRest, kRest, kRest}, {true, 0}},
        DamageCase{"StringCodeRightAfterClear",
                   [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 2, 4, 6, 1})); },
                   {kC1, kC2, kRest, kRest, kRest, kRest}, {true, 0}},
        DamageCase{"ClearInTheMiddleForgetsTheTable",
                   [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 2, 4, 3, 0, 6})); },
                   // after the clear, code 6 is 3 0 rather than 1 2
                   {kC1, kC2, kC3, kC0, kC3, kC0}},
        DamageCase{"ExtraPixelsAreDropped",
                   [] { return ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 1, 1, 1, 1, 1, 2, 2, 2, 5})); },
                   {kC1, kC1, kC1, kC1, kC1, kC2}},
        DamageCase{"NoDataSubBlocks", [] { return ImageBlock(3, 2, 0, 2, {}); },
                   {kRest, kRest, kRest, kRest, kRest, kRest}, {true, 0}},
        DamageCase{"FileEndsInsideTheSubBlocks",
                   [] {
                     // The codes take 3, 3, 3, 3, 4 and 4 bits, 20 in all, and so fill three data
                     // bytes. Dropping two bytes of the block removes the terminator and the third
                     // data byte; the 16 bits left hold the clear code and the literals 3, 0, 1,
                     // 2, which is why four pixels are expected.
                     GifBytes block = ImageBlock(3, 2, 0, 2, PackCodes(2, {4, 3, 0, 1, 2, 5}));
                     block.resize(block.size() - 2);  // drop the last data byte and the terminator
                     return block;
                   },
                   {kC3, kC0, kC1, kC2, kRest, kRest}, {true, 0}},
        DamageCase{"FileEndsBeforeTheMinimumCodeSize",
                   [] {
                     GifBytes block = ImageBlock(3, 2, 0, 2, {});
                     // Keeps exactly the descriptor and cuts the minimum code size byte behind it.
                     block.resize(10);
                     return block;
                   },
                   {kRest, kRest, kRest, kRest, kRest, kRest}, {true, 0}},
        DamageCase{"MinimumCodeSizeZero", [] { return ImageBlock(3, 2, 0, 0, PackCodes(0, {1, 0, 0})); },
                   {kRest, kRest, kRest, kRest, kRest, kRest}, {true, 0}},
        DamageCase{"MinimumCodeSizeTwelve", [] { return ImageBlock(3, 2, 0, 12, GifBytes(20, 0)); },
                   {kRest, kRest, kRest, kRest, kRest, kRest}, {true, 0}},
        DamageCase{"MinimumCodeSizeOne",
                   // clear 2, end 3; codes widen to 3 bits after the first code
                   [] { return ImageBlock(3, 2, 0, 1, PackCodes(1, {2, 1, 0, 4, 5, 3})); },
                   {kC1, kC0, kC1, kC0, kC0, kC1}},
        DamageCase{"IndexBeyondTheTable",
                   // code size 3 allows indices 4 to 7 beyond the four colours
                   [] { return ImageBlock(3, 2, 0, 3, PackCodes(3, {8, 1, 4, 7, 3, 5, 6, 9})); },
                   {kC1, kBlack, kBlack, kC3, kBlack, kBlack}, {false, 4}},
        DamageCase{"IndexBeyondTheTableRepeatedByAStringCode",
                   // 5, then code 10 defined by itself as 5 5; the data ends after it
                   [] { return ImageBlock(3, 2, 0, 3, PackCodes(3, {8, 5, 10, 9})); },
                   {kBlack, kBlack, kBlack, kRest, kRest, kRest}, {true, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifImage, FullCodeTableIsUsedToItsLastCodeAndKeptWithoutAClear) {
  // Literals 0 1 2 3 0 1 ... define codes 6 to 4095, each as two literals in
  // a row; code 4095 is then the pair (4089 % 4, 4090 % 4) = (1, 2). With the
  // table full, later codes define nothing and decoding goes on at 12 bits.
  std::vector<unsigned> codes = {4};
  std::vector<TColor32> expected;
  const TColor32 colour[] = {kC0, kC1, kC2, kC3};
  // The first literal after the clear defines no code, so 4091 literals define 4090 codes, from 6
  // up to 4095.
  for (unsigned i = 0; i < 4091; ++i) {
    codes.push_back(i % 4);
    expected.push_back(colour[i % 4]);
  }
  // Sent with the table full: the last code twice, then the first defined one, which stands for
  // the literals 0 and 1. They decode correctly only if the reader keeps both the table and the
  // 12-bit width.
  for (unsigned code : {4095u, 4095u, 6u}) {
    codes.push_back(code);
    if (code == 4095) expected.insert(expected.end(), {kC1, kC2});
    else expected.insert(expected.end(), {kC0, kC1});
  }
  codes.push_back(5);
  // One row with exactly as many pixels as the codes give, 4091 + 3 x 2 = 4097, so neither missing
  // nor surplus pixels can hide an error.
  const int width = static_cast<int>(expected.size());
  TGIFImage gif = Load(GifBuilder().GlobalTable(kFourColours).Raw(ImageBlock(width, 1, 0, 2, PackCodes(2, codes))).Bytes());
  TBitmap32 raster;
  gif.Images().Frames(0).AssignTo(raster);
  EXPECT_EQ(Pixels(raster), expected);
}

TEST(GifImage, RoundTripsEveryCodeSizeAndTableFill) {
  // Large noisy pictures fill the 4096-code table and make the writer clear
  // it; small ones stay in short codes.
  for (int colours : {2, 3, 4, 16, 200, 256}) {
    for (auto [width, height] : {std::pair{1, 1}, {5, 3}, {64, 64}, {300, 211}}) {
      std::vector<std::uint32_t> table;
      // The entries all differ, so a wrong index shows as a wrong colour. For index 255 the sum is
      // 0x1010104 and passes 24 bits; Opaque covers the extra bit, and the expected colour is
      // 0xFF010104.
      for (int i = 0; i < colours; ++i) table.push_back(0x010203u * static_cast<std::uint32_t>(i) + 7);
      const GifImage image = Picture(width, height, static_cast<unsigned>(colours * width), colours);
      TBitmap32 raster;
      Load(GifBuilder().GlobalTable(table).Image(image).Trailer().Bytes()).Images().Frames(0).AssignTo(raster);
      EXPECT_EQ(Pixels(raster), Expected(image, table)) << colours << " colours, " << width << " x " << height;
    }
  }
}

TEST(GifImage, DecodesEveryMinimumCodeSizeUpToEleven) {
  // 11 is the last size that can work: its codes start at 12 bits, the widest the format has. Size
  // 12 is among the damaged cases.
  for (int code_size = 1; code_size <= 11; ++code_size) {
    // With a minimum code size of 1 the only literals are 0 and 1, so the picture may not use more
    // than two colours.
    const int colours = code_size == 1 ? 2 : 4;
    GifImage image = Picture(40, 30, static_cast<unsigned>(code_size), colours);
    image.min_code_size = code_size;
    TBitmap32 raster;
    Load(GifBuilder().GlobalTable(kFourColours).Image(image).Trailer().Bytes()).Images().Frames(0).AssignTo(raster);
    EXPECT_EQ(Pixels(raster), Expected(image, kFourColours)) << "code size " << code_size;
  }
}

TEST(GifImage, ColourTableIsLocalElseGlobalElseTheFirstFramesLocal) {
  const std::vector<std::uint32_t> global = {0x111111, 0x222222};
  const std::vector<std::uint32_t> first_local = {0x333333, 0x444444};
  const std::vector<std::uint32_t> second_local = {0x555555, 0x666666};
  GifImage first = Picture(2, 2, 1, 2), second = Picture(2, 2, 2, 2), third = Picture(2, 2, 3, 2);
  first.local_table = first_local;
  second.local_table = second_local;
  // Only the third image lacks a local table. Without a global one it must take the first frame's
  // colours, not those of the second frame just before it. The tables share no colour, so a wrong
  // choice shows in the pixels.
  struct {
    bool with_global;
    std::vector<std::uint32_t> third_uses;
  } cases[] = {{true, global}, {false, first_local}};
  for (const auto& c : cases) {
    GifBuilder builder;
    if (c.with_global) builder.GlobalTable(global);
    TGIFImage gif = Load(builder.Image(first).Image(second).Image(third).Trailer().Bytes());
    TBitmap32 raster;
    gif.Images().Frames(0).AssignTo(raster);
    EXPECT_EQ(Pixels(raster), Expected(first, first_local));
    gif.Images().Frames(1).AssignTo(raster);
    EXPECT_EQ(Pixels(raster), Expected(second, second_local));
    gif.Images().Frames(2).AssignTo(raster);
    EXPECT_EQ(Pixels(raster), Expected(third, c.third_uses)) << "with global " << c.with_global;
  }
}

TEST(GifImage, TransparencyPositionAndEarlierFramesPlayNoPart) {
  GifImage big = Picture(6, 5, 1);
  GifImage small = Picture(3, 2, 2);
  small.left = 2;
  small.top = 1;
  // Index 0 is declared transparent for the first image and index 1 for the second, and both occur
  // as ordinary opaque colours in what AssignTo gives.
  TGIFImage gif = Load(GifBuilder().Screen(6, 5).GlobalTable(kFourColours).GraphicControl(0, 0).Image(big)
                           .GraphicControl(0, 1).Image(small).Trailer().Bytes());
  TBitmap32 raster;
  gif.Images().Frames(0).AssignTo(raster);
  // Goes into the raster that still holds the 6 x 5 frame. The result must shrink to 3 x 2 and
  // show nothing of the earlier picture, and the position (2, 1) must not shift it.
  gif.Images().Frames(1).AssignTo(raster);
  EXPECT_EQ(raster.Width(), 3);
  EXPECT_EQ(raster.Height(), 2);
  EXPECT_EQ(Pixels(raster), Expected(small, kFourColours));
}

// A player shows each frame for the delay of the graphic control extension
// in its own item; a frame without one has none (-1), and a later item's
// extension is never carried back. Reading the delay changes nothing else:
// a control extension cut short still ends the reading as before.
TEST(GifImage, EachFrameKeepsTheDelayOfItsOwnGraphicControlExtension) {
  TGIFImage gif = Load(GifBuilder()
                           .Screen(4, 3)
                           .GlobalTable(kFourColours)
                           .GraphicControl(7)
                           .Image(Picture(4, 3, 1))
                           .Image(Picture(4, 3, 2))
                           .GraphicControl(3)
                           .Comment("between")
                           .GraphicControl(65535)
                           .Image(Picture(4, 3, 3))
                           .GraphicControl(0)
                           .Image(Picture(4, 3, 4))
                           .GraphicControl(12)
                           .Trailer()
                           .Bytes());
  // Four images and the graphic control after the last of them, which makes the fifth item.
  ASSERT_EQ(gif.Images().Count(), 5);
  EXPECT_EQ(gif.Images().Frames(0).Delay(), 7);
  EXPECT_EQ(gif.Images().Frames(1).Delay(), -1);
  EXPECT_EQ(gif.Images().Frames(2).Delay(), 65535);  // the last extension of the item
  // A delay of 0 that is stated must stay distinct from the -1 of a frame without a control
  // extension.
  EXPECT_EQ(gif.Images().Frames(3).Delay(), 0);
  EXPECT_FALSE(gif.Images().Frames(4).HasImage());
  EXPECT_EQ(gif.Images().Frames(4).Delay(), 12);

  // Cut inside the extension's sub-block: one frame, no delay, no error.
  GifBytes cut = GifBuilder().Screen(4, 3).GlobalTable(kFourColours).Image(Picture(4, 3, 1)).Bytes();
  // The sub-block announces 4 bytes, but the file ends after 2: the flags and the low byte of the
  // delay. Half a delay must not be reported, so the item exists and its delay is -1.
  for (std::uint8_t b : {0x21, 0xF9, 0x04, 0x00, 0x05}) cut.push_back(b);
  TGIFImage short_gif = Load(cut);
  ASSERT_EQ(short_gif.Images().Count(), 2);
  EXPECT_EQ(short_gif.Images().Frames(0).Delay(), -1);
  EXPECT_FALSE(short_gif.Images().Frames(1).HasImage());
  EXPECT_EQ(short_gif.Images().Frames(1).Delay(), -1);
}

TEST(GifImage, ItemWithoutImageAndEmptyFramesAssignAsEmptyRasters) {
  GifImage zero_width;
  zero_width.width = 0;
  zero_width.height = 4;
  zero_width.interlaced = true;  // no rows to move, though there are four
  TGIFImage gif = Load(GifBuilder().GlobalTable(kFourColours).Image(zero_width).Comment("end").Trailer().Bytes());
  ASSERT_EQ(gif.Images().Count(), 2);
  EXPECT_FALSE(gif.Images().Frames(1).HasImage());
  EXPECT_EQ(gif.Images().Frames(1).Width(), 0);
  EXPECT_EQ(gif.Images().Frames(1).Height(), 0);
  for (int i : {0, 1}) {
    TBitmap32 raster;
    // Starts with four pixels, so an assign that returns early and leaves the raster as it was is
    // noticed.
    raster.SetSize(2, 2);
    FrameDamage damage{true, 1};
    gif.Images().Frames(i).AssignTo(raster, damage);
    // Only the width is compared with the frame; the first one declares four rows of width 0, and
    // what counts is that no pixel results.
    EXPECT_EQ(raster.Width(), gif.Images().Frames(i).Width());
    EXPECT_EQ(raster.PixelCount(), 0u);
    EXPECT_FALSE(damage.Any()) << "no pixel is missing from a frame without pixels";
  }
  EXPECT_THROW(gif.Images().Frames(2), std::out_of_range);
  EXPECT_THROW(gif.Images().Frames(-1), std::out_of_range);
}

TEST(GifImage, HugeFramesLoadButRaiseTheAllocationErrorWhenAssigned) {
  // 65535 x 65535 claimed by a file of a few dozen bytes: loading keeps only
  // the byte ranges, and only the assignment asks for the pixels.
  const GifBytes bytes = GifBuilder()
                             .GlobalTable(kFourColours)
                             .Raw(ImageBlock(65535, 65535, 0x40, 2, PackCodes(2, {4, 1})))
                             .Raw(ImageBlock(65535, 1, 0, 2, PackCodes(2, {4, 2, 5})))
                             .Trailer()
                             .Bytes();
  // Must succeed although the first frame could not be held in a raster: the limit applies to the
  // frame being assigned, not to the file.
  TGIFImage gif = Load(bytes);
  ASSERT_EQ(gif.Images().Count(), 2);
  EXPECT_EQ(gif.Images().Frames(0).Width(), 65535);
  EXPECT_EQ(gif.Images().Frames(0).Height(), 65535);
  TBitmap32 raster;
  try {
    gif.Images().Frames(0).AssignTo(raster);
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_EQ(error.Message(), platform::kCantAllocateDIBHandle);
  }
  // Uses the raster whose assign has just failed, which must still be usable. The data gives a
  // single pixel of index 2, and the other 65534 read as background.
  gif.Images().Frames(1).AssignTo(raster);
  ASSERT_EQ(raster.Width(), 65535);
  EXPECT_EQ(raster.PixelS(0, 0), kC2);
  EXPECT_EQ(raster.PixelS(1, 0), kRest);
  EXPECT_EQ(raster.PixelS(65534, 0), kRest);
}

// An image whose data ends early takes memory for the rows its data
// reached, whatever size it declares; the rest reads as background (or as
// transparent, where transparency is asked for), an interlaced image's
// decoded rows at their places.
TEST(GifImage, AnImageWhoseDataEndsEarlyStoresOnlyTheRowsItsDataReached) {
  // `transparent_index` -1 writes no graphic control extension at all; transparency may then still
  // be asked for, and the undecoded rest must be transparent all the same.
  struct Case {
    const char* name;
    std::uint8_t flags;
    bool transparency;  // assigned with transparency
    int transparent_index;
    int stored_rows;
    std::vector<std::pair<int, int>> decoded;  // (x, y) of pixels of colour 2
  };
  // Two pixels of index 2, then the end code.
  const GifBytes codes = PackCodes(2, {4, 2, 2, 5});
  for (const Case& c : {Case{"plain", 0x00, false, -1, 1, {{0, 0}, {1, 0}}},
                        Case{"with transparency", 0x00, true, 3, 1, {{0, 0}, {1, 0}}},
                        Case{"with transparency, no transparent index", 0x00, true, -1, 1, {{0, 0}, {1, 0}}},
                        Case{"interlaced", 0x40, false, -1, 1, {{0, 0}, {1, 0}}}}) {
    SCOPED_TRACE(c.name);
    GifBuilder builder;
    builder.GlobalTable(kFourColours);
    if (c.transparent_index >= 0) builder.GraphicControl(0, c.transparent_index);
    // In full, 16384 x 16384 pixels of 4 bytes would take 1 GiB. The two decoded pixels lie in row
    // 0, so one stored row is enough.
    TGIFImage gif = Load(builder.Raw(ImageBlock(16384, 16384, c.flags, 2, codes)).Trailer().Bytes());
    TBitmap32 raster;
    FrameDamage damage;
    if (c.transparency)
      gif.Images().Frames(0).AssignWithTransparency(raster, damage);
    else
      gif.Images().Frames(0).AssignTo(raster, damage);
    EXPECT_TRUE(damage.data_ended_early);
    EXPECT_EQ(raster.Width(), 16384);
    EXPECT_EQ(raster.Height(), 16384);
    EXPECT_EQ(raster.StoredRows(), c.stored_rows);
    const TColor32 rest = c.transparency ? kTransparentPixel : kRest;
    EXPECT_EQ(raster.RestColor(), rest);
    for (const auto& [x, y] : c.decoded) EXPECT_EQ(raster.PixelS(x, y), kC2) << x << "," << y;
    // This pixel lies in the stored row just past the data, the next one in a row that is not
    // stored. Both must read as the same rest colour, so a reader of the raster cannot tell where
    // storage ends.
    EXPECT_EQ(raster.PixelS(2, 0), rest);
    EXPECT_EQ(raster.PixelS(16383, 16383), rest);
  }
  // Interlaced rows that reach further than the first: a 2 x 9 image whose
  // data gives three rows, stored as rows 0, 8 and 4.
  std::vector<unsigned> six = {4};
  // Gives the indices 1, 2, 3, 1, 2, 3, two per row. In the order of the passes the pairs land in
  // row 0 (1, 2), row 8 (3, 1) and row 4 (2, 3).
  for (int i = 0; i < 6; ++i) six.push_back(static_cast<unsigned>(1 + i % 3));
  six.push_back(5);
  TGIFImage gif = Load(GifBuilder().GlobalTable(kFourColours).Raw(ImageBlock(2, 9, 0x40, 2, PackCodes(2, six))).Trailer().Bytes());
  TBitmap32 raster;
  gif.Images().Frames(0).AssignTo(raster);
  // Rows are stored from the top without gaps, so reaching row 8 means storing nine, although the
  // data filled just three of them.
  EXPECT_EQ(raster.StoredRows(), 9);
  const std::vector<TColor32> expected = {kC1, kC2, kRest, kRest, kRest, kRest, kRest, kRest, kC2,
                                          kC3, kRest, kRest, kRest, kRest, kRest, kRest, kC3, kC1};
  EXPECT_EQ(Pixels(raster), expected);
}

TEST(GifImage, LoadFromFileReadsTheFileAndReportsOneThatCannotBeOpened) {
  testing_support::TempDir dir;
  const GifImage image = Picture(5, 4);
  GifBuilder().GlobalTable(kFourColours).Image(image).Trailer().WriteTo(dir / "walk.gif");
  TGIFImage gif;
  gif.LoadFromFile(dir / "walk.gif");
  ASSERT_EQ(gif.Images().Count(), 1);
  TBitmap32 raster;
  gif.Images().Frames(0).AssignTo(raster);
  EXPECT_EQ(Pixels(raster), Expected(image, kFourColours));

  try {
    gif.LoadFromFile(dir / "missing.gif");
    FAIL() << "no error";
  } catch (const platform::EFOpenError& error) {
    const std::string prefix = "Cannot open file \"" + platform::DisplayPath(dir / "missing.gif") + "\". ";
    EXPECT_EQ(error.Message().substr(0, prefix.size()), prefix);
    // The system's own reason follows the prefix. Its wording depends on the platform, so the test
    // only asks that there is some.
    EXPECT_GT(error.Message().size(), prefix.size());
  }
}

TEST(GifImage, HippopotamusInterlacedAndRegularGiveTheSamePixels) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  TGIFImage interlaced, regular, truncated;
  interlaced.LoadFromFile(folder / "gif-real" / "hippopotamus.interlaced.gif");
  regular.LoadFromFile(folder / "gif-real" / "hippopotamus.regular.gif");
  ASSERT_EQ(interlaced.Images().Count(), 1);
  ASSERT_EQ(regular.Images().Count(), 1);
  TBitmap32 a, b;
  interlaced.Images().Frames(0).AssignTo(a);
  regular.Images().Frames(0).AssignTo(b);
  EXPECT_EQ(a.Width(), 36);
  EXPECT_EQ(a.Height(), 28);
  EXPECT_EQ(Pixels(a), Pixels(b));

  // The truncated copy loads; the rows its data reached equal the whole
  // picture's, and the rest is background.
  ASSERT_NO_THROW(truncated.LoadFromFile(folder / "gif-real" / "hippopotamus.interlaced.truncated.gif"));
  ASSERT_EQ(truncated.Images().Count(), 1);
  TBitmap32 c;
  truncated.Images().Frames(0).AssignTo(c);
  ASSERT_EQ(c.Width(), 36);
  ASSERT_EQ(c.Height(), 28);
  // Each pixel of the truncated copy must either equal the whole picture or be background. Both
  // counts must end above zero, otherwise the file was not cut or nothing of it was decoded.
  int same = 0, damaged = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 36; ++x) {
      if (c.PixelS(x, y) == b.PixelS(x, y)) ++same;
      else if (c.PixelS(x, y) == kRest) ++damaged;
      else ADD_FAILURE() << "pixel (" << x << ", " << y << ") neither decoded nor background";
    }
  EXPECT_GT(same, 0);
  EXPECT_GT(damaged, 0);
  // Row 0 is the first one in an interlaced image's data, so it must be complete even in a cut
  // file.
  for (int x = 0; x < 36; ++x) EXPECT_EQ(c.PixelS(x, 0), b.PixelS(x, 0)) << "first row, x " << x;
}

// The frame as indices. One IndexedPixels serves every frame, large ones
// before small ones, as in a run.
TEST(GifIndices, GiveTheAssignsColoursForEveryTableSizeAndInterlace) {
  IndexedPixels indexed;
  for (int colours : {2, 3, 4, 16, 200, 256}) {
    for (auto [width, height] : {std::pair{300, 211}, {64, 64}, {5, 3}, {1, 1}, {17, 9}}) {
      for (const bool interlaced : {false, true}) {
        std::vector<std::uint32_t> table;
        // Picture draws indices below `colours` only, so the expected colours depend on nothing
        // beyond these entries, also for sizes such as 3 or 200 that are no power of two.
        for (int i = 0; i < colours; ++i) table.push_back(0x010203u * static_cast<std::uint32_t>(i) + 7);
        GifImage image = Picture(width, height, static_cast<unsigned>(colours * width), colours);
        image.interlaced = interlaced;
        const TGIFImage gif = Load(GifBuilder().GlobalTable(table).Image(image).Trailer().Bytes());
        EXPECT_TRUE(IndicesGiveTheAssign(gif.Images().Frames(0), indexed,
                                         std::to_string(colours) + " colours, " + std::to_string(width) + " x " +
                                             std::to_string(height) + (interlaced ? ", interlaced" : "")));
      }
    }
  }
}

// Indices above 255 cannot be bytes: from a minimum code size of 9 the
// frame is left to the assign.
TEST(GifIndices, AreGivenForMinimumCodeSizesUpToEight) {
  IndexedPixels indexed;
  for (int code_size = 1; code_size <= 11; ++code_size) {
    GifImage image = Picture(40, 30, static_cast<unsigned>(code_size), code_size == 1 ? 2 : 4);
    image.min_code_size = code_size;
    const TGIFImage gif = Load(GifBuilder().GlobalTable(kFourColours).Image(image).Trailer().Bytes());
    // From size 9 on the helper returns false, which is the expected answer here and not an error,
    // even though the picture itself uses just the indices 0 to 3.
    EXPECT_EQ(IndicesGiveTheAssign(gif.Images().Frames(0), indexed, "code size " + std::to_string(code_size)),
              code_size <= 8)
        << "code size " << code_size;
  }
}

// A table shorter than the literal codes: the indices beyond it show the
// damage colour and are counted, as in the assign.
TEST(GifIndices, IndicesBeyondTheTableShowTheDamageColour) {
  GifImage image = Picture(30, 20, 5, 8);
  // The picture uses indices up to 7, which need 3 bits; the four-colour table alone would call
  // for only 2.
  image.min_code_size = 3;
  const TGIFImage gif = Load(GifBuilder().GlobalTable(kFourColours).Image(image).Trailer().Bytes());
  IndexedPixels indexed;
  ASSERT_TRUE(IndicesGiveTheAssign(gif.Images().Frames(0), indexed));
  FrameDamage damage;
  // Decoded a second time because the helper keeps its damage to itself.
  gif.Images().Frames(0).DecodeIndices(indexed, damage);
  EXPECT_GT(damage.pixels_beyond_table, 0u);
  // 5 is an index the data can contain. 255 cannot occur with 3-bit literals, yet its entry must
  // hold the damage colour too, so looking up a colour works for each value a byte can have.
  EXPECT_EQ(indexed.colours[5], kDamagedPixelColor);
  EXPECT_EQ(indexed.colours[255], kDamagedPixelColor);
}

TEST(GifIndices, FramesWithoutPixelsOrBeyondTheLimitAreLeftToTheAssign) {
  GifImage zero_width;
  zero_width.width = 0;
  zero_width.height = 4;
  const TGIFImage empty =
      Load(GifBuilder().GlobalTable(kFourColours).Image(zero_width).Comment("end").Trailer().Bytes());
  const TGIFImage huge = Load(GifBuilder()
                                  .GlobalTable(kFourColours)
                                  .Raw(ImageBlock(65535, 65535, 0, 2, PackCodes(2, {4, 1, 5})))
                                  .Trailer()
                                  .Bytes());
  IndexedPixels indexed;
  FrameDamage damage;
  EXPECT_FALSE(empty.Images().Frames(0).DecodeIndices(indexed, damage));
  EXPECT_FALSE(empty.Images().Frames(1).DecodeIndices(indexed, damage)) << "the item without an image";
  EXPECT_FALSE(huge.Images().Frames(0).DecodeIndices(indexed, damage));
  // The assign raises the allocation error inside the helper while DecodeIndices only declines. A
  // caller that falls back to the assign meets the error there.
  EXPECT_FALSE(IndicesGiveTheAssign(huge.Images().Frames(0), indexed)) << "the same allocation error";
}

TEST(GifIndices, AMissingColourTableRaisesTheAssignsError) {
  const TGIFImage gif = Load(GifBuilder().Image(Picture(3, 3)).Trailer().Bytes());
  IndexedPixels indexed;
  FrameDamage damage;
  try {
    // Here the frame has pixels but no table, and this raises instead of returning false: the
    // assign could not show it either.
    gif.Images().Frames(0).DecodeIndices(indexed, damage);
    FAIL() << "no error";
  } catch (const platform::GIFException& error) {
    EXPECT_EQ(error.Message(), kNoColorTable);
  }
}

// Every frame of every public test GIF: where the indices are given, they
// show what the assign shows.
TEST(GifIndices, EveryTestFileFrameGivesTheAssignsColours) {
  TESSEVAR_REQUIRE_TESTDATA(folder);
  IndexedPixels indexed;
  int given = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".gif") continue;
    TGIFImage gif;
    try {
      gif.LoadFromFile(entry.path());
    } catch (const platform::Exception&) {
      // Whether a file should load is not judged here; one that is refused simply has no frames to
      // compare.
      continue;
    }
    // The bool result adds 1 for a frame whose indices were given. `indexed` is shared by all
    // files, so leftovers from a larger frame would show up in a smaller one.
    for (int i = 0; i < gif.Images().Count(); ++i)
      given += IndicesGiveTheAssign(gif.Images().Frames(i), indexed,
                                    entry.path().filename().string() + " frame " + std::to_string(i));
  }
  // Declined frames pass silently, so this bound keeps the test from succeeding when DecodeIndices
  // declines them all.
  EXPECT_GT(given, 100);
}

}  // namespace
}  // namespace formats
