// The TIFF writer: one image file directory in ascending tag order, its
// out-of-line values, then the pixels as one uncompressed strip or as LZW
// strips of about 8 KB of raw data each.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "formats/ImageResourceBlocks.h"
#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "formats/TIFFStripWorkers.h"
#include "formats/TIFFTags.h"
#include "formats/TIFFWorkMemory.h"
#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PixelMap.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/FileSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int32_t kLZWStripBytes = 8192;

enum : int16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };


// One directory entry and its values in the file's byte order.
struct Entry {
  uint16_t tag;
  int16_t type;
  uint32_t count;
  std::vector<uint8_t> values;
};

class EntryBuilder {
 public:
  explicit EntryBuilder(bool littleEndian) : littleEndian_(littleEndian) {}

  void Put16(std::vector<uint8_t>& out, uint32_t v) const {
    if (littleEndian_) {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    } else {
      out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    }
  }
  void Put32(std::vector<uint8_t>& out, uint32_t v) const {
    if (littleEndian_) {
      Put16(out, v & 0xFFFF);
      Put16(out, v >> 16);
    } else {
      Put16(out, v >> 16);
      Put16(out, v & 0xFFFF);
    }
  }
  Entry Shorts(uint16_t tag, const std::vector<uint32_t>& values) const {
    Entry entry{tag, kShort, uint32_t(values.size()), {}};
    for (uint32_t v : values) Put16(entry.values, v);
    return entry;
  }
  Entry Short(uint16_t tag, uint32_t value) const { return Shorts(tag, {value}); }
  Entry Longs(uint16_t tag, const std::vector<uint32_t>& values) const {
    Entry entry{tag, kLong, uint32_t(values.size()), {}};
    for (uint32_t v : values) Put32(entry.values, v);
    return entry;
  }
  Entry Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) const {
    Entry entry{tag, kRational, 1, {}};
    Put32(entry.values, numerator);
    Put32(entry.values, denominator);
    return entry;
  }
  static Entry Bytes(uint16_t tag, const uint8_t* bytes, size_t count) {
    return Entry{tag, kByte, uint32_t(count), std::vector<uint8_t>(bytes, bytes + count)};
  }

 private:
  bool littleEndian_;
};

tiff::Photometric Photometric(ImageMode mode) {
  switch (mode) {
    case kModeBitmap: return tiff::kWhiteIsZero;
    case kModeIndexed:
    case kModeDuotone: return tiff::kPalette;
    case kModeRGB: return tiff::kRGB;
    case kModeCMYK: return tiff::kSeparated;
    case kModeLab: return tiff::kCIELab;
    default: return tiff::kBlackIsZero;
  }
}

// One uncompressed strip, written in bands as large as the memory allows
// (fewer rows when a band cannot be had), a pad byte after an odd strip.
// Banded, the workers gather band i + 1 (lockBand(slot, top, rows) on this
// thread first, then gather(data, top, rows, slot) from any) while this
// thread writes band i; else this thread gathers (slot -1) and writes in
// turn.
template <class Lock, class Gather>
void WriteUncompressed(TStreamWriter& writer, int32_t height, int32_t rowsPerBand, int32_t rowBytes, bool banded,
                       Lock&& lockBand, Gather&& gather) {
  TLockedVMBlock bands[2];
  for (;;) {
    FailureFrame frame;
    if (frame.Try([&] {
          for (int k = 0; k < (banded ? 2 : 1); ++k) bands[k].Make(int64_t(rowsPerBand) * rowBytes);
        })) {
      frame.Pop();
      break;
    }
    if (rowsPerBand <= 1 || frame.Error() != kMemFullErr) frame.Pop();
    frame.Catch();
    frame.Pop();
    rowsPerBand = std::max(1, std::min(rowsPerBand - 1, int32_t(rowsPerBand * 0.9)));
  }
  const int32_t count = (height - 1) / rowsPerBand + 1;
  auto rowsOf = [&](int32_t i) { return std::min(rowsPerBand, height - i * rowsPerBand); };
  TStripWorkers workers;
  const int32_t partRows = std::max(1, rowsPerBand / (4 * workers.Slots()));
  auto start = [&](int32_t i) {
    const int32_t top = i * rowsPerBand, rows = rowsOf(i);
    lockBand(i % 2, top, rows);
    uint8_t* const data = bands[i % 2].data();
    workers.Start((rows - 1) / partRows + 1, [&, data, top, rows, i](int32_t j, int) {
      const int32_t first = j * partRows;
      gather(data + int64_t(first) * rowBytes, top + first, std::min(partRows, rows - first), i % 2);
    });
  };
  if (banded) start(0);
  for (int32_t i = 0; i < count; ++i) {
    UpdateProgress(i, count);
    if (banded) {
      workers.Finish();
      if (i + 1 < count) start(i + 1);
    } else {
      gather(bands[0].data(), i * rowsPerBand, rowsOf(i), -1);
    }
    writer.WriteBytes(rowsOf(i) * rowBytes, bands[banded ? i % 2 : 0].data());
  }
  workers.Finish();
  if ((int64_t(height) * rowBytes) % 2 != 0) writer.WriteByte(0);
  UpdateProgress(count, count);
}

}  // namespace

