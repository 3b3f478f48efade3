#include "formats/gif_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "platform/errors.h"
#include "support/gif_writer.h"
#include "support/temp_dir.h"

namespace formats {
namespace {

using platform::TBitmap32;
using platform::TColor32;
using testing_support::GifBuilder;
using testing_support::GifBytes;
using testing_support::GifImage;

const std::vector<std::uint32_t> kFourColours = {0xAAAAAA, 0x102030, 0xFF0000, 0x00FF7F};

TColor32 Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// A picture of the given size with indices from a fixed pseudo-random
// sequence, so neighbouring pixels differ and strings of every length occur.
GifImage Picture(int width, int height, unsigned seed = 1, int colours = 4) {
  GifImage image;
  image.width = width;
  image.height = height;
  std::mt19937 random(seed);
  image.indices.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    // Runs of equal values as well as noise, like drawn figures on a ground.
    image.indices[i] = (random() % 3 == 0) ? static_cast<std::uint8_t>(random() % colours)
                                           : (i > 0 ? image.indices[i - 1] : 0);
  }
  return image;
}

std::vector<TColor32> Expected(const GifImage& image, const std::vector<std::uint32_t>& table) {
  std::vector<TColor32> pixels;
  for (std::uint8_t index : image.indices)
    pixels.push_back(index < table.size() ? Opaque(table[index]) : kDamagedPixelColor);
  return pixels;
}

std::vector<TColor32> Pixels(const TBitmap32& raster) {
  return std::vector<TColor32>(raster.Bits(), raster.Bits() + raster.PixelCount());
}

TGIFImage Load(const GifBytes& bytes) {
  TGIFImage gif;
  gif.LoadFromBytes(bytes);
  return gif;
}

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
  int notices = 0;
  raster.SetOnChange([&] { ++notices; });
  frame.AssignTo(raster);
  EXPECT_EQ(raster.Width(), 13);
  EXPECT_EQ(raster.Height(), 7);
  EXPECT_EQ(Pixels(raster), Expected(image, kFourColours));
  EXPECT_GT(notices, 0);
}

struct CountCase {
  const char* name;
  std::function<GifBuilder()> build;
  int count;
};

class FrameCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(FrameCount, IsOneItemPerImagePlusATrailingExtensionRun) {
  EXPECT_EQ(Load(GetParam().build().Bytes()).Images().Count(), GetParam().count);
}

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
                    return WithFrames(3).Comment("a").GraphicControl(0).Extension(0xFF, {'N', 'E', 'T'}).Trailer();
                  },
                  4},
        CountCase{"UnknownByteBetweenFrames",
                  [] { return WithFrames(3).Raw({0x99}).Image(Picture(4, 3)).Trailer(); }, 3},
        CountCase{"ZeroByteBetweenFrames",
                  [] { return WithFrames(2).Raw({0x00}).Image(Picture(4, 3)).Trailer(); }, 2},
        CountCase{"OtherTrailerByte", [] { return WithFrames(5).Trailer(0x00); }, 5},
        CountCase{"NoTrailer", [] { return WithFrames(5); }, 5},
        CountCase{"TrailingCommentWithoutTrailer", [] { return WithFrames(5).Comment("x"); }, 6},
        CountCase{"CommentCutShort",
                  [] { return WithFrames(2).Raw({0x21, 0xFE, 0x05, 'a', 'b'}); }, 3},
        CountCase{"NoImageAtAll", [] { return WithFrames(0).Trailer(); }, 0},
        CountCase{"OnlyExtensions", [] { return WithFrames(0).Comment("x").Trailer(); }, 1},
        CountCase{"FramesAfterTrailerAreNotRead",
                  [] { return WithFrames(2).Trailer().Image(Picture(4, 3)).Trailer(); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::function<GifBytes()> bytes;
  const char* message;
};

class LoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailure, RaisesGifExceptionWithItsMessage) {
  const GifBytes bytes = GetParam().bytes();
  try {
    Load(bytes);
    FAIL() << "no error";
  } catch (const platform::GIFException& error) {
    EXPECT_EQ(error.Message(), GetParam().message);
  }
}

GifBytes Cut(GifBytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

GifBytes SmallFile() { return WithFrames(1).Trailer().Bytes(); }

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
  for (const std::string signature : {"GIF89a", "gif87a", "GiF89a", "GIF00x", "\x01\x02\x03\x04GIF89a"}) {
    GifBuilder builder = WithFrames(1).Trailer();
    builder.Signature(signature);
    EXPECT_EQ(Load(builder.Bytes()).Images().Count(), 1) << signature;
  }
}

TEST(GifImage, InterlacedAndPlainFramesGiveTheSamePixels) {
  for (int height : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 100}) {
    GifImage plain = Picture(9, height, static_cast<unsigned>(height));
    GifImage interlaced = plain;
    interlaced.interlaced = true;
    TBitmap32 a, b;
    Load(GifBuilder().GlobalTable(kFourColours).Image(plain).Trailer().Bytes()).Images().Frames(0).AssignTo(a);
    Load(GifBuilder().GlobalTable(kFourColours).Image(interlaced).Trailer().Bytes()).Images().Frames(0).AssignTo(b);
    EXPECT_EQ(Pixels(b), Pixels(a)) << "height " << height;
    EXPECT_EQ(Pixels(a), Expected(plain, kFourColours)) << "height " << height;
  }
}

TEST(GifImage, MissingColourTableRaisesOnlyWhenTheFrameIsAssigned) {
  TGIFImage gif = Load(GifBuilder().Image(Picture(3, 3)).Image(Picture(3, 3)).Trailer().Bytes());
  ASSERT_EQ(gif.Images().Count(), 2);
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
