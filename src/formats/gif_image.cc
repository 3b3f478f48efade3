#include "formats/gif_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "formats/gif_lzw.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace formats {
namespace {

using platform::GIFException;
using platform::TColor32;

// Stands for an index beyond the colour table while a frame is decoded.
constexpr TColor32 kBeyondTableMark = 0x00000000;

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;

constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kScreenDescriptorSize = 7;
constexpr std::size_t kImageDescriptorSize = 9;  // after the separator byte

bool IsGifSignatureAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  if (bytes.size() < at + 3) return false;
  auto upper = [](std::uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  return upper(bytes[at]) == 'G' && upper(bytes[at + 1]) == 'I' && upper(bytes[at + 2]) == 'F';
}

int Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

// Entries of a colour table whose presence bit and size field are in `flags`.
int TableEntries(std::uint8_t flags) { return (flags & 0x80) ? (2 << (flags & 0x07)) : 0; }

}  // namespace

// Walks the file's blocks once. Every frame item gets its size, its colour
// table and the byte range of its compressed data; nothing is decoded here.
//
// What we accept, beyond what the format requires:
// - The version after "GIF" may be any three bytes: files labelled neither
//   87a nor 89a (or in other letter cases) are read like 89a files.
// - A frame item is a run of extension blocks followed by one image block.
//   At the start of an item, the trailer, the end of the file or a byte that
//   begins no known block ends the reading without an error. Inside an item,
//   after one or more extensions, the next block must be another extension or
//   the image: any other byte there is "Invalid GIF data", except the trailer
//   or the end of the file, which make the run the last item, one without an
//   image (a file that lost its trailer reads like the one that has it).
// - A file without any image block has no frames, or only the image-less
//   item when it holds extensions; that is not an error.
// - Variable-length data that the file cuts short (extension sub-blocks,
//   image data, even the minimum code size byte) ends the reading without an
//   error, and a frame keeps the data it has. Only the fixed-size structures
//   (header, screen descriptor, colour tables, image descriptor) must be
//   whole, else "Premature end of data".
class GifBlockReader {
 public:
  explicit GifBlockReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : shared_(std::move(bytes)), b_(*shared_) {}

  std::vector<TGIFFrame> ReadAll() {
    ReadHeaderAndScreen();
    while (reading_ && Has(1) && (b_[pos_] == kExtensionIntroducer || b_[pos_] == kImageSeparator))
      ReadItem();
    // The reading ended at the end of the bytes, not at the trailer nor at a
    // byte that begins no block: the file was cut off.
    data_ran_out_ = !trailer_seen_ && !Has(1);
    ResolveColourTables();
    return std::move(frames_);
  }

 private:
  bool Has(std::size_t n) const { return b_.size() - pos_ >= n; }
  void Need(std::size_t n) const {
    if (!Has(n)) throw GIFException(kPrematureEndOfData);
  }

  void ReadHeaderAndScreen() {
    if (IsGifSignatureAt(b_, 0)) {
      pos_ = 0;
    } else if (IsGifSignatureAt(b_, 4)) {
      pos_ = 4;  // a 4-byte prefix before the header (a length field, say)
    } else {
      throw GIFException(kInvalidGIFSignature);
    }
    Need(kHeaderSize);
    pos_ += kHeaderSize;
    Need(kScreenDescriptorSize);
    screen_width_ = Word(b_, pos_);
    screen_height_ = Word(b_, pos_ + 2);
    global_entries_ = TableEntries(b_[pos_ + 4]);
    pos_ += kScreenDescriptorSize;
    global_offset_ = pos_;
    SkipTable(global_entries_);
  }

  void SkipTable(int entries) {
    Need(static_cast<std::size_t>(entries) * 3);
    pos_ += static_cast<std::size_t>(entries) * 3;
  }

  // Skips sub-blocks up to and including the terminator. When the file ends
  // first, the reading ends there.
  void SkipSubBlocks() {
    while (Has(1)) {
      const std::size_t n = b_[pos_++];
      if (n == 0) return;
      if (!Has(n)) break;
      pos_ += n;
    }
    pos_ = b_.size();
    reading_ = false;
  }

  // One frame item: any extensions, then the image block.
  void ReadItem() {
    bool extensions = false;
    delay_ = -1;
    disposal_ = 0;
    transparent_index_ = -1;
    while (reading_) {
      if (!Has(1)) break;
      const std::uint8_t kind = b_[pos_];
      if (kind == kImageSeparator) {
        ReadImage();
        return;
      }
      if (kind == kExtensionIntroducer) {
        ReadExtension();
        extensions = true;
        continue;
      }
      if (kind == kTrailer && extensions) {
        trailer_seen_ = true;
        break;
      }
      throw GIFException(kInvalidGIFData);
    }
    // The trailer or the end of the file after a run of extensions.
    TGIFFrame item;
    item.bytes_ = shared_;
    item.delay_ = delay_;
    item.disposal_ = disposal_;
    frames_.push_back(std::move(item));
    reading_ = false;
  }

