// TGIFImage: our GIF87a/GIF89a reader. It gives each frame as its own raw
// picture: no compositing, no disposal, no transparency, no dithering.
//
// Loading parses every block and keeps the file's bytes; a frame's pixels are
// decoded from its compressed byte range only when it is assigned to a
// raster. So memory stays at the file's size plus the frame in use, however
// many frames or however large the frames a file claims.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/bitmap32.h"

namespace formats {

// The reader's failure texts.
inline constexpr const char* kInvalidGIFSignature = "Invalid GIF signature";
inline constexpr const char* kPrematureEndOfData = "Premature end of data";
inline constexpr const char* kInvalidGIFData = "Invalid GIF data";
inline constexpr const char* kUnknownExtensionType = "Unknown extension type";
inline constexpr const char* kNoColorTable = "No global or local color table defined";

// What a pixel shows when its colour index lies beyond the frame's colour
// table: opaque black. Such a pixel was decoded, so it stands where the
// figure is; black counts as figure, lands in the frame files and lets the
// user see that the source file is broken.
inline constexpr platform::TColor32 kDamagedPixelColor = 0xFF000000;

// What the part of an image shows that its damaged or truncated data never
// reached (all of it, when its LZW minimum code size lies outside 1 to 11):
// background gray, as a player lets the background show through such an
// image. So the image crops to the pixels its data gave, and a file that
// declares a huge image it does not hold costs no more than what it holds;
// the damage is told by FrameDamage, not by pixels in the frame files. With
// transparency (AssignWithTransparency) the rest is transparent instead, so
// that what lies below shows, as for transparent pixels.
inline constexpr platform::TColor32 kUndecodedPixelColor = platform::kBackgroundGray;

// What AssignWithTransparency gives the pixels of a frame's transparent
// index: a value no table colour can be (their alpha is 255) and other than
// the mark of an index beyond the table.
inline constexpr platform::TColor32 kTransparentPixel = 0x00FFFFFF;

// How the graphic control extension says an image leaves the screen before
// the next one is drawn. The values are the file's own.
enum class Disposal : int {
  kUnspecified = 0,  // as kLeave
  kLeave = 1,        // the image stays; the next is drawn over it
  kBackground = 2,   // its rectangle is cleared
  kPrevious = 3,     // its rectangle goes back to what it was before it
};

class GifBlockReader;

// A frame's pixels as indices into its colour table, one byte each, rows in
// natural order, with the colour of every index: for a caller that needs
// most pixels only to tell the background from the figure, and the colours
// of a few.
struct IndexedPixels {
  int width = 0;
  int height = 0;
  // width * height indices, then a few bytes of room for the decoder. Kept
  // from frame to frame, so that a run of frames of one size allocates once.
  std::vector<std::uint8_t> indices;
  // The colour of every possible index; one beyond the frame's table gets
  // kDamagedPixelColor, as AssignTo shows it.
  std::array<platform::TColor32, 256> colours{};

  const std::uint8_t* Row(int y) const {
    return indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
  platform::TColor32 Colour(int x, int y) const { return colours[Row(y)[x]]; }
};

// What decoding a frame met besides its pixels: the damage that the reader
// papers over with kDamagedPixelColor and kUndecodedPixelColor. It changes no pixel; it only says
// which of them are not the file's own.
struct FrameDamage {
  // The image data ran out (or held an invalid code, or an LZW minimum code
  // size outside 1 to 11) before every pixel was decoded.
  bool data_ended_early = false;
  // Decoded pixels whose colour index lay beyond the frame's colour table.
  std::size_t pixels_beyond_table = 0;

  bool Any() const { return data_ended_early || pixels_beyond_table > 0; }
};

class TGIFFrame {
 public:
  // Size from the frame's image descriptor (unsigned 16-bit values).
  int Width() const { return width_; }
  int Height() const { return height_; }
  // False for the item formed by extension blocks after the last image.
  bool HasImage() const { return has_image_; }
  // The delay of the graphic control extension before the image in its item
  // (the last one, when there are several), in hundredths of a second as the
  // file stores it; -1 when the item has none. It changes nothing the reader
  // gives: the frames stay raw pictures, shown for this long by a player.
  int Delay() const { return delay_; }
  // Where the image lies on the logical screen, from its descriptor.
  int Left() const { return left_; }
  int Top() const { return top_; }
  // From the same graphic control extension as the delay: the disposal
  // method (0 to 7 as stored; 0 when there is none) and the transparent
  // colour index (-1 when the flag is clear or there is none). Like the
  // delay, they change nothing the reader gives; a composer uses them.
  int DisposalMethod() const { return disposal_; }
  int TransparentIndex() const { return transparent_index_; }

