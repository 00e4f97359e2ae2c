// The TIFF reader: the header, the tags of the first image file directory,
// the image mode they give, and the strips or tiles read into the document's
// channels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "formats/ImageResourceBlocks.h"
#include "formats/ImageResourceSection.h"
#include "formats/TIFFBandPlan.h"
#include "formats/TIFFFormat.h"
#include "formats/TIFFPreReadCheck.h"
#include "formats/TIFFStripCoding.h"
#include "formats/TIFFStripRowSource.h"
#include "formats/TIFFTags.h"
#include "formats/TIFFStripWorkers.h"
#include "formats/TIFFWorkMemory.h"
#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamReader.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PixelMap.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/DocumentRowSource.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/FileSuite.h"
#include "pixels/MemorySuite.h"
#include "framework/documents/DocumentServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Ceiling for values taken from the file: Value brings a larger unsigned LONG down to it, so that
// results fit an int32_t.
constexpr int32_t kLargestValue = 2147483647;
constexpr uint8_t kDosEpsSignature[4] = {0xC5, 0xD0, 0xD3, 0xC6};

using enum tiff::FieldType;

// Bytes that one value of a field type takes. A type not listed counts as one byte, so SeekValues
// has a size for it too.
int32_t TypeSize(int16_t type) {
  switch (type) {
    case kShort:
    case kSignedShort: return 2;
    case kLong:
    case kSignedLong:
    case kFloat: return 4;
    case kRational:
    case kSignedRational:
    case kDouble: return 8;
    default: return 1;
  }
}

// Does not return, which is why Value may end its default case with it and give no value there.
[[noreturn]] void Damaged() { RaiseFailure(kTIFFDamagedError, 0); }


// Reads one file per object. Run reads the header and then the directory, whose tags fill the
// fields below; MapMode turns those into a mode and a depth for the document, and ReadPixels or
// LeaveRowsInFile supplies the image. The fields start at the values that hold when a tag is
// absent, so the order of these steps must stay.
class TIFFReader {
 public:
  TIFFReader(TImageDocument& document, TStreamReader& stream, TFileFormat* format)
      : document_(document), stream_(stream), format_(format) {}

  TIFFReadResult Run(bool pixels, bool rowsFromFile);

 private:
  // One directory entry in native byte order. Type and count are as the file gives them,
  // unchecked; the value field lies 8 bytes after `position`.
  struct Entry {
    uint16_t tag;
    int16_t type;
    uint32_t count;
    int64_t position;  // of the entry in the file
  };

  int64_t FileLength() const { return stream_.GetLength(); }
  // Nothing of a file lies past its end: a position there is damage (and a
  // stream over memory would grow to reach it).
  void Seek(int64_t position) {
    // The position just past the last byte is allowed, since nothing is read by seeking there.
    if (position < 0 || position > FileLength()) Damaged();
    stream_.SetPosition(int32_t(position));
  }
  void ReadHeader();
  void ReadDirectory();
  void Interpret(const Entry& entry);
  // Positions the stream at the entry's values; the bytes they take.
  int64_t SeekValues(const Entry& entry);
  // As SeekValues, and the values must lie inside the file.
  void SeekValuesInFile(const Entry& entry);
  // Reads one value at the stream's position and moves past it, so calls in a row after one
  // SeekValues walk through an array.
  int64_t Value(const Entry& entry);
  int32_t ValueIn(const Entry& entry, int64_t lowest, int64_t highest);
  double NumberValue(const Entry& entry);
  void ReadChunkTable(const Entry& entry, std::vector<uint32_t>& values, bool counts);
  void ReadColorMap(const Entry& entry);
  void ReadDotRange(const Entry& entry);
  void ReadDescription(const Entry& entry);
  void ReadIPTC(const Entry& entry);
  void ApplyResolution();
  void MapMode();
  void ReadPixels();
  void ReadChunk(size_t index, int16_t first, int32_t top, int32_t left, int32_t rows);
  // Compressed strips in bands of rows, decoded and stored on several
  // threads; false when the file's layout takes the chunk-by-chunk path.
  bool ReadInBands(int64_t down, int64_t perPlane);
  // Uncompressed strips a row of tiles at a time on this thread; false when
  // the file's layout or the memory takes the chunk-by-chunk path.
  bool ReadUncompressedInBands(int64_t perPlane);
  void StorePiece(int16_t first, int32_t top, int32_t left, int32_t rows);
  void MergeIndexBitPlanes();
  // Gives the document a row source over the file in place of its pixels
  // when the image can stay there; false when it has to be read.
  bool LeaveRowsInFile();

  TImageDocument& document_;
  TStreamReader& stream_;
  TFileFormat* format_;

  // Where the TIFF header stands in the stream. Offsets stored in the file count from here, so
  // each needs this added before a Seek.
  int64_t base_ = 0;
  bool littleEndian_ = false;
  int64_t directory_ = 0;
  uint16_t entryCount_ = 0;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_ = 1;
  int32_t photometric_ = 0;
  int32_t planar_ = 1;
  // How many samples of a pixel are not colour; MapMode takes them off channels_ to get the
  // colours.
  int64_t extraSamples_ = 0;
  int32_t resolutionUnit_ = 2;
  int32_t compression_ = 1;
  int32_t predictor_ = 1;
  double xResolution_ = 0;
  int16_t channels_ = 1;
  bool cmykInversion_ = true;
  bool grayInversion_ = false;
  bool tiled_ = false;
  bool haveOffsets_ = false;
  bool haveCounts_ = false;
  // Size of a strip or tile, a "chunk" in this class. A strip is as wide as the image; the tile
  // tags put their own sizes here.
  int64_t chunkWidth_ = 0;
  int64_t chunkHeight_ = 0;

  // Samples of one pixel that lie together in a chunk: 1 when the channels are stored as separate
  // planes, otherwise channels_.
  int16_t samplesPerChunk_ = 1;
  int32_t chunkRowBytes_ = 0;
  // Rows handled at a time by ReadChunk: part of a chunk when uncompressed, a whole chunk when it
  // has to be decoded.
  int32_t rowsPerPiece_ = 0;
  // Highest entry of the byte count table; it sizes the buffer for compressed data.
  uint32_t largestCount_ = 0;
  std::vector<uint32_t> offsets_;
  std::vector<uint32_t> counts_;
  TLockedVMBlock compressed_;
  TLockedVMBlock pixels_;
  TLockedVMBlock bytes_;  // one sample per byte, when the bits differ from the depth
};