void WriteTIFF(TImageDocument& document, TStreamWriter& writer, const TIFFWriteParameters& parameters) {
  const LongRect bounds = document.BoundsRef();
  const int32_t height = bounds.bottom - bounds.top;
  const int32_t width = bounds.right - bounds.left;
  const ImageMode mode = document.Mode();
  const int16_t depth = document.Depth();
  const int16_t samples = document.CountChannels(2);
  const int16_t colours = std::max<int16_t>(1, document.ColorChannelCount());
  const bool lzw = parameters.useLZW;
  const int64_t rowBytes64 = (int64_t(depth) * width * samples + 7) / 8;
  if (height <= 0 || width <= 0 || samples <= 0 || rowBytes64 * height > 0x7FFFFFFF) RaiseFailure(kParamErr, 0);
  const int32_t rowBytes = int32_t(rowBytes64);
  const int32_t rowsPerStrip = lzw ? std::clamp(kLZWStripBytes / rowBytes, 1, height) : height;
  const int32_t strips = (height - 1) / rowsPerStrip + 1;
  const bool predict = lzw && depth == 8 && mode != kModeIndexed;

  // The directory, in ascending tag order.
  const EntryBuilder build(parameters.littleEndian);
  std::vector<Entry> entries;
  entries.push_back(build.Longs(tiff::kNewSubfileType, {0}));
  entries.push_back(build.Short(tiff::kImageWidth, uint32_t(width)));
  entries.push_back(build.Short(tiff::kImageLength, uint32_t(height)));
  entries.push_back(build.Shorts(tiff::kBitsPerSample, std::vector<uint32_t>(size_t(samples), uint32_t(depth))));
  entries.push_back(build.Short(tiff::kCompression, lzw ? kTIFFLZW : kTIFFNoCompression));
  entries.push_back(build.Short(tiff::kPhotometric, uint32_t(Photometric(mode))));
  const TFileInfo* info = document.FileInfo();
  if (info != nullptr && info->caption.has_value()) {
    Entry description{tiff::kImageDescription, kAscii, uint32_t(info->caption->size() + 1), *info->caption};
    description.values.push_back(0);
    entries.push_back(std::move(description));
  }
  const size_t offsetsEntry = entries.size();
  entries.push_back(build.Longs(tiff::kStripOffsets, std::vector<uint32_t>(size_t(strips), 0)));
  entries.push_back(build.Short(tiff::kSamplesPerPixel, uint32_t(samples)));
  entries.push_back(build.Short(tiff::kRowsPerStrip, uint32_t(rowsPerStrip)));
  const size_t countsEntry = entries.size();
  entries.push_back(build.Longs(tiff::kStripByteCounts, std::vector<uint32_t>(size_t(strips), 0)));
  const bool centimetres = document.ResolutionUnit() == 2;
  const double perInch = double(document.Resolution()) / 65536.0;
  const double numerator = std::round((centimetres ? perInch / 2.54 : perInch) * 10000.0);
  entries.push_back(build.Rational(tiff::kXResolution, uint32_t(numerator), 10000));
  entries.push_back(build.Rational(tiff::kYResolution, uint32_t(numerator), 10000));
  if (samples != 1) entries.push_back(build.Short(tiff::kPlanarConfiguration, tiff::kChunky));
  entries.push_back(build.Short(tiff::kResolutionUnit, centimetres ? tiff::kCentimetre : tiff::kInch));
  if (lzw && mode != kModeBitmap)
    entries.push_back(build.Short(tiff::kPredictor, predict ? kTIFFHorizontalDifferencing : kTIFFNoPredictor));
  if (mode == kModeIndexed || mode == kModeDuotone) {
    std::vector<uint32_t> map(768);
    const auto& table = document.ColorTable();
    for (size_t i = 0; i < 768; ++i) map[i] = uint32_t(table[i]) * 257;
    entries.push_back(build.Shorts(tiff::kColorMap, map));
  }
  if (mode == kModeCMYK) {
    const TGrayRange& range = document.GrayRange();
    const uint8_t dots[2] = {uint8_t(~range.high), uint8_t(~range.low)};
    entries.push_back(EntryBuilder::Bytes(tiff::kDotRange, dots, 2));
  }
  if (samples != colours)
    entries.push_back(build.Shorts(tiff::kExtraSamples, std::vector<uint32_t>(size_t(std::max(0, samples - colours)),
                                                              uint32_t(uint16_t(parameters.extraSampleCode)))));
  if (info != nullptr && !info->IsEmpty()) {
    // The datasets as LONG values: their bytes, zero-padded to 4.
    std::vector<uint8_t> iptc = FileInfoBytes(*info);
    iptc.resize((iptc.size() + 3) & ~size_t(3), 0);
    entries.push_back(Entry{tiff::kIPTC, kLong, uint32_t(iptc.size() / 4), std::move(iptc)});
  }
  if (parameters.resources != nullptr && parameters.resourcesSize > 0) {
    const auto* bytes = static_cast<const uint8_t*>(HandleData(parameters.resources));
    entries.push_back(EntryBuilder::Bytes(tiff::kImageResources, bytes, size_t(parameters.resourcesSize)));
  }

  // Layout: header, directory, out-of-line values (each even), pixels.
  const int64_t directoryEnd = 14 + 12 * int64_t(entries.size());
  int64_t dataSize = directoryEnd;
  for (const Entry& entry : entries)
    if (entry.values.size() > 4) dataSize += (int64_t(entry.values.size()) + 1) & ~int64_t(1);
  if (dataSize > 0x7FFFFFFF) RaiseFailure(kParamErr, 0);
  if (!lzw) {
    entries[offsetsEntry] = build.Longs(tiff::kStripOffsets, {uint32_t(dataSize)});
    entries[countsEntry] = build.Longs(tiff::kStripByteCounts, {uint32_t(int64_t(height) * rowBytes)});
  }

  writer.SetByteOrder(parameters.littleEndian ? kLittleEndian : kBigEndian);
  const int64_t base = writer.GetPosition();
  std::vector<uint8_t> header;
  header.reserve(size_t(dataSize));
  header.push_back(parameters.littleEndian ? 'I' : 'M');
  header.push_back(parameters.littleEndian ? 'I' : 'M');
  build.Put16(header, 42);
  build.Put32(header, 8);
  build.Put16(header, uint32_t(entries.size()));
  int64_t outOfLine = directoryEnd;
  std::vector<int64_t> valuePositions(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& entry = entries[k];
    build.Put16(header, entry.tag);
    build.Put16(header, uint16_t(entry.type));
    build.Put32(header, entry.count);
    if (entry.values.size() > 4) {
      valuePositions[k] = outOfLine;
      build.Put32(header, uint32_t(outOfLine));
      outOfLine += (int64_t(entry.values.size()) + 1) & ~int64_t(1);
    } else {
      valuePositions[k] = int64_t(header.size());
      std::vector<uint8_t> field = entry.values;
      field.resize(4, 0);
      header.insert(header.end(), field.begin(), field.end());
    }
  }
  build.Put32(header, 0);
  for (const Entry& entry : entries) {
    if (entry.values.size() <= 4) continue;
    header.insert(header.end(), entry.values.begin(), entry.values.end());
    if (entry.values.size() % 2 != 0) header.push_back(0);
  }
  writer.WriteBytes(int32_t(header.size()), header.data());

  // The pixels: the composite's channels interleaved, band by band. Where
  // the memory allows, bands of the composite's tiles are locked (here) and
  // gathered by the workers; else this thread gathers through the copy
  // engine.
  const int32_t sampleBytes = depth == 16 ? 2 : 1;
  std::vector<const TTiledPlane*> planes;
  for (int16_t s = 0; s < samples; ++s) {
    const PlaneRef& plane = document.GetCompositeChannelRef(s);
    if (!plane) RaiseFailure(kParamErr, 0);
    planes.push_back(plane.Get());
  }
  // Two bands are held at once. An LZW band is a group of strips, each
  // coded into a buffer of its own.
  const int32_t stripBytes = rowsPerStrip * rowBytes;
  const int64_t codedBytes = LZWWorstCase(stripBytes);
  const int slots = TStripWorkers::SlotsFor();
  const int32_t bandRows =
      lzw ? int32_t(std::clamp<int64_t>(TIFFReadBudget() / (2 * codedBytes), 1, strips)) * rowsPerStrip
          : std::clamp(TIFFReadBudget() / 2 / rowBytes, 1, height);
  const int64_t buffers = lzw ? 2 * (bandRows / rowsPerStrip) * codedBytes + slots * int64_t(stripBytes)
                              : 2 * int64_t(bandRows) * rowBytes;
  const bool banded = slots > 1 && TIFFBandsFit(planes, bandRows, samples, buffers);
  if (banded) document.EnsureCompositeRect(bounds);
  std::vector<std::unique_ptr<TPlaneBandLock>> locks[2];
  auto lockBand = [&](int slot, int32_t top, int32_t rows) {
    locks[slot].clear();
    const LongRect rect{bounds.top + top, bounds.left, bounds.top + top + rows, bounds.right};
    for (int16_t s = 0; s < samples; ++s)
      locks[slot].push_back(std::make_unique<TPlaneBandLock>(*document.GetCompositeChannelRef(s), rect, false));
  };
  // Slot -1: through the copy engine, on this thread only.
  auto gather = [&](uint8_t* data, int32_t top, int32_t rows, int slot) {
    const LongRect rect{bounds.top + top, bounds.left, bounds.top + top + rows, bounds.right};
    if (slot < 0) document.EnsureCompositeRect(rect);
    for (int16_t s = 0; s < samples; ++s) {
      const PixelBuffer buffer{rect, data + s * sampleBytes, rowBytes, depth, depth == 16 && parameters.littleEndian};
      if (slot < 0) CopyPlaneToBuffer(*document.GetCompositeChannelRef(s), buffer, samples, kMarginLeave, false, true);
      else locks[slot][size_t(s)]->Fetch(buffer, samples);
      if (mode == kModeCMYK && s == 3) memo::InvertBytes::Call(data, rows * rowBytes);
    }
    if (mode == kModeLab)
      for (int32_t c = 1; c <= 2; ++c) file::FlipSignBits::Call(data + c, samples, int32_t(int64_t(rows) * width));
  };
  if (!lzw) {
    WriteUncompressed(writer, height, banded ? bandRows : std::clamp(TIFFReadBudget() / rowBytes, 1, height),
                      rowBytes, banded, lockBand, gather);
    return;
  }

  // LZW strips are coded independently: a group of them at a time on several
  // threads, gathered by each job or, when not banded, by this thread while
  // the group before is coded; then written in order.
  int32_t groupStrips = banded ? bandRows / rowsPerStrip
                                : int32_t(std::clamp<int64_t>(TIFFReadBudget() / (2 * (codedBytes + stripBytes)), 1,
                                                              strips));
  TLockedVMBlock bands[2], coded[2];
  for (;;) {
    FailureFrame frame;
    if (frame.Try([&] {
          for (int k = 0; k < 2; ++k) {
            if (!banded) bands[k].Make(int64_t(groupStrips) * stripBytes);
            coded[k].Make(int64_t(groupStrips) * codedBytes);
          }
        })) {
      frame.Pop();
      break;
    }
    // Fewer strips at a time when the memory is short.
    if (groupStrips <= 1 || frame.Error() != kMemFullErr) frame.Pop();
    frame.Catch();
    frame.Pop();
    groupStrips /= 2;
  }
  std::vector<int32_t> lengths(size_t(groupStrips) * 2);
  std::vector<uint32_t> offsets(size_t(strips), 0), counts(size_t(strips), 0);
  const int32_t groups = (strips - 1) / groupStrips + 1;
  auto rowsOfGroup = [&](int32_t g) {
    return std::min(groupStrips * rowsPerStrip, height - g * groupStrips * rowsPerStrip);
  };
  auto prepare = [&](int32_t g) {
    if (banded) lockBand(g % 2, g * groupStrips * rowsPerStrip, rowsOfGroup(g));
    else gather(bands[g % 2].data(), g * groupStrips * rowsPerStrip, rowsOfGroup(g), -1);
  };
  auto writeGroup = [&](int32_t g) {
    const int32_t n = (rowsOfGroup(g) - 1) / rowsPerStrip + 1;
    for (int32_t j = 0; j < n; ++j) {
      const size_t strip = size_t(g) * size_t(groupStrips) + size_t(j);
      const int32_t length = lengths[size_t(g % 2) * size_t(groupStrips) + size_t(j)];
      offsets[strip] = uint32_t(writer.GetPosition() - base);
      counts[strip] = uint32_t(length);
      writer.WriteBytes(length, coded[g % 2].data() + j * codedBytes);
      if (length % 2 != 0) writer.WriteByte(0);
    }
  };
  std::vector<std::vector<uint8_t>> work, own;
  for (int slot = 0; slot < slots; ++slot) {
    work.emplace_back(size_t(kLZWWorkBufferSize));
    if (banded) own.emplace_back(size_t(stripBytes));
  }
  // Made last, so that a failure waits for the jobs before their memory goes.
  TStripWorkers workers;
  prepare(0);
  for (int32_t g = 0; g < groups; ++g) {
    UpdateProgress(g * groupStrips, strips);
    const int32_t top = g * groupStrips * rowsPerStrip, rows = rowsOfGroup(g);
    uint8_t* const data = banded ? nullptr : bands[g % 2].data();
    uint8_t* const out = coded[g % 2].data();
    int32_t* const length = lengths.data() + size_t(g % 2) * size_t(groupStrips);
    workers.Start((rows - 1) / rowsPerStrip + 1, [&, g, top, data, out, length, rows](int32_t j, int slot) {
      const int32_t first = j * rowsPerStrip;
      const int32_t n = std::min(rowsPerStrip, rows - first);
      uint8_t* strip = own.empty() ? data + int64_t(first) * rowBytes : own[size_t(slot)].data();
      if (banded) gather(strip, top + first, n, g % 2);
      if (predict) file::DifferenceRows::Call(strip, int16_t(n), int16_t(width), samples);
      file::LZWEncode::Call(strip, out + j * codedBytes, n * rowBytes, &length[j], work[size_t(slot)].data());
    });
    if (g > 0) writeGroup(g - 1);
    if (g + 1 < groups) prepare(g + 1);
    workers.Finish();
  }
  writeGroup(groups - 1);
  UpdateProgress(strips, strips);
  const int64_t end = writer.GetPosition();
  const Entry offsetValues = build.Longs(tiff::kStripOffsets, offsets);
  const Entry countValues = build.Longs(tiff::kStripByteCounts, counts);
  writer.SetPosition(int32_t(base + valuePositions[offsetsEntry]));
  writer.WriteBytes(int32_t(offsetValues.values.size()), offsetValues.values.data());
  writer.SetPosition(int32_t(base + valuePositions[countsEntry]));
  writer.WriteBytes(int32_t(countValues.values.size()), countValues.values.data());
  writer.SetPosition(int32_t(end));
}