  // Assigns the frame's picture to a raster: the raster takes Width x Height
  // and each pixel the frame's colour-table colour with alpha 255, rows in
  // natural order; the raster's change notice is sent. Where the data ends
  // early, the raster stores only the rows it reached (TBitmap32's
  // StoredRows), the rest of kUndecodedPixelColor. Raises GIFException
  // "No global or local color table defined" when the frame has no table to
  // use, and the allocation error for a frame beyond the raster limit.
  // An item without an image gives an empty raster.
  void AssignTo(platform::TBitmap32& raster) const;
  // The same, and says what damage the decoding met. The raster ends up
  // exactly as the plain AssignTo leaves it, and the same errors arise.
  void AssignTo(platform::TBitmap32& raster, FrameDamage& damage) const;
  // The same, except that the pixels of the transparent index (when the
  // frame has one) get kTransparentPixel instead of their colour, as does
  // the rest its data never reached: what a player draws of the image, and
  // where it lets the screen show through.
  void AssignWithTransparency(platform::TBitmap32& raster, FrameDamage& damage) const;

  // The frame as indices, when every one of its pixels is the colour of an
  // index below 256 that its data gives: the colours AssignTo would give
  // are then colours[index] of each pixel, and `damage` what AssignTo would
  // tell. Returns false, leaving `pixels` of no meaning, for everything else
  // (no image, a size of 0 or beyond the raster limit, a minimum code size
  // above 8 or outside the decodable sizes, data that ends before the last
  // pixel): AssignTo gives those frames. Raises "No global or local color
  // table defined" exactly where AssignTo does.
  bool DecodeIndices(IndexedPixels& pixels, FrameDamage& damage) const;

 private:
  friend class GifBlockReader;

  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  int width_ = 0;
  int height_ = 0;
  bool has_image_ = false;
  bool interlaced_ = false;
  int delay_ = -1;
  int left_ = 0;
  int top_ = 0;
  int disposal_ = 0;
  int transparent_index_ = -1;
  // The colour table this frame uses (local, else global, else the first
  // frame's local), as an offset of its RGB triples in the file; 0 entries
  // when there is none.
  std::size_t table_offset_ = 0;
  int table_entries_ = 0;
  // The image data: the LZW minimum code size byte, then the sub-blocks up to
  // (not including) the terminator or the end of the file. Empty when the
  // file ends before the minimum code size byte.
  std::size_t data_begin_ = 0;
  std::size_t data_end_ = 0;

  // The opening of both decodings: the image data joined out of its
  // sub-blocks (after the minimum code size byte) and the minimum code size,
  // or 0 when there is nothing to decode (no data, or a size outside 1 to
  // max_code_size).
  int OpenCodeStream(std::vector<std::uint8_t>& joined, int max_code_size) const;
  // The colour of every literal index below `literals`: the table's, opaque,
  // and a mark that no table colour can be for an index beyond the table,
  // which is damage. Returns whether any index lies beyond it.
  bool LiteralColours(platform::TColor32* colours, std::size_t literals) const;
  // The ending of both decodings: rows stored interlaced put in their order.
  void FinishRows(std::uint8_t* rows, std::size_t row_bytes) const;
  // The ending of an assign whose data gave only `decoded` pixels: the
  // raster keeps the rows they reach, at their places, the rest `rest`.
  void KeepDecodedRows(platform::TBitmap32& raster, std::size_t decoded, platform::TColor32 rest) const;
  // AssignTo, or with `with_transparency` AssignWithTransparency: the
  // pixels of the transparent index, and the rest the data never reached,
  // as kTransparentPixel.
  void Assign(platform::TBitmap32& raster, FrameDamage& damage, bool with_transparency) const;
};

class TGIFImages {
 public:
  int Count() const { return static_cast<int>(frames_.size()); }
  // Raises std::out_of_range for an index outside 0 to Count() - 1.
  const TGIFFrame& Frames(int index) const;

 private:
  friend class TGIFImage;
  std::vector<TGIFFrame> frames_;
};

class TGIFImage {
 public:
  // Opens the file for reading only (others may read, not write), reads it
  // whole, parses every block and closes it before returning. Raises
  // EFOpenError or GIFException.
  void LoadFromFile(const std::filesystem::path& path);
  // The same from bytes in memory.
  void LoadFromBytes(std::vector<std::uint8_t> bytes);

  const TGIFImages& Images() const { return images_; }

  // True when the reading stopped because the bytes ran out (inside a block,
  // or between blocks before the trailer): the file was probably cut off.
  // It changes nothing of what is read; a frame keeps the data it has.
  bool DataRanOut() const { return data_ran_out_; }

  // The logical screen's size, from the screen descriptor.
  int ScreenWidth() const { return screen_width_; }
  int ScreenHeight() const { return screen_height_; }

 private:
  TGIFImages images_;
  bool data_ran_out_ = false;
  int screen_width_ = 0;
  int screen_height_ = 0;
};

}  // namespace formats