// Finds the TIFF header, sets the stream's byte order from it and leaves the stream at the first
// directory, where ReadDirectory goes on.
void TIFFReader::ReadHeader() {
  base_ = stream_.GetPosition();
  uint8_t signature[4];
  stream_.ReadBytes(4, signature);
  // A file with this signature holds the TIFF further in. The 4 bytes read and the 16 skipped lead
  // to byte 20, where a little-endian long gives the header's position from the start of the
  // stream.
  if (std::memcmp(signature, kDosEpsSignature, 4) == 0) {
    stream_.Skip(16);
    stream_.SetByteOrder(kLittleEndian);
    base_ = uint32_t(stream_.ReadLong());
  }
  Seek(base_);
  // Both marks consist of two equal bytes, so they read the same whatever order the stream has at
  // this point.
  const uint16_t order = uint16_t(stream_.ReadShort());
  if (order == 0x4949) {
    littleEndian_ = true;
  } else if (order == 0x4D4D) {
    littleEndian_ = false;
  } else {
    RaiseFailure(kTIFFHeaderError, 0);
  }
  stream_.SetByteOrder(littleEndian_ ? kLittleEndian : kBigEndian);
  // Read in the order just set, so a mark that does not match the rest of the header fails here.
  if (stream_.ReadShort() != 42) RaiseFailure(kTIFFHeaderError, 0);
  directory_ = uint32_t(stream_.ReadLong());
  Seek(base_ + directory_);
}

// Reads all entries in one block, decodes them and interprets them by tag. ReadBytes delivers the
// bytes in file order, hence the decoding by hand below.
void TIFFReader::ReadDirectory() {
  entryCount_ = uint16_t(stream_.ReadShort());
  // Each entry takes 12 bytes, so 15 entries make a block of 180.
  std::vector<uint8_t> block(size_t(entryCount_) * 12);
  stream_.ReadBytes(int32_t(block.size()), block.data());
  std::vector<Entry> entries(entryCount_);
  for (uint16_t i = 0; i < entryCount_; ++i) {
    const uint8_t* p = block.data() + size_t(i) * 12;
    auto u16 = [&](int at) {
      return littleEndian_ ? uint16_t(p[at] | (p[at + 1] << 8)) : uint16_t((p[at] << 8) | p[at + 1]);
    };
    auto u32 = [&](int at) {
      return littleEndian_ ? uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16)
                           : (uint32_t(u16(at)) << 16) | uint32_t(u16(at + 2));
    };
    // The 2 skips the entry count before the first entry; entry 3 thus stands 38 bytes after the
    // start of the directory.
    entries[i] = Entry{u16(0), int16_t(u16(2)), u32(4), base_ + directory_ + 2 + 12 * int64_t(i)};
  }
  // In tag order; equal tags keep their order in the file.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // Interpret relies on ascending tags: the image height must be known when the rows per strip are
  // limited to it, and the offsets must be there when the byte counts are compared with them.
  for (const Entry& entry : entries) Interpret(entry);
}

// Values of up to 4 bytes stand in the entry itself; longer ones lie where its value field points.
// Two SHORTs (4 bytes) are read in place, three (6 bytes) through the offset. The size is computed
// in 64 bits because a 32-bit count times 8 would overflow.
int64_t TIFFReader::SeekValues(const Entry& entry) {
  const int64_t size = int64_t(TypeSize(entry.type)) * entry.count;
  if (size > 4) {
    Seek(entry.position + 8);
    Seek(base_ + uint32_t(stream_.ReadLong()));
  } else {
    Seek(entry.position + 8);
  }
  return size;
}

void TIFFReader::SeekValuesInFile(const Entry& entry) {
  const int64_t size = SeekValues(entry);
  // Values of 4 bytes or fewer need no test, since ReadDirectory has already read the whole entry
  // they stand in.
  if (int64_t(stream_.GetPosition()) + size > FileLength() && size > 4) Damaged();
}

int64_t TIFFReader::Value(const Entry& entry) {
  switch (entry.type) {
    case kByte: return stream_.ReadByte();
    case kSignedByte: return int8_t(stream_.ReadByte());
    case kShort: return uint16_t(stream_.ReadShort());
    case kSignedShort: return stream_.ReadShort();
    case kLong: {
      const uint32_t value = uint32_t(stream_.ReadLong());
      // For example 4294967295 becomes 2147483647. Tags that use a huge number for "no limit" thus
      // still pass ValueIn.
      return value > uint32_t(kLargestValue) ? kLargestValue : int64_t(value);
    }
    case kSignedLong: return stream_.ReadLong();
    // Fractions, floating-point numbers and text are not accepted where an integer is wanted;
    // NumberValue takes the numeric ones.
    default: Damaged();
  }
}

// Both limits are included. Callers pass limits from 0 to kLargestValue, which keeps the cast from
// losing anything.
int32_t TIFFReader::ValueIn(const Entry& entry, int64_t lowest, int64_t highest) {
  const int64_t value = Value(entry);
  if (value < lowest || value > highest) Damaged();
  return int32_t(value);
}

// Reads a value of any numeric type as a double. A zero denominator, an infinity or a NaN gives 0,
// which ApplyResolution then ignores.
double TIFFReader::NumberValue(const Entry& entry) {
  switch (entry.type) {
    case kRational:
    case kSignedRational: {
      const int32_t a = stream_.ReadLong(), b = stream_.ReadLong();
      if (b == 0) return 0;
      // ReadLong is signed, so an unsigned fraction goes through uint32_t; otherwise a numerator
      // above 2147483647 would turn negative.
      return entry.type == kRational ? double(uint32_t(a)) / double(uint32_t(b)) : double(a) / double(b);
    }
    case kFloat: {
      const uint32_t bits = uint32_t(stream_.ReadLong());
      float value;
      std::memcpy(&value, &bits, 4);
      return std::isfinite(value) ? value : 0;
    }
    case kDouble: {
      const uint32_t first = uint32_t(stream_.ReadLong()), second = uint32_t(stream_.ReadLong());
      // The stream swaps bytes within each long but not the two longs, so the low half comes first
      // in a little-endian file and second in a big-endian one.
      const uint64_t bits = littleEndian_ ? (uint64_t(second) << 32 | first) : (uint64_t(first) << 32 | second);
      double value;
      std::memcpy(&value, &bits, 8);
      return std::isfinite(value) ? value : 0;
    }
    default: return double(Value(entry));
  }
}

// Reads a table of offsets or byte counts. The table is known to lie inside the file before it is
// resized, so a false count cannot ask for memory out of proportion to the file.
void TIFFReader::ReadChunkTable(const Entry& entry, std::vector<uint32_t>& values, bool counts) {
  SeekValuesInFile(entry);
  values.resize(entry.count);
  for (uint32_t& value : values) {
    value = uint32_t(ValueIn(entry, 0, kLargestValue));
    if (counts) largestCount_ = std::max(largestCount_, value);
  }
}

