// giflib as the referee of our GIF reader. Every input is decoded by both;
// where giflib reads the file wholly (every frame's image data present and
// complete, a colour table for each frame, the trailer reached), our reader
// must agree on the number of images, each frame's size and every pixel, or
// the target traps.
//
// The differences of our reader that are by design, and so no finding:
// - The frame count: extension blocks after the last image form one more
//   item without an image (TGIFFrame::HasImage false); only the items with
//   an image are compared with giflib's ImageCount.
// - Indices beyond the frame's colour table: giflib hands out the raw index,
//   we paint kDamagedPixelColor (opaque black). The expected colour is taken
//   through that rule.
// - A code beyond the next free one (or a string code right after a clear
//   code): giflib makes pixels up from its unset table entries and goes on,
//   we end the frame's data there and leave the rest kUndecodedPixelColor
//   (background gray). So the codes are walked here, independently of both
//   decoders, to find how many pixels come before the first such code;
//   those must agree with giflib, the rest must be the undecoded colour.
// - An LZW minimum code size of 0: we decode none of it (all pixels the
//   undecoded colour), whatever giflib makes of it; the walk gives 0 valid
//   pixels.
// - Extension labels other than plain text, graphic control, comment and
//   application: giflib skips them, we refuse the file with "Unknown
//   extension type".
// - An LZW minimum code size of 9 to 11: giflib refuses it, we decode it.
//   (Never compared: giflib reads no such file wholly.)
// - A frame without a local table in a file without a global one: giflib
//   leaves it without colours, we lend it the first frame's local table.
//   (Never compared: no colour table for each frame.)
// - Files that giflib refuses but we read (a lower-case signature, a 4-byte
//   prefix, a missing trailer, truncated image data) are not compared.
#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/gif_image.h"
#include "fuzz/frame_budget.h"
#include "platform/bitmap32.h"
#include "platform/errors.h"

namespace {

using platform::TColor32;

struct Reference {
  struct Frame {
    int width = 0;
    int height = 0;
    std::vector<TColor32> colours;          // the local table, else the global one
    std::vector<GifPixelType> indices;      // rows in natural order
    bool interlaced = false;
    std::size_t valid = 0;                  // pixels, in stored order, before the first invalid code
  };
  std::vector<Frame> frames;
};

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

int ReadInput(GifFileType* file, GifByteType* out, int length) {
  Input& input = *static_cast<Input*>(file->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), input.size - input.at);
  std::memcpy(out, input.data + input.at, n);
  input.at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};

bool SkipCodeBlocks(GifFileType* file) {
  int code_size = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(file, &code_size, &block) != GIF_OK) return false;
  while (block != nullptr)
    if (DGifGetCodeNext(file, &block) != GIF_OK) return false;
  return true;
}

// The rows of a frame in the order its data stores them.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (int y = interlaced ? kStart[pass] : 0; y < height; y += interlaced ? kStep[pass] : 1) rows.push_back(y);
  return rows;
}

// The number of pixels the image data at `at` (minimum code size byte, then
// sub-blocks) gives before its first invalid code, at most `pixels`: a plain
// walk of the code stream that keeps only each string's length.
std::size_t ValidPixels(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t pixels) {
  if (at >= size) return 0;
  const int min_code_size = data[at++];
  if (min_code_size < 1 || min_code_size > 11) return 0;
  std::vector<std::uint8_t> codes;
  while (at < size && data[at] != 0) {
    const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
    codes.insert(codes.end(), data + at + 1, data + at + 1 + n);
    at += 1 + n;
  }
  const unsigned clear = 1u << min_code_size;
  std::vector<std::size_t> length(4096, 0);
  unsigned width = static_cast<unsigned>(min_code_size) + 1;
  unsigned next = clear + 2;
  std::size_t previous = 0;  // length of the previous string; 0 after a clear
  std::size_t out = 0;
  std::size_t bit = 0;
  while (out < pixels && bit + width <= codes.size() * 8) {
    unsigned code = 0;
    for (unsigned i = 0; i < width; ++i, ++bit)
      code |= static_cast<unsigned>((codes[bit / 8] >> (bit % 8)) & 1u) << i;
    std::size_t string_length;
    if (code < clear) {
      string_length = 1;
    } else if (code == clear) {
      width = static_cast<unsigned>(min_code_size) + 1;
      next = clear + 2;
      previous = 0;
      continue;
    } else if (code == clear + 1) {
      break;
    } else if (code < next) {
      string_length = length[code];
    } else if (code == next && previous > 0) {
      string_length = previous + 1;
    } else {
      break;
    }
    if (previous > 0 && next < 4096) length[next++] = previous + 1;
    if (next >= (1u << width) && width < 12) ++width;
    previous = string_length;
    out += string_length;
  }
  return std::min(out, pixels);
}