  void ReadExtension() {
    ++pos_;
    if (!Has(1)) {
      reading_ = false;
      return;
    }
    const std::uint8_t label = b_[pos_++];
    if (label != kGraphicControlLabel && label != kCommentLabel && label != kPlainTextLabel &&
        label != kApplicationLabel)
      throw GIFException(kUnknownExtensionType);
    // A graphic control extension's first sub-block holds its flags, then
    // the delay: read only when the file holds it whole; the sub-blocks are
    // skipped either way.
    if (label == kGraphicControlLabel && Has(1) && b_[pos_] >= 3 && Has(1 + std::size_t{b_[pos_]})) {
      delay_ = Word(b_, pos_ + 2);
      const std::uint8_t flags = b_[pos_ + 1];
      disposal_ = (flags >> 2) & 0x07;
      transparent_index_ = (flags & 0x01) != 0 && b_[pos_] >= 4 ? b_[pos_ + 4] : -1;
    }
    SkipSubBlocks();
  }

  void ReadImage() {
    ++pos_;
    Need(kImageDescriptorSize);
    TGIFFrame frame;
    frame.bytes_ = shared_;
    frame.has_image_ = true;
    frame.width_ = Word(b_, pos_ + 4);
    frame.height_ = Word(b_, pos_ + 6);
    const std::uint8_t flags = b_[pos_ + 8];
    frame.interlaced_ = (flags & 0x40) != 0;
    frame.delay_ = delay_;
    frame.left_ = Word(b_, pos_);
    frame.top_ = Word(b_, pos_ + 2);
    frame.disposal_ = disposal_;
    frame.transparent_index_ = transparent_index_;
    pos_ += kImageDescriptorSize;
    frame.table_offset_ = pos_;
    frame.table_entries_ = TableEntries(flags);
    SkipTable(frame.table_entries_);
    frame.data_begin_ = pos_;
    if (Has(1)) {
      ++pos_;  // the minimum code size byte
      SkipSubBlocks();
      frame.data_end_ = reading_ ? pos_ - 1 : pos_;  // without the terminator
    } else {
      frame.data_end_ = pos_;
      reading_ = false;
    }
    frames_.push_back(std::move(frame));
  }

  // Local table, else global, else the first frame's local. A frame left
  // without one raises its error only when it is assigned.
  void ResolveColourTables() {
    if (frames_.empty()) return;
    const TGIFFrame& first = frames_.front();
    for (TGIFFrame& frame : frames_) {
      if (!frame.has_image_ || frame.table_entries_ > 0) continue;
      if (global_entries_ > 0) {
        frame.table_offset_ = global_offset_;
        frame.table_entries_ = global_entries_;
      } else {
        frame.table_offset_ = first.table_offset_;
        frame.table_entries_ = first.table_entries_;
      }
    }
  }

  std::shared_ptr<const std::vector<std::uint8_t>> shared_;
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
  bool reading_ = true;
  int delay_ = -1;  // of the item being read, as its graphic control extension gives them
  int disposal_ = 0;
  int transparent_index_ = -1;
  int screen_width_ = 0;
  int screen_height_ = 0;
  std::size_t global_offset_ = 0;
  int global_entries_ = 0;
  std::vector<TGIFFrame> frames_;
  bool trailer_seen_ = false;
  bool data_ran_out_ = false;

 public:
  bool DataRanOut() const { return data_ran_out_; }
  int ScreenWidth() const { return screen_width_; }
  int ScreenHeight() const { return screen_height_; }
};

void TGIFImage::LoadFromFile(const std::filesystem::path& path) {
  LoadFromBytes(platform::ReadFileShared(path));
}

void TGIFImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  GifBlockReader reader(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
  images_.frames_ = reader.ReadAll();
  data_ran_out_ = reader.DataRanOut();
  screen_width_ = reader.ScreenWidth();
  screen_height_ = reader.ScreenHeight();
}

const TGIFFrame& TGIFImages::Frames(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("frame index " + std::to_string(index) + " out of range");
  return frames_[static_cast<std::size_t>(index)];
}