// Spreads the file's map over a table of three runs of 256 entries. With 48 values each component
// has 16, so entry 2 of the second component comes from values[18] and goes to table[258]. Entries
// the file does not give stay 0.
void TIFFReader::ReadColorMap(const Entry& entry) {
  auto& table = document_.ColorTable();
  table.fill(0);
  SeekValuesInFile(entry);
  const uint32_t perComponent = entry.count / 3;
  const uint32_t used = std::min<uint32_t>(perComponent, 256);
  // A count that is no multiple of three loses its remainder here.
  std::vector<int32_t> values(size_t(perComponent) * 3);
  for (int32_t& value : values) value = ValueIn(entry, 0, kLargestValue);
  // A map written with 8-bit values is taken as it stands.
  bool eightBit = true;
  // The whole map is looked at before anything is stored, since one value of 256 or more means
  // that all of them are 16-bit.
  for (int c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < used; ++i) eightBit = eightBit && values[size_t(c) * perComponent + i] < 256;
  for (int c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < used; ++i) {
      const int32_t value = values[size_t(c) * perComponent + i];
      // Keeps the high byte of a 16-bit value: 65535 gives 255 and 32768 gives 128.
      table[size_t(c) * 256 + i] = uint8_t(eightBit ? value : value / 256);
    }
}

// Reads the two ends of the dot range and brings them to one direction, with `first` the higher.
// For 10 and 240 the complements are 245 and 15, and the gray range becomes 15 to 245; a pair
// stored as 255 and 0 is used unchanged.
void TIFFReader::ReadDotRange(const Entry& entry) {
  SeekValues(entry);
  int32_t first = ValueIn(entry, 0, 255);
  int32_t second = ValueIn(entry, 0, 255);
  if (second >= first) {
    first = ~first & 0xFF;
    second = ~second & 0xFF;
    cmykInversion_ = true;
  } else {
    cmykInversion_ = false;
  }
  // A range is kept only if its ends lie on either side of the middle. Two equal ends, such as 128
  // and 128, become 127 and 127 and leave the document's range alone.
  if (second < 128 && first >= 128) document_.GrayRange() = TGrayRange{uint8_t(second), uint8_t(first)};
}

// Takes the text as the document's caption. Any other type, or a count below 2 that leaves no text
// before the closing null, is passed over without an error.
void TIFFReader::ReadDescription(const Entry& entry) {
  if (entry.type != kAscii || entry.count < 2) return;
  SeekValuesInFile(entry);
  // The last byte of the count is the closing null and is left out; a long text is cut at
  // kCaptionTextKept.
  std::vector<uint8_t> caption(std::min<size_t>(entry.count - 1, kCaptionTextKept));
  stream_.ReadBytes(int32_t(caption.size()), caption.data());
  // An existing record keeps its other fields; only the caption is replaced.
  if (document_.FileInfo() == nullptr) document_.ExchangeFileInfo(std::make_unique<TFileInfo>());
  document_.FileInfo()->caption = std::move(caption);
}

// Reads the IPTC data into a new file information record. Its failures end in this frame, so
// damaged IPTC data does not stop the image from opening.
void TIFFReader::ReadIPTC(const Entry& entry) {
  FailureFrame frame;
  frame.Try([&] {
    // The size in 64 bits, and the data must lie inside the file.
    const int64_t size = SeekValues(entry);
    if (int64_t(stream_.GetPosition()) + size > FileLength()) Damaged();
    ResourceData data = NewResourceData(int32_t(size));
    stream_.ReadBytes(int32_t(size), HandleData(data.get()));
    auto record = std::make_unique<TFileInfo>();
    StreamReaderHolder reader(NewHandleReadStream(data.get()));
    record->ReadIPTC(*reader);
    // Handed over last: if anything above fails, the document still has the record it had before.
    document_.ExchangeFileInfo(std::move(record));
  });
  if (!frame.Armed()) frame.Catch();
  frame.Pop();
}