// giflib's record loop, as DGifSlurp runs it but with the pixel budget
// checked before any frame is allocated: a few bytes may declare frames of
// gigabytes. False when giflib does not read the file wholly, or when its
// frames would not fit the budget.
bool ReadWithGiflib(const std::uint8_t* data, std::size_t size, Reference& reference) {
  Input input{data, size};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&input, ReadInput, &error));
  // giflib asks its input for exactly the bytes of each structure, so after
  // DGifGetImageDesc (the descriptor, its table and the minimum code size
  // byte, which it reads to set up its decoder) the image data began one
  // byte before `input.at`.
  if (!file) return false;
  fuzz::PixelBudget budget;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file.get(), &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file.get(), &code, &block) != GIF_OK) return false;
      while (block != nullptr)
        if (DGifGetExtensionNext(file.get(), &block) != GIF_OK) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(file.get()) != GIF_OK) return false;
    const std::size_t image_data = input.at - 1;
    const GifImageDesc& desc = file->Image;
    Reference::Frame frame;
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.interlaced = desc.Interlace;
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (pixels > platform::TBitmap32::kMaxPixels || !budget.TakePixels(pixels)) return false;
    const ColorMapObject* table = desc.ColorMap != nullptr ? desc.ColorMap : file->SColorMap;
    if (table == nullptr) return false;  // no colour table for this frame
    for (int c = 0; c < table->ColorCount; ++c) {
      const GifColorType& rgb = table->Colors[c];
      frame.colours.push_back(0xFF000000u | (TColor32{rgb.Red} << 16) | (TColor32{rgb.Green} << 8) |
                              TColor32{rgb.Blue});
    }
    frame.valid = ValidPixels(data, size, image_data, pixels);
    if (pixels == 0) {
      if (!SkipCodeBlocks(file.get())) return false;
    } else {
      frame.indices.resize(pixels);
      for (const int y : StoredRowOrder(frame.height, frame.interlaced))
        if (DGifGetLine(file.get(), frame.indices.data() + static_cast<std::size_t>(y) * frame.width,
                        frame.width) != GIF_OK)
          return false;
    }
    reference.frames.push_back(std::move(frame));
  }
  return !reference.frames.empty();
}

TColor32 ExpectedColour(const std::vector<TColor32>& colours, GifPixelType index) {
  return index < colours.size() ? colours[index] : formats::kDamagedPixelColor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reference reference;
  if (!ReadWithGiflib(data, size, reference)) return 0;

  formats::TGIFImage gif;
  try {
    gif.LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const platform::GIFException& error) {
    if (std::strcmp(error.what(), formats::kUnknownExtensionType) == 0) return 0;
    __builtin_trap();  // we refuse a file giflib reads wholly
  }

  const formats::TGIFImages& images = gif.Images();
  std::size_t with_image = 0;
  for (int i = 0; i < images.Count(); ++i) with_image += images.Frames(i).HasImage() ? 1 : 0;
  if (with_image != reference.frames.size()) __builtin_trap();
  // The image-less item can only come last.
  for (std::size_t i = 0; i < with_image; ++i)
    if (!images.Frames(static_cast<int>(i)).HasImage()) __builtin_trap();

  platform::TBitmap32 raster;
  for (std::size_t i = 0; i < with_image; ++i) {
    const formats::TGIFFrame& frame = images.Frames(static_cast<int>(i));
    const Reference::Frame& expected = reference.frames[i];
    if (frame.Width() != expected.width || frame.Height() != expected.height) __builtin_trap();
    frame.AssignTo(raster);  // any error here is a finding too: it escapes and aborts
    if (raster.Width() != expected.width || raster.Height() != expected.height) __builtin_trap();
    // The valid pixels are counted in stored order; an interlaced frame's
    // rows are compared by where they were stored.
    const int width = expected.width;
    std::size_t stored = 0;
    for (const int y : StoredRowOrder(expected.height, expected.interlaced)) {
      for (int x = 0; x < width; ++x, ++stored) {
        const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        const TColor32 want = stored < expected.valid ? ExpectedColour(expected.colours, expected.indices[p])
                                                      : formats::kUndecodedPixelColor;
        if (raster.PixelS(x, y) != want) __builtin_trap();
      }
    }
  }
  return 0;
}