namespace {

// Rows of an interlaced image in the order the data stores them.
std::vector<int> InterlacedRows(int height) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

// Moves the rows decoded in stored order to their natural places, in place:
// stored row s belongs at row order[s]. Each cycle of the permutation is
// walked with one spare row. Rows are row_bytes long and back to back.
void DeInterlace(std::uint8_t* rows, std::size_t row_bytes, int height) {
  const std::vector<int> order = InterlacedRows(height);
  std::vector<bool> done(static_cast<std::size_t>(height), false);
  std::vector<std::uint8_t> carried(row_bytes);
  std::vector<std::uint8_t> spare(row_bytes);
  auto row = [&](int y) { return rows + static_cast<std::size_t>(y) * row_bytes; };
  for (int start = 0; start < height; ++start) {
    if (done[static_cast<std::size_t>(start)] || order[static_cast<std::size_t>(start)] == start) {
      done[static_cast<std::size_t>(start)] = true;
      continue;
    }
    std::memcpy(carried.data(), row(start), row_bytes);
    int s = start;
    do {
      const int target = order[static_cast<std::size_t>(s)];
      std::memcpy(spare.data(), row(target), row_bytes);
      std::memcpy(row(target), carried.data(), row_bytes);
      carried.swap(spare);
      done[static_cast<std::size_t>(s)] = true;
      s = target;
    } while (s != start);
  }
}

// The colour of an index within the table, opaque.
TColor32 TableColour(const std::uint8_t* rgb, std::size_t index) {
  return 0xFF000000u | (TColor32{rgb[3 * index]} << 16) | (TColor32{rgb[3 * index + 1]} << 8) |
         TColor32{rgb[3 * index + 2]};
}

}  // namespace

void TGIFFrame::AssignTo(platform::TBitmap32& raster) const {
  FrameDamage ignored;
  AssignTo(raster, ignored);
}

void TGIFFrame::AssignTo(platform::TBitmap32& raster, FrameDamage& damage) const {
  Assign(raster, damage, false);
}

void TGIFFrame::AssignWithTransparency(platform::TBitmap32& raster, FrameDamage& damage) const {
  Assign(raster, damage, true);
}

void TGIFFrame::Assign(platform::TBitmap32& raster, FrameDamage& damage, bool with_transparency) const {
  damage = FrameDamage{};
  if (!has_image_) {
    raster.SetSize(0, 0);
    raster.Changed();
    return;
  }
  if (table_entries_ == 0) throw GIFException(kNoColorTable);
  // What the data never reached shows what a player lets show there: the
  // background, or with transparency what lies below.
  const TColor32 rest = with_transparency ? kTransparentPixel : kUndecodedPixelColor;
  const int transparent = with_transparency ? transparent_index_ : -1;
  const std::uint64_t declared = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
  if (declared > platform::TBitmap32::kMaxPixels) throw platform::AllocationError();
  const std::size_t pixels = static_cast<std::size_t>(declared);

  std::vector<std::uint8_t> joined;
  const int min_code_size = pixels > 0 ? OpenCodeStream(joined, kMaxLzwMinCodeSize) : 0;
  // Memory only for the rows the data can reach: a file that declares a
  // huge image and holds a few codes costs what those codes decode to.
  const std::size_t reachable = static_cast<std::size_t>(
      std::min<std::uint64_t>(declared, LzwMostValues(joined.size(), min_code_size)));
  const std::size_t row = static_cast<std::size_t>(width_);
  const int reachable_rows = pixels == 0 ? height_ : static_cast<int>((reachable + row - 1) / row);
  // Every stored pixel is written below: the decoded ones, then the rest.
  raster.SetSizeStoringRows(width_, height_, reachable_rows, rest);
  TColor32* const out = raster.StoredBits();

  std::size_t decoded = 0;
  if (min_code_size > 0 && reachable > 0) {
    // The colour of every literal index, once per frame. Indices beyond the
    // table are decoded as the mark, counted, and then given the damage
    // colour; only a table shorter than the literal codes has such indices,
    // and only then is the extra sweep made.
    std::array<TColor32, std::size_t{1} << kMaxLzwMinCodeSize> palette;
    const std::size_t literals = std::size_t{1} << min_code_size;
    const bool short_table = LiteralColours(palette.data(), literals);
    // A player lets the transparent index show through wherever it stands,
    // within the table or beyond it.
    if (transparent >= 0 && static_cast<std::size_t>(transparent) < literals)
      palette[static_cast<std::size_t>(transparent)] = kTransparentPixel;
    decoded = LzwDecode(joined.data(), joined.size(), min_code_size, palette.data(), out, reachable);
    if (short_table) {
      for (std::size_t i = 0; i < decoded; ++i) {
        if (out[i] != kBeyondTableMark) continue;
        out[i] = kDamagedPixelColor;
        ++damage.pixels_beyond_table;
      }
    }
  }
  damage.data_ended_early = decoded < pixels;
  if (!damage.data_ended_early) {
    if (pixels > 0) FinishRows(reinterpret_cast<std::uint8_t*>(out), row * sizeof(TColor32));
  } else {
    KeepDecodedRows(raster, decoded, rest);
  }
  raster.Changed();
}