// Stores one tag's value in the fields or the document. Unknown tags are ignored. A repeated tag
// overrides the earlier one, except that a second table of offsets or byte counts is damage.
void TIFFReader::Interpret(const Entry& entry) {
  switch (entry.tag) {
    case tiff::kImageWidth:
      SeekValues(entry);
      width_ = ValueIn(entry, 1, kMaxImageSide);
      // Until another tag says otherwise, the image is a single chunk of its full size.
      chunkWidth_ = width_;
      break;
    case tiff::kImageLength:
      SeekValues(entry);
      height_ = ValueIn(entry, 1, kMaxImageSide);
      chunkHeight_ = height_;
      break;
    case tiff::kBitsPerSample: {
      SeekValuesInFile(entry);
      bits_ = ValueIn(entry, 1, 32767);
      // Every sample must have the same size: 8, 8, 8 passes and 5, 6, 5 is refused. Where the
      // first value and the count are both 16, the first value stands for all.
      if (!(bits_ == 16 && entry.count == 16))
        for (uint32_t i = 1; i < entry.count; ++i)
          if (Value(entry) != bits_) RaiseFailure(kTIFFBitsError, 0);
      // Lets 1 to 8 and 16 through. Sizes of 3, 5, 6 and 7 are refused only in StorePiece, which
      // has no expansion for them.
      if (bits_ > 8 && bits_ != 16) RaiseFailure(kTIFFBitsError, 0);
      break;
    }
    case tiff::kCompression:
      SeekValues(entry);
      compression_ = ValueIn(entry, 0, kLargestValue);
      // A stored 0 is treated as no compression, the same as an absent tag.
      if (compression_ == 0) compression_ = 1;
      break;
    case tiff::kPhotometric:
      SeekValues(entry);
      photometric_ = ValueIn(entry, 0, 32767);
      break;
    case tiff::kFillOrder:
      SeekValues(entry);
      // Only the value 1 is accepted; the result is not needed, as the call raises the error for
      // any other.
      ValueIn(entry, 1, 1);
      break;
    case tiff::kStripOffsets:
    case tiff::kTileOffsets:
      // A file has strips or tiles, not both, so a second offset table of either kind is refused
      // too.
      if (entry.count < 1 || haveOffsets_) Damaged();
      haveOffsets_ = true;
      tiled_ = entry.tag == tiff::kTileOffsets;
      ReadChunkTable(entry, offsets_, false);
      break;
    case tiff::kSamplesPerPixel:
      SeekValues(entry);
      // Slot 25 of a document is its transparency: 24 channels at most.
      channels_ = int16_t(ValueIn(entry, 1, kMaxStoredChannels));
      document_.SetChannelCount(channels_);
      break;
    case tiff::kRowsPerStrip: {
      SeekValues(entry);
      const int32_t rows = ValueIn(entry, 0, kLargestValue);
      // A strip never reaches beyond the image. For a height of 1000, a stored 4294967295 arrives
      // as 2147483647 and becomes 1000; 0 also means one strip of full height.
      chunkHeight_ = rows == 0 ? height_ : std::min(height_, rows);
      break;
    }
    case tiff::kStripByteCounts:
    case tiff::kTileByteCounts:
      // Byte counts need the offset table before them, of the same kind and with as many entries,
      // because both are indexed by the same chunk number.
      if (!haveOffsets_ || tiled_ != (entry.tag == tiff::kTileByteCounts) || entry.count != offsets_.size() ||
          haveCounts_)
        Damaged();
      haveCounts_ = true;
      ReadChunkTable(entry, counts_, true);
      break;
    case tiff::kXResolution:
      SeekValues(entry);
      xResolution_ = NumberValue(entry);
      break;
    case tiff::kPlanarConfiguration:
      SeekValues(entry);
      planar_ = ValueIn(entry, 0, tiff::kPlanes);
      if (planar_ == 0) planar_ = tiff::kChunky;
      break;
    case tiff::kResolutionUnit:
      SeekValues(entry);
      resolutionUnit_ = ValueIn(entry, 0, 32767);
      break;
    case tiff::kPredictor:
      SeekValues(entry);
      predictor_ = ValueIn(entry, 0, kLargestValue);
      break;
    case tiff::kColorMap: ReadColorMap(entry); break;
    case tiff::kTileWidth:
      SeekValues(entry);
      chunkWidth_ = ValueIn(entry, 1, kLargestValue);
      break;
    case tiff::kTileLength:
      SeekValues(entry);
      chunkHeight_ = ValueIn(entry, 1, kLargestValue);
      break;
    case tiff::kInkSet:
      SeekValues(entry);
      // Ink sets other than 1 are refused, whatever the photometric tag says.
      if (ValueIn(entry, 0, 32767) != 1) RaiseFailure(kTIFFModeError, 0);
      break;
    case tiff::kDotRange: ReadDotRange(entry); break;
    // Only the number of extra samples matters here; their kinds are not read.
    case tiff::kExtraSamples: extraSamples_ = entry.count; break;
    case tiff::kImageDescription: ReadDescription(entry); break;
    case tiff::kIPTC: ReadIPTC(entry); break;
    case tiff::kImageResources:
      // The resources go to the format object, so without one they are skipped. A failure in them
      // is caught here, and the remaining tags and the image are still read.
      if (format_ != nullptr) {
        FailureFrame frame;
        frame.Try([&] {
          SeekValuesInFile(entry);
          format_->ReadImageResources(stream_, int32_t(std::min<int64_t>(entry.count, kLargestValue)));
        });
        if (!frame.Armed()) frame.Catch();
        frame.Pop();
      }
      break;
    default: break;
  }
}

// Gives the document its resolution in pixels per inch as a fixed-point number with 16 fraction
// bits. 10 per centimetre is 25.4 per inch and is stored as 1664614. Without a usable unit, or
// outside 1 to 9999, the document keeps what it had.
void TIFFReader::ApplyResolution() {
  double resolution = xResolution_;
  if (resolutionUnit_ == tiff::kCentimetre) {
    resolution *= 2.54;
  } else if (resolutionUnit_ != tiff::kInch) {
    resolution = 0;
  }
  if (resolution >= 1 && resolution <= 9999) {
    document_.SetResolution(int32_t(std::round(resolution * 65536)));
    if (resolutionUnit_ == tiff::kCentimetre) document_.SetResolutionUnit(2);
  }
}

// Derives mode, depth and inversion from the tags, then makes the document's channels. What cannot
// be read is refused before that, so the document gets no channels for it.
void TIFFReader::MapMode() {
  // Data in this coding is treated as white-is-zero, whatever the file's photometric tag says.
  if (compression_ == kTIFFCCITTHuffman) photometric_ = tiff::kWhiteIsZero;
  grayInversion_ = false;
  // At least one sample must be left as a colour: 4 samples with 1 extra leave the 3 that RGB
  // needs, while 4 with 4 extra are refused.
  if (extraSamples_ >= channels_) RaiseFailure(kTIFFExtraSamplesError, 0);
  const int64_t colours = channels_ - extraSamples_;
  ImageMode mode = kModeGrayscale;
  int16_t depth = 8;
  // Only a single 1-bit channel can become a bitmap. Several 1-bit channels get a depth of 8 and
  // are expanded to bytes by StorePiece.
  const bool bilevel = bits_ == 1 && channels_ == 1;
  switch (photometric_) {
    case tiff::kWhiteIsZero:
      if (bilevel) {
        mode = kModeBitmap;
        depth = 1;
      } else {
        // Grayscale and bitmap use opposite senses: white-is-zero data is inverted for grayscale
        // but kept for a bitmap, and black-is-zero the other way round.
        grayInversion_ = true;
      }
      break;
    case tiff::kBlackIsZero:
      if (bilevel) {
        mode = kModeBitmap;
        depth = 1;
        grayInversion_ = true;
      }
      break;
    case tiff::kRGB:
      mode = kModeRGB;
      if (colours < 3) RaiseFailure(kTIFFRGBSamplesError, 0);
      break;
    case tiff::kPalette: mode = kModeIndexed; break;
    case tiff::kSeparated:
      if (colours < 4) RaiseFailure(kTIFFCMYKSamplesError, 0);
      RunDocumentAlert(kTIFFColourModeAlert, {});
      // The alert has already told the user, so the failure that ends the reading carries kNoErr.
      RaiseFailure(kNoErr, 0);
    case tiff::kCIELab:
      if (colours == 1) RaiseFailure(kTIFFModeError, 0);
      if (colours < 3) RaiseFailure(kTIFFLabSamplesError, 0);
      RunDocumentAlert(kTIFFColourModeAlert, {});
      RaiseFailure(kNoErr, 0);
    default: RaiseFailure(kTIFFModeError, 0);
  }
  // Only grayscale and RGB have a 16-bit form. 16-bit palette data stays at a depth of 8 and is
  // refused by the next test.
  if ((mode == kModeGrayscale || mode == kModeRGB) && bits_ > 8) depth = 16;
  if (depth < bits_) RaiseFailure(kTIFFBitsError, 0);
  // Codings no strip decoder knows are refused before the pixels are made.
  if (compression_ != kTIFFNoCompression && compression_ != kTIFFCCITTHuffman && compression_ != kTIFFLZW &&
      compression_ != uint16_t(kTIFFPackBits))
    RaiseFailure(kTIFFCompressionError, 0);
  document_.SetImageAttributes({height_, width_}, mode, depth, channels_, kTIFFDamagedError);
  PollEventsAndCheckCancel(true);
  document_.AllocateChannels(false, false);
}

// Works out the grid of chunks and the buffer sizes, then tries the faster way by bands. Both band
// readers decline before they store anything, so the chunk loop below can start from the
// beginning.
void TIFFReader::ReadPixels() {
  // Rounded up, so that a partial chunk at the edge counts: 1000 pixels in tiles of 256 give 4
  // across.
  const int64_t across = (width_ + chunkWidth_ - 1) / chunkWidth_;
  const int64_t down = (height_ + chunkHeight_ - 1) / chunkHeight_;
  const int64_t perPlane = across * down;
  // With separate planes every channel has its own full grid: 3 channels of 12 chunks need 36
  // offsets.
  const int64_t expected = planar_ == tiff::kPlanes ? perPlane * channels_ : perPlane;
  if (int64_t(offsets_.size()) < expected) RaiseFailure(kTIFFMissingChunksError, 0);
  // Entries beyond those the image needs are dropped, after the test above has made sure that none
  // is missing.
  offsets_.resize(size_t(expected));
  if (haveCounts_) counts_.resize(size_t(expected));

  samplesPerChunk_ = planar_ == tiff::kPlanes ? 1 : channels_;
  // Each row is padded to whole bytes: 1001 one-bit samples take 126.
  const int64_t rowBytes = (int64_t(bits_) * samplesPerChunk_ * chunkWidth_ + 7) / 8;
  if (rowBytes > kLargestValue) Damaged();
  chunkRowBytes_ = int32_t(rowBytes);
  const bool uncompressed = compression_ == kTIFFNoCompression && predictor_ == kTIFFNoPredictor;
  if (uncompressed) {
    // Uncompressed chunks can be read in parts, so a piece is limited to the budget but has at
    // least one row. A compressed chunk must be decoded as a whole.
    rowsPerPiece_ = int32_t(std::clamp<int64_t>(TIFFReadBudget() / chunkRowBytes_, 1, chunkHeight_));
  } else {
    rowsPerPiece_ = int32_t(std::min<int64_t>(chunkHeight_, kLargestValue));
  }
  const int64_t pieceBytes = int64_t(rowsPerPiece_) * chunkRowBytes_;
  // ReadBytes and the buffers work with 32-bit sizes, so a piece beyond that is refused before
  // memory is asked for.
  if (pieceBytes > kLargestValue || (!uncompressed && chunkWidth_ > INT16_MAX)) Damaged();
  if (uncompressed ? ReadUncompressedInBands(perPlane) : ReadInBands(down, perPlane)) return;
  // Never more than the file holds, however large the byte counts claim.
  if (!uncompressed) compressed_.Make(haveCounts_ ? std::min<int64_t>(largestCount_, FileLength()) : FileLength());
  pixels_.Make(pieceBytes);
  // Must match the test in StorePiece, which expands into this buffer exactly when the two depths
  // differ.
  if (bits_ != document_.Depth()) bytes_.Make(int64_t(rowsPerPiece_) * chunkWidth_);

  const int32_t total = int32_t(std::min<int64_t>(expected, kLargestValue));
  int32_t done = 0;
  // One pass per plane when the channels are stored apart, a single pass when they are
  // interleaved.
  for (int16_t first = 0; first < channels_; first = int16_t(first + samplesPerChunk_)) {
    for (int64_t k = 0; k < down; ++k)
      for (int64_t j = 0; j < across; ++j) {
        // Chunks run left to right, then down, then plane by plane. In a grid of 4 by 3, channel
        // 2, row 1, column 3 is chunk 24 + 4 + 3 = 31.
        const size_t index = size_t((planar_ == tiff::kPlanes ? first * perPlane : 0) + k * across + j);
        const int32_t top = int32_t(k * chunkHeight_);
        const int32_t left = int32_t(j * chunkWidth_);
        // Tiles hold full height even where they pass the bottom of the image; the last strip
        // holds only what is left, 100 rows for a height of 1000 in strips of 300.
        const int32_t rows = int32_t(tiled_ ? chunkHeight_ : std::min<int64_t>(chunkHeight_, height_ - top));
        UpdateProgress(done++, total);
        ReadChunk(index, first, top, left, rows);
      }
  }
  if (document_.Mode() == kModeIndexed && bits_ == 1 && channels_ >= 2 && channels_ <= 8) MergeIndexBitPlanes();
}

// Copies uncompressed strips into the channels with one row of the planes' tiles locked at a time.
// It needs whole-byte samples of the document's own depth, since nothing is expanded here.
bool TIFFReader::ReadUncompressedInBands(int64_t perPlane) {
  const int16_t depth = document_.Depth();
  const PlaneRef& channel = document_.GetChannelRef(0);
  if (tiled_ || bits_ != depth || depth < 8 || !channel) return false;
  std::vector<const TTiledPlane*> planes;
  for (int16_t c = 0; c < channels_; ++c) planes.push_back(document_.GetChannelRef(c).Get());
  const int32_t bandRows = channel->TileHeight();
  // At least one row and at most the whole image, with kTIFFPieceBytes as the aim in between.
  const int32_t pieceRows = int32_t(std::clamp<int64_t>(kTIFFPieceBytes / chunkRowBytes_, 1, height_));
  if (!TIFFBandsFit(planes, bandRows, samplesPerChunk_, int64_t(pieceRows) * chunkRowBytes_)) return false;
  pixels_.Make(int64_t(pieceRows) * chunkRowBytes_);
  // Where a row of the strips of the channels from `first` on lies.
  auto rowAt = [&](int16_t first, int32_t row) {
    // With strips of 8 rows, row 19 is in strip 2, 3 rows from its start.
    const int64_t strip = row / chunkHeight_;
    const int64_t index = (planar_ == tiff::kPlanes ? first * perPlane : 0) + strip;
    return int64_t(offsets_[size_t(index)]) + base_ + (row - strip * chunkHeight_) * int64_t(chunkRowBytes_);
  };
  const int32_t total = int32_t(std::min<int64_t>(int64_t(height_) * (channels_ / samplesPerChunk_), kLargestValue));
  int32_t done = 0;
  std::vector<std::unique_ptr<TPlaneBandLock>> locks;
  std::vector<const TPlaneBandLock*> held;
  for (int16_t first = 0; first < channels_; first = int16_t(first + samplesPerChunk_)) {
    for (int32_t top = 0; top < height_;) {
      // Ends the band at the next tile boundary or the bottom of the image. Every `top` after the
      // first is such a boundary.
      const int32_t end = std::min(height_, (top / bandRows + 1) * bandRows);
      UpdateProgress(done, total);
      // The plain pointers go before the locks they point to, and the old locks go before new ones
      // are taken, so one band at a time is held.
      held.clear();
      locks.clear();
      for (int16_t s = 0; s < samplesPerChunk_; ++s) {
        locks.push_back(std::make_unique<TPlaneBandLock>(*document_.GetChannelRef(int16_t(first + s)),
                                                         LongRect{top, 0, end, width_}, true));
        held.push_back(locks.back().get());
      }
      for (int32_t row = top; row < end;) {
        // Rows that follow each other in the file are read at once.
        const int64_t at = rowAt(first, row);
        int32_t rows = 1;
        // Compares file positions, not strip numbers, so a run may cross from one strip into the
        // next when they are stored back to back. It stops at the end of the band or when the
        // buffer is full.
        while (rows < pieceRows && row + rows < end && rowAt(first, row + rows) == at + rows * int64_t(chunkRowBytes_))
          ++rows;
        Seek(at);
        stream_.ReadBytes(rows * chunkRowBytes_, pixels_.data());
        if (grayInversion_) memo::InvertBytes::Call(pixels_.data(), rows * chunkRowBytes_);
        TPlaneBandLock::StoreInterleaved(held, PixelBuffer{LongRect{row, 0, row + rows, int32_t(chunkWidth_)},
                                                           pixels_.data(), chunkRowBytes_, int16_t(bits_),
                                                           bits_ == 16 && littleEndian_});
        row += rows;
      }
      done += end - top;
      top = end;
    }
  }
  return true;
}