void TGIFFrame::KeepDecodedRows(platform::TBitmap32& raster, std::size_t decoded, TColor32 rest) const {
  const std::size_t row = static_cast<std::size_t>(width_);
  const int rows = static_cast<int>((decoded + row - 1) / row);
  TColor32* const out = raster.StoredBits();
  std::fill(out + decoded, out + static_cast<std::size_t>(rows) * row, rest);
  if (!interlaced_ || rows <= 1) {
    raster.KeepStoredRows(rows);
    return;
  }
  // The rows decoded, in the order the data stores them, go to their
  // places; the rows between them that the data never reached are rest.
  // The first pass alone spreads its rows over the whole height, so this
  // stores up to eight times the rows decoded.
  const std::vector<int> order = InterlacedRows(height_);
  int reach = 0;
  for (int s = 0; s < rows; ++s) reach = std::max(reach, order[static_cast<std::size_t>(s)] + 1);
  std::vector<TColor32> stored(out, out + static_cast<std::size_t>(rows) * row);
  raster.SetSizeStoringRows(width_, height_, reach, rest);
  TColor32* const placed = raster.StoredBits();
  std::fill(placed, placed + static_cast<std::size_t>(reach) * row, rest);
  for (int s = 0; s < rows; ++s)
    std::copy_n(stored.data() + static_cast<std::size_t>(s) * row, row,
                placed + static_cast<std::size_t>(order[static_cast<std::size_t>(s)]) * row);
}

bool TGIFFrame::LiteralColours(TColor32* colours, std::size_t literals) const {
  const std::size_t entries = std::min<std::size_t>(literals, static_cast<std::size_t>(table_entries_));
  const std::uint8_t* rgb = bytes_->data() + table_offset_;
  for (std::size_t i = 0; i < entries; ++i) colours[i] = TableColour(rgb, i);
  std::fill(colours + entries, colours + literals, kBeyondTableMark);
  return entries < literals;
}

int TGIFFrame::OpenCodeStream(std::vector<std::uint8_t>& joined, int max_code_size) const {
  if (data_end_ <= data_begin_) return 0;
  const std::vector<std::uint8_t>& b = *bytes_;
  const int min_code_size = b[data_begin_];
  if (min_code_size < 1 || min_code_size > max_code_size) return 0;
  // The copy is no larger than the frame's share of the file and lives only
  // while the frame is decoded.
  joined.clear();
  joined.reserve(data_end_ - data_begin_);
  std::size_t at = data_begin_ + 1;
  while (at < data_end_) {
    const std::size_t n = std::min<std::size_t>(b[at], data_end_ - at - 1);
    joined.insert(joined.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 1),
                  b.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
    at += 1 + n;
  }
  return min_code_size;
}

void TGIFFrame::FinishRows(std::uint8_t* rows, std::size_t row_bytes) const {
  if (interlaced_ && height_ > 1) DeInterlace(rows, row_bytes, height_);
}

bool TGIFFrame::DecodeIndices(IndexedPixels& pixels, FrameDamage& damage) const {
  damage = FrameDamage{};
  if (!has_image_) return false;
  // The same error, at the same point, as the assign.
  if (table_entries_ == 0) throw GIFException(kNoColorTable);
  const std::uint64_t count = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
  if (count == 0 || count > platform::TBitmap32::kMaxPixels) return false;
  std::vector<std::uint8_t> joined;
  const int min_code_size = OpenCodeStream(joined, kMaxLzwIndexCodeSize);
  if (min_code_size == 0) return false;

  const std::size_t size = static_cast<std::size_t>(count);
  // Data that cannot reach the last pixel is known before the memory.
  if (LzwMostValues(joined.size(), min_code_size) < count) return false;
  // Only grows: the bytes of an earlier frame are written over, not cleared.
  if (pixels.indices.size() < size + kLzwIndexSlack) pixels.indices.resize(size + kLzwIndexSlack);
  if (LzwDecodeIndices(joined.data(), joined.size(), min_code_size, pixels.indices.data(), size) < size)
    return false;

  pixels.width = width_;
  pixels.height = height_;
  // Indices run below 2^min_code_size; those beyond the table are counted
  // by the same mark as in the assign, and show the damage colour.
  const std::size_t literals = std::size_t{1} << min_code_size;
  if (LiteralColours(pixels.colours.data(), literals)) {
    std::size_t beyond = 0;
    for (std::size_t i = 0; i < size; ++i) beyond += pixels.colours[pixels.indices[i]] == kBeyondTableMark;
    damage.pixels_beyond_table = beyond;
    std::replace(pixels.colours.begin(), pixels.colours.begin() + static_cast<std::ptrdiff_t>(literals),
                 kBeyondTableMark, kDamagedPixelColor);
  }
  std::fill(pixels.colours.begin() + static_cast<std::ptrdiff_t>(literals), pixels.colours.end(),
            kDamagedPixelColor);
  FinishRows(pixels.indices.data(), static_cast<std::size_t>(width_));
  return true;
}

}  // namespace formats