// Reads LZW and PackBits strips. The plan divides the strips into bands; this thread reads a
// band's data while the workers decode the one before. Other codings, tiles and samples that need
// expanding are left to ReadChunk.
bool TIFFReader::ReadInBands(int64_t down, int64_t perPlane) {
  const int16_t depth = document_.Depth();
  if (tiled_ || bits_ != depth || depth < 8 ||
      (compression_ != kTIFFLZW && compression_ != uint16_t(kTIFFPackBits)))
    return false;
  const PlaneRef& channel = document_.GetChannelRef(0);
  if (!channel) return false;
  TIFFStripLayout layout;
  layout.planes = planar_ == tiff::kPlanes;
  layout.channels = channels_;
  layout.samplesPerChunk = samplesPerChunk_;
  layout.height = height_;
  layout.chunkHeight = chunkHeight_;
  layout.chunkRowBytes = chunkRowBytes_;
  layout.down = down;
  layout.perPlane = perPlane;
  layout.offsets = offsets_;
  if (haveCounts_) layout.counts = counts_;
  layout.largestCount = largestCount_;
  layout.base = base_;
  layout.fileLength = FileLength();
  layout.budget = TIFFReadBudget();
  layout.tileHeight = channel->TileHeight();
  layout.slots = TStripWorkers::SlotsFor();
  const std::optional<TIFFBandPlan> plan = PlanTIFFBands(layout);
  if (!plan) return false;
  const std::vector<TIFFBand>& bands = plan->bands;
  const int32_t bandRows = plan->bandRows;
  const int slots = layout.slots;
  // With no bands there is nothing to read, which counts as done; the code below relies on
  // bands[0].
  if (bands.empty()) return true;

  // The main thread reads a band's data and locks its tiles while the band
  // before is decoded and stored by the workers.
  struct Held {
    // Compressed strips of one band, each at the place its part's `at` gives.
    TLockedVMBlock data;
    std::vector<std::unique_ptr<TPlaneBandLock>> locks;
    std::vector<const TPlaneBandLock*> planes;  // the locks, in channel order
    // One result per strip. Each job writes only its own element, so the workers need no lock for
    // it.
    std::vector<int16_t> results;
  };
  int64_t mostBytes = 0;
  // Bands take turns in the two buffers, so each buffer must hold the largest.
  for (const TIFFBand& band : bands) mostBytes = std::max(mostBytes, band.bytes);
  const int64_t stripBytes = int64_t(chunkHeight_) * chunkRowBytes_;
  std::vector<const TTiledPlane*> planes;
  for (int16_t c = 0; c < channels_; ++c) planes.push_back(document_.GetChannelRef(c).Get());
  // Asks for room for both data buffers and one decoded strip per slot before any of it is
  // allocated.
  if (!TIFFBandsFit(planes, bandRows, samplesPerChunk_, 2 * mostBytes + slots * stripBytes)) return false;
  Held held[2];
  for (Held& h : held) h.data.Make(mostBytes);
  std::vector<std::vector<uint8_t>> pixels(static_cast<size_t>(slots));
  std::vector<std::vector<uint8_t>> work(static_cast<size_t>(slots));
  for (int slot = 0; slot < slots; ++slot) {
    // Each slot has its own output and work buffer, so jobs running at the same time do not write
    // over each other.
    pixels[size_t(slot)].resize(size_t(stripBytes));
    work[size_t(slot)].resize(size_t(kLZWWorkBufferSize));
  }
  // Set once, before a worker starts decoding.
  SetTIFFStripByteOrder(littleEndian_ ? 1 : 0);
  const int32_t columns = int32_t(chunkWidth_);

  auto prepare = [&](const TIFFBand& band, Held& h) {
    h.planes.clear();
    h.locks.clear();
    h.results.assign(band.parts.size(), kStripDecoded);
    // Strips that follow each other in the file and in the band's data are
    // read at once.
    for (size_t i = 0; i < band.parts.size();) {
      const int64_t position = int64_t(offsets_[band.parts[i].chunk]) + base_;
      int64_t bytes = 0;
      size_t end = i;
      for (; end < band.parts.size(); ++end) {
        const TIFFBandPart& part = band.parts[end];
        const int64_t at = int64_t(offsets_[part.chunk]) + base_;
        // A run goes on only while the next strip adjoins both in the file and in the buffer, and
        // while its length still fits the 32-bit count of ReadBytes.
        if (end > i && (at != position + bytes || part.at != band.parts[i].at + bytes || bytes + part.count > kLargestValue))
          break;
        // Each strip is tested before the run is read, so no byte count can lead past the end of
        // the file.
        if (at > FileLength() || part.count < 0 || at + part.count > FileLength()) Damaged();
        bytes += part.count;
      }
      Seek(position);
      stream_.ReadBytes(int32_t(bytes), h.data.data() + band.parts[i].at);
      i = end;
    }
    const LongRect rows{band.top, 0, band.top + band.rows, width_};
    // The planes are locked here on the main thread; the jobs only store through the finished
    // list.
    for (int16_t s = 0; s < samplesPerChunk_; ++s) {
      h.locks.push_back(
          std::make_unique<TPlaneBandLock>(*document_.GetChannelRef(int16_t(band.first + s)), rows, true));
      h.planes.push_back(h.locks.back().get());
    }
  };
  // Runs in the jobs. It inverts the slot's own buffer and writes only the rows of its strip.
  auto store = [&](const Held& h, uint8_t* data, int32_t top, int32_t rows) {
    if (grayInversion_) memo::InvertBytes::Call(data, rows * chunkRowBytes_);
    const LongRect piece{top, 0, top + rows, columns};
    TPlaneBandLock::StoreInterleaved(
        h.planes, PixelBuffer{piece, data, chunkRowBytes_, int16_t(bits_), bits_ == 16 && littleEndian_});
  };

  // Made last, so that a failure waits for the jobs before their memory goes.
  TStripWorkers workers;
  // Progress in rows of all the chunk planes.
  const int32_t total = int32_t(std::min<int64_t>(int64_t(height_) * (channels_ / samplesPerChunk_), kLargestValue));
  int32_t done = 0;
  // The first band has to be ready before the loop, which prepares just the one after the current.
  prepare(bands[0], held[0]);
  for (size_t b = 0; b < bands.size(); ++b) {
    const TIFFBand& band = bands[b];
    // Bands 0, 2, 4 use the first holder and 1, 3, 5 the second, so the band being prepared never
    // shares one with the band being decoded.
    Held& h = held[b % 2];
    UpdateProgress(done, total);
    workers.Start(int32_t(band.parts.size()), [&](int32_t i, int slot) {
      const TIFFBandPart& part = band.parts[size_t(i)];
      uint8_t* out = pixels[size_t(slot)].data();
      h.results[size_t(i)] = file::DecompressTIFFStrip::Call(
          h.data.data() + part.at, out, part.count, part.rows, columns, int16_t(compression_), int16_t(predictor_),
          int16_t(photometric_), int16_t(planar_), int16_t(bits_), channels_, work[size_t(slot)].data());
      // A strip that failed is not stored. Its result is kept and raised later on the main thread.
      if (h.results[size_t(i)] == kStripDecoded) store(h, out, part.top, part.rows);
    });
    // A failure while the next band is prepared comes after this band's.
    std::exception_ptr later;
    if (b + 1 < bands.size()) {
      try {
        prepare(bands[b + 1], held[(b + 1) % 2]);
      } catch (...) {
        later = std::current_exception();
      }
    }
    // The jobs refer to `band` and `h` of this round, so they must end before the round does, even
    // when preparing the next band has failed.
    workers.Finish();
    // Looked at in strip order, so the error raised does not depend on which worker finished
    // first.
    for (int16_t result : h.results) {
      if (result == kStripDamaged) Damaged();
      if (result == kStripUnsupported) RaiseFailure(kTIFFCompressionError, 0);
    }
    if (later) std::rethrow_exception(later);
    h.planes.clear();
    // Frees the locks now rather than when this holder is filled again two bands later.
    h.locks.clear();
    done += band.rows;
  }
  return true;
}

// Reads one strip or tile and hands its rows to StorePiece, in pieces when uncompressed and as a
// whole after decoding otherwise.
void TIFFReader::ReadChunk(size_t index, int16_t first, int32_t top, int32_t left, int32_t rows) {
  const int64_t position = int64_t(offsets_[index]) + base_;
  if (compression_ == kTIFFNoCompression && predictor_ == kTIFFNoPredictor) {
    for (int32_t pieceTop = top; pieceTop < top + rows; pieceTop += rowsPerPiece_) {
      // The last piece may be shorter: 1000 rows in pieces of 300 are read as 300, 300, 300 and
      // 100.
      const int32_t n = std::min(rowsPerPiece_, top + rows - pieceTop);
      Seek(position + int64_t(pieceTop - top) * chunkRowBytes_);
      stream_.ReadBytes(n * chunkRowBytes_, pixels_.data());
      StorePiece(first, pieceTop, left, n);
    }
    return;
  }
  // Without byte counts the chunk's end is unknown, so the decoder gets everything up to the end
  // of the file.
  const int64_t count = haveCounts_ ? int64_t(counts_[index]) : FileLength() - position;
  // This also keeps the read inside compressed_, which ReadPixels made as large as the highest
  // count or the file, whichever is smaller.
  if (position > FileLength() || count < 0 || position + count > FileLength()) Damaged();
  Seek(position);
  stream_.ReadBytes(int32_t(count), compressed_.data());
  SetTIFFStripByteOrder(littleEndian_ ? 1 : 0);
  int16_t result = kStripDecoded;
  {
    // The block limits the lock to the decoding, so the row buffer is given back before an error
    // is raised or the pixels are stored.
    TRowBufferLock work;
    result = file::DecompressTIFFStrip::Call(compressed_.data(), pixels_.data(), int32_t(count), rows,
                                             int32_t(chunkWidth_), int16_t(compression_), int16_t(predictor_),
                                             int16_t(photometric_), int16_t(planar_), int16_t(bits_), channels_,
                                             work.Buffer());
  }
  if (result == kStripDamaged) Damaged();
  if (result == kStripUnsupported) RaiseFailure(kTIFFCompressionError, 0);
  StorePiece(first, top, left, rows);
}

// Puts the rows in pixels_ into each channel of the chunk. `piece` describes the buffer and may
// pass the image's edges; `clipped` is the part inside. Both share their top left corner, so
// expansion can start at the first byte.
void TIFFReader::StorePiece(int16_t first, int32_t top, int32_t left, int32_t rows) {
  // Done once for the whole buffer, before the loop, since interleaved channels share it.
  if (grayInversion_) memo::InvertBytes::Call(pixels_.data(), int32_t(int64_t(rows) * chunkRowBytes_));
  const int32_t columns = int32_t(chunkWidth_);
  const LongRect piece{top, left, int32_t(std::min<int64_t>(int64_t(top) + rows, kLargestValue)),
                       int32_t(std::min<int64_t>(int64_t(left) + columns, kLargestValue))};
  const LongRect clipped = piece.Intersect(document_.BoundsRef());
  const int16_t depth = document_.Depth();
  for (int16_t s = int16_t(samplesPerChunk_ - 1); s >= 0; --s) {
    const PlaneRef& plane = document_.GetChannelRef(int16_t(first + s));
    if (!plane || clipped.IsEmpty()) continue;
    if (bits_ == depth) {
      // Starts at this channel's sample and steps over the others: in 16-bit RGB, sample 2 begins
      // 4 bytes in.
      PixelBuffer buffer{piece, pixels_.data() + int64_t(s) * (bits_ / 8), chunkRowBytes_, int16_t(bits_),
                         bits_ == 16 && littleEndian_};
      CopyBufferToPlane(buffer, *plane, samplesPerChunk_, false, true);
      continue;
    }
    // Indexed samples are positions in the colour table, not tones, so the expansion is told which
    // of the two it has.
    const uint8_t scale = document_.Mode() == kModeIndexed ? 0 : 1;
    const int16_t clippedRows = int16_t(clipped.bottom - clipped.top);
    const int16_t clippedColumns = int16_t(clipped.right - clipped.left);
    switch (bits_) {
      case 1:
        file::ExpandBitSamples::Call(pixels_.data(), bytes_.data(), clippedRows, clippedColumns, s, samplesPerChunk_,
                                     chunkRowBytes_, columns, scale);
        break;
      case 2:
        file::ExpandTwoBitSamples::Call(pixels_.data(), bytes_.data(), clippedRows, clippedColumns, s,
                                        samplesPerChunk_, chunkRowBytes_, columns, scale);
        break;
      case 4:
        file::ExpandNibbleSamples::Call(pixels_.data(), bytes_.data(), clippedRows, clippedColumns, s,
                                        samplesPerChunk_, chunkRowBytes_, columns, scale);
        break;
      default: RaiseFailure(kTIFFBitsError, 0);
    }
    // The expanded buffer holds one channel with a byte per sample, so its row is `columns` bytes
    // long and the step is 1.
    PixelBuffer buffer{piece, bytes_.data(), columns, 8, false};
    CopyBufferToPlane(buffer, *plane, 1, false, true);
  }
}

// Joins the 1-bit channels of an indexed image into one index per pixel. It starts with the last
// channel, adds the others down to channel 0, and leaves the result in channel 0.
void TIFFReader::MergeIndexBitPlanes() {
  TProgressSuspension quiet;
  const LongRect bounds = document_.BoundsRef();
  const int32_t width = bounds.right - bounds.left;
  // Bands of this many rows keep the two buffers small for tall images.
  constexpr int32_t kBand = 256;
  std::vector<uint8_t> index(size_t(kBand) * size_t(width));
  std::vector<uint8_t> bit(index.size());
  for (int32_t top = bounds.top; top < bounds.bottom; top += kBand) {
    const LongRect band{top, bounds.left, std::min(top + kBand, bounds.bottom), bounds.right};
    const int16_t rows = int16_t(band.bottom - band.top);
    CopyPlaneRowsOut(*document_.GetChannelRef(int16_t(channels_ - 1)), band, index.data(), width);
    for (int16_t n = int16_t(channels_ - 2); n >= 0; --n) {
      CopyPlaneRowsOut(*document_.GetChannelRef(n), band, bit.data(), width);
      file::AccumulateBitPlane::Call(bit.data(), index.data(), rows, int16_t(width), width);
    }
    // Channel 0 is both the last source and the target, so a band is written back only after every
    // channel of it has been read.
    CopyPlaneRowsIn(*document_.GetChannelRef(0), band, index.data(), width);
  }
  // The other channels are emptied while the channel count still includes them, then the count is
  // lowered.
  for (int16_t n = 1; n < channels_; ++n) document_.SetChannelRef(n, PlaneRef());
  document_.SetChannelCount(1);
}

// Only plain data qualifies: strips of uncompressed 8-bit gray or interleaved RGB without extra
// samples, from a format that has its file. It uses the mode and inversion set by MapMode.
bool TIFFReader::LeaveRowsInFile() {
  const bool grey = document_.Mode() == kModeGrayscale && channels_ == 1;
  const bool rgb = document_.Mode() == kModeRGB && channels_ == 3 && planar_ == tiff::kChunky;
  if (format_ == nullptr || format_->File() == nullptr || tiled_ || bits_ != 8 || document_.Depth() != 8 ||
      extraSamples_ != 0 || !(grey || rgb) || compression_ != kTIFFNoCompression || predictor_ != kTIFFNoPredictor)
    return false;
  TIFFStripRows rows;
  rows.base = base_;
  rows.rowsPerStrip = int32_t(chunkHeight_);
  rows.rowBytes = int32_t(width_) * channels_;
  rows.height = height_;
  rows.invert = grayInversion_;
  if (chunkHeight_ < 1) return false;
  const int64_t strips = (int64_t(height_) + chunkHeight_ - 1) / chunkHeight_;
  if (int64_t(offsets_.size()) < strips) return false;
  // Every strip whole inside the file; a file that is not takes the reading
  // path, which reports it.
  for (int64_t k = 0; k < strips; ++k) {
    // The last strip counts only the rows the image still has, so a file that ends right after
    // them qualifies.
    const int64_t stripRows = std::min<int64_t>(chunkHeight_, height_ - k * chunkHeight_);
    const int64_t end = int64_t(offsets_[size_t(k)]) + base_ + stripRows * rows.rowBytes;
    if (end > FileLength() || end > kLargestValue) return false;
  }
  rows.offsets.assign(offsets_.begin(), offsets_.begin() + strips);
  document_.SetRowSource(std::make_shared<TTIFFStripRowSource>(*format_->File(), std::move(rows)));
  return true;
}

// The tags are applied to the document even when no pixels are wanted. The check may move the
// stream through its callback; that does no harm, because the later reads seek to their own
// positions first.
TIFFReadResult TIFFReader::Run(bool pixels, bool rowsFromFile) {
  ReadHeader();
  ReadDirectory();
  const int16_t check = RunTIFFPreReadCheck(stream_, base_, littleEndian_, directory_, entryCount_,
                                            int16_t(compression_), int16_t(predictor_));
  if (check == 1) Damaged();
  if (check != 0) RaiseFailure(ErrorCode(check), 0);
  if (pixels) {
    // Width, height and offsets have no usable default. Testing them here also keeps the divisions
    // in ReadPixels from meeting a zero.
    if (width_ == 0 || height_ == 0 || !haveOffsets_) RaiseFailure(kTIFFMissingTagError, 0);
    ApplyResolution();
    MapMode();
    if (!rowsFromFile || !LeaveRowsInFile()) ReadPixels();
  }
  return TIFFReadResult{littleEndian_, compression_};
}

}  // namespace

// The reader must stand at the start of the TIFF data, as that position becomes the base for
// offsets. `format` may be null: image resources are then skipped and the pixels are read even if
// rowsFromFile is set.
TIFFReadResult ReadTIFF(TImageDocument& document, TStreamReader& reader, TFileFormat* format, bool pixels,
                        bool rowsFromFile) {
  TIFFReader tiff(document, reader, format);
  return tiff.Run(pixels, rowsFromFile);
}
